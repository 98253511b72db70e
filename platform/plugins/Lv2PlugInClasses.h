#pragma once
// The class each installed LV2 plug-in names for itself ("Reverb",
// "Delay", "Amplifier" ...), as lilv reads it from the plug-ins' data on the
// LV2 path; the slot menus group the plug-ins by it.
//
// Thread: the user-interface thread.

#include <map>
#include <string>

namespace vistrel {

/// The class of every plug-in found on the LV2 path, by URI: the label of
/// its class without a trailing " Plugin" ("Amplifier Plugin" gives
/// "Amplifier"); empty for a plug-in of no class but the plain plug-in
/// class. Read once per LV2 path and kept.
const std::map<std::string, std::string>& Lv2PlugInClasses();

} // namespace vistrel
