/*
 * Pushes sound through a plug-in graph block by block, either writing the result back into a
 * project's tracks or filling a playback buffer for a preview. ApplyPlugInsOffline binds the graph
 * to a project and its format, then gives a record to RunOfflinePlugInPass, which sets a source
 * and a sink, starts the graph and calls DeliverOfflineBlock until the stream ends. A record with
 * a play buffer goes to the preview instead, whose sink collects values that carry over from call
 * to call. Both share one state object, whose running and firstPreview flags tell the next call
 * what to stop or set up again.
 */
#include "AudioEffects/plugins/OfflinePlugIns.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/GraphSource.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"
#include "platform/ui/KeyTracker.h"

#include <algorithm>

namespace vistrel {

int64_t OfflineTrackFrames(const SampleInfo* track)
{
    // The length of a stereo track counts the values of both channels, so 88200 values are 44100
    // frames; for other tracks the length is the frame count already.
    return track->channels == 2 ? track->length / 2 : track->length;
}

OfflinePlugInState& TheOfflinePlugIns()
{
    // Allocated on first use and not deleted, so the state stays valid even for code that runs
    // during static destruction.
    static auto* state = new OfflinePlugInState;
    return *state;
}

void AllocOfflineFloatBuffer()
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    // A buffer that exists is kept, so repeated calls cost nothing. The size is in floats: 2 *
    // 8192 gives 16384, one stereo block, and the second operand is a floor should the block get
    // shorter.
    if (state.floatBuffer.empty())
        state.floatBuffer.assign(size_t(std::max(2 * kOfflineBlockFrames, 16384)), 0.0f);
}

void FreeOfflineFloatBuffer()
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    state.floatBuffer.clear();
    // Clearing alone keeps the capacity; this asks for the memory back. The empty vector is also
    // what makes AllocOfflineFloatBuffer allocate again.
    state.floatBuffer.shrink_to_fit();
}

void FreeOfflineAccumulation()
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    // The mutex is not recursive, so a caller must not hold it already.
    std::lock_guard lock(state.lock);
    state.accumulation.clear();
    state.accumulation.shrink_to_fit();
}

namespace {

    void SetPassSource(FilterGraph* graph, const OfflinePassRecord& record, int64_t start, int64_t end, int32_t blocks)
    {
        // A graph with one channel reads track A alone, even when the record has a second track.
        bool const mono = graph->format.channels == 1;
        OfflineSource source;
        source.args.trackA = record.trackA;
        source.args.trackB = mono ? nullptr : record.trackB;
        source.args.sourceLength = end;
        source.args.singleChannelOrSkipFloor = mono ? 1 : 0;
        source.rangeEnd = end;
        source.position = start;
        source.blockLength = kOfflineBlockFrames;
        source.blockCount = blocks;
        SetSourceOfflineSource(graph, source);
    }

    /// One buffer of the editor's preview (see RunOfflinePlugInPass).
    int RunPreviewPass(OfflinePlugInState& state, FilterGraph* graph, const OfflinePassRecord& record)
    {
        int const channels = std::max<int>(graph->format.channels, 1);
        // Counted in values of the graph's channels, not in frames: 4096 frames of a stereo graph
        // are 8192 values.
        size_t const wanted = size_t(record.playFrames) * size_t(channels);
        // Only the first call of a preview sets the graph up; later calls go on with the same
        // stream. EndPlugInEditorPreview sets the flag again.
        if (state.firstPreview) {
            state.firstPreview = false;
            state.previewEnded = false;
            {
                std::lock_guard lock(state.lock);
                state.accumulation.clear();
            }
            // A pass may have left the graph running. It is stopped before its source and sink are
            // exchanged.
            if (state.running)
                StopPlugInGraph(graph);
            int64_t const frames = std::max<int64_t>(state.previewEnd - state.previewStart, 0);
            // The division rounds down and one block is added for the rest: 20000 frames give 2 +
            // 1 = 3 blocks. An exact multiple such as 16384 also gives 3, and an empty range gives
            // 1.
            int32_t const blocks = int32_t(frames / kOfflineBlockFrames + 1);
            SetPassSource(graph, record, state.previewStart, state.previewEnd, blocks);
            OfflineTarget target;
            // The sink gets the accumulation buffer and its lock in place of tracks, so a preview
            // leaves the project's sound as it is.
            target.accumulation = &state.accumulation;
            target.accumulationLock = &state.lock;
            target.writePosition = state.previewStart;
            SetSinkOfflineTarget(graph, target);
            state.blockCount = blocks;
            state.blockLength = kOfflineBlockFrames;
            RunPlugInGraph(graph);
            state.running = true;
        }
        // The lock is held just long enough to read the size. The sink was given the same mutex,
        // so it must not be held across DeliverOfflineBlock.
        auto held = [&] {
            std::lock_guard lock(state.lock);
            return state.accumulation.size();
        };
        // One push can yield more than a buffer needs. If a full stereo block of 16384 values
        // arrives and 8192 are wanted, the next call finds enough left and pushes nothing.
        while (!state.previewEnded && held() < wanted) {
            int const pushed = DeliverOfflineBlock(graph);
            if (pushed != 0)
                state.previewEnded = true; // the end of the stream, or a plug-in failed
        }
        // The output has two channels whatever the graph has. It starts as zeros, so a stream that
        // ends within the buffer is followed by silence.
        std::vector<float> out(size_t(record.playFrames) * 2, 0.0f);
        bool empty = false;
        {
            std::lock_guard lock(state.lock);
            size_t const taken = std::min(wanted, state.accumulation.size());
            for (size_t i = 0; i < taken; ++i) {
                // In a stereo graph value 5 belongs to frame 2, right channel, and lands in
                // out[5]. In a mono graph it is frame 5 and goes to both out[10] and out[11]. With
                // more than two channels the third and later ones are dropped.
                size_t const frame = i / size_t(channels);
                if (channels == 1)
                    out[2 * frame] = out[2 * frame + 1] = state.accumulation[i];
                else if (i % size_t(channels) < 2)
                    out[2 * frame + i % size_t(channels)] = state.accumulation[i];
            }
            // Just the values used now are removed; the rest opens the next buffer.
            state.accumulation.erase(state.accumulation.begin(), state.accumulation.begin() + std::ptrdiff_t(taken));
            empty = state.accumulation.empty();
        }
        BlockIoArgs args;
        args.workBuffer = out.data();
        args.memory = record.playBuffer;
        args.memoryMode = 1;
        args.memoryIsFloat = 0;
        args.first = 0;
        args.end = record.playFrames;
        args.gainDb = 0.0f;
        args.divisor = 1.0f;
        WriteFloatBlockToSample(args);
        // A 0 can come with a buffer that still holds the last of the sound, since it is filled
        // before the stream is reported as finished.
        return state.previewEnded && empty ? 0 : 1;
    }

} // namespace

