#include "engine/services/PublishingService.h"

#include "engine/PlayListEntry.h"

namespace vistrel {

namespace {

    PublishingService s_defaultPublishing;
    PublishingService* s_publishingService = nullptr;

} // namespace

void PublishingService::DeleteObjectChapterData(PlayListEntry&) { }

int PublishingService::CopyChapterData(PlayListEntry&, const PlayListEntry& source)
{
    constexpr int32_t kChapterMarker = 6;
    return source.markerKind == kChapterMarker && source.chapterData ? 0 : 1;
}

PublishingService& Publishing() { return s_publishingService ? *s_publishingService : s_defaultPublishing; }

void RegisterPublishingService(PublishingService* service) { s_publishingService = service; }

} // namespace vistrel
