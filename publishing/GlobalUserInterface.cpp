/*
 * Forwards progress callbacks to the main window's status line, progress display and message box,
 * keeping no state between calls.
 */
#include "publishing/GlobalUserInterface.h"

#include "engine/core/Messages.h"
#include "engine/samples/VPointer.h"
#include "engine/services/ShellService.h"

#include <string>

namespace vistrel {

namespace {

    constexpr int32_t kTextPublishingProgress = 2440;
    constexpr size_t kStatusCopyLength = 127;

} // namespace

CGlobalUserInterface& GlobalUserInterface()
{
    static CGlobalUserInterface instance;
    return instance;
}

win::HRESULT CGlobalUserInterface::SetStatusText(const char* text, int32_t)
{
    // Only a null pointer is refused; an empty text is passed on.
    if (!text)
        return win::E_POINTER;
    Shell().SetStatusText(text);
    return win::S_OK;
}

win::HRESULT CGlobalUserInterface::BeginProgress(const char* text, int32_t start, int32_t end)
{
    // Copied before the progress starts; of a 200-byte text, bytes 0 to 126 remain.
    std::string const copy = text ? std::string(text).substr(0, kStatusCopyLength) : std::string();
    StartProgress(start, end, kTextPublishingProgress, 0, 0);
    // Comes after StartProgress, so the caller's text is the later of the two to be shown.
    if (text)
        SetStatusText(copy.c_str(), 0);
    return win::S_OK;
}

win::HRESULT CGlobalUserInterface::SetProgress(int32_t position)
{
    ShowProgress(position);
    return win::S_OK;
}

win::HRESULT CGlobalUserInterface::EndProgress()
{
    // Without the qualifier this would call the member itself again.
    vistrel::EndProgress();
    return win::S_OK;
}

win::HRESULT CGlobalUserInterface::ShowMessage(const char* text, int32_t)
{
    // A null text shows nothing and still succeeds, unlike in SetStatusText.
    if (text)
        MessageBoxText(text);
    return win::S_OK;
}

} // namespace vistrel
