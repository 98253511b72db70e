/*
 * Adapts the engine's effects interface to this subsystem's free functions. For object pairs and
 * plug-in graphs it first finds out whether the data is of this subsystem's own kind, and hands
 * several of the requests it cannot serve to the base class, which keeps the engine's default
 * handling. Effect lists cross this border without their 12-byte header, while plug-in graphs
 * cross it as untyped pointers that are cast only after a liveness test or a successful build. The
 * single service object takes effect once InstallAudioEffectsService registers it.
 */
#include "AudioEffects/AudioEffectsService.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioFXMainTavu.h"
#include "AudioEffects/MasterFFTFilter.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/EffectStateTable.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/OfflinePlugIns.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInPlayback.h"
#include "AudioEffects/ui/DynamicFxEditor.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/EffectsService.h"

namespace vistrel {

namespace {

    // The list's contents: what follows the 12 bytes of "LIST", size and type.
    std::vector<uint8_t> ListContents(const EffectRiffWriter& file)
    {
        // The test also keeps begin() + 12 inside the vector. A file of 20 bytes yields its last
        // 8, one of exactly 12 yields nothing.
        if (file.bytes.size() <= 12)
            return {};
        return std::vector<uint8_t>(file.bytes.begin() + 12, file.bytes.end());
    }

    class AudioEffectsService final : public EffectsService {
    public:
        void FreeObjectFxPair(PlayListEntry& entry) override
        {
            // The vistrel:: prefix is needed here and below because the member of the same name
            // hides the free function. An entry without a pair of this subsystem goes to the
            // engine's default.
            if (ObjectFxPair(entry))
                vistrel::FreeObjectFxPair(&entry);
            else
                EffectsService::FreeObjectFxPair(entry);
        }

        void* CopyEffectPair(const void* pair, int32_t slotCount, int32_t mode) override
        {
            // The slot count is the only sign of what `pair` points to: just an array of
            // kEffectPairCount slots is treated as CAudioEffect pointers, and another size is left
            // to the base class.
            if (slotCount != kEffectPairCount)
                return EffectsService::CopyEffectPair(pair, slotCount, mode);
            return CloneEffectArray(static_cast<CAudioEffect* const*>(pair), slotCount, uint32_t(mode));
        }

        bool ReadObjectAudioFx(PlayListEntry& entry, std::span<const uint8_t> listData) override
        {
            // The data arrives without a list header, so WholeList describes the complete span as
            // the range to read.
            return vistrel::ReadObjectAudioFx(listData, WholeList(listData), &entry);
        }

        std::vector<uint8_t> ObjectAudioFxBytes(const PlayListEntry& entry, uint32_t options) override
        {
            if (!ObjectFxPair(entry))
                return EffectsService::ObjectAudioFxBytes(entry, options);
            EffectRiffWriter file;
            // A failed write gives an empty result, so a partly filled writer is never passed on
            // as if it were complete.
            if (!WriteObjectAudioFx(file, entry))
                return {};
            return ListContents(file);
        }

        bool ReadObjectAudioFxState(PlayListEntry& entry, std::span<const uint8_t> data) override
        {
            return vistrel::ReadObjectAudioFxState(data, WholeList(data), &entry);
        }

        bool ReadProjectAudioFx(ProjektInfo& project, std::span<const uint8_t> listData) override
        {
            // The reader fills an existing pair, so a project that has none gets an empty one
            // first.
            bool const created = !ProjectFxPair(project);
            if (created)
                CreateEmptyProjectFxPair(&project);
            bool const ok = vistrel::ReadProjectAudioFx(listData, WholeList(listData), &project);
            if (!ok)
                vistrel::FreeProjectFxPair(&project);
            return ok;
        }

        std::vector<uint8_t> ProjectAudioFxBytes(const ProjektInfo& project) override
        {
            EffectRiffWriter file;
            // The writer takes a non-const project, hence the cast; the interface promises the
            // engine a const one.
            if (!WriteProjectAudioFx(file, const_cast<ProjektInfo&>(project)))
                return {};
            return ListContents(file);
        }

        void FreeProjectFxPair(ProjektInfo& project) override { vistrel::FreeProjectFxPair(&project); }
        void EditMasterFFTFilter(ProjektInfo* project) override { vistrel::EditMasterFFTFilter(project); }
        void OpenDynamicFxEditor(ProjektInfo* project, PlayListEntry* object) override
        {
            vistrel::OpenDynamicFxEditor(project, object);
        }

        bool RenderObjectEffects(ProjektInfo* projekt, PlayListEntry* object, bool whole) override
        {
            return ApplyObjectEffects(projekt, object, whole);
        }

