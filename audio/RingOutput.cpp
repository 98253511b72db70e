/*
 * Plays a PlaybackUnit through one looping device buffer that is refilled behind the play cursor.
 * CreateDirectSoundBuffers opens the device, PrefillDirectSound loads the first data and
 * StartDirectSound runs the ring and its timer, so they need that order. A timer tick then calls
 * RefillDirectSoundBuffer, which advances the play clock, has FillDirectSoundBlock produce data in
 * sendBuffers[0] and copies it into the ring. The tick also reads Escape and Space and draws
 * slideshow pictures. Ticks and callers share the unit and the clock under EngineLock(), which a
 * thread must be able to take again while holding it.
 */
#include "audio/RingOutput.h"

#include "audio/MixToFile.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/PeakMetering.h"
#include "audio/ProjectOutput.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/PeakPositionListEntry.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "platform/sound/SimulatedSoundOutput.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundDevices.h"
#include "platform/ui/InterfaceThread.h"
#include "platform/ui/KeyTracker.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace vistrel {

namespace {

    constexpr win::HRESULT CLASS_E_NOAGGREGATION = win::HRESULT(0x80040110u);
    constexpr win::HRESULT DSERR_ALLOCATED = win::HRESULT(0x8878000Au);
    constexpr win::HRESULT DSERR_CONTROLUNAVAIL = win::HRESULT(0x8878001Eu);
    constexpr win::HRESULT DSERR_INVALIDCALL = win::HRESULT(0x88780032u);
    constexpr win::HRESULT DSERR_PRIOLEVELNEEDED = win::HRESULT(0x88780046u);
    constexpr win::HRESULT DSERR_NODRIVER = win::HRESULT(0x88780078u);
    constexpr win::HRESULT DSERR_BUFFERLOST = win::HRESULT(0x88780096u);

    std::vector<RingDeviceEntry> s_devices;
    bool s_loaded = false;

    // Timer state.
    std::thread s_timer;
    // The timer thread keeps the number it started with; raising this one ends it, even after it
    // has been detached.
    std::atomic<int32_t> s_timerGeneration { 0 };
    int32_t s_clockListener = 0;
    std::atomic<bool> s_inRefill { false };
    int64_t s_lastRefillMs = 0;
    int64_t s_refillMs = 0;
    // Durations of the last two picture renders, newest first; their average decides how many
    // frames the timer skips.
    int64_t s_renderMs[2] = {};

    void DefaultPostCommand(int32_t command)
    {
        if (command == kStopCommand)
            StopPlayback();
    }
    PostCommandFunction s_postCommand = DefaultPostCommand;

    const char* DirectSoundErrorText(win::HRESULT code)
    {
        switch (code) {
        case win::E_NOINTERFACE:
            return "IDS_ERROR_DS_NOINTERFACE";
        case win::E_FAIL:
            return "IDS_ERROR_DS_GENERIC";
        case CLASS_E_NOAGGREGATION:
            return "IDS_ERROR_DS_AGGREGATION";
        case win::E_OUTOFMEMORY:
            return "IDS_ERROR_DS_LOW_MEM";
        case win::E_INVALIDARG:
            return "IDS_ERROR_DS_INVALID_PARAM";
        case DSERR_ALLOCATED:
            return "The Direct Sound Device cannot be opened.\nIt is already used.";
        case DSERR_CONTROLUNAVAIL:
            return "IDS_ERROR_DS_NOCONTROL";
        case DSERR_INVALIDCALL:
            return "IDS_ERROR_DS_INVALID_CALL";
        case DSERR_PRIOLEVELNEEDED:
            return "IDS_ERROR_DS_NO_PRIOLEVEL";
        case DSERR_NODRIVER:
            return "IDS_ERROR_DS_NODRIVER";
        case DSERR_BUFFERLOST:
            return "IDS_ERROR_DS_BUFFERLOST";
        default:
            return "IDS_ERROR_DSCREATE";
        }
    }

    bool IsZero(const win::GUID& g) { return g == win::GUID {}; }

