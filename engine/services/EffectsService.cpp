/*
 * Keeps the effect data of project files as uninterpreted bytes, so that a save can write back
 * what a load found while no effects subsystem is registered. The read methods store through
 * KeepRaw under a key of chunk id and list type, and the byte getters fetch through RawOf with the
 * same key. Copying and freeing act on the raw holders behind the same links. The methods that
 * would render, edit or process sound do nothing or return false.
 */
#include "engine/services/EffectsService.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projectfile/ProjectFileChunksCarried.h"
#include "platform/win/Mmio.h"
#include "platform/win/WinTypes.h"

namespace vistrel {

namespace {

    EffectsService s_defaultEffects;
    EffectsService* s_effectsService = nullptr;

} // namespace

// Until the effects subsystem registers, the only effect pairs and graphs
// are the raw holders that a project file's reader kept.
// A raw holder counts no effect slots; a pair with slots belongs to the
// effects subsystem.
void EffectsService::FreeObjectFxPair(PlayListEntry& entry)
{
    if (CarriedChunks* holder = entry.fxSlotCount == 0 ? AsCarriedChunks(entry.fxPair) : nullptr) {
        DeleteCarriedChunks(holder);
        // The entry lives on after the delete, so the link must be cleared; a later read would
        // otherwise look for a holder in freed memory.
        entry.fxPair = nullptr;
    }
}

void EffectsService::ReleaseObjectMediaStream(void** streamLink)
{
    // The link may be null or may point at something other than a raw holder; then nothing is
    // freed and the link keeps its value.
    if (CarriedChunks* holder = streamLink ? AsCarriedChunks(*streamLink) : nullptr) {
        DeleteCarriedChunks(holder);
        *streamLink = nullptr;
    }
}

void* EffectsService::CopyEffectPair(const void* pair, int32_t slotCount, int32_t)
{
    return slotCount == 0 ? CopyCarriedChunks(AsCarriedChunks(pair)) : nullptr;
}

void EffectsService::CopyPlugInGraph(ProjektInfo*, const void* graph, void** destination)
{
    // The destination is written only when the graph is a raw holder. Otherwise it keeps the value
    // the caller put there, so it has to be null before the call.
    if (destination && AsCarriedChunks(graph))
        *destination = CopyCarriedChunks(AsCarriedChunks(graph));
}

namespace {

    // Serves as the list type beside FOURCC_LIST for the chains and as a chunk id with list type 0
    // for the state table, so the two keys differ.
    constexpr win::FOURCC kAudioFxId = win::MakeFourCC('A', 'U', 'F', 'X');
    // The key for a graph's bytes in memory. The name of the file chunk they came from is not
    // passed in and so is not kept.
    constexpr win::FOURCC kGraphId = win::MakeFourCC('g', 'r', 'p', 'h');

    // The chains of a LIST "AUFX" are kept as that list, the older state
    // table as the plain chunk: both live in the one holder of the pair link.
    void KeepRaw(void** link, win::FOURCC id, win::FOURCC listType, std::span<const uint8_t> data)
    {
        CarriedChunks* holder = AsCarriedChunks(*link);
        // A link that is set but is no raw holder points at an object of another kind. Replacing
        // it would lose that object, so the new bytes are dropped instead.
        if (!holder && *link)
            return;
        if (!holder)
            *link = holder = CreateCarriedChunks();
        SetCarriedChunk(*holder, id, listType, data);
    }

    // Returns a copy, so the result outlasts the holder. A missing chunk and an empty one look the
    // same to the caller: an empty vector.
    std::vector<uint8_t> RawOf(const void* link, win::FOURCC id, win::FOURCC listType)
    {
        const CarriedChunk* chunk = FindCarriedChunk(AsCarriedChunks(link), id, listType);
        return chunk ? chunk->data : std::vector<uint8_t>();
    }

} // namespace

bool EffectsService::ReadObjectAudioFx(PlayListEntry& entry, std::span<const uint8_t> listData)
{
    // Empty data makes no holder, so the link of an object without effects stays null. Skipped
    // bytes are no failure: the result is true either way.
    if (!listData.empty() && entry.fxSlotCount == 0)
        KeepRaw(&entry.fxPair, win::FOURCC_LIST, kAudioFxId, listData);
    return true;
}

std::vector<uint8_t> EffectsService::ObjectAudioFxBytes(const PlayListEntry& entry, uint32_t)
{
    return entry.fxSlotCount == 0 ? RawOf(entry.fxPair, win::FOURCC_LIST, kAudioFxId)
                                  : std::vector<uint8_t>();
}

bool EffectsService::ReadObjectAudioFxState(PlayListEntry& entry, std::span<const uint8_t> data)
{
    if (!data.empty() && entry.fxSlotCount == 0)
        KeepRaw(&entry.fxPair, kAudioFxId, 0, data);
    return true;
}

bool EffectsService::ReadProjectAudioFx(ProjektInfo& project, std::span<const uint8_t> listData)
{
    // The master's bytes go into the holder of the project's other carried chunks, not into a link
    // of their own. Unlike the object readers, this passes empty data on too.
    KeepRaw(&project.carriedChunks, win::FOURCC_LIST, kAudioFxId, listData);
    return true;
}

std::vector<uint8_t> EffectsService::ProjectAudioFxBytes(const ProjektInfo& project)
{
    return RawOf(project.carriedChunks, win::FOURCC_LIST, kAudioFxId);
}

void EffectsService::FreeProjectFxPair(ProjektInfo&) { }
void EffectsService::EditMasterFFTFilter(ProjektInfo*) { }
void EffectsService::OpenDynamicFxEditor(ProjektInfo*, PlayListEntry*) { }

std::vector<uint8_t> EffectsService::ObjectAudioFxStateBytes(const PlayListEntry& entry)
{
    return entry.fxSlotCount == 0 ? RawOf(entry.fxPair, kAudioFxId, 0) : std::vector<uint8_t>();
}

std::vector<std::string> EffectsService::TakePlugInStateRefusals() { return {}; }

void EffectsService::ReadPlugInGraph(void** graph, int32_t, std::span<const uint8_t> data, ProjektInfo*)
{
    // The caller has already chosen the owner's link, so keeping the bytes needs neither the owner
    // kind nor the project.
    if (graph && !data.empty())
        KeepRaw(graph, kGraphId, 0, data);
}

std::vector<uint8_t> EffectsService::PlugInGraphBytes(const void* graph) { return RawOf(graph, kGraphId, 0); }

bool EffectsService::RenderObjectEffects(ProjektInfo*, PlayListEntry*, bool) { return false; }

bool EffectsService::ObjectHasActiveTailEffect(const PlayListEntry&) { return false; }

bool EffectsService::BakeObjectEffects(ProjektInfo*, PlayListEntry*) { return false; }

bool EffectsService::EditPlugInsOffline(ProjektInfo*) { return false; }

bool EffectsService::ApplyPlugInGraphOffline(ProjektInfo*, int64_t, int64_t) { return false; }

void EffectsService::ReloadTrackPlugInGraphs(SampleInfo*) { }

void EffectsService::ReloadPlugInGraph(void*) { }

void EffectsService::ProcessPlugInGraph(void*, int16_t*, int32_t) { }

// The choice is made at each call. A reference kept across a registration still names the service
// chosen before it.
EffectsService& Effects() { return s_effectsService ? *s_effectsService : s_defaultEffects; }

void RegisterEffectsService(EffectsService* service) { s_effectsService = service; }

} // namespace vistrel
