/*
 * Keeps the chapter markers of slideshows in step with their objects and ties each chapter to data
 * held by the disc library. An entry's chapter data is either raw bytes from a file or a tagged
 * link holding a library handle, and the tag decides which path handles it. While registered, the
 * service here sends links to the library and leaves raw data to the base class. Library functions
 * are looked up by name at each use, so a missing one makes the operation fail or do nothing.
 */
#include "publishing/disc/DiscChapters.h"

#include "editing/Markers.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/PublishingService.h"
#include "media/helpers/TVNorm.h"
#include "publishing/DialUpConnection.h"
#include "publishing/disc/DiscHandles.h"
#include "publishing/disc/DiscLibraryBridge.h"
#include "publishing/disc/DiscProject.h"

#include <set>

namespace vistrel {

namespace {

    bool HasChapter(const PlayListEntry* object) { return !(object->flags2 & kEntryAttached); }

    // Touches only tagged links; raw data stays for the base class. The library's data is deleted
    // first, because its handle is lost with the link.
    void FreeLink(PlayListEntry& entry)
    {
        DiscChapterLink* link = AsDiscChapterLink(entry.chapterData);
        if (!link)
            return;
        if (auto remove = DiscExportAs<DeleteChapterDataFn>("DeleteChapterData"))
            remove(link->handle);
        delete link;
        entry.chapterData = nullptr;
    }

    // Appends each piece the library writes, so the vector ends up holding the pieces in the order
    // of the calls.
    int32_t WriteToVector(DiscChunkStream* stream, const void* bytes, uint32_t count)
    {
        auto* out = static_cast<std::vector<uint8_t>*>(stream->user);
        auto const* first = static_cast<const uint8_t*>(bytes);
        out->insert(out->end(), first, first + count);
        return 0;
    }

    /// The engine's chapter data hooks while the library is loaded: data
    /// that came from the library goes back to it; raw data of a file read
    /// before stays raw.
    class DiscChapterService final : public DialUpService {
    public:
        void DeleteObjectChapterData(PlayListEntry& entry) override
        {
            if (AsDiscChapterLink(entry.chapterData))
                FreeLink(entry);
            else
                PublishingService::DeleteObjectChapterData(entry);
        }

        int CopyChapterData(PlayListEntry& target, const PlayListEntry& source) override
        {
            const DiscChapterLink* link = AsDiscChapterLink(source.chapterData);
            if (!link)
                return PublishingService::CopyChapterData(target, source);
            // After a plain copy of the record both entries hold the same pointer. Freeing it
            // would destroy the source's data, so the target just lets go of it; otherwise the
            // target's own data is freed.
            if (target.chapterData == source.chapterData)
                target.chapterData = nullptr;
            else
                DeleteObjectChapterData(target);
            auto duplicate = DiscExportAs<DuplicateChapterDataFn>("DuplicateChapterData");
            // The library makes a second handle, so each entry can free its own. If that fails,
            // the target is left without chapter data and 0 is returned.
            uint32_t const copy = duplicate ? duplicate(link->handle) : 0;
            if (!copy)
                return 0;
            target.chapterData = new DiscChapterLink { DiscChapterLink::kTag, copy };
            return 1;
        }

        void ReadChapterData(PlayListEntry& owner, std::span<const uint8_t> data) override
        {
            // An empty entry first gets library data of its own. If none can be created, or the
            // entry already holds raw data, the bytes go to the base class and stay raw.
            if (!owner.chapterData) {
                auto create = DiscExportAs<CreateChapterDataFn>("CreateChapterData");
                if (uint32_t const handle = create ? create() : 0)
                    owner.chapterData = new DiscChapterLink { DiscChapterLink::kTag, handle };
            }
            DiscChapterLink* link = AsDiscChapterLink(owner.chapterData);
            if (!link) {
                PublishingService::ReadChapterData(owner, data);
                return;
            }
            LoadDiscChapterData(link->handle, data);
        }

