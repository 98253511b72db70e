#pragma once
// The Space key of the TU controls (fader, button, static): a first press,
// not a key repeat, toggles the playback of the current project.
//
// Thread: the user-interface thread.

#include "platform/ui/WinMessages.h"

namespace vistrel {

/// For WM_KEYDOWN (`key`, `flags` as the message carries them): true when it
/// was Space; then, unless the key was already down, and while there is a
/// current project, its playback is toggled.
bool HandleSpacePlayback(ui::WPARAM key, ui::LPARAM flags);

}  // namespace vistrel
