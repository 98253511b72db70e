#pragma once
// The document command "Internet connection" (Ctrl+W): hangs up the
// dial-up connections when one is up, otherwise opens the dial-up dialog.
// Offered only when the system's network manager answered at start-up; its
// menu item is ticked while a dial-up connection is up.
//
// Thread: the user-interface thread.

#include "editing/DocumentCommands.h"

#include <cstdint>

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

void InternetConnectionCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void InternetConnectionRule(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);

} // namespace vistrel