    // The timer's stop sequence for Escape and Space.
    void StopFromTimer(PlaybackUnit* unit)
    {
        // Set before the ring stops. This runs inside a tick, so StopDirectSound reaches
        // StopRefillTimer on the timer's own thread when a thread drives the ticks.
        ThePlaybackState().stopRequest = 1;
        StopDirectSound(unit);
        ReleaseDirectSound(unit);
        PostMainWindowCommand(kStopCommand);
        if (ProjektInfo* project = unit->mix.project) {
            // The range may be marked backwards; the smaller end is its start.
            int32_t const start = std::min(project->markedRange.start, project->markedRange.end);
            ui::PostToInterfaceThread([project, start] { Video().RenderVideoFrame(project, start); });
        }
    }

} // namespace

void RegisterPostCommand(PostCommandFunction post) { s_postCommand = post ? post : DefaultPostCommand; }

void PostMainWindowCommand(int32_t command)
{
    // The function is picked now, so registering another one later does not change a command
    // already posted.
    PostCommandFunction post = s_postCommand;
    ui::PostToInterfaceThread([post, command] { post(command); });
}

// Runs the command at once on the calling thread, unlike PostMainWindowCommand.
void SendMainWindowCommand(int32_t command) { s_postCommand(command); }

int32_t LoadDirectSound()
{
    s_loaded = true;
    return 1;
}

void UnloadDirectSound()
{
    StopRefillTimer();
    s_loaded = false;
}

const std::vector<RingDeviceEntry>& RingDevices() { return s_devices; }

void SelectDirectSoundOutput()
{
    if (ThePlaybackState().playing || !s_loaded)
        return;
    s_devices.clear();
    for (const sound::SoundDeviceEntry& entry : sound::SoundDevices()) {
        if (int32_t(s_devices.size()) >= kRingDeviceLimit)
            break;
        // The first device is the primary one, listed with the zero GUID.
        s_devices.push_back({ s_devices.empty() ? win::GUID {} : entry.guid, entry.name });
    }
    // With no device the earlier output choice stays as it was.
    if (s_devices.empty()) {
        MessageBoxText("IDS_ERROR_DS_DETERMING_DRIVER");
        return;
    }
    Settings().PlayBufferNumber = 1;
    PlaybackUnitAt(0)->ring.ringFlag = 1;
}

void SelectWaveOutOutput()
{
    if (ThePlaybackState().playing)
        return;
    Settings().PlayBufferNumber = 4;
    PlaybackUnitAt(0)->ring.ringFlag = 0;
}

bool IsRingOutputSelected() { return PlaybackUnitAt(0)->ring.ringFlag != 0; }

// A stored device wins even when the list lacks it; its name is then empty. Without a stored
// choice the second entry is taken, because the first stands for the primary device and carries
// the zero GUID. With fewer than two entries the result is the primary device.
RingDeviceEntry ChosenRingDevice()
{
    win::GUID const stored = Settings().DirectSoundDriverChoice;
    if (!IsZero(stored)) {
        for (const RingDeviceEntry& entry : s_devices)
            if (entry.guid == stored)
                return entry;
        return { stored, "" };
    }
    if (s_devices.size() >= 2)
        return s_devices[1];
    return { win::GUID {}, "" };
}

