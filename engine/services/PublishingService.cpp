#include "engine/services/PublishingService.h"

namespace vistrel {

namespace {

    PublishingService s_defaultPublishing;
    PublishingService* s_publishingService = nullptr;

} // namespace

void PublishingService::DeleteObjectChapterData(PlayListEntry&) { }

PublishingService& Publishing() { return s_publishingService ? *s_publishingService : s_defaultPublishing; }

void RegisterPublishingService(PublishingService* service) { s_publishingService = service; }

} // namespace vistrel