        std::vector<uint8_t> ChapterDataBytes(const PlayListEntry& owner) override
        {
            const DiscChapterLink* link = AsDiscChapterLink(owner.chapterData);
            if (!link)
                return PublishingService::ChapterDataBytes(owner);
            std::vector<uint8_t> bytes;
            SaveDiscChapterData(link->handle, bytes);
            return bytes;
        }

        // The namespace is spelled out because the bare name would find this member first and call
        // itself without end.
        bool AddProjectToDisc(ProjektInfo* project) override { return vistrel::AddProjectToDisc(project); }
        void UpdateChapterMarkers(ProjektInfo* project) override { UpdateChaptersOfDiscMovie(project); }
        bool RemoveProjectFromDisc(ProjektInfo* project) override { return vistrel::RemoveProjectFromDisc(project); }
        int32_t DefaultTVNorm() override { return GetDefaultTVNorm(); }
        bool SetDiscTVNorm() override { return vistrel::SetDiscTVNorm(); }
    };

    DiscChapterService s_discChapterService;

} // namespace

// Null and untagged data both give null, so callers need no null check of their own before asking.
DiscChapterLink* AsDiscChapterLink(void* pointer)
{
    auto* link = static_cast<DiscChapterLink*>(pointer);
    return link && link->tag == DiscChapterLink::kTag ? link : nullptr;
}

const DiscChapterLink* AsDiscChapterLink(const void* pointer)
{
    auto const* link = static_cast<const DiscChapterLink*>(pointer);
    return link && link->tag == DiscChapterLink::kTag ? link : nullptr;
}

// 0 stands for no chapter data, which fits CreateChapterData, where a handle of 0 counts as
// failure.
uint32_t ChapterDataHandle(const PlayListEntry* marker)
{
    const DiscChapterLink* link = marker ? AsDiscChapterLink(marker->chapterData) : nullptr;
    return link ? link->handle : 0;
}

// Works in three passes: move or add a marker for each object of the first track, remove chapter
// markers whose object is gone, then create missing chapter data. Without a track no ids are
// collected, so all chapter markers go. Other kinds of marker are left alone.
int UpdateDiscChapters(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return 0;
    auto const* track = reinterpret_cast<const SampleInfo*>(FirstNode(&project->tracks));
    std::set<int32_t> ids;
    if (track) {
        for (ListNode* node = FirstNode(&track->playList); node; node = NextNode(node)) {
            PlayListEntry* object = AsEntry(node);
            // Noted before the check for attached objects: these get no new marker, but one they
            // already have survives the clean-up below.
            ids.insert(object->objectId);
            if (!HasChapter(object))
                continue;
            int32_t const cue = GetObjectCuePosition(object);
            if (PlayListEntry* marker = FindChapterMarkerOfObject(project, object)) {
                // A marker already at its cue is not moved again.
                if (marker->start != cue)
                    SetCursorEntryPos(project, marker, cue);
                continue;
            }
            PlayListEntry* marker = NewCursorEntry(project, cue, object->name, nullptr);
            if (!marker)
                continue;
            marker->markerKind = kMarkerKindChapter;
            marker->objectId = object->objectId;
        }
    }
    ListNode* next = nullptr;
    for (ListNode* node = FirstNode(&project->markers); node; node = next) {
        // Fetched before the node may be freed below; afterwards its link could not be read.
        next = NextNode(node);
        PlayListEntry* marker = AsEntry(node);
        if (marker->markerKind != kMarkerKindChapter || ids.count(marker->objectId))
            continue;
        RemoveNode(node, &project->markerCount);
        // Otherwise the project would go on pointing at a freed marker.
        if (project->currentMarker == marker)
            project->currentMarker = nullptr;
        FreePlayListEntry(marker);
    }
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
        CreateChapterData(project, AsEntry(node));
    return 1;
}

void UpdateAllDiscChapters()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    for (ListNode* node = FirstNode(&engine->slideshows); node; node = NextNode(node))
        UpdateDiscChapters(reinterpret_cast<ProjektInfo*>(node));
}

