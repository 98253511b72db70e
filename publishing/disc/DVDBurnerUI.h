#pragma once
// The progress object the program keeps ready for the disc-authoring
// library's long operations: it turns positions between the range given to
// BeginProgress into percent for a progress callback, and reports a cancel
// the callback asked for.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"

namespace vistrel {

class DVDBurnerUI final : public UserInterfaceCallbackBase {
public:
    /// Receives percent and the user value; non-zero asks to stop.
    using ProgressFunction = int32_t (*)(int32_t percent, uint32_t user);

    void SetProgressCallback(ProgressFunction function, uint32_t user);

    win::HRESULT SetStatusText(const char*, int32_t) override { return 0; }
    win::HRESULT BeginProgress(const char* text, int32_t start, int32_t end) override;
    /// The callback gets (position - start) x 100 / (end - start); 100 when
    /// end <= start (an empty range is complete).
    win::HRESULT SetProgress(int32_t position) override;
    win::HRESULT EndProgress() override { return 0; }
    win::HRESULT IsCancelled() override { return m_goOn ? 0 : 1; }
    win::HRESULT ShowMessage(const char*, int32_t) override { return win::E_NOTIMPL; }

private:
    ProgressFunction m_function = nullptr;
    uint32_t m_user = 0;
    int32_t m_start = 0;
    int32_t m_end = 100;
    bool m_goOn = true;
};

/// The one instance.
DVDBurnerUI& DiscBurnerUI();

} // namespace vistrel
