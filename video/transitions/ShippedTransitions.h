#pragma once
// The transition files the program ships with: the plug-in transitions
// (".vfx") that lie in a "Plugins" folder beside the program file (or the
// one the build made), copied into a new transition folder the first time
// the program lists it, as the skin folder is filled from the shipped skin.
// Thread: the user-interface thread.

#include <filesystem>

namespace vistrel {

/// The folder of shipped transition files; empty when none is found.
std::filesystem::path ShippedTransitionsRoot();

/// When the transition folder is the program folder's own "Plugins" folder
/// (the default of "SlideDirectory") and holds no plug-in transition file
/// yet, copies the shipped files into it (files already there are never
/// replaced). Once per folder and process; true when it copied anything.
bool FillTransitionFolder();

} // namespace vistrel
