#pragma once
// Saving the selected objects of a slideshow as take files (".tak"), each
// under the first free numbered name, and the numbered names themselves.
// The take form is written by the project file code
// (engine/projectfile/ObjectFiles.h).
//
// Thread: the user-interface thread.

#include <string>
#include <vector>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Text of the progress while the takes are written: "Saving...".
constexpr long kSavingTakesText = 1898;

/// Saves the selected objects of `project` as takes, in track order, with
/// the status-line progress counting every selected video object, title
/// object and sound object that is not the companion of a video.
///
/// A video object is written into a new take file under the first free
/// name MakeUniqueTakeName gives for `folder` joined with its source's name
/// (for an empty `folder`: the source's own folder and name); when all 1000
/// names are taken the object is skipped. A title object is saved as a
/// title effect preset under a name the user gives. No file is written for
/// a sound object, nor for a picture. A take that cannot be written is
/// reported, and the part of it that was made is removed.
///
/// `written`, when given, receives every object whose data went into a
/// take that was written: the video object and its companion (the sound
/// object with exactly its span), in the order written. Callers that take
/// the saved objects out of the slideshow take out only these.
/// Gives 1 (0 without a project).
int SaveSelectedTakes(ProjektInfo* project, const std::string& folder, std::vector<PlayListEntry*>* written);

/// The first of base + "_000" to base + "_999" (appended to the name part
/// of `base`, with `extension`, or the base's own extension when
/// `extension` is empty) that names no existing file, into `out`; false
/// (out unchanged) when all 1000 exist.
bool MakeUniqueNumberedName(std::string& out, const std::string& base, const std::string& extension);
/// MakeUniqueNumberedName with the take extension ".tak".
bool MakeUniqueTakeName(std::string& out, const std::string& base);

} // namespace vistrel