int32_t CreateDirectSoundBuffers(PlaybackUnit* unit)
{
    win::CriticalSectionGuard lock(EngineLock());
    RingUnitFields& ring = unit->ring;
    ring.ringFlag = 1;
    ring.deviceGuid = win::GUID {};
    ring.primaryFlag = 1;
    ring.secondaryBytes = unit->bufferBytes;
    sound::SoundFormat const format { unit->channels, unit->sampleRate, unit->bitsPerSample };
    // A unit that already has an output keeps it.
    if (unit->waveOut)
        return 1;
    RingDeviceEntry const chosen = ChosenRingDevice();
    ring.deviceGuid = chosen.guid;
    ring.deviceName = chosen.name.empty() ? "primary sound-driver" : chosen.name;
    ring.primaryFlag = IsZero(chosen.guid);

    std::string error;
    std::unique_ptr<sound::SoundOutput> output;
    // A device that is no longer found gives a negative index, leaves `output` null and so takes
    // the fallback below, as does one that fails to open. The primary device is not tried twice.
    int32_t const index = IsZero(chosen.guid) ? 0 : sound::FindSoundDevice(chosen.guid);
    if (index >= 0)
        output = sound::CreateSoundDevice(index);
    if (output && !output->Open(format, sound::SoundMode::Ring, ring.secondaryBytes, nullptr, error))
        output.reset();
    if (!output && !IsZero(chosen.guid)) {
        // A chosen device that cannot be had falls back to the primary one.
        ring.deviceGuid = win::GUID {};
        ring.primaryFlag = 1;
        output = sound::CreateSoundDevice(0);
        if (output && !output->Open(format, sound::SoundMode::Ring, ring.secondaryBytes, nullptr, error))
            output.reset();
    }
    if (!output) {
        // Open reports failure as text, so a device in use is recognised by the word in it.
        bool const busy = error.find("busy") != std::string::npos || error.find("Busy") != std::string::npos;
        ShowDirectSoundError(busy ? DSERR_ALLOCATED : win::E_FAIL);
        if (!error.empty())
            Shell().SetStatusText(error);
        return 0;
    }
    ring.infoText = "Ring output on " + output->Name();
    ring.speakerText = unit->channels == 2 ? "Audioausgabe ist Stereo" : "Audioausgabe ist Mono";
    std::vector<uint8_t> silence(size_t(ring.secondaryBytes), 0);
    output->WriteRing(0, silence.data(), ring.secondaryBytes);
    // Handed over only after a successful Open, so a non-null waveOut means an open ring to the
    // functions below.
    unit->waveOut = std::move(output);
    if (unit->waveOut->Name() == sound::kNullSoundDeviceName)
        Shell().SetStatusText("No sound card: nothing is heard");
    return 1;
}

// Only wave file playback is filled here, for the whole ring; in the other modes sendBuffers[0]
// must already hold the first data. The write position returns to 0, so the first refill replaces
// what the play cursor has passed since the start.
void PrefillDirectSound(PlaybackUnit* unit)
{
    win::CriticalSectionGuard lock(EngineLock());
    ThePlayClock().playedSamples = 0;
    if (!unit->waveOut)
        return;
    RingUnitFields& ring = unit->ring;
    if (unit->playMode == kPlayWaveFiles)
        FillDirectSoundBlock(unit, ring.secondaryBytes);
    if (unit->sendBuffers[0])
        unit->waveOut->WriteRing(0, unit->sendBuffers[0], std::min(unit->bufferBytes, ring.secondaryBytes));
    ring.writePosition = 0;
}

int32_t StartDirectSound(PlaybackUnit* unit)
{
    win::CriticalSectionGuard lock(EngineLock());
    // Having no output is not an error here; 0 is returned only when the ring fails to start.
    if (!unit->waveOut)
        return 1;
    if (!unit->waveOut->PlayRing()) {
        ShowDirectSoundError(DSERR_BUFFERLOST);
        return 0;
    }
    unit->ring.secondaryPlaying = true;
    unit->ring.previousPlayCursor = 0;
    // A timer thread's first tick waits for the engine lock held here, so it finds the fields
    // above already set.
    StartRefillTimer();
    return 1;
}

int32_t StopDirectSound(PlaybackUnit* unit)
{
    // The timer ends first: a tick that is waiting for the engine lock must
    // get it and finish, or joining its thread under the lock never returns.
    StopRefillTimer();
    win::CriticalSectionGuard lock(EngineLock());
    if (unit->waveOut)
        unit->waveOut->StopRing();
    unit->ring.secondaryPlaying = false;
    for (std::FILE*& f : unit->sourceFiles) {
        if (f)
            std::fclose(f);
        f = nullptr;
    }
    ReleaseDirectSound(unit);
    return 1;
}

void ReleaseDirectSound(PlaybackUnit* unit)
{
    win::CriticalSectionGuard lock(EngineLock());
    // While this is false, refills and position updates leave the device alone.
    unit->ring.secondaryPlaying = false;
    // The device itself closes with the unit; only its ring stops here.
}

