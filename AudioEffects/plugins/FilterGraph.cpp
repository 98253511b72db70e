/*
 * Keeps a chain of plug-in nodes between a source and a sink and decides which of them take part.
 * Inserting, removing, muting and soloing change the node list or the modes, and ReconnectChain
 * then checks the channel counts from front to back and drops what does not fit. The format it
 * starts from is computed from the owning project, the graph's mode and the mono option. Many
 * functions here call one another while holding the host lock, so that lock must be recursive;
 * where the stream lock is needed too, it is taken second. HoldGraph and ReleaseGraph bracket
 * edits of a graph that may be running.
 */
#include "AudioEffects/plugins/FilterGraph.h"

#include "AudioEffects/plugins/GraphChain.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/GraphSink.h"
#include "AudioEffects/plugins/GraphSource.h"
#include "AudioEffects/plugins/GraphWindows.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/wave/MediaOpen.h"

#include <algorithm>

namespace vistrel {

namespace {

// Gives 1 or 2. No project, no track or another count, such as 6, gives 2.
int FirstTrackChannels(const ProjektInfo* project)
{
    const SampleInfo* track = project ? FirstTrack(project) : nullptr;
    return track && track->channels >= 1 && track->channels <= 2 ? track->channels : 2;
}

// Realtime graphs size their buffer by the play buffer: 1024 gives 1024 * 8 + 4 = 8196 bytes.
// Other graphs use a fixed size and also note the sample width of the first track, where 4 bytes
// mean float data. The format between the plug-ins is 16-bit PCM in either case: stereo at 44100
// has blocks of 4 bytes and 176400 bytes per second.
void ComputeGraphFormat(FilterGraph* graph)
{
    ProjektInfo* project = graph->owner;
    int channels = 2;
    if (graph->mode == kGraphRealtime) {
        graph->formatStamp = CurrentPlayBufferSize();
        graph->bufferSize = graph->formatStamp * 8 + 4;
        channels = (graph->kind == kGraphTrack || graph->kind == kGraphObject) ? FirstTrackChannels(project) : 2;
    } else {
        channels = project && project->trackCount == 2 ? 2 : FirstTrackChannels(project);
        const SampleInfo* track = project ? FirstTrack(project) : nullptr;
        int const width = track ? track->memBytesPerSample : 2;
        graph->sourceBits = 8 * width;
        graph->floatData = width == 4 ? 1 : 0;
        graph->bufferSize = 32772;
    }
    // Comes after both branches, so it overrides whatever channel count they chose. Source format
    // and sink then agree on one channel.
    if (graph->options & kGraphForceMono)
        channels = 1;
    GraphWaveFormat& format = graph->format;
    format.formatTag = 1;
    format.bitsPerSample = 16;
    format.channels = uint16_t(channels);
    format.samplesPerSec = uint32_t(project && project->rate > 0 ? project->rate : 44100);
    format.blockAlign = uint16_t(channels * 2);
    format.avgBytesPerSec = format.blockAlign * format.samplesPerSec;
    format.extraSize = 0;
    graph->pcm = 1;
    graph->sinkChannels = channels;
    // Counts 16-bit samples, half the size in bytes, and keeps at least one.
    graph->sample.assign(size_t(std::max(graph->bufferSize, 2) / 2), 0);
}

void GiveEndsNoBuffer(FilterGraph* graph, int size)
{
    SetSourceBuffer(graph, nullptr, size);
    SetSinkBuffer(graph, nullptr, size);
}

// Must follow each insertion or removal: ReconnectChain hands the stored position to RemovePlugIn,
// and a stale one would remove the wrong plug-in.
void Renumber(FilterGraph* graph)
{
    for (size_t i = 0; i < graph->nodes.size(); ++i)
        graph->nodes[i]->position = int(i);
}

void Touch(FilterGraph* graph)
{
    if (graph->owner)
        ++graph->owner->changeCounter;
}

} // namespace

// A mono plug-in in a stereo chain runs as two instances, one for each channel. Setting both keeps
// the channels alike.
void PInNode::SetControlValue(size_t control, float value)
{
    for (auto& instance : instances)
        instance->SetControlValue(control, value);
}

// The graph owns persistedCopy, so code that frees it earlier must also set it to null.
FilterGraph::~FilterGraph()
{
    if (persistedCopy)
        FreePersistGraf(persistedCopy);
}

// The graph is returned and, if a slot is given, stored there as well. DestroyPlugInGraph takes it
// back through that slot.
FilterGraph* CreatePlugInGraph(FilterGraph** slot, ProjektInfo* project, int mode, int kind)
{
    std::lock_guard hostLock(PlugInHostLock());
    InitPlugInHost();
    auto* graph = new FilterGraph;
    graph->mode = mode;
    graph->kind = kind;
    graph->slot = slot;
    graph->owner = project;
    LogLine("Filtergraph CoGetClassObject");
    LogOutcomeWithCode(true, 0);
    LogLine("Filtergraph instanciation");
    LogOutcomeWithCode(true, 0);
    ComputeGraphFormat(graph);
    // Uses the buffer size that ComputeGraphFormat has just set.
    GiveEndsNoBuffer(graph, graph->bufferSize);
    if (slot)
        *slot = graph;
    RegisterLiveGraph(graph);
    return graph;
}

// Goes from the back, so no remaining position shifts, and without reconnecting, which could
// report conflicts in a chain that is only half emptied.
void RemoveAllPlugIns(FilterGraph* graph)
{
    std::lock_guard hostLock(PlugInHostLock());
    while (!graph->nodes.empty())
        RemovePlugIn(graph, int(graph->nodes.size()) - 1, false);
}

// The editor is closed first, while the graph can still take its placement. The slot is then
// emptied before the graph is stopped and its plug-ins removed, so code that looks through the
// slot no longer finds it. A null or empty slot is ignored.
void DestroyPlugInGraph(FilterGraph** slot, bool closeEditor)
{
    std::lock_guard hostLock(PlugInHostLock());
    if (!slot || !*slot)
        return;
    FilterGraph* graph = *slot;
    if (closeEditor)
        CloseGraphEditorWindow(graph);
    UnregisterLiveGraph(graph);
    *slot = nullptr;
    graph->slot = nullptr;
    if (graph->running)
        StopPlugInGraph(graph);
    RemoveAllPlugIns(graph);
    delete graph;
}

// Returns 0 if the plug-in is in the chain at the end, otherwise 1. `index` counts installed
// plug-ins from 0, and `after` is the position to insert behind, with -1 for the front. Until the
// node is moved into the list, an early return frees it with its instance.
int InsertPlugIn(FilterGraph* graph, int after, int index)
{
    std::lock_guard hostLock(PlugInHostLock());
    const RegNode* registered = RegisteredPlugInAt(index + 1);
    if (!graph || !registered)
        return 1;
    auto node = std::make_unique<PInNode>();
    node->name = registered->name;
    ShortenPlugInName(registered->name, node->shortName);
    node->clsid = registered->clsid;
    node->uri = registered->uri;
    node->position = after + 1;
    node->graph = graph;

    LogLine("filter CoGetClassObject");
    LogOutcomeWithCode(true, 0);
    LogLine("filter instanciation");
    // One instance is enough to learn the pin counts. ReconnectChain asks for a second one if the
    // plug-in needs it.
    if (!MakeNodeInstances(graph, node.get(), 1)) {
        LogOutcomeWithCode(false, static_cast<unsigned long>(uint32_t(win::E_FAIL)));
        ShowPlugInError("Error instanciating the new filter!");
        return 1;
    }
    LogOutcomeWithCode(true, 0);
    LogLine("add filter to graf");
    LogOutcome(true);

    PlugInInstance* instance = node->Instance();
    node->audioInputs = instance->AudioInputs();
    node->audioOutputs = instance->AudioOutputs();
    if (node->audioInputs < 1) {
        ShowPlugInError("Error searching input pin!");
        return 1;
    }
    if (node->audioOutputs < 1) {
        ShowPlugInError("Error finding output pin!");
        return 1;
    }
    if (!graph->nodes.empty() && after != -1 && (after < 0 || size_t(after) >= graph->nodes.size()))
        return 1;

    FindRegisteredPlugIn(node->clsid, node->plugInNumber);
    node->slotId = after + 1;
    node->stateSize = int64_t(SavePlugInState(*instance).size());
    graph->sizeEstimate += kPlugInSizeEstimate + node->stateSize;
    // While a plug-in is soloed, a new one joins muted, so that the solo still holds.
    if (graph->soloState == kSoloActive)
        node->mode = kPlugInMuted;

    // With three nodes, `after` 0 inserts at 1 and `after` 2 appends at 3. In an empty chain the
    // cap turns any value into 0.
    size_t const at = after < 0 ? 0 : std::min(size_t(after) + 1, graph->nodes.size());
    // Moving empties `node`, so the address is kept for the check at the end. It may only be
    // compared there, as the reconnection may already have deleted the node.
    PInNode* const added = node.get();
    graph->nodes.insert(graph->nodes.begin() + ptrdiff_t(at), std::move(node));
    Renumber(graph);
    ReconnectChain(graph);
    Touch(graph);
    // A plug-in whose channels fit nowhere in the chain was taken out again
    // by the reconnection (the user was told): it is not inserted.
    bool const kept = std::any_of(graph->nodes.begin(), graph->nodes.end(),
        [added](const std::unique_ptr<PInNode>& n) { return n.get() == added; });
    return kept ? 0 : 1;
}

win::HRESULT RemovePlugIn(FilterGraph* graph, int position, bool reconnect)
{
    std::lock_guard hostLock(PlugInHostLock());
    if (!graph || position < 0 || size_t(position) >= graph->nodes.size()) {
        ShowPlugInError("Invalid Index!");
        return win::E_FAIL;
    }
    PInNode* node = graph->nodes[size_t(position)].get();
    graph->sizeEstimate -= node->stateSize;
    // The window has to go while its node still exists.
    if (node->propertyWindow)
        ClosePlugInPropertiesWindow(node);
    if (node->mode == kPlugInSolo)
        graph->soloState = kSoloNormal;
    // Runs before the erase, which destroys the node and the instances it holds.
    for (auto& instance : node->instances)
        instance->Deactivate();
    graph->nodes.erase(graph->nodes.begin() + position);
    Renumber(graph);
    if (reconnect)
        ReconnectChain(graph);
    if (graph->owner && !IsVirtualProjekt(graph->owner))
        graph->owner = nullptr;
    Touch(graph);
    return win::S_OK;
}

// Follows the channel count from the source to the sink; muted nodes stay in the list but are
// passed over. A plug-in with one input and one output on a stereo signal is doubled, so the count
// stays 2. A plug-in from 2 to 1 channels lowers it to 1, and the next one must accept mono.
// Returns 1 if anything was removed.
int ReconnectChain(FilterGraph* graph)
{
    std::lock_guard hostLock(PlugInHostLock());
    int removed = 0;
    bool shownPlural = false;
    int upstream = graph->format.channels;
    std::vector<PInNode*> connected;
    for (size_t i = 0; i < graph->nodes.size();) {
        PInNode* node = graph->nodes[i].get();
        node->connected = false;
        if (node->mode == kPlugInMuted) {
            ++i;
            continue;
        }
        bool const dual = node->audioInputs == 1 && node->audioOutputs == 1 && upstream == 2;
        bool const fits = node->audioInputs == upstream || dual;
        if (!fits || !MakeNodeInstances(graph, node, dual ? 2 : 1)) {
            if (!shownPlural)
                ShowPlugInError("Type conflict! The causing Plug-Ins will be removed!");
            shownPlural = true;
            // No ++i here: the removal moves the next node to index i. Passing false keeps
            // RemovePlugIn from calling back into this function.
            RemovePlugIn(graph, int(i), false);
            removed = 1;
            continue;
        }
        node->connected = true;
        connected.push_back(node);
        upstream = dual ? 2 : node->audioOutputs;
        ++i;
    }
    // The end of the chain must match the sink. If a stereo chain ends in a plug-in from 2 to 1
    // channels, that plug-in is removed and the count returns to what the one before it delivers,
    // where two instances stand for stereo.
    while (upstream != graph->sinkChannels && !connected.empty()) {
        ShowPlugInError("Type conflict! The causing Plug-In will be removed!");
        PInNode* last = connected.back();
        connected.pop_back();
        RemovePlugIn(graph, last->position, false);
        removed = 1;
        if (connected.empty())
            upstream = graph->format.channels;
        else
            upstream = connected.back()->instances.size() == 2 ? 2 : connected.back()->audioOutputs;
    }
    return removed;
}

// On failure `node` is null, not left at its old value.
win::HRESULT FindPlugInNode(FilterGraph* graph, int position, PInNode*& node)
{
    node = nullptr;
    if (!graph || position < 0 || size_t(position) >= graph->nodes.size())
        return win::E_FAIL;
    node = graph->nodes[size_t(position)].get();
    return win::S_OK;
}

// Ids need not be unique: two insertions at the front both get 0. The search runs from the back,
// so the later node in the chain wins. The outputs stay untouched if nothing is found.
win::HRESULT FindPlugInById(FilterGraph* graph, int id, int& position, int& number)
{
    if (graph) {
        for (size_t i = graph->nodes.size(); i-- > 0;) {
            if (graph->nodes[i]->slotId == id) {
                position = int(i);
                number = graph->nodes[i]->plugInNumber;
                return win::S_OK;
            }
        }
    }
    return win::E_FAIL;
}

int NodeCount(const FilterGraph* graph) { return graph ? int(graph->nodes.size()) : 0; }

void SetNodeSlotId(PInNode* node, int id) { node->slotId = id; }

// Soloing another plug-in moves the solo straight to it. Ending a solo switches all plug-ins on,
// including those that were muted before it began.
void ToggleSolo(FilterGraph* graph, int position)
{
    std::lock_guard hostLock(PlugInHostLock());
    PInNode* target = nullptr;
    if (FindPlugInNode(graph, position, target) != win::S_OK)
        return;
    if (target->mode == kPlugInSolo) {
        for (auto& node : graph->nodes)
            node->mode = kPlugInOn;
        graph->soloState = kSoloNormal;
    } else {
        for (auto& node : graph->nodes)
            node->mode = node.get() == target ? kPlugInSolo : kPlugInMuted;
        graph->soloState = kSoloActive;
    }
    HoldGraph(graph);
    ReconnectChain(graph);
    ReleaseGraph(graph);
}

void ToggleMute(FilterGraph* graph, int position)
{
    std::lock_guard hostLock(PlugInHostLock());
    PInNode* node = nullptr;
    if (FindPlugInNode(graph, position, node) != win::S_OK)
        return;
    // During a solo the other plug-ins are muted because of it, so they cannot be toggled one by
    // one.
    if (graph->soloState == kSoloActive && node->mode != kPlugInSolo)
        return;
    node->mode = node->mode == kPlugInMuted ? kPlugInOn : kPlugInMuted;
    graph->soloState = kSoloNormal;
    HoldGraph(graph);
    ReconnectChain(graph);
    ReleaseGraph(graph);
}

// Can be switched on only for a stereo graph. Switching it off recomputes the format from the
// project, which brings back the original channel count.
void SetForceMono(FilterGraph* graph, bool on)
{
    std::lock_guard hostLock(PlugInHostLock());
    if (on) {
        if (graph->format.channels != 2 || (graph->options & kGraphForceMono))
            return;
        graph->options |= kGraphForceMono;
    } else {
        if (!(graph->options & kGraphForceMono))
            return;
        graph->options &= ~kGraphForceMono;
    }
    ApplyGraphFormat(graph);
}

// Holds are not counted: a second call returns 1 and changes nothing, and a single release ends
// the hold. Whether the graph was running is remembered for ReleaseGraph, and the format is
// refreshed while the graph is stopped.
int HoldGraph(FilterGraph* graph)
{
    std::lock_guard hostLock(PlugInHostLock());
    if (graph->held)
        return 1;
    if (graph->running) {
        StopPlugInGraph(graph);
        graph->wasRunning = 1;
    }
    RefreshGraphFormat(graph);
    graph->held = 1;
    return 0;
}

int ReleaseGraph(FilterGraph* graph)
{
    std::lock_guard hostLock(PlugInHostLock());
    if (!graph->held)
        return 1;
    if (graph->wasRunning) {
        // Must be cleared before the restart, since RunPlugInGraph refuses to run while it is set.
        // Only realtime graphs are started again.
        graph->wasRunning = 0;
        if (graph->mode == kGraphRealtime)
            RunPlugInGraph(graph);
    }
    graph->held = 0;
    return 0;
}

int RunPlugInGraph(FilterGraph* graph)
{
    std::lock_guard hostLock(PlugInHostLock());
    if (graph->wasRunning)
        return 1;
    LogLine("run filter graf");
    {
        // Activating the instances and setting the flag under one lock means that code holding the
        // stream lock never meets a half-started chain.
        std::lock_guard lock(graph->streamLock);
        for (auto& node : graph->nodes)
            for (auto& instance : node->instances)
                instance->Activate();
        graph->running = true;
        graph->source.sampleTime = 0;
    }
    if (graph->mode == kGraphRealtime) {
        graph->warned = 0;
        GiveEndsNoBuffer(graph, 1000);
        DeliverCallerBuffer(graph);
    }
    LogOutcomeWithCode(true, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(graph)));
    return 0;
}

