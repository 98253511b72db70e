#pragma once
// The progress callback of an export started by a menu command: what the
// render loop reports goes to a progress window (bar, percentage, time
// left, Cancel), and Cancel in that window stops the export after the frame
// being written.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"

#include <chrono>
#include <cstdint>

namespace vistrel {

class CUserInterfaceCallback;

/// The window's bar moves at most every `kInterval` of the program's clock:
/// the first position after BeginProgress shows at once, later ones when the
/// interval has passed since the last shown (or the clock went back).
/// Uncounted (AddRef 2, Release 1): it lives as long as the export that
/// uses it, and `window` at least as long.
class CExportProgress final : public UserInterfaceCallbackBase {
public:
    explicit CExportProgress(CUserInterfaceCallback& window)
        : m_window(window)
    {
    }
    ~CExportProgress() = default;

    /// The text becomes the window's title; null E_POINTER.
    win::HRESULT SetStatusText(const char* text, int32_t reserved) override;
    /// Opens the window over start..end with the text (when given) as title.
    win::HRESULT BeginProgress(const char* text, int32_t start, int32_t end) override;
    /// Moves the bar, unless it moved less than `kInterval` ago.
    win::HRESULT SetProgress(int32_t position) override;
    /// Closes the window.
    win::HRESULT EndProgress() override;
    /// 1 once Cancel was pressed since the last question, else 0.
    win::HRESULT IsCancelled() override;
    /// A non-null text goes to a message box.
    win::HRESULT ShowMessage(const char* text, int32_t reserved) override;

    static constexpr std::chrono::milliseconds kInterval { 100 };

private:
    CUserInterfaceCallback& m_window;
    bool m_shown = false;
    int64_t m_lastShown = 0; ///< ClockMillisecondsSince1970
};

} // namespace vistrel