        bool ObjectHasActiveTailEffect(const PlayListEntry& object) override
        {
            CAudioEffect** pair = ObjectFxPair(object);
            if (!pair)
                return false;
            // One active tail effect in either kind of slot settles the answer, so the remaining
            // chains are not locked or searched. ChainHasActiveTailEffect accepts the null of an
            // empty slot.
            for (int32_t i = 0; i < kEffectPairCount; ++i)
                if (ChainHasActiveTailEffect(pair[i]))
                    return true;
            return false;
        }

        bool BakeObjectEffects(ProjektInfo* project, PlayListEntry* object) override
        {
            return ApplyObjectEffectsToSource(project, object);
        }

        void ReleaseObjectMediaStream(void** streamLink) override
        {
            bool live = false;
            {
                // The lock covers only the lookup and is released at the end of this block, before
                // the graph is destroyed or the base class is called.
                std::lock_guard lock(PlugInHostLock());
                live = LiveGraphIn(streamLink) != nullptr;
            }
            if (live)
                DestroyGraphInSlot(streamLink);
            else
                EffectsService::ReleaseObjectMediaStream(streamLink);
        }

        void CopyPlugInGraph(ProjektInfo* projekt, const void* graph, void** destination) override
        {
            // Held from the liveness test to the end of the copy, so that the graph cannot be
            // destroyed by another holder of this lock in between.
            std::lock_guard lock(PlugInHostLock());
            // A pointer that is not a live graph must not be cast to FilterGraph; the base class
            // copies it in its own form.
            if (!IsLiveGraph(graph)) {
                EffectsService::CopyPlugInGraph(projekt, graph, destination);
                return;
            }
            if (destination)
                CopyObjectPlugInGraph(projekt, static_cast<FilterGraph*>(const_cast<void*>(graph)),
                    reinterpret_cast<FilterGraph**>(destination));
        }

        void ReadPlugInGraph(void** graph, int32_t ownerKind, std::span<const uint8_t> data, ProjektInfo* owner) override
        {
            // Building needs an empty slot, an owner and some data. If one of them is lacking, the
            // slot is not touched here and the base class receives the call unchanged.
            if (graph && !*graph && owner && !data.empty()) {
                auto** slot = reinterpret_cast<FilterGraph**>(graph);
                // Owner kind 5 is translated to kGraphObject, other kinds pass through as they
                // are. Only a result of 1 counts as built.
                if (ReadPlugInGraphData(data, owner, slot, kGraphRealtime, ownerKind == 5 ? kGraphObject : ownerKind) == 1)
                    return;
                // A graph that cannot be built whole (a plug-in not installed
                // here) is kept as it was read, so that nothing is lost.
                DestroyGraphInSlot(graph);
            }
            EffectsService::ReadPlugInGraph(graph, ownerKind, data, owner);
        }

        std::vector<std::string> TakePlugInStateRefusals() override
        {
            std::lock_guard lock(PlugInHostLock());
            return vistrel::TakePlugInStateRefusals();
        }

        std::vector<uint8_t> PlugInGraphBytes(const void* graph) override
        {
            {
                // The inner block releases the lock before the base class is called for a pointer
                // that is not live; a live graph is serialised while the lock is still held.
                std::lock_guard lock(PlugInHostLock());
                if (IsLiveGraph(graph))
                    return PlugInGraphData(static_cast<FilterGraph*>(const_cast<void*>(graph)));
            }
            return EffectsService::PlugInGraphBytes(graph);
        }

        void ReloadTrackPlugInGraphs(SampleInfo* track) override { vistrel::ReloadTrackPlugInGraphs(track); }

        void ReloadPlugInGraph(void* graph) override
        {
            std::lock_guard lock(PlugInHostLock());
            // Data that is not a live graph is left alone, with no call to the base class.
            if (IsLiveGraph(graph))
                vistrel::ReloadPlugInGraph(static_cast<FilterGraph*>(graph));
        }

        void ProcessPlugInGraph(void* graph, int16_t* samples, int32_t frames) override
        {
            // The callee wants bytes: a frame is two 16-bit samples, so 1024 frames make 4096
            // bytes.
            SendBufferToPlugInGraph(samples, 4 * frames, graph);
        }

        bool EditPlugInsOffline(ProjektInfo* project) override { return vistrel::EditPlugInsOffline(project) == 1; }

        bool ApplyPlugInGraphOffline(ProjektInfo* projekt, int64_t start, int64_t end) override
        {
            // The callee takes a start and a length, not an end: 1000 to 5000 becomes 1000 and
            // 4000.
            return ApplyPlugInsOffline(projekt, start, end - start);
        }
    };

    // Static storage keeps the registered pointer valid while the program runs.
    AudioEffectsService s_service;

} // namespace

void InstallAudioEffectsService(bool install) { RegisterEffectsService(install ? &s_service : nullptr); }

} // namespace vistrel