// Produces `bytes` bytes in sendBuffers[0], which must be large enough for them. The fill routines
// get no size argument, so bufferBytes carries it during the call and is put back before each
// return. 4408 bytes of 16-bit stereo make 4408 / 4 = 1102 frames.
void FillDirectSoundBlock(PlaybackUnit* unit, int32_t bytes)
{
    win::CriticalSectionGuard lock(EngineLock());
    PlaybackState& state = ThePlaybackState();
    int32_t const saved = unit->bufferBytes;
    unit->bufferBytes = bytes;
    int32_t const frameBytes = unit->channels * unit->bytesPerSample;
    uint8_t* send = unit->sendBuffers[0];
    if (!send || frameBytes <= 0) {
        unit->bufferBytes = saved;
        return;
    }
    switch (unit->playMode) {
    case kPlayProject:
        unit->mix.framesPerBuffer = bytes / frameBytes;
        // The mix reached its end in an earlier block, so this one is already silent and the stop
        // request is raised.
        if (unit->mix.endState == kMixEndReached) {
            unit->mix.endState = kEndLastBufferNext;
            state.stopRequest = 1;
        }
        if (state.stopRequest) {
            // Once a stop is requested, the ring is fed zeros until the end mark is passed.
            std::memset(send, 0, size_t(bytes));
        } else if (!UpdatePlaybackRange(unit) || !FillPlaybackBuffer(unit, 1, -1)) {
            state.stopRequest = 1;
        } else {
            WriteMixToFile(unit, send, bytes);
        }
        break;
    default:
        // The other play modes fill as in queued output.
        unit->mix.framesPerBuffer = bytes / frameBytes;
        if (unit->playMode != kPlayWaveFiles && unit->playMode != kPlayMediaPreview && unit->playMode != kPlayNothing
            && unit->mix.project)
            UpdatePlaybackRange(unit);
        {
            // A header and instance on the stack let SendOneBuffer serve the ring as well; both
            // are gone after this block, so the pointers hold only for the call.
            WaveHeader header;
            WaveInstance instance {};
            instance.header = &header;
            instance.unit = unit;
            instance.data = send;
            header.user = &instance;
            if (unit->playMode == kPlayWaveFiles && state.stopRequest)
                std::memset(send, unit->bitsPerSample == 8 ? 0x80 : 0, size_t(bytes));
            else
                SendOneBuffer(&header);
        }
        break;
    }
    // The end mark is set once per stop, as -1 means unset; later silent blocks do not move it.
    // With the event clock at 441000 and a block of 1102 frames it becomes 442102.
    if (state.stopRequest && ThePlayClock().endPosition == -1)
        ThePlayClock().endPosition = ThePlayClock().eventClock + bytes / frameBytes;
    unit->bufferBytes = saved;
}

void RefillDirectSoundBuffer(PlaybackUnit* unit)
{
    win::CriticalSectionGuard lock(EngineLock());
    UpdateDirectSoundPosition(unit);
    if (unit->state != kUnitRunning)
        return;
    RingUnitFields& ring = unit->ring;
    if (unit->waveOut && ring.secondaryPlaying && ring.secondaryBytes > 0) {
        int32_t const p = unit->waveOut->RingPlayCursor();
        if (ring.writePosition < 0 || ring.writePosition > ring.secondaryBytes)
            ring.writePosition = 0;
        // Bytes already played since the last write, across the ring's end if need be. In a ring
        // of 176400 with the write position at 170000 and the cursor at 10000, that is 6400 +
        // 10000 = 16400. Equal positions count as nothing free, so a refill must come before the
        // cursor has gone a full lap.
        int32_t const free
            = p >= ring.writePosition ? p - ring.writePosition : ring.secondaryBytes - ring.writePosition + p;
        // Rounded down to a multiple of 4 bytes, one 16-bit stereo frame.
        int32_t const n = free & ~3;
        if (n > 0) {
            int32_t const first = std::min(n, ring.secondaryBytes - ring.writePosition);
            int32_t const second = n - first;
            // Both parts go through the same send buffer, so the first must be written to the ring
            // before the second is filled. In the example above the parts are 6400 and 10000
            // bytes.
            FillDirectSoundBlock(unit, first);
            unit->waveOut->WriteRing(ring.writePosition, unit->sendBuffers[0], first);
            if (second > 0) {
                FillDirectSoundBlock(unit, second);
                unit->waveOut->WriteRing(0, unit->sendBuffers[0], second);
            }
            ring.writePosition = (ring.writePosition + n) % ring.secondaryBytes;
        }
    }
    PlayClock& clock = ThePlayClock();
    // The stop waits until the played count passes the end mark, so sound still in the ring is
    // heard first.
    if (clock.endPosition != -1 && clock.playedSamples > clock.endPosition) {
        ThePlaybackState().spaceLatch = kLatchIdle;
        PostMainWindowCommand(kStopCommand);
        clock.endPosition = -1;
    }
}

