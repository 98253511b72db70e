#include "media/export/ExportProgress.h"

#include "controls/dialogs/UserInterfaceCallback.h"
#include "engine/core/Messages.h"
#include "media/export/ExportRun.h"
#include "platform/Clock.h"

namespace vistrel {

win::HRESULT CExportProgress::SetStatusText(const char* text, int32_t)
{
    if (!text)
        return win::E_POINTER;
    m_window.SetText(text);
    return win::S_OK;
}

win::HRESULT CExportProgress::BeginProgress(const char* text, int32_t start, int32_t end)
{
    m_shown = false;
    return m_window.Begin(text, start, end);
}

win::HRESULT CExportProgress::SetProgress(int32_t position)
{
    // The loop reports every frame; the window moves a few times a second,
    // as more would only repaint it for every frame.
    int64_t const now = ClockMillisecondsSince1970();
    if (m_shown && now >= m_lastShown && now - m_lastShown < kInterval.count())
        return win::S_OK;
    m_window.SetPos(position);
    m_shown = true;
    m_lastShown = now;
    return win::S_OK;
}

win::HRESULT CExportProgress::EndProgress()
{
    m_window.End();
    return win::S_OK;
}

win::HRESULT CExportProgress::IsCancelled()
{
    // The window's Cancel, or the program that asked the export to stop.
    bool const goOn = m_window.KeepGoing();
    return goOn && !ExportStopRequested() ? 0 : 1;
}

win::HRESULT CExportProgress::ShowMessage(const char* text, int32_t)
{
    if (text)
        MessageBoxText(text);
    return win::S_OK;
}

} // namespace vistrel
