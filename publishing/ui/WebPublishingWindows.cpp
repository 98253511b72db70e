/*
 * Runs each publishing dialog to its end over the active window and returns 1 when it was
 * accepted, 0 for any other outcome, while a scope object keeps their provider registered.
 */
#include "publishing/ui/WebPublishingWindows.h"

#include "controls/dialogs/DialogRun.h"
#include "publishing/ui/WebPreview.h"
#include "publishing/ui/WebSpaceDlg.h"

#include <QApplication>

namespace vistrel {

int CWebPublishingWindows::ShowStreamPreview(int32_t bits, const std::string& basePath, bool video)
{
    CWebPreview dialog(bits, basePath, video, QApplication::activeWindow());
    return RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

int CWebPublishingWindows::ShowWebSpaceDialog(WebPublisher& publisher, int32_t neededBytes)
{
    CWebSpaceDlg dialog(publisher, neededBytes, QApplication::activeWindow());
    return RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

WebPublishingWindowsScope::WebPublishingWindowsScope() { RegisterWebPublishingDialogs(&m_windows); }

// The body runs before m_windows is destroyed, so the registered pointer is cleared first.
WebPublishingWindowsScope::~WebPublishingWindowsScope() { RegisterWebPublishingDialogs(nullptr); }

} // namespace vistrel
