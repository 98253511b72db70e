#pragma once
// Saving a file-backed (HD) wave project under another path: a copy of the
// project with its track files is made there, every object that played from
// the old project plays from the copy, and the old project is closed. Also
// the sample copy between tracks and the retargeting of objects that the
// copy uses.
//
// Thread: the user-interface thread; playback must not read the tracks.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Copies `count` samples of `source` from `sourcePos` to `destination` at
/// `destinationPos`, in ascending order, then the same span (divided by 128)
/// on each overview level both tracks have. The count is cut to what both
/// tracks hold. Tracks of different sample widths are not copied (false).
/// `progressText` is the string id of the progress shown meanwhile. False
/// when a pointer could not be had or a page could not be reached.
bool CopyTrackData(SampleInfo* source, SampleInfo* destination, int64_t sourcePos, int64_t destinationPos,
    int64_t count, int32_t progressText);

/// Every object of every open slideshow that plays from `oldProject` plays
/// from the track of the same index of `newProject`, its source positions
/// moved by `offset`; the user counts of both tracks follow, and each
/// slideshow changed counts a change. Nothing when no track of `oldProject`
/// is in use. An object whose source track is not found keeps its source
/// ("Trouble while Changing Objects").
void RetargetObjects(ProjektInfo* oldProject, ProjektInfo* newProject, int32_t offset);

/// Saves the HD project under `path` (".HDP" forced): its own path saves it
/// in place; another path copies it with its track files after the free
/// space check, points the objects of the slideshows at the copy and closes
/// the old project. 1 when saved, 0 when stopped or failed (the old project
/// then stays as it was).
int SaveHDProjektAs(ProjektInfo* project, const std::string& path);

/// Message 1820 "Cannot open new project".
void ShowCannotOpenProjekt();

} // namespace vistrel
