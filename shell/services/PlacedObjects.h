#pragma once
// The finishing of objects placed from the file manager's list (a double
// click, or files dropped on the arranger): keying from the file name,
// the pool's harmony table for a numbered sound-pool loop, and border
// pictures that go onto the slideshow's photos instead of becoming objects
// of their own.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;

/// The keying the object's file name asks for, then, when the file list
/// shows numbered variants of it (a sound-pool loop), its pool's harmony
/// table, the object marked for drawing anew. Nothing for null.
void FinishPlacedObject(PlayListEntry* object);

/// A picture of the borders folder, placed at `position` of the active
/// slideshow (a storyboard slot, else a time), goes onto its photos: onto
/// every photo when the user says so, else onto the first photo from the
/// position on; each replaces the border that photo had. True when the file
/// was taken so (also when no photo qualified); false when it is no border
/// or the slideshow has no photo first.
bool ApplyBorderToPhotos(const std::string& path, int32_t position);

} // namespace vistrel
