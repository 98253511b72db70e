/*
 * Starts, stops and toggles playback on unit 0 and, while it plays, turns queued mixer events into
 * cursor moves, pictures and meter levels. A start closes the units, empties the event queues,
 * prepares and prefills unit 0 and then runs it; StopPlayback and StopSourcePlayback both reach
 * StopPlaybackUnit, which has to run while the playing flag is still set. DrainPlaybackQueues
 * compares event times with the play clock and ends playback once the end position has passed. The
 * event queues are touched under PlayQueueLock.
 */
#include "audio/PlaybackControl.h"

#include "audio/MixToFile.h"
#include "audio/PeakMetering.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "audio/RingOutput.h"
#include "editing/Markers.h"
#include "editing/Snapping.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Pools.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/PeakPositionListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/MediaService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "platform/ui/KeyTracker.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    // These hooks stay null until they are installed from outside, so every call below tests them
    // first.
    MixerMeterFeed s_meters;
    void (*s_recordStop)() = nullptr;
    void (*s_playDisplayStart)() = nullptr;

    /// Snap mode of the stop at the play cursor.
    constexpr double kCursorSnapMode = 22;

    // The caller holds PlayQueueLock. A node is unlinked, with its count, before it is freed, so
    // FirstNode can be asked again until it returns null.
    void EmptyQueue(ListHeader* queue, int32_t* count)
    {
        while (ListNode* node = FirstNode(queue)) {
            RemoveNode(node, count);
            FreePeakPositionListEntry(reinterpret_cast<PeakPositionListEntry*>(node));
        }
    }

    // Takes every event of `queue` whose time is before `now`; the newest
    // taken position event gives the cursor. True when one was taken.
    bool TakeDueEvents(ListHeader* queue, int32_t* count, int64_t now, int32_t* newest)
    {
        bool taken = false;
        // Lower than real event times, so the first due event replaces it. With now at 400 and
        // events at 100 (position 5), 300 (position 9) and 500, the first two are taken, newest
        // becomes 9 and the third stays.
        int64_t newestTime = INT64_MIN;
        ListNode* node = FirstNode(queue);
        while (node) {
            // Read before the node is freed below.
            ListNode* next = NextNode(node);
            auto* e = reinterpret_cast<PeakPositionListEntry*>(node);
            if (e->time < now) {
                if (e->time > newestTime) {
                    newestTime = e->time;
                    if (newest)
                        *newest = e->position;
                }
                RemoveNode(node, count);
                FreePeakPositionListEntry(e);
                taken = true;
            }
            node = next;
        }
        return taken;
    }

    // The latch is at rest while nothing plays. A playback that ended by a
    // stop command or a preview's stop leaves the latch it set at its
    // start; taken as it stands, that latch would make the user's next
    // toggle only stop what no longer plays.
    void SettleSpaceLatch(PlaybackState& state)
    {
        if (state.spaceLatch == kLatchStarted && !state.playing)
            state.spaceLatch = kLatchIdle;
    }

} // namespace

