#pragma once
// The two dialogs of the publishing road, shown through whatever the
// window code registered: the stream preview (watch the produced streams,
// then "Upload" or "Cancel") and the web space dialog (delete published
// clips until the new one fits, then "Proceed" or "Cancel"). Without
// registered dialogs both answer 0 (no upload).
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

class WebPublisher;

class WebPublishingDialogs {
public:
    virtual ~WebPublishingDialogs() = default;
    /// `bits`: the bandwidth selection; `basePath`: working folder + clip
    /// id; `video`: the streams hold video. 1 for "Upload".
    virtual int ShowStreamPreview(int32_t bits, const std::string& basePath, bool video) = 0;
    /// `neededBytes`: the size of the new clip. 1 for "Proceed".
    virtual int ShowWebSpaceDialog(WebPublisher& publisher, int32_t neededBytes) = 0;
};

/// Registers the dialogs (not owned; null: none).
void RegisterWebPublishingDialogs(WebPublishingDialogs* dialogs);

int ShowStreamPreview(int32_t bits, const std::string& basePath, bool video);
int ShowWebSpaceDialog(WebPublisher& publisher, int32_t neededBytes);

} // namespace vistrel
