/*
 * Runs playback buffers through plug-in graphs in place, and starts, stops, reloads and destroys
 * those graphs. Graphs arrive as untyped pointers, and each is looked up among the live graphs
 * before it is used as one. The two push functions only try the host lock and leave the buffer as
 * it is when they fail, so audio never waits for an edit; the functions that control graphs wait
 * for the lock. A graph's format is refreshed before it is run here.
 */
#include "AudioEffects/plugins/PlugInPlayback.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/GraphSource.h"
#include "AudioEffects/plugins/GraphWindows.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"

#include <atomic>

namespace vistrel {

namespace {

std::atomic<bool> s_playing{false};

FilterGraph* LiveGraph(void* graph) { return IsLiveGraph(graph) ? static_cast<FilterGraph*>(graph) : nullptr; }

} // namespace

FilterGraph* LiveGraphIn(void* const* slot) { return slot ? LiveGraph(*slot) : nullptr; }

void SendBufferToPlugInGraph(int16_t* buffer, int bytes, void* graph)
{
    if (!buffer || bytes <= 0 || !graph)
        return;
    // Held until the function returns, so the graph can't be destroyed between the check that it
    // is live and the push.
    std::unique_lock lock(PlugInHostLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return; // a slot or chain is being changed: this buffer passes unprocessed
    FilterGraph* live = LiveGraph(graph);
    if (!live)
        return;
    // A held graph still gets the buffer here but is never started; ProcessObjectPlugInGraph
    // leaves a held graph out altogether.
    if (live->running || live->held) {
        PushPlugInGraph(live, buffer, bytes);
        return;
    }
    RefreshGraphFormat(live);
    RunPlugInGraph(live);
}

void ProcessObjectPlugInGraph(PlayListEntry* object, SampleInfo* track, int16_t* buffer, int bytes)
{
    if (!object || !object->plugInGraph || !buffer || bytes <= 0)
        return;
    std::unique_lock lock(PlugInHostLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    FilterGraph* graph = LiveGraph(object->plugInGraph);
    if (!graph || graph->held)
        return;
    if (!graph->running) {
        RefreshGraphFormat(graph);
        graph->playedObject = object;
        // The objects of the track that ended before this one begins are done.
        for (ListNode* n = track ? FirstNode(&track->playList) : nullptr; n; n = NextNode(n)) {
            auto* earlier = reinterpret_cast<PlayListEntry*>(n);
            // Ends are exclusive: an object ending at 1000 is done when this one starts at 1000,
            // while one ending at 1001 still overlaps and keeps its graph running.
            if (earlier == object || earlier->end > object->start)
                continue;
            if (FilterGraph* done = LiveGraph(earlier->plugInGraph); done && done->running)
                StopPlugInGraph(done);
        }
        RunPlugInGraph(graph);
    }
    PushPlugInGraph(graph, buffer, bytes);
}

void StartGraphInSlot(void* const* slot, bool run)
{
    std::lock_guard lock(PlugInHostLock());
    FilterGraph* graph = LiveGraphIn(slot);
    if (!graph)
        return;
    RefreshGraphFormat(graph);
    if (run && !graph->running && !graph->held)
        RunPlugInGraph(graph);
}

void StopGraphInSlot(void* const* slot)
{
    std::lock_guard lock(PlugInHostLock());
    if (FilterGraph* graph = LiveGraphIn(slot); graph && graph->running)
        StopPlugInGraph(graph);
}

void DestroyGraphInSlot(void** slot)
{
    if (!slot || !*slot)
        return;
    std::lock_guard lock(PlugInHostLock());
    FilterGraph* graph = LiveGraphIn(slot);
    // Only the slot the graph points back to may destroy it. Another slot holding the same pointer
    // is just cleared, or the owner would be left with a dead graph. A pointer that is not live
    // stays in the slot untouched.
    if (graph && graph->slot == reinterpret_cast<FilterGraph**>(slot))
        DestroyPlugInGraph(reinterpret_cast<FilterGraph**>(slot), true);
    else if (graph)
        *slot = nullptr;
}

bool PlugInGraphsPlaying() { return s_playing.load(); }
void SetPlugInGraphsPlaying(bool playing) { s_playing = playing; }

void ReloadTrackPlugInGraphs(SampleInfo* track)
{
    if (!track)
        return;
    for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
        auto* object = reinterpret_cast<PlayListEntry*>(n);
        // Taken anew for each object, so pushes can get through between two reloads.
        std::lock_guard lock(PlugInHostLock());
        if (FilterGraph* graph = LiveGraph(object->plugInGraph))
            ReloadPlugInGraph(graph);
    }
}

void CloseGraphEditor(void** slot)
{
    // DestroyGraphInSlot takes the same lock again on this thread, so the host lock has to be a
    // recursive one.
    std::lock_guard lock(PlugInHostLock());
    FilterGraph* graph = LiveGraphIn(slot);
    if (!graph)
        return;
    if (NodeCount(graph) == 0) {
        DestroyGraphInSlot(slot);
        return;
    }
    CloseGraphEditorWindow(graph);
}

} // namespace vistrel
