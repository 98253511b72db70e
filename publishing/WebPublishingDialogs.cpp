/*
 * Passes both dialog calls on to one registered object. Its pointer is kept but never freed, so
 * the owner must register null before destroying the object.
 */
#include "publishing/WebPublishingDialogs.h"

namespace vistrel {

namespace {

    WebPublishingDialogs* s_dialogs = nullptr;

} // namespace

void RegisterWebPublishingDialogs(WebPublishingDialogs* dialogs) { s_dialogs = dialogs; }

int ShowStreamPreview(int32_t bits, const std::string& basePath, bool video)
{
    return s_dialogs ? s_dialogs->ShowStreamPreview(bits, basePath, video) : 0;
}

int ShowWebSpaceDialog(WebPublisher& publisher, int32_t neededBytes)
{
    return s_dialogs ? s_dialogs->ShowWebSpaceDialog(publisher, neededBytes) : 0;
}

} // namespace vistrel
