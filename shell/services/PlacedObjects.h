#pragma once
// What becomes of a file from the file list once it lands on a slideshow:
// the keying its name asks for, the pool's harmony table for a numbered
// sound-pool loop, and border pictures that go onto the slideshow's photos
// instead of becoming objects of their own.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The finishing of an object placed from the file list: the keying bits
/// its file name asks for, then, when the file list shows numbered variants
/// of it (a sound-pool loop), its pool's harmony table, the object marked
/// for drawing anew. Nothing for a null object or one without a source.
void FinishPlacedObject(PlayListEntry* object);

/// On the active project, the first picture object of track 1 starting in
/// [position, position + default picture length) leaves its track (the
/// border that was on a photo). 0 when one was removed, otherwise the
/// number of objects of track 1 (0 without an active project).
int32_t RemovePictureObjectNear(int32_t position);

/// A picture of the borders folder goes onto the active slideshow's photos
/// (the objects of its first track) instead of becoming an object of its
/// own: onto every photo when the user says so, else onto the first photo
/// at or after `position` (on a storyboard: the first photo after
/// `position` slots). True when the file was taken (also when no photo
/// lies there); false when it is no border or the slideshow has no photo
/// first.
bool ApplyBorderToPhotos(const std::string& path, int32_t position);

} // namespace vistrel
