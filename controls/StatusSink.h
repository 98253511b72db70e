#pragma once
// Where the controls put a status prompt: the main window's status line.
// The main window implements the interface and registers itself while it
// exists; with nothing registered a prompt is dropped.
//
// Thread: the user-interface thread.

#include <string>

namespace vistrel {

class StatusSink {
public:
    virtual ~StatusSink() = default;
    /// Shows `text` (UTF-8) in the status line.
    virtual void SetStatusText(const std::string& text) = 0;
};

/// The registered sink, or null. `SetStatusSink(nullptr)` unregisters.
StatusSink* GetStatusSink();
void SetStatusSink(StatusSink* sink);

/// Gives `text` to the registered sink; nothing without one.
void ShowStatusPrompt(const std::string& text);

}  // namespace vistrel
