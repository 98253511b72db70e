#include "AudioEffects/plugins/OfflinePlugIns.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/GraphSource.h"
#include "AudioEffects/plugins/DirectEdDlg.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/KeepProcessing.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"
#include "platform/ui/KeyTracker.h"

#include <QApplication>

#include <algorithm>

namespace vistrel {

namespace {

unsigned long AddressOf(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// Frames of a track (a stereo track counts its samples in pairs).
int64_t TrackFrames(const SampleInfo* track) { return track->channels == 2 ? track->length / 2 : track->length; }

} // namespace

OfflinePlugInState& TheOfflinePlugIns()
{
    static auto* state = new OfflinePlugInState;
    return *state;
}

void AllocOfflineFloatBuffer()
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    if (state.floatBuffer.empty())
        state.floatBuffer.assign(size_t(std::max(2 * kOfflineBlockFrames, 16384)), 0.0f);
}

void FreeOfflineFloatBuffer()
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    state.floatBuffer.clear();
    state.floatBuffer.shrink_to_fit();
}

void FreeOfflineAccumulation()
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    std::lock_guard lock(state.lock);
    state.accumulation.clear();
    state.accumulation.shrink_to_fit();
}

int EditPlugInsOffline(ProjektInfo* project)
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    LogLine("\nBEGIN OFFLINE EDITING");
    LogOutcomeWithCode(true, AddressOf(project));
    if (state.graph) {
        DestroyPlugInGraph(&state.graph, true);
        FreeOfflineFloatBuffer();
        state.lockInitialised = false;
    }
    if (!CreatePlugInGraph(&state.graph, project, kGraphOffline, kGraphOfflineEditor))
        return 0;
    AllocOfflineFloatBuffer();
    int accepted = 0;
    {
        CDirectEdDlg dialog(QApplication::activeWindow(), &state.graph);
        accepted = RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
    }
    if (accepted) {
        LogLine("END OFFLINE DIALOG VIA OK");
        LogOutcomeWithCode(true, AddressOf(project));
        LogLine("\n");
        return NodeCount(state.graph) > 0 ? 1 : 0;
    }
    LogLine("END OFFLINE DIALOG VIA CANCEL");
    LogOutcomeWithCode(true, AddressOf(project));
    LogLine("\n");
    return 0;
}

int RunOfflinePlugInPass(const OfflinePassRecord& record)
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    FilterGraph* graph = state.graph;
    if (!graph)
        return 0;
    int64_t const frames = std::max<int64_t>(record.end - record.start, 0);
    int32_t const blocks = int32_t(frames / kOfflineBlockFrames + 1);
    if (state.running) {
        StopPlugInGraph(graph);
        state.running = false;
    }
    bool const mono = graph->format.channels == 1;

    OfflineSource source;
    source.args.trackA = record.trackA;
    source.args.trackB = mono ? nullptr : record.trackB;
    source.args.sourceLength = record.end;
    source.args.singleChannelOrSkipFloor = mono ? 1 : 0;
    source.rangeEnd = record.end;
    source.position = record.start;
    source.blockLength = kOfflineBlockFrames;
    source.blockCount = blocks;
    SetSourceOfflineSource(graph, source);
    OfflineTarget target;
    target.args.trackA = record.trackA;
    target.args.trackB = mono ? nullptr : record.trackB;
    target.args.writeStart = record.start;
    target.args.writeEnd = record.end;
    target.args.singleChannelOrSkipFloor = -1;
    target.args.floatScaleOrSingleChannel = mono ? 1 : 0;
    target.args.gainDb = 0.0f;
    target.args.divisor = 1.0f;
    target.writePosition = record.start;
    SetSinkOfflineTarget(graph, target);
    state.blockCount = blocks;
    state.blockLength = kOfflineBlockFrames;

    KeepProcessing = 1;
    StartProgress(0, blocks - 1, kTextCalculatePlugIns, 0, 0);
    RunPlugInGraph(graph);
    state.running = true;
    // A press of Escape before the pass began does not stop it.
    ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE);
    int outcome = -1;
    int shown = 0;
    while (KeepProcessing.load() != 0) {
        int const pushed = DeliverOfflineBlock(graph);
        if (pushed == 1) {
            outcome = 1; // the end of the stream: the pass is complete
            break;
        }
        if (pushed < 0)
            break; // a plug-in failed: the pass aborts
        if (shown < blocks - 1)
            ShowProgress(++shown);
        if (ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE))
            KeepProcessing = 0;
    }
    EndProgress();
    if (state.stopWhenDone) {
        StopPlugInGraph(graph);
        state.running = false;
    }
    return outcome;
}

bool ApplyPlugInsOffline(ProjektInfo* project, int64_t start, int64_t length)
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    SampleInfo* first = project ? FirstTrack(project) : nullptr;
    if (!state.graph || !first || length <= 0 || start < 0)
        return false;
    OfflinePassRecord record;
    record.project = project;
    record.trackA = first;
    if (first->channels != 2 && project->trackCount >= 2)
        record.trackB = TrackAt(project, 1);
    record.start = start;
    record.end = std::min<int64_t>(start + length, TrackFrames(first));
    // The graph takes the processed project's rate and channels.
    FilterGraph* graph = state.graph;
    graph->owner = project;
    ApplyGraphFormat(graph);
    if (NodeCount(graph) == 0)
        return false;
    int const outcome = RunOfflinePlugInPass(record);
    // The project may be closed before the next pass gives the graph another.
    graph->owner = nullptr;
    ++project->changeCounter;
    BuildProjektOverviews(project, false);
    Shell().RedrawProjekt(project);
    if (outcome != 1)
        return false;
    SaveWaveProjektIfFlagged(project);
    return true;
}

void ExitOfflinePlugIns()
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    DestroyPlugInGraph(&state.graph, true);
    FreeOfflineFloatBuffer();
    FreeOfflineAccumulation();
    if (state.lastSetup)
        FreePersistGraf(state.lastSetup);
    state.lastSetup = nullptr;
    state.running = false;
    state.stopWhenDone = false;
}

} // namespace vistrel
