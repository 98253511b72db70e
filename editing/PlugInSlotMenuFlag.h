#pragma once
// The mixer's plug-in slot menu shares the command ids 34600 to 34999 with
// the transition menus. The flag says whose they are: set when a plug-in
// slot menu is shown, cleared when a transition menu is built. While it is
// set, the document hands those commands to the handler the mixer installs
// instead of changing a transition.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

constexpr uint32_t kFirstSlotMenuCommand = 34600;
constexpr uint32_t kLastSlotMenuCommand = 34999;

/// 1 while the slot menu owns the shared command ids.
extern int32_t PlugInSlotMenuFlag;

/// Carries out a slot menu command for the mixer's slideshow.
using PlugInSlotMenuHandler = void (*)(uint32_t command);
/// Installs the mixer's handler (null removes it).
void SetPlugInSlotMenuHandler(PlugInSlotMenuHandler handler);

/// True when `command` belongs to the slot menu now (the flag is set and it
/// lies in the shared range); the installed handler then has carried it out.
bool RoutePlugInSlotMenuCommand(uint32_t command);

} // namespace vistrel