void UpdateDirectSoundPosition(PlaybackUnit* unit)
{
    win::CriticalSectionGuard lock(EngineLock());
    RingUnitFields& ring = unit->ring;
    if (!unit->waveOut || !ring.secondaryPlaying)
        return;
    int32_t const p = unit->waveOut->RingPlayCursor();
    ring.lastPlayCursor = p;
    // The cursor wraps, so a negative step means it passed the ring's end: from 170000 to 10000 in
    // 176400 bytes is -160000 + 176400 = 16400 bytes, or 4100 frames of 4 bytes. A full lap
    // between two calls would go uncounted.
    int32_t delta = p - ring.previousPlayCursor;
    if (delta < 0)
        delta += ring.secondaryBytes;
    ring.previousPlayCursor = p;
    PlayClock& clock = ThePlayClock();
    int32_t const frameBytes = std::max(1, unit->channels * unit->bytesPerSample);
    clock.clockRate = unit->sampleRate;
    clock.playedSamples += delta / frameBytes;
    clock.playedMs = int32_t(clock.playedSamples * 1000 / std::max(1, unit->sampleRate));
    clock.reportTime = clock.lastReportTime = PlayClockTicks();
    clock.lastDevicePosition = clock.playedSamples;
}

void DirectSoundTimerProc()
{
    win::CriticalSectionGuard lock(EngineLock());
    PlaybackState& state = ThePlaybackState();
    PlaybackUnit* unit = PlaybackUnitAt(0);
    if (!IsRingOutputSelected() || !state.playing)
        return;
    int32_t const frameBytes = std::max(1, unit->channels * 2);
    // A quarter of the ring in milliseconds: 176400 bytes at 4 per frame and 44100 Hz give 11025
    // frames, or 250 ms.
    int64_t const period = int64_t(unit->ring.secondaryBytes) / frameBytes / 4 * 1000 / std::max(1, unit->sampleRate);
    // The engine lock lets its own thread in again, so this flag is what keeps a nested tick from
    // refilling.
    if (!s_inRefill.exchange(true)) {
        int64_t const before = sound::SoundClockMs();
        if (before - s_lastRefillMs > period) {
            RefillDirectSoundBuffer(unit);
            s_lastRefillMs = before;
        }
        s_refillMs = sound::SoundClockMs() - before;
        s_inRefill = false;
    }
    // Refills go on after a stop request so that the ring can play out; keys and pictures do not.
    if (state.stopRequest)
        return;
    if (ui::IsKeyDown(ui::VK_ESCAPE)) {
        state.stopRequest = 1;
        state.spaceLatch = kLatchIdle;
        unit->stopCause = kStopByEscape;
        StopFromTimer(unit);
        return;
    }
    if (ui::IsKeyDown(ui::VK_SPACE) && IsOwnWindowForeground()) {
        // Space counts only after a tick has found it up or the window in the background, so a key
        // still held from starting playback does not stop it at once.
        if (state.spaceReleased == 1) {
            if (state.spaceLatch == kLatchStarted)
                state.spaceLatch = kLatchStoppedBySpace;
            state.stopRequest = 1;
            unit->stopCause = kStopBySpace;
            StopFromTimer(unit);
            return;
        }
    } else {
        state.spaceReleased = 1;
    }
    EngineInfo* engine = Engine();
    if ((Settings().Flags & kFlagPictureFromRingTimer) && !state.fullScreenPlaying && engine
        && engine->positionQueueCount < 200) {
        int32_t const b = LatestDuePositionEvent();
        ProjektInfo* project = unit->mix.project;
        if (b > 0 && project && project->rate > 0) {
            double const fps = Video().ProgramFrameRate();
            // Sample position to frame number: 88200 at 25 frames per second and 44100 Hz gives
            // 50.
            int32_t const frame = int32_t(double(b) * fps / project->rate);
            int64_t const frameMs = std::max<int64_t>(1, int64_t(1000 / fps));
            int64_t const renderAverage = (s_renderMs[0] + s_renderMs[1]) / 2;
            // Slow rendering thins the pictures out. With the last frame at 50, 40 ms per frame
            // and renders of 120 ms on average, frames up to 53 are skipped and 54 is drawn. A
            // jump back of more than 10 frames is drawn at once.
            bool const skip = frame >= state.lastFrameIndex - 10 && frame <= state.lastFrameIndex + renderAverage / frameMs;
            if (!skip) {
                state.lastFrameIndex = frame;
                if (unit->playMode == kPlayProject && project->kind == kProjektSlideshow) {
                    int64_t const start = sound::SoundClockMs();
                    Video().RenderVideoFrame(project, b);
                    s_renderMs[1] = s_renderMs[0];
                    // The refill time is added because it too holds up the tick.
                    s_renderMs[0] = sound::SoundClockMs() - start + s_refillMs;
                }
                unit->cursor = b;
            }
        }
    }
}