// The running flag and the instances change under the stream lock, as they do at the start. In
// realtime mode both ends finish without a buffer but with the regular size set.
int StopPlugInGraph(FilterGraph* graph)
{
    std::lock_guard hostLock(PlugInHostLock());
    LogLine("stop filter graf");
    std::lock_guard lock(graph->streamLock);
    if (graph->mode == kGraphRealtime) {
        GiveEndsNoBuffer(graph, 0);
        GiveEndsNoBuffer(graph, graph->bufferSize);
    }
    graph->running = false;
    for (auto& node : graph->nodes)
        for (auto& instance : node->instances)
            instance->Deactivate();
    LogOutcome(true);
    return 0;
}

// Realtime graphs depend on the play buffer size, so a change since the last computation brings a
// new format. Other modes are left alone.
void RefreshGraphFormat(FilterGraph* graph)
{
    if (graph->mode == kGraphRealtime && CurrentPlayBufferSize() != graph->formatStamp)
        ApplyGraphFormat(graph);
}

// The order matters: the ends need the new buffer size and the reconnection the new channel count.
// A change from stereo to mono can remove plug-ins, as one with two inputs no longer fits.
void ApplyGraphFormat(FilterGraph* graph)
{
    std::lock_guard hostLock(PlugInHostLock());
    std::lock_guard lock(graph->streamLock);
    ComputeGraphFormat(graph);
    GiveEndsNoBuffer(graph, graph->bufferSize);
    ReconnectChain(graph);
}

// The first finding after a start is only noted, and from the second on playback is stopped and
// the user told. RunPlugInGraph clears the note for realtime graphs.
void CheckRealtimeResult(FilterGraph* graph)
{
    if (graph->checkState != kCheckDiffered && graph->checkState != kCheckPending)
        return;
    if (!graph->warned) {
        graph->warned = 1;
        return;
    }
    if (Audio().IsPlaying())
        Audio().StopPlayback();
    ShowPlugInError(graph->checkState == kCheckDiffered ? "Used Plug-Ins are not suitable for realtime processing!"
                                                        : "Used Plug-Ins do not support synced operation!");
}

} // namespace vistrel
