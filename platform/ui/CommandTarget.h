#pragma once
// Command routing. A command (a menu item, a tool button, an accelerator:
// WM_COMMAND with its id and notification code) is offered to the active
// view, then its document, then the main window, then the application; the
// first that handles it ends the route. Each target names the next one, so
// the shell wires the route once: a view names its document, a document the
// main window, the main window the application.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

namespace ui {

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    /// Handles command `id` with notification code `code` (0 for menus and
    /// buttons); true when handled.
    virtual bool OnCmdMsg(win::UINT id, int code) { return false; }
    /// The next target of the route; null at its end.
    virtual CommandTarget* NextCommandTarget() const { return nullptr; }
};

/// Offers the command to `first` and then along the route. True when a
/// target handled it. A route that loops back on itself is walked once.
bool RouteCommand(CommandTarget* first, win::UINT id, int code);

}  // namespace ui