int32_t StartProjektPlayback(ProjektInfo* project, int32_t holdStart)
{
    PlaybackState& state = ThePlaybackState();
    if (state.playing)
        return 1;
    NotifyPlayState(project, kPlayStateStart);
    if (!project)
        return 0;
    CloseAllPlaybackUnits();
    // Events left from the last playback carry times of the old clock; left in place they would
    // move the new cursor and meters.
    if (EngineInfo* engine = Engine()) {
        win::CriticalSectionGuard guard(PlayQueueLock());
        EmptyQueue(&engine->positionQueue, &engine->positionQueueCount);
        EmptyQueue(&engine->peakQueue, &engine->peakQueueCount);
    }
    // Otherwise DrainPlaybackQueues could take the previous playback's end position for this one
    // and stop it early.
    ThePlayClock().endPosition = -1;
    // The playback's arrangement mode, not the arranger's layout: a slideshow
    // shown as a storyboard plays like one shown as a timeline.
    if (project->playbackArrangementMode != 1 && project->kind == kProjektSlideshow)
        return project->playbackArrangementMode - 1;
    PlaybackUnit* unit = PlaybackUnitAt(0);
    // No frame has index -1, so the picture for the first cursor position is asked for even when
    // it is frame 0.
    state.lastFrameIndex = -1;
    if (!PreparePlaybackUnit(unit, project, Settings().PlayDevice, nullptr))
        return 0;
    if (project->kind == kProjektSlideshow && (project->projektFlags & kProjektMixToFile)) {
        if (int32_t const opened = OpenMixToFile(project, unit))
            return opened;
    }
    // On failure StartPlaybackUnit has already closed the unit.
    if (!StartPlaybackUnit(unit))
        return 0;
    // A held start leaves the unit prefilled, its queued device paused and the playing flag at 0,
    // until RunPlaybackUnit is called.
    if (holdStart)
        return holdStart;
    return RunPlaybackUnit(unit);
}

// The unit keeps up to two of the source files and closes them itself, in StopSourcePlayback or
// ClosePlaybackUnit, so the caller must not close them after the hand-over.
int32_t StartSourcePlayback(ProjektInfo* project, void* callbackWindow, int32_t playMode, int32_t channels,
    int32_t bitsPerSample, std::FILE* const* sourceFiles, int32_t sourceCount, int32_t sampleRate,
    int32_t bytesToPlay)
{
    CloseAllPlaybackUnits();
    PlaybackUnit* unit = PlaybackUnitAt(0);
    if (!PrepareSourceUnit(unit, Settings().PlayDevice, callbackWindow, channels, Settings().PlayBufferNumber, 8192,
            sampleRate, playMode, project, bitsPerSample, sourceFiles, sourceCount, bytesToPlay))
        return 0;
    // A unit that cannot start (no sound card) gives its buffers back.
    if (!StartPlaybackUnit(unit)) {
        ClosePlaybackUnit(unit);
        return 0;
    }
    return RunPlaybackUnit(unit);
}

int32_t StopSourcePlayback()
{
    PlaybackState& state = ThePlaybackState();
    if (!state.playing)
        return 0;
    PlaybackUnit* unit = PlaybackUnitAt(0);
    state.stopRequest = 1;
    unit->cursor = -1;
    // Has to come before the flag is cleared: with playing at 0, StopPlaybackUnit would close the
    // mix file and leave the device and buffers alone.
    StopPlaybackUnit(unit);
    state.playing = 0;
    for (std::FILE*& f : unit->sourceFiles) {
        if (f)
            std::fclose(f);
        f = nullptr;
    }
    NotifyPlayState(state.currentProject, kPlayStateStop);
    return 1;
}

int32_t StopPlayback()
{
    PlaybackState& state = ThePlaybackState();
    if (!state.playing)
        return 0;
    PlaybackUnit* unit = PlaybackUnitAt(0);
    state.stopRequest = 1;
    // A cursor of -1 means no cursor; DrawPlayCursor then erases the old line and draws no new
    // one.
    unit->cursor = -1;
    DrawPlayCursor(unit);
    EndPlayback(state.currentProject);
    return 1;
}

void TogglePlayback(ProjektInfo* project, int32_t holdStart)
{
    PlaybackState& state = ThePlaybackState();
    SettleSpaceLatch(state);
    switch (state.spaceLatch) {
    case kLatchStarted:
        StopPlayback();
        state.spaceLatch = kLatchIdle;
        if (project)
            Video().RenderVideoFrame(project, project->markedRange.start);
        break;
    // WaveOutDone has already ended the playback on Space. This toggle is used up by resetting the
    // latch; otherwise it would start playback again.
    case kLatchStoppedBySpace:
        state.spaceLatch = kLatchIdle;
        break;
    default:
        if (state.playing || !project) {
            StopPlayback();
        } else {
            // PreparePlaybackUnit copies playbackWord into the mix, so the flag has to go before
            // the start.
            project->playbackWord &= ~kPlayFlagLeadIn;
            StartProjektPlayback(project, holdStart);
        }
        break;
    }
}

