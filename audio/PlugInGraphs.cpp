/*
 * Starts, stops, builds, copies and destroys the plug-in graphs held in the slots of a project's
 * tracks, objects and master settings. The code here picks the slots and leaves the work on a slot
 * to the plug-in host's functions. StartPlugInGraphs sets a playing mark without which
 * StopPlugInGraphs does nothing, so the two belong together as a pair. Graph data travels as
 * bytes: ReadIntoSlot builds a graph from them, BytesOfSlot produces them, and
 * CopyTrackPlugInGraph chains the two.
 */
#include "audio/PlugInGraphs.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInPlayback.h"
#include "audio/MixSettings.h"
#include "audio/MixingState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

namespace vistrel {

namespace {

bool HasSlideshowGraphs(const ProjektInfo* project) { return project && project->kind != kProjektWave; }

// A project without master settings of its own falls back on the mixer's current ones, and those
// can be null too, so callers test the result.
MasterMixSettings* MasterOfProject(ProjektInfo* project)
{
    if (project && project->masterMixSettings)
        return static_cast<MasterMixSettings*>(project->masterMixSettings);
    return TheMixingState().currentMaster;
}

// The list node is read as the SampleInfo itself, so it has to sit at the start of that type. The
// next node is fetched after the visit, so a visitor must not free or unlink its track.
template <typename Visit> void ForEachTrack(ProjektInfo* project, Visit visit)
{
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        visit(*reinterpret_cast<SampleInfo*>(t));
}

// A graph is only ever put into a slot through the host, so with every slot
// empty the host has nothing to start, and a mixdown of plain sound need not
// wait for the plug-in registry's scan.
bool HoldsAnyGraph(ProjektInfo* project)
{
    bool any = false;
    ForEachTrack(project, [&](SampleInfo& track) {
        any = any || TrackMix(track).graphRef;
        for (ListNode* n = FirstNode(&track.playList); n && !any; n = NextNode(n))
            any = reinterpret_cast<PlayListEntry*>(n)->plugInGraph != nullptr;
    });
    if (MasterMixSettings* master = MasterOfProject(project))
        for (int slot : { kMasterGraphSlot, kInsertSlotA, kInsertSlotB })
            any = any || master->graphRefs[slot];
    return any;
}

} // namespace

bool IsMasterFxSlotActive(int slot, const MasterMixSettings* master)
{
    if (!master)
        master = TheMixingState().currentMaster;
    if (!master || (slot != 0 && slot != 1))
        return false;
    // Slot 0 pairs graphRefs[21] with flag 0x4000, slot 1 pairs graphRefs[22] with flag 0x8000.
    // The flag means off, so a clear bit counts as on.
    uint32_t const off = slot == 0 ? kMasterSlotAOff : kMasterSlotBOff;
    std::lock_guard lock(PlugInHostLock());
    return LiveGraphIn(&master->graphRefs[kInsertSlotA + slot]) && !(master->flags & off);
}

void StartPlugInGraphs(ProjektInfo* project)
{
    if (!HasSlideshowGraphs(project))
        return;
    if (!HoldsAnyGraph(project)) {
        // The mark is set although no graph was started, so that playback counts as begun for the
        // graphs and the matching stop clears it again.
        SetPlugInGraphsPlaying(true);
        return;
    }
    InitPlugInHost();
    bool const objectsToo = GetImmObjectStart() != 0;
    ForEachTrack(project, [&](SampleInfo& track) {
        StartGraphInSlot(&TrackMix(track).graphRef, true);
        for (ListNode* n = FirstNode(&track.playList); n; n = NextNode(n))
            StartGraphInSlot(&reinterpret_cast<PlayListEntry*>(n)->plugInGraph, objectsToo);
    });
    if (MasterMixSettings* master = MasterOfProject(project)) {
        StartGraphInSlot(&master->graphRefs[kMasterGraphSlot], true);
        for (int slot = 0; slot < 2; ++slot)
            if (IsMasterFxSlotActive(slot, master))
                StartGraphInSlot(&master->graphRefs[kInsertSlotA + slot], true);
    }
    SetPlugInGraphsPlaying(true);
}

void StopPlugInGraphs(ProjektInfo* project)
{
    if (!HasSlideshowGraphs(project) || !PlugInGraphsPlaying())
        return;
    ForEachTrack(project, [&](SampleInfo& track) {
        StopGraphInSlot(&TrackMix(track).graphRef);
        // Objects' graphs are stopped whatever objectsToo was at the start, because one held back
        // then may have started on its first block since.
        for (ListNode* n = FirstNode(&track.playList); n; n = NextNode(n))
            StopGraphInSlot(&reinterpret_cast<PlayListEntry*>(n)->plugInGraph);
    });
    if (MasterMixSettings* master = MasterOfProject(project)) {
        StopGraphInSlot(&master->graphRefs[kMasterGraphSlot]);
        for (int slot = 0; slot < 2; ++slot)
            if (IsMasterFxSlotActive(slot, master))
                StopGraphInSlot(&master->graphRefs[kInsertSlotA + slot]);
    }
    SetPlugInGraphsPlaying(false);
}

namespace {

bool ReadIntoSlot(ProjektInfo* project, void** slot, int kind, std::span<const uint8_t> data)
{
    if (!project || data.empty())
        return false;
    InitPlugInHost();
    // The old graph goes first, since the new one is built straight into the same slot. A result
    // other than 1 can leave part of a graph there, so the second destroy empties the slot again.
    // Empty data returns earlier and leaves the old graph alone.
    DestroyGraphInSlot(slot);
    if (ReadPlugInGraphData(data, project, reinterpret_cast<FilterGraph**>(slot), kGraphRealtime, kind) == 1)
        return true;
    DestroyGraphInSlot(slot);
    return false;
}

std::vector<uint8_t> BytesOfSlot(void* const* slot)
{
    // The lock is kept until the bytes are made, because the live check alone says nothing about
    // the moment after it.
    std::lock_guard lock(PlugInHostLock());
    FilterGraph* graph = LiveGraphIn(slot);
    return graph ? PlugInGraphData(graph) : std::vector<uint8_t>();
}

} // namespace

bool ReadTrackPlugInGraph(ProjektInfo* project, SampleInfo* track, std::span<const uint8_t> data)
{
    return track && ReadIntoSlot(project, &TrackMix(*track).graphRef, kGraphTrack, data);
}

bool ReadMasterPlugInGraph(ProjektInfo* project, int32_t slot, std::span<const uint8_t> data)
{
    if (!project || slot < 0 || slot > 2)
        return false;
    // File slots 0, 1 and 2 stand for graphRefs 20, 21 and 22: slot 2 is built as kGraphInsertB in
    // graphRefs[22].
    int const kinds[3] = {kGraphMaster, kGraphInsertA, kGraphInsertB};
    return ReadIntoSlot(project, &MasterMix(*project).graphRefs[kMasterGraphSlot + slot], kinds[slot], data);
}

std::vector<uint8_t> TrackPlugInGraphBytes(const SampleInfo& track)
{
    return BytesOfSlot(&TrackMix(const_cast<SampleInfo&>(track)).graphRef);
}

std::vector<uint8_t> MasterPlugInGraphBytes(const ProjektInfo& project, int32_t slot)
{
    if (!project.masterMixSettings || slot < 0 || slot > 2)
        return {};
    auto* master = static_cast<MasterMixSettings*>(project.masterMixSettings);
    return BytesOfSlot(&master->graphRefs[kMasterGraphSlot + slot]);
}

void DeleteTrackPlugInGraph(SampleInfo& track) { DestroyGraphInSlot(&TrackMix(track).graphRef); }

void CopyTrackPlugInGraph(ProjektInfo* project, const SampleInfo& from, SampleInfo& to)
{
    // The bytes are taken before the graph of `to` is destroyed, so copying a track onto itself
    // still finds its data. When the rebuild fails, `to` is left without a graph.
    const std::vector<uint8_t> data = TrackPlugInGraphBytes(from);
    DeleteTrackPlugInGraph(to);
    if (!data.empty())
        ReadTrackPlugInGraph(project, &to, data);
}

void DeleteMasterPlugInGraphs(MasterMixSettings& master)
{
    for (int slot : {kMasterGraphSlot, kInsertSlotA, kInsertSlotB})
        DestroyGraphInSlot(&master.graphRefs[slot]);
}

void DeleteProjektPlugInGraphs(ProjektInfo* project)
{
    if (!HasSlideshowGraphs(project))
        return;
    ForEachTrack(project, [](SampleInfo& track) { DestroyGraphInSlot(&TrackMix(track).graphRef); });
    // Only the project's own master settings are emptied. MasterOfProject could hand back the
    // current ones instead, and their graphs may belong to another project.
    if (project->masterMixSettings)
        DeleteMasterPlugInGraphs(*static_cast<MasterMixSettings*>(project->masterMixSettings));
}

} // namespace vistrel