void StartRefillTimer()
{
    StopRefillTimer();
    s_lastRefillMs = 0;
    // A manual clock drives the ticks itself through a listener, so no thread is started.
    if (sound::SoundClockIsManual()) {
        s_clockListener = sound::AddSoundClockListener([] { DirectSoundTimerProc(); });
        return;
    }
    int32_t const generation = s_timerGeneration;
    s_timer = std::thread([generation] {
        while (generation == s_timerGeneration) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Checked again after the sleep, since the timer may have been stopped meanwhile.
            if (generation == s_timerGeneration)
                DirectSoundTimerProc();
        }
    });
}

void StopRefillTimer()
{
    if (s_clockListener) {
        sound::RemoveSoundClockListener(s_clockListener);
        s_clockListener = 0;
    }
    // Raised before the join, as the thread leaves its loop only on a changed number. Afterwards
    // s_timer is no longer joinable, which StartRefillTimer needs: assigning to a joinable
    // std::thread ends the program.
    s_timerGeneration += 1;
    if (s_timer.joinable()) {
        if (s_timer.get_id() == std::this_thread::get_id())
            s_timer.detach(); // stopped from its own tick: it ends after this tick
        else
            s_timer.join();
    }
}

// Returns the position of the newest entry whose time has passed, or 0 when there is none,
// playback is past its end mark or no engine exists. The whole queue is searched, so its order
// does not matter: with times 1000, 3000 and 2000 and the clock at 2500, the entry at 2000 wins.
int32_t LatestDuePositionEvent()
{
    int64_t const now = GetPlayTimeSamples();
    PlayClock const& clock = ThePlayClock();
    if (clock.endPosition != -1 && now > clock.endPosition)
        return 0;
    EngineInfo* engine = Engine();
    if (!engine)
        return 0;
    win::CriticalSectionGuard guard(PlayQueueLock());
    int32_t best = 0;
    int64_t bestTime = INT64_MIN;
    for (ListNode* n = FirstNode(&engine->positionQueue); n; n = NextNode(n)) {
        // The cast requires the list node to lie at the very start of the entry.
        auto* e = reinterpret_cast<PeakPositionListEntry*>(n);
        if (e->time < now && e->time > bestTime) {
            bestTime = e->time;
            best = e->position;
        }
    }
    return best;
}

void ShowDirectSoundError(win::HRESULT code) { MessageBoxText(DirectSoundErrorText(code)); }

} // namespace vistrel
