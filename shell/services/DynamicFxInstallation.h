#pragma once
// The main window as the Dynamic Effects Editor needs it: its owner, the
// docked monitor it opens below, and the main window's shortcuts while the
// editor has the keyboard.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Gives the editor the main window (true) or takes it back, closing an
/// open editor (false).
void InstallDynamicFxEditor(bool on);

}  // namespace vistrel
