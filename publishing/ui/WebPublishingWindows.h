#pragma once
// The windows of the publishing road's two dialogs: the stream preview
// (CWebPreview) and the web space dialog (CWebSpaceDlg), each run through
// RunDialog. Registered for as long as a WebPublishingWindowsScope lives
// (the upload wizard's run).
//
// Thread: the user-interface thread.

#include "publishing/WebPublishingDialogs.h"

namespace vistrel {

class CWebPublishingWindows final : public WebPublishingDialogs {
public:
    int ShowStreamPreview(int32_t bits, const std::string& basePath, bool video) override;
    int ShowWebSpaceDialog(WebPublisher& publisher, int32_t neededBytes) override;
};

/// Registers the windows; the registration ends with the scope.
class WebPublishingWindowsScope {
public:
    WebPublishingWindowsScope();
    ~WebPublishingWindowsScope();
    WebPublishingWindowsScope(const WebPublishingWindowsScope&) = delete;
    WebPublishingWindowsScope& operator=(const WebPublishingWindowsScope&) = delete;

private:
    CWebPublishingWindows m_windows;
};

} // namespace vistrel
