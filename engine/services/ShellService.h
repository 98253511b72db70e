#pragma once
// What the engine needs of the application shell (main window, status line).

#include <string>

namespace vistrel {

/// What the engine needs of the application shell. Until the shell registers
/// its own, the default below has no main window: the status text goes to
/// standard error and giving the focus does nothing.
/// Thread: the user-interface thread.
class ShellService {
public:
    virtual ~ShellService() = default;
    /// Sets the main window's status-line text; used among others as the trace
    /// of a message box that could not be shown.
    virtual void SetStatusText(const std::string& text);
    /// Gives the keyboard focus to the main window, when there is one.
    virtual void FocusMainWindow();
};

/// The registered service, or the default.
ShellService& Shell();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterShellService(ShellService* service);

} // namespace vistrel
