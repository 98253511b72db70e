#pragma once
// Calls handed to the user-interface thread from any other thread (a sound
// device's, a timer's, a plug-in pass's), which runs them in turn with its
// other events. This file needs no Qt, so that the engine, the mixer and the
// plug-in host post through it in jobs without windows too: the program and
// the test programs install Qt's event loop (QtInterfaceThread.h) at
// start-up; with none installed there is no interface thread and a posted
// call is dropped.
//
// Thread: any.

#include <functional>

namespace ui {

/// Hands `call` to the user-interface thread. False when there is none to
/// take it (nothing installed, or no event loop yet): the call is dropped.
bool PostToInterfaceThread(std::function<void()> call);

/// True on a thread other than the user-interface thread while there is
/// one; false on it, and where there is none.
bool OffInterfaceThread();

/// The way calls reach the user-interface thread.
struct InterfaceThreadRoute {
    bool (*post)(std::function<void()> call);
    bool (*offThread)();
};
/// Installs `route` (kept by the caller for as long as it is installed);
/// null: none.
void SetInterfaceThreadRoute(const InterfaceThreadRoute* route);

} // namespace ui
