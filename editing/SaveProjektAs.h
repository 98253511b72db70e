#pragma once
// The document's file commands that give a project a file: Save, Save As
// (also with the original file references), the overwrite question, and a
// new slideshow.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// Asks for a file name (title 1873, the filter of the project's kind) and
/// saves the project under it; `mode` goes to the slideshow writer (0 Save
/// As, 1 with the original file references); `name` proposes a name (empty:
/// the project's). A hard-disk project is copied there with its track files,
/// a MIDI project written as a MIDI file is not offered. False when
/// cancelled, refused or failed; the project then keeps its name.
bool SaveProjektAs(ProjektInfo* project, int32_t mode, const std::string& name);
/// True when the save must stop: `path` lies on a CD-ROM (message 2076), or
/// the file exists and the user does not want it overwritten (2073).
bool ConfirmOverwrite(const std::string& path);
/// The "Save slideshow" command: the project is written to its file (one
/// without a file name is asked for one) and counts as unchanged. False
/// when it was not saved.
bool SaveProjektCommand(ProjektInfo* project);
/// The "New slideshow" command: nothing while playing; the display mode of
/// the only open slideshow becomes that of new slideshows; a new slideshow.
void NewSlideshowCommand();

/// The document's handler of the file command ids 33070, 33072, 57603,
/// 57604 and 33600.
void SaveCommand(ProjektInfo* project, uint32_t id);

} // namespace vistrel