void ToggleDspPreviewPlayback(ProjektInfo* project, int32_t selectAll)
{
    PlaybackState& state = ThePlaybackState();
    if (state.spaceLatch == kLatchStoppedBySpace) {
        state.spaceLatch = kLatchIdle;
        return;
    }
    SettleSpaceLatch(state);
    if (state.spaceLatch == kLatchStarted) {
        StopPlayback();
        state.spaceLatch = kLatchIdle;
        return;
    }
    if (selectAll && project) {
        project->markedRange.start = 0;
        project->markedRange.end = project->length;
    }
    if (!state.playing && project) {
        // Replaces the whole word, so flags from earlier playbacks do not reach the preview.
        project->playbackWord = kPlayFlagOnce;
        state.currentProject = project;
        StartProjektPlayback(project, 0);
    } else {
        StopPlayback();
    }
}

void NotifyPlayState(ProjektInfo* project, int32_t kind)
{
    if (kind == kPlayStateStart) {
        // A CD track that its drive plays would sound over the arrangement.
        Media().StopCDAudio();
        Shell().CheckTransportPlay();
    } else if (kind == kPlayStateStop) {
        // The peak hold is kept after a stop; PreparePlaybackUnit clears it at the next start.
        ResetPlaybackMeters(project, false);
        Shell().CheckTransportStop();
    }
}

void DrainPlaybackQueues(ProjektInfo* mainWindowProject)
{
    PlaybackState& state = ThePlaybackState();
    if (!state.playing)
        return;
    int64_t const now = GetPlayTimeSamples();
    PlayClock const& clock = ThePlayClock();
    // -1 stands for no known end and is excluded, since it would otherwise lie before any running
    // clock and end playback at once.
    if (clock.endPosition != -1 && clock.endPosition < now) {
        EndPlayback(state.currentProject);
        return;
    }
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    int32_t newest = 0;
    bool taken;
    {
        // The lock covers the removal and not the drawing, so rendering a picture does not hold up
        // whoever fills the queue.
        win::CriticalSectionGuard guard(PlayQueueLock());
        taken = TakeDueEvents(&engine->positionQueue, &engine->positionQueueCount, now, &newest);
    }
    PlaybackUnit* unit = PlaybackUnitAt(0);
    if (taken) {
        unit->cursor = newest;
        DrawPlayCursor(unit);
    }
    // The mixer window's meters take the due peak events, then decay once.
    ProjektInfo* const metered = unit->mix.project;
    {
        win::CriticalSectionGuard guard(PlayQueueLock());
        ListNode* node = FirstNode(&engine->peakQueue);
        while (node) {
            ListNode* next = NextNode(node);
            auto* e = reinterpret_cast<PeakPositionListEntry*>(node);
            if (e->time < now) {
                if (s_meters.push)
                    s_meters.push(metered, e->track, e->leftPeak, e->rightPeak);
                RemoveNode(node, &engine->peakQueueCount);
                FreePeakPositionListEntry(e);
            }
            node = next;
        }
    }
    if (s_meters.decay)
        s_meters.decay(metered);
}