// Counts chapter markers only, from 0. With a plain marker followed by two chapters, n = 1 gives
// the third marker. Returns 0 when found, 5 when n exceeds the number of all markers, and 4 for a
// wrong project or no such chapter.
int FindChapter(const ProjektInfo* project, int32_t n, PlayListEntry** marker)
{
    if (!project || project->kind != kProjektSlideshow)
        return 4;
    if (n > project->markerCount)
        return 5;
    int32_t index = 0;
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node)) {
        if (AsEntry(node)->markerKind != kMarkerKindChapter)
            continue;
        if (index++ == n) {
            if (marker)
                *marker = AsEntry(node);
            return 0;
        }
    }
    return 4;
}

// Returns 1 also when there is nothing to do, so it can be run over every marker again and again.
// It returns 0 when the library gives no handle, and raw data is then still untouched.
int CreateChapterData(ProjektInfo*, PlayListEntry* marker)
{
    if (!marker || marker->markerKind != kMarkerKindChapter || AsDiscChapterLink(marker->chapterData))
        return 1;
    auto create = DiscExportAs<CreateChapterDataFn>("CreateChapterData");
    uint32_t const handle = create ? create() : 0;
    if (!handle)
        return 0;
    // Raw data a file brought before the library was there is read into
    // the new chapter data, so nothing of it is lost.
    std::vector<uint8_t> raw = Publishing().ChapterDataBytes(*marker);
    // The raw bytes were copied out above, since this call frees them.
    Publishing().DeleteObjectChapterData(*marker);
    if (!raw.empty())
        LoadDiscChapterData(handle, raw);
    marker->chapterData = new DiscChapterLink { DiscChapterLink::kTag, handle };
    return 1;
}

// The library writes through a handle that stands for the local stream. The handle has to be
// released before returning, because the stream ends with this function.
bool SaveDiscChapterData(uint32_t handle, std::vector<uint8_t>& bytes)
{
    auto save = DiscExportAs<ChapterIoFn>("SaveChapterData");
    if (!save)
        return false;
    DiscChunkStream stream { nullptr, 0, &WriteToVector, &bytes };
    DiscHandle32 const file = HoldDiscHandle(&stream);
    ChapterIoRecord const record { { 0, 0 }, file, 0 };
    bool const saved = save(handle, &record) == 0;
    ReleaseDiscHandle(file);
    return saved;
}

// Counterpart of SaveDiscChapterData: the stream only points at the caller's bytes, which must
// stay valid until the library's call returns.
bool LoadDiscChapterData(uint32_t handle, std::span<const uint8_t> bytes)
{
    auto load = DiscExportAs<ChapterIoFn>("LoadChapterData");
    if (!load)
        return false;
    DiscChunkStream stream { bytes.data(), uint32_t(bytes.size()), nullptr, nullptr };
    DiscHandle32 const file = HoldDiscHandle(&stream);
    ChapterIoRecord const record { { 0, 0 }, file, uint32_t(bytes.size()) };
    bool const loaded = load(handle, &record) == 0;
    ReleaseDiscHandle(file);
    return loaded;
}

namespace {
    // The service the disc's took over from, given back when the library goes.
    PublishingService* s_before = nullptr;
}

void RegisterDiscChapterService()
{
    // A second registration must not record the disc service as its own predecessor, or
    // unregistering would put it straight back.
    if (&Publishing() != &s_discChapterService)
        s_before = &Publishing();
    RegisterPublishingService(&s_discChapterService);
}

// If another service has taken over in the meantime it stays in place, and only the remembered one
// is forgotten.
void UnregisterDiscChapterService()
{
    if (&Publishing() == &s_discChapterService)
        RegisterPublishingService(s_before);
    s_before = nullptr;
}

} // namespace vistrel
