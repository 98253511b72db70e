#include "editing/DocumentWindowService.h"

namespace vistrel {

namespace {
    DocumentWindowService s_default;
    DocumentWindowService* s_service = nullptr;
}

DocumentWindowService& DocumentWindows() { return s_service ? *s_service : s_default; }

void RegisterDocumentWindowService(DocumentWindowService* service) { s_service = service; }

} // namespace vistrel
