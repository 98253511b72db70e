/*
 * Keeps chapter data alive as raw bytes while no publishing service is registered. ReadChapterData
 * puts the bytes into a holder linked from the entry, CopyChapterData duplicates that holder,
 * ChapterDataBytes hands the bytes back and DeleteObjectChapterData frees them. Each of them first
 * asks AsCarriedChunks whether the link is such a holder, because the same field can carry data of
 * another kind. The disc, web and dial-up calls merely report that nothing was done.
 */
#include "engine/services/PublishingService.h"

#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projectfile/ProjectFileChunksCarried.h"
#include "platform/win/WinTypes.h"

namespace vistrel {

namespace {

    PublishingService s_defaultPublishing;
    PublishingService* s_publishingService = nullptr;

    constexpr win::FOURCC kChapterId = win::MakeFourCC('m', 'c', 'i', 'n');

} // namespace

void PublishingService::DeleteObjectChapterData(PlayListEntry& entry)
{
    // A link that is not a raw holder is left as it stands.
    if (CarriedChunks* holder = AsCarriedChunks(entry.chapterData)) {
        DeleteCarriedChunks(holder);
        entry.chapterData = nullptr;
    }
}

int PublishingService::CopyChapterData(PlayListEntry& target, const PlayListEntry& source)
{
    // Equal links mean the target shares the source's holder, as after a plain copy of the entry.
    // Deleting it here would free the data still to be copied from the source, so the link is just
    // dropped.
    if (target.chapterData == source.chapterData)
        target.chapterData = nullptr;
    else
        DeleteObjectChapterData(target);
    if (const CarriedChunks* holder = AsCarriedChunks(source.chapterData)) {
        target.chapterData = CopyCarriedChunks(holder);
        return 1;
    }
    // Chapter data that is not a raw holder came from the library, which
    // alone can duplicate it.
    constexpr int32_t kChapterMarker = 6;
    // Reached when the source has no raw holder. For example, a marker of kind 6 with other
    // chapter data gives 0, while the same marker with a null link gives 1.
    return source.markerKind == kChapterMarker && source.chapterData ? 0 : 1;
}

void PublishingService::ReadChapterData(PlayListEntry& owner, std::span<const uint8_t> data)
{
    CarriedChunks* holder = AsCarriedChunks(owner.chapterData);
    // Empty data leaves any earlier chunk in place, and a link of another kind is not overwritten,
    // since its data would be lost.
    if (data.empty() || (!holder && owner.chapterData))
        return;
    if (!holder)
        owner.chapterData = holder = CreateCarriedChunks();
    SetCarriedChunk(*holder, kChapterId, 0, data);
}

std::vector<uint8_t> PublishingService::ChapterDataBytes(const PlayListEntry& owner)
{
    const CarriedChunk* chunk = FindCarriedChunk(AsCarriedChunks(owner.chapterData), kChapterId, 0);
    return chunk ? chunk->data : std::vector<uint8_t>();
}

bool PublishingService::AddProjectToDisc(ProjektInfo*) { return false; }
void PublishingService::UpdateChapterMarkers(ProjektInfo*) { }
bool PublishingService::RemoveProjectFromDisc(ProjektInfo*) { return false; }
int32_t PublishingService::DefaultTVNorm()
{
    constexpr int32_t kFlags3NTSC = 0x1000, kFlags3PAL = 0x2000;
    // The PAL bit wins over the NTSC bit: 0x1000 alone gives 1, while 0x3000, 0x2000 and 0 all
    // give 0.
    return (Settings().Flags3 & kFlags3PAL) == 0 && (Settings().Flags3 & kFlags3NTSC) != 0 ? 1 : 0;
}
bool PublishingService::SetDiscTVNorm() { return false; }

bool PublishingService::InternetConnectionAvailable() { return false; }

bool PublishingService::IsDialUpConnected() { return false; }

int PublishingService::HangUpAllConnections() { return 0; }

bool PublishingService::ShowInternetConnectionDialog() { return false; }
bool PublishingService::OpenWebPublishingIndex() { return false; }
bool PublishingService::ShowUploadWizard(ProjektInfo*) { return false; }

PublishingService& Publishing() { return s_publishingService ? *s_publishingService : s_defaultPublishing; }

void RegisterPublishingService(PublishingService* service) { s_publishingService = service; }

} // namespace vistrel