void EndPlugInEditorPreview()
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    // The host lock is taken before the accumulation lock, in the same order as in the preview;
    // the reverse order could deadlock.
    std::lock_guard hostLock(PlugInHostLock());
    if (state.graph && state.running)
        StopPlugInGraph(state.graph);
    state.running = false;
    // Makes the next preview call read previewStart and previewEnd again and build a new source
    // and sink.
    state.firstPreview = true;
    state.previewEnded = false;
    FreeOfflineAccumulation();
}

int RunOfflinePlugInPass(const OfflinePassRecord& record)
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    FilterGraph* graph = state.graph;
    if (!graph)
        return 0;
    if (record.playBuffer) {
        // While the editor changes the chain the buffer stays silent.
        std::unique_lock hostLock(PlugInHostLock(), std::try_to_lock);
        if (!hostLock.owns_lock()) {
            std::fill_n(record.playBuffer, size_t(record.playFrames) * 2, int16_t(0));
            // A 1 says the stream goes on, so a buffer lost to a busy lock does not end the
            // preview. No block is pushed, and the sound resumes where it was.
            return 1;
        }
        return RunPreviewPass(state, graph, record);
    }
    int64_t const frames = std::max<int64_t>(record.end - record.start, 0);
    int32_t const blocks = int32_t(frames / kOfflineBlockFrames + 1);
    // The graph may still run from a preview or from a pass that ended without stopWhenDone.
    if (state.running) {
        StopPlugInGraph(graph);
        state.running = false;
    }
    bool const mono = graph->format.channels == 1;
    SetPassSource(graph, record, record.start, record.end, blocks);
    OfflineTarget target;
    // Source and sink name the same tracks and the same range, so the result replaces the input in
    // place.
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
    // Stays -1 for both Escape and a failed push; only the end of the stream turns it into 1.
    int outcome = -1;
    int shown = 0;
    // The flag is tested before each push, so Escape takes effect between blocks, and blocks
    // written by then remain in the tracks.
    while (KeepProcessing.load() != 0) {
        int const pushed = DeliverOfflineBlock(graph);
        if (pushed == 1) {
            outcome = 1; // the end of the stream: the pass is complete
            break;
        }
        if (pushed < 0)
            break; // a plug-in failed: the pass aborts
        // Keeps the display within the range given to StartProgress: with 3 blocks the steps shown
        // are 1 and 2, however many pushes follow.
        if (shown < blocks - 1)
            ShowProgress(++shown);
        if (ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE))
            KeepProcessing = 0;
    }
    EndProgress();
    // Without the flag the graph stays running, and the next pass or preview stops it before
    // setting it up again.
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
    // A stereo track holds both channels itself. Otherwise a further track, if the project has
    // one, is taken as the right channel.
    if (first->channels != 2 && project->trackCount >= 2)
        record.trackB = TrackAt(project, 1);
    record.start = start;
    // Cuts the range at the end of the track: start 40000 and length 10000 on 44100 frames give
    // the end 44100.
    record.end = std::min<int64_t>(start + length, OfflineTrackFrames(first));
    // The graph takes the processed project's rate and channels.
    FilterGraph* graph = state.graph;
    // The owner has to be set before ApplyGraphFormat, and the format before the pass, which reads
    // the graph's channel count to choose its tracks.
    graph->owner = project;
    ApplyGraphFormat(graph);
    if (NodeCount(graph) == 0)
        return false;
    int const outcome = RunOfflinePlugInPass(record);
    // The project may be closed before the next pass gives the graph another.
    graph->owner = nullptr;
    // Counted and redrawn after a stopped or failed pass too, because the blocks written before
    // the stop have changed the sound. Only a complete pass goes on to the save below.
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
    // The graph goes first, as the sink of a preview may still point at the accumulation that is
    // emptied below.
    DestroyPlugInGraph(&state.graph, true);
    FreeOfflineFloatBuffer();
    FreeOfflineAccumulation();
    if (state.lastSetup)
        FreePersistGraf(state.lastSetup);
    // Cleared after the release, so that a second call does not free the same set-up again.
    state.lastSetup = nullptr;
    state.running = false;
    state.stopWhenDone = false;
}

} // namespace vistrel
