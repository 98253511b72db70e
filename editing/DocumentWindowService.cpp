/*
 * Keeps one current window service behind a pointer and falls back to a static default object, so
 * callers need no null check.
 */
#include "editing/DocumentWindowService.h"

#include "engine/core/Messages.h"

namespace vistrel {

namespace {
    DocumentWindowService s_defaultWindowService;
    DocumentWindowService* s_windowService = nullptr;
}

bool DocumentWindowService::AskDescribedFileName(
    std::string& path, long titleId, std::string& folder, std::string& name, long filterId, std::string*)
{
    // Any dialog result other than 1 returns false.
    return FileDialogById(path, titleId, &folder, &name, filterId, 0) == 1;
}

int DocumentWindowService::AskDeleteSlideshow(
    const std::string&, const std::vector<std::string>&, const std::vector<std::string>*)
{
    return 0;
}

// Chosen anew on each call; a reference kept across a registration still names the former service.
DocumentWindowService& DocumentWindows() { return s_windowService ? *s_windowService : s_defaultWindowService; }

// The service must outlive its registration, since only its address is kept.
void RegisterDocumentWindowService(DocumentWindowService* service) { s_windowService = service; }

} // namespace vistrel