void DrawPlayCursor(PlaybackUnit* unit)
{
    ProjektInfo* project = unit ? unit->mix.project : nullptr;
    if (!project)
        return;
    PlaybackState& state = ThePlaybackState();
    ShellService& shell = Shell();
    if (unit->cursor != unit->drawnCursor && project->kind == kProjektSlideshow) {
        // The clamp keeps the view index inside the per-view arrays and draws one view even when
        // the count is 0.
        for (int32_t view = 0; view < std::clamp(project->viewCount, 1, kProjektViewCount); ++view) {
            for (int32_t t = unit->firstTrack; t < unit->trackEnd; ++t) {
                bool const shown = t >= project->firstVisibleTrack[view] && t < project->trackSpan[view];
                if (!shown)
                    continue;
                SampleInfo* track = TrackAt(project, t);
                // The old line is erased before the new one is drawn; a negative position has no
                // line.
                if (unit->drawnCursor >= 0)
                    shell.DrawPositionLine(project, track, view, unit->drawnCursor, true);
                if (unit->cursor >= 0)
                    shell.DrawPositionLine(project, track, view, unit->cursor, false);
            }
        }
    }
    unit->drawnCursor = unit->cursor;

    bool const ringRenders = IsRingOutputSelected() && (Settings().Flags & kFlagPictureFromRingTimer);
    if (ringRenders || unit->cursor == -1 || state.fullScreenPlaying || project->rate <= 0)
        return;
    double const fps = Video().ProgramFrameRate();
    // At 25 frames per second and a rate of 48000, cursor 48000 gives frame 25, and so does every
    // cursor up to 49919; 49920 gives 26.
    int32_t const frame = int32_t(std::trunc(double(unit->cursor) * fps / project->rate));
    if (frame == state.lastFrameIndex)
        return;
    state.lastFrameIndex = frame;
    // WaveOutDone sets doneCount to 1 plus the played buffers still waiting for a refill. From 2
    // on the picture is skipped unless the flag is set, leaving the time to the sound; the index
    // is already stored, so the skipped frame is not asked for again while the cursor stays in it.
    if ((Settings().Flags & kFlagPictureFromRingTimer) || state.doneCount < 2)
        Video().RenderVideoFrame(project, unit->cursor);
}

// Whatever project is passed, the answer is unit 0's cursor: -1 while no cursor is shown, 0 for a
// null project.
int32_t GetPlayCursorPosition(ProjektInfo* project) { return project ? PlaybackUnitAt(0)->cursor : 0; }

void SetMixerMeterFeed(const MixerMeterFeed& feed) { s_meters = feed; }

void SetRecordStopRequest(void (*request)()) { s_recordStop = request; }

void SetPlayDisplayStart(void (*start)()) { s_playDisplayStart = start; }

void StartPlayDisplay()
{
    if (s_playDisplayStart)
        s_playDisplayStart();
}

void RequestRecordStop()
{
    if (s_recordStop)
        s_recordStop();
}

bool IsOwnWindowForeground() { return ui::OwnWindowInForeground(); }

void ResetPlaybackMeters(ProjektInfo* project, bool clearHold)
{
    if (s_meters.reset)
        s_meters.reset(project, clearHold);
    if (clearHold)
        ResetMasterPeakHold();
}

int32_t StopPlaybackAtCursor(ProjektInfo* project, int32_t keepMarkers)
{
    PlaybackState& state = ThePlaybackState();
    if (!state.playing || !project)
        return state.playing;
    PlaybackUnit* unit = PlaybackUnitAt(0);
    // Read before the stop command, because stopping sets the cursor to -1.
    int32_t const position = unit->cursor;
    ProjektInfo* playing = unit->mix.project;
    if (!playing || !playing->frameWindow)
        keepMarkers = 1;
    SendMainWindowCommand(kStopCommand);
    state.spaceLatch = kLatchIdle;
    if (!keepMarkers && position >= 0) {
        int32_t const p = SnapToGrid(playing, position, kCursorSnapMode, 0);
        playing->markedRange.start = p;
        if (PlayListEntry* marker = FindCursorEntry(playing, "S")) {
            SetCursorEntryPos(playing, marker, p);
            Shell().RedrawMarkers(playing);
        }
    }
    Video().RenderVideoFrame(playing ? playing : project, position >= 0 ? position : 0);
    return 1;
}

} // namespace vistrel
