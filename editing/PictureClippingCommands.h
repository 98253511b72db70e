#pragma once
// The document's picture clipping commands "Zoom * 2", "Zoom * 3", "Free",
// "Fix proportions" and "Reset" (33865 to 33869) on the focus object of a
// project: the video monitor clips the picture (through the video service),
// the change is committed, and in the storyboard display the start marker
// moves to the object.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

constexpr uint32_t kFirstPictureClippingCommand = 33865;
constexpr uint32_t kLastPictureClippingCommand = 33869;

/// The object with the focus flag, or null.
PlayListEntry* FindFocusObject(const ProjektInfo* project);
/// True for an object whose source is a video or a picture.
bool IsPictureObject(const PlayListEntry* object);
/// The object is marked changed, the track views and the frame at the range
/// start are drawn again, an undo copy is taken and the change counted.
void CommitObjectChange(PlayListEntry* object, ProjektInfo* project);

/// Runs clipping command `id` on the focus object of `project`; nothing
/// without a focus picture object or for another id.
void PictureClippingCommand(ProjektInfo* project, uint32_t id);
/// The check mark of command `id`: unchecked without a focus object.
bool IsPictureClippingChecked(const ProjektInfo* project, uint32_t id);

} // namespace vistrel
