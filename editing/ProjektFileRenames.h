#pragma once
// Renaming and moving a project together with the files of its tracks, and
// the recordings of a new slideshow that were named after it.
//
// A rename that fails part-way puts back the track files it had renamed
// already, so that the project and its project file still name the files
// that exist.
//
// Thread: the user-interface thread; playback must not read the tracks.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Which file of a track is renamed.
enum class TrackFileKind { Samples = 0, Overview = 1 };

/// Renames the file of `track` (a sample track, or an overview track with
/// TrackFileKind::Overview) to the name the project folder, `newName` and
/// `index` give. True also for a track without a file. On failure the file
/// keeps its old name and is opened again.
bool RenameTrackFile(
    ProjektInfo* project, SampleInfo* track, int32_t index, const std::string& newName, TrackFileKind which);
/// The same with the name derived from the full path `newPath`.
bool MoveTrackFile(
    SampleInfo* track, int32_t index, const std::string& newPath, TrackFileKind which, int32_t trackCount);

/// Renames the track files (and overview files) within the project folder
/// and, for a file-backed project, the saved project file; the project then
/// carries `newName`. False on the first failure, with every file back
/// under its old name and the project name unchanged.
bool RenameProjektFiles(ProjektInfo* project, const std::string& newName);
/// The same to the full path `newPath`; the project's name is left to the
/// caller. A slideshow first moves the recordings named after it.
bool MoveProjektFiles(ProjektInfo* project, const std::string& newPath);
/// For a slideshow still named "NEW.VIP": every wave project it uses that is
/// named after it (the slideshow name without its extension, a number, its
/// own extension) and lives in files moves to the new name with the same
/// number. True for any other slideshow.
bool RenameRecordingsOfSlideshow(ProjektInfo* slideshow, const std::string& newName);

} // namespace vistrel
