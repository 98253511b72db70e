#pragma once
// The program's one progress callback over the main window: status texts go
// to the status line, progress to the status bar's progress display, and
// messages to a message box. It never reports a cancel; its callers watch
// Escape themselves.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"

namespace vistrel {

class CGlobalUserInterface : public UserInterfaceCallbackBase {
public:
    /// Null text: E_POINTER.
    win::HRESULT SetStatusText(const char* text, int32_t reserved) override;
    /// Starts the status-bar progress over start..end with the title
    /// "Publishing Wizard Progress..." and then shows the first 127
    /// characters of `text` (when given) in the status line.
    win::HRESULT BeginProgress(const char* text, int32_t start, int32_t end) override;
    win::HRESULT SetProgress(int32_t position) override;
    win::HRESULT EndProgress() override;
    /// Always 0.
    win::HRESULT IsCancelled() override { return 0; }
    win::HRESULT ShowMessage(const char* text, int32_t reserved) override;
};

/// The one instance.
CGlobalUserInterface& GlobalUserInterface();

} // namespace vistrel
