#pragma once
// The user-interface thread of a Qt program: calls posted through
// InterfaceThread.h become queued calls of the application object, run by
// its event loop. The program and the test programs install it at start-up.
//
// Thread: installed on the user-interface thread.

namespace ui {

/// Makes PostToInterfaceThread hand its calls to the application's event
/// loop (dropped while there is no application object).
void InstallQtInterfaceThread();

} // namespace ui
