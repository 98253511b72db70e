#pragma once
// The progress interface through which long jobs (export, mixdown, import,
// file operations) report their progress and ask whether to go on, without
// knowing the window that shows it. CProgressDlg1 (ProgressDlg.h) is the
// program's implementation.
//
// Results are HRESULT words; every operation answers S_OK unless it says
// otherwise.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

class CUserInterfaceCallback {
public:
    virtual ~CUserInterfaceCallback() = default;
    /// A non-null text becomes the title of the progress window.
    virtual win::HRESULT SetText(const char* text) = 0;
    /// Starts a job whose positions run from `lower` to `upper`; a non-null
    /// text becomes the title. E_FAIL when no progress window can be shown.
    virtual win::HRESULT Begin(const char* text, int32_t lower, int32_t upper) = 0;
    virtual win::HRESULT SetPos(int32_t position) = 0;
    /// The job ended: the progress window closes. Two slots, one meaning.
    virtual win::HRESULT End() = 0;
    virtual win::HRESULT EndJob() = 0;
    /// 1 to go on, 0 when the user cancelled since the last question.
    virtual int KeepGoing() = 0;
    /// A non-null text is shown as an error message.
    virtual win::HRESULT ShowError(const char* text) = 0;
    virtual win::HRESULT Notify(int32_t a, int32_t b, int32_t c) = 0;
};

} // namespace vistrel
