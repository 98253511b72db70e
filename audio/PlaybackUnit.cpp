/*
 * Takes playback units through their life: prepare, start (prefill), run, stop, close. In the
 * queued output SendOneBuffer fills a slot's buffer from the mixer, wave files or a registered
 * filler and writes it to the device; once played, PostWaveDone queues a report on the device's
 * thread, and WaveOutDone, on the user-interface thread, corrects the play clock and sends the
 * slot again until a buffer marked last comes back. s_state and s_clock are shared by these steps
 * and the playback control. A slot's header must stay allocated while the device holds it.
 */
#include "audio/PlaybackUnit.h"

#include "audio/MixHelpers.h"
#include "audio/MixToFile.h"
#include "audio/MixSettings.h"
#include "audio/ObjectRendering.h"
#include "audio/PlugInGraphs.h"
#include "audio/PlaybackControl.h"
#include "audio/ProjectOutput.h"
#include "audio/RingOutput.h"
#include "audio/SampleWidths.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "platform/sound/SimulatedSoundOutput.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundDevices.h"
#include "platform/ui/InterfaceThread.h"
#include "platform/ui/KeyTracker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace vistrel {

namespace {

    PlaybackUnit s_units[kPlaybackUnits];
    PlayClock s_clock;
    PlaybackState s_state;
    // Shared by the units, whose outputMixBuffer is just a second pointer to it.
    // PreparePlaybackUnit allocates it when it is null, and closing any unit frees it, so it keeps
    // the size of the first preparation until a unit is closed.
    uint8_t* s_outputMixBuffer = nullptr;
    std::map<int32_t, PlayModeFiller> s_fillers;

    /// The status-line text while the null device plays.
    const char* const kNullDeviceStatus = "No sound card: nothing is heard";

    // A played buffer's report on its way to the user-interface thread.
    struct WaveReport {
        // Neither pointer is owned: the device object and the header have to live until the report
        // is delivered.
        sound::SoundOutput* output;
        WaveHeader* header;
    };
    std::mutex s_reportLock;
    std::deque<WaveReport> s_reports;

    // Hands the oldest report waiting to WaveOutDone (none when an earlier
    // delivery took it).
    void DeliverOneWaveReport()
    {
        WaveReport report;
        {
            std::lock_guard<std::mutex> lock(s_reportLock);
            if (s_reports.empty())
                return;
            report = s_reports.front();
            s_reports.pop_front();
        }
        // Called with the lock released, because WaveOutDone can reset the device, and the reports
        // this brings take the same lock in PostWaveDone.
        WaveOutDone(report.output, report.header);
    }

    // Hands the reports of played buffers that wait for the user-interface
    // thread to WaveOutDone now. A closed device has reported every buffer
    // it held, but its reports wait for the event loop, which may never run
    // again (the program is ending): the headers marked to be freed on
    // return would stay allocated.
    void DeliverWaveReports()
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(s_reportLock);
                if (s_reports.empty())
                    return;
            }
            DeliverOneWaveReport();
        }
    }

    // Called on the device's thread: the report waits in order for the
    // user-interface thread, which is asked to take one.
    void PostWaveDone(sound::SoundOutput* output, void* cookie)
    {
        auto* header = static_cast<WaveHeader*>(cookie);
        // Set before the report is queued, so WaveOutDone can count the headers that have played
        // but still wait.
        header->flags |= kHeaderDone;
        {
            std::lock_guard<std::mutex> lock(s_reportLock);
            s_reports.push_back({ output, header });
        }
        ui::PostToInterfaceThread(&DeliverOneWaveReport);
    }

    // The header comes from new and the instance from calloc, so they are released differently.
    // Either may be null, which lets a half-made slot be passed.
    void FreeSlot(WaveHeader* header, WaveInstance* instance)
    {
        delete header;
        std::free(instance);
    }

    void FreeBuffer(uint8_t*& buffer)
    {
        std::free(buffer);
        buffer = nullptr;
    }

    // Overwrites the pointer without freeing what it held, so the unit must have been closed
    // before. The kBufferSlack bytes past the asked size belong to the allocation but are not in
    // the sizes kept by the unit.
    template <typename T> bool AllocZeroed(T*& pointer, int32_t bytes)
    {
        pointer = static_cast<T*>(std::calloc(size_t(bytes) + kBufferSlack, 1));
        return pointer != nullptr;
    }

    bool FileBackedFirstTrack(ProjektInfo* project)
    {
        SampleInfo* first = FirstTrack(project);
        return first && (first->sampleFlags & kSampleInFile);
    }

    // A preparation that could not get its memory says so and leaves the
    // unit closed.
    int32_t FailForMemory(PlaybackUnit* unit)
    {
        ClosePlaybackUnit(unit);
        MessageBoxText("Not enough memory for the playback buffers: playback cannot start.");
        return 0;
    }

    void CloseSourceFiles(PlaybackUnit* unit)
    {
        for (std::FILE*& f : unit->sourceFiles) {
            if (f)
                std::fclose(f);
            f = nullptr;
        }
    }

    // Reads `bytes` of the one-file or two-file source into `buffer`
    // (already holding silence); the stop request is set at the end.
    void FillFromWaveFiles(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes)
    {
        PlaybackState& state = s_state;
        bool const eightBit = unit->bitsPerSample == 8;
        // Unsigned 8-bit sound rests at 0x80, wider samples at 0. Whatever a short read of a
        // single file leaves unfilled stays silent.
        std::memset(buffer, eightBit ? 0x80 : 0, size_t(bytes));
        if (unit->sourceCount <= 1) {
            // With a 32768-byte buffer and 10000 bytes left, 10000 are read, the other 22768 stay
            // silent and the stop request is set, which makes this the last buffer.
            int32_t const want = std::max(0, std::min(bytes, unit->sourceBytesLeft));
            size_t const got = unit->sourceFiles[0] ? std::fread(buffer, 1, size_t(want), unit->sourceFiles[0]) : 0;
            if (int32_t(got) < want)
                state.stopRequest = 1;
            if (eightBit)
                ApplyOutputReduction8(buffer, int32_t(got));
            else if (unit->bitsPerSample == 16)
                ApplyOutputReduction16(reinterpret_cast<int16_t*>(buffer), int32_t(got / 2));
            unit->sourceBytesLeft -= int32_t(got);
        } else {
            // sourceBytesLeft counts the bytes of one file here, not of both: a 16384-byte buffer
            // takes 8192 from each.
            int32_t const want = std::max(0, std::min(bytes / 2, unit->sourceBytesLeft));
            std::vector<uint8_t> left(static_cast<size_t>(want)), right(static_cast<size_t>(want));
            size_t const gotL = unit->sourceFiles[0] ? std::fread(left.data(), 1, size_t(want), unit->sourceFiles[0]) : 0;
            size_t const gotR = unit->sourceFiles[1] ? std::fread(right.data(), 1, size_t(want), unit->sourceFiles[1]) : 0;
            if (int32_t(gotL) < want || int32_t(gotR) < want)
                state.stopRequest = 1;
            int32_t const width = std::max(1, unit->bytesPerSample);
            int32_t const values = want / width;
            for (int32_t i = 0; i < values; ++i) {
                // Interleaves by whole values: with a width of 2, value 3 of the left file goes to
                // byte 12 and that of the right file to byte 14.
                std::memcpy(buffer + size_t(2 * i) * width, left.data() + size_t(i) * width, size_t(width));
                std::memcpy(buffer + size_t(2 * i + 1) * width, right.data() + size_t(i) * width, size_t(width));
            }
            if (unit->bitsPerSample == 16)
                ApplyOutputReduction16(reinterpret_cast<int16_t*>(buffer), 2 * values);
            unit->sourceBytesLeft -= want;
        }
        // Also set when the source ends exactly with this buffer, so no further, silent buffer is
        // needed to notice the end.
        if (unit->sourceBytesLeft <= 0)
            state.stopRequest = 1;
    }

} // namespace

PlayClock& ThePlayClock() { return s_clock; }
PlaybackState& ThePlaybackState() { return s_state; }

void RegisterPlayModeFiller(int32_t playMode, PlayModeFiller filler)
{
    // Registering a mode again replaces its filler, and null removes it. kPlayProject and
    // kPlayWaveFiles are handled before the lookup in SendOneBuffer, so a filler under those modes
    // is never called.
    if (filler)
        s_fillers[playMode] = filler;
    else
        s_fillers.erase(playMode);
}

PlaybackUnit* PlaybackUnitAt(int32_t n) { return n >= 0 && n < kPlaybackUnits ? &s_units[n] : nullptr; }

PlaybackUnit* GetPlaybackUnit(ProjektInfo* project) { return project ? &s_units[0] : nullptr; }

int32_t PlayClockTicks() { return int32_t(sound::SoundClockMs()); }

int32_t FirstSlideshowOutputReduction()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return 0;
    ProjektInfo* first = AsProjekt(FirstNode(&engine->slideshows));
    // The clamp limits the value, used as a shift, to 0, 1 or 2; without a slideshow there is no
    // reduction.
    return first ? std::clamp(first->volumeChoice, 0, 2) : 0;
}

void ApplyOutputReduction16(int16_t* samples, int32_t count)
{
    int32_t const shift = FirstSlideshowOutputReduction();
    if (shift == 0)
        return;
    // A shift of 1 halves a value, 10000 to 5000, and a shift of 2 quarters it to 2500. Negative
    // values round downwards: -3 shifted by 1 becomes -2.
    for (int32_t i = 0; i < count; ++i)
        samples[i] = int16_t(samples[i] >> shift);
}

void ApplyOutputReduction8(uint8_t* bytes, int32_t count)
{
    // Works around the 8-bit rest level of 128: 200 becomes 164 and 100 becomes 114, while 128
    // stays.
    for (int32_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((int32_t(bytes[i]) - 128) / 2 + 128);
}

int32_t PreparePlaybackUnit(PlaybackUnit* unit, ProjektInfo* project, int32_t deviceId, void* callbackWindow)
{
    // An empty project is refused here, before any state of the unit or clock changes.
    if (!unit || !project || project->length == 0)
        return 0;
    ProgramSettings const& settings = Settings();
    bool const ring = IsRingOutputSelected();

    unit->mix = MixUnit {};
    unit->mix.project = project;
    s_state.currentProject = project;
    unit->playMode = kPlayProject;
    SetPlaybackMixProjekt(project);
    FlushPlaybackSources(project);

    // GetPlayTimeSamples adds to playedMs, so a rest from the last playback would make new events
    // look due at once.
    s_clock.playedMs = 0;
    s_clock.playedSamples = 0;
    s_clock.eventClock = 0;
    unit->mix.samplesSent = 0;
    unit->mix.endState = kMixEndNone;
    unit->mix.playMode = project->playbackWord;
    unit->mix.positionEvents = MixerPositionEvents;
    unit->mix.owner = unit;

    bool const slideshow = project->kind == kProjektSlideshow;
    unit->bitsPerSample = 16;
    unit->bytesPerSample = 2;
    unit->sampleRate = project->rate;
    unit->trackCount = project->trackCount;
    unit->formatFlags = project->sampleFlags;
    unit->firstTrack = 0;
    unit->trackEnd = project->trackCount;
    // Mono is left to a project that is no slideshow, has at most one track and no stereo flag.
    unit->channels = slideshow || project->trackCount > 1 || (project->sampleFlags & kSampleStereo) ? 2 : 1;
    unit->deviceId = deviceId;
    unit->callbackWindow = callbackWindow;
    // Keeps the count within the slot arrays; a setting of 0 gives 1 buffer.
    unit->bufferCount = std::clamp(settings.PlayBufferNumber, 1, kUnitSlots);
    unit->speedFactor = 1.0f;

    unit->waveOut.reset();
    std::fill(std::begin(unit->sendBuffers), std::end(unit->sendBuffers), nullptr);
    // A negative device id prepares a unit without sound output: no device is opened and
    // AllocUnitBuffers makes no headers, so StartPlaybackUnit finds no buffer to send.
    if (deviceId >= 0) {
        if (ring)
            unit->state = kUnitOpened;
        else if (OpenWaveOutDevice(unit))
            unit->state = kUnitOpened;
        else
            return 0;
    }

    int32_t samples;
    if (slideshow)
        samples = ring ? settings.StudioBufferDirectSound : settings.StudioBuffer;
    else if (FileBackedFirstTrack(project))
        samples = ring ? settings.TestBuffer2 : settings.TestBuffer1;
    else
        samples = 8192;
    unit->mix.framesPerBuffer = samples;
    // The mix works in stereo 16-bit frames of 4 bytes, whatever the unit sends out: 8192 frames
    // take 32768 bytes.
    unit->mix.bufferBytes = samples * 4;
    s_state.currentBufferLength = samples;

    unit->samplesThisBuffer = samples;
    ResetPlaybackMeters(project, true);
    // Counts the unit's own channels, unlike the mix buffers: 8192 frames take 16384 bytes in mono
    // and 32768 in stereo.
    unit->bufferBytes = unit->spareBytes = samples * unit->channels * 2;

    if (!AllocUnitBuffers(unit))
        return 0;
    unit->trackBufferBytes = samples * 4;
    // At most two buffers are made, the range GetTrackBuffer answers for; a project with one track
    // gets one, and the second stays null.
    int32_t const trackBuffers = std::min(2, unit->trackEnd - unit->firstTrack);
    for (int32_t i = 0; i < trackBuffers; ++i)
        if (!AllocZeroed(unit->trackBuffers[i], unit->trackBufferBytes))
            return FailForMemory(unit);
    unit->mixBufferBytes = samples * 4;
    for (int16_t*& b : unit->mixBuffers)
        if (!AllocZeroed(b, unit->mixBufferBytes))
            return FailForMemory(unit);
    // Second pointers to mixBuffers, not separate memory; ClosePlaybackUnit clears them when it
    // frees the buffers.
    unit->mix.trackBuffer = unit->mixBuffers[0];
    unit->mix.objectBuffer = unit->mixBuffers[1];
    for (int16_t*& b : unit->auxBuffers)
        if (!AllocZeroed(b, unit->mixBufferBytes))
            return FailForMemory(unit);
    // The aux sends of the tracks and their returns run through these.
    SetAuxBusBuffers(unit->auxBuffers[0], unit->auxBuffers[1], samples);

    if (ring && deviceId >= 0 && !CreateDirectSoundBuffers(unit)) {
        // Without its ring the unit would play nothing: the preparation fails.
        ClosePlaybackUnit(unit);
        return 0;
    }

    unit->outputMixBytes = samples * 4;
    if (!s_outputMixBuffer && !AllocZeroed(s_outputMixBuffer, unit->outputMixBytes))
        return FailForMemory(unit);
    unit->outputMixBuffer = s_outputMixBuffer;
    return 1;
}

int32_t PrepareSourceUnit(PlaybackUnit* unit, int32_t deviceId, void* callbackWindow, int32_t channels,
    int32_t bufferCount, int32_t samplesPerBuffer, int32_t sampleRate, int32_t playMode, ProjektInfo* project,
    int32_t bitsPerSample, std::FILE* const* sourceFiles, int32_t sourceCount, int32_t bytesToPlay)
{
    if (!unit)
        return 0;
    unit->mix = MixUnit {};
    unit->mix.project = project;
    unit->mix.positionEvents = MixerPositionEvents;
    unit->mix.owner = unit;
    unit->sampleRate = sampleRate;
    unit->bitsPerSample = bitsPerSample;
    unit->bytesPerSample = bitsPerSample <= 8 ? 1 : bitsPerSample <= 16 ? 2 : 4;
    unit->callbackWindow = callbackWindow;
    unit->deviceId = deviceId;
    unit->bufferCount = std::clamp(bufferCount, 1, kUnitSlots);
    unit->channels = channels;
    unit->trackCount = 0;
    unit->playMode = playMode;
    unit->sourceCount = sourceCount;
    unit->mix.endState = kMixEndNone;
    // With no end position the clock does not end a source; its last buffer or a stop does.
    s_clock.endPosition = -1;
    CloseSourceFiles(unit);
    for (int32_t i = 0; i < std::min(sourceCount, 2); ++i)
        unit->sourceFiles[i] = sourceFiles ? sourceFiles[i] : nullptr;
    unit->sourceBytesLeft = bytesToPlay;
    unit->firstTrack = 0;
    unit->trackEnd = project ? project->trackCount : 0;
    unit->waveOut.reset();
    if (deviceId >= 0) {
        if (IsRingOutputSelected())
            unit->state = kUnitOpened;
        else if (OpenWaveOutDevice(unit))
            unit->state = kUnitOpened;
        else
            return 0;
    }
    unit->mix.framesPerBuffer = samplesPerBuffer;
    unit->mix.bufferBytes = samplesPerBuffer * 4;
    unit->samplesThisBuffer = samplesPerBuffer;
    unit->bufferBytes = unit->spareBytes = samplesPerBuffer * channels * 2;
    if (!AllocUnitBuffers(unit))
        return 0;
    if (IsRingOutputSelected() && deviceId >= 0 && !CreateDirectSoundBuffers(unit)) {
        ClosePlaybackUnit(unit);
        return 0;
    }
    return 1;
}

int32_t OpenWaveOutDevice(PlaybackUnit* unit)
{
    std::string const name = sound::SoundDeviceName(unit->deviceId);
    auto show = [&](const char* format, const std::string& reason) {
        std::vector<char> text(name.size() + reason.size() + 256);
        std::snprintf(text.data(), text.size(), format, name.c_str(), reason.c_str());
        MessageBoxText(text.data());
    };
    std::unique_ptr<sound::SoundOutput> output = sound::CreateSoundDevice(unit->deviceId);
    if (!output) {
        show("Cannot open Waveform Device '%s' for playback!\nReason:\n%s", "There is no such device.");
        return 0;
    }
    sound::SoundFormat const format { unit->channels, unit->sampleRate, unit->bitsPerSample };
    std::string error;
    if (!output->Supports(format, error)) {
        show("Waveform output device '%s' cannot play this format!\nReason:\n%s", error);
        return 0;
    }
    // The callback keeps a plain pointer because ownership moves to the unit below; the object's
    // address stays the same through that move.
    sound::SoundOutput* raw = output.get();
    auto done = [raw](void* cookie) { PostWaveDone(raw, cookie); };
    if (!output->Open(format, sound::SoundMode::Queued, 0, done, error)) {
        show("Cannot open Waveform Device '%s' for playback!\nReason:\n%s", error);
        return 0;
    }
    unit->waveOut = std::move(output);
    if (name == sound::kNullSoundDeviceName)
        Shell().SetStatusText(kNullDeviceStatus);
    return 1;
}

int32_t AllocUnitBuffers(PlaybackUnit* unit)
{
    bool const device = unit->deviceId >= 0;
    for (int32_t i = 0; i < unit->bufferCount; ++i) {
        if (device) {
            auto* header = new (std::nothrow) WaveHeader;
            auto* instance = static_cast<WaveInstance*>(std::calloc(1, sizeof(WaveInstance)));
            if (!header || !instance) {
                // This slot is not yet stored in the unit, so FailForMemory would not find it.
                FreeSlot(header, instance);
                return FailForMemory(unit);
            }
            instance->unit = unit;
            header->user = instance;
            instance->header = header;
            instance->freeOnReturn = 0;
            instance->index = int16_t(i);
            unit->headers[i] = header;
            unit->instances[i] = instance;
        }
        if (!AllocZeroed(unit->sendBuffers[i], unit->bufferBytes)
            || !AllocZeroed(unit->spareBuffers[i], unit->spareBytes))
            return FailForMemory(unit);
        if (device) {
            unit->instances[i]->waveOut = unit->waveOut.get();
            unit->instances[i]->data = unit->headers[i]->data = unit->sendBuffers[i];
        }
    }
    return 1;
}

int32_t StartPlaybackUnit(PlaybackUnit* unit)
{
    StartObjectStates(unit->mix.project);
    unit->buffersAtDevice = 0;
    unit->seekPosition = 0;
    unit->mix.position = 0;
    // Cleared before the prefill; a request left standing would mark the first buffer as the last.
    s_state.stopRequest = 0;
    s_state.resyncRequest = 0;
    // The key tracker reports the keys held now, not presses since some
    // earlier call, so nothing from before the start needs clearing; the
    // Space-released flag below keeps a held Space from stopping.
    if (s_state.spaceLatch == kLatchIdle)
        s_state.spaceLatch = kLatchStarted;
    s_state.spaceReleased = 0;
    unit->ringIndex = 100;
    bool const ring = unit->ring.ringFlag != 0;
    // Paused while buffers are written, so that nothing sounds before RunPlaybackUnit restarts the
    // device.
    if (unit->waveOut && !ring)
        unit->waveOut->Pause();
    for (int32_t i = 0; i < unit->bufferCount && unit->headers[i]; ++i) {
        if (!SendOneBuffer(unit->headers[i])) {
            ClosePlaybackUnit(unit);
            return 0;
        }
    }
    unit->state = kUnitPrefilled;
    if (ring)
        PrefillDirectSound(unit);
    return 1;
}

int32_t RunPlaybackUnit(PlaybackUnit* unit)
{
    // A unit that is not prefilled is left as it is, so a second call does not restart a running
    // one.
    if (unit->state != kUnitPrefilled)
        return 1;
    unit->stopCause = 0;
    // Set before the device runs, because WaveOutDone lays aside buffers that come back while
    // nothing plays and does not refill them.
    s_state.playing = 1;
    // The play display runs from the next turn of the message loop on.
    StartPlayDisplay();
    if (unit->ring.ringFlag) {
        if (!StartDirectSound(unit))
            return 0;
    } else if (unit->waveOut) {
        unit->waveOut->Restart();
    }
    s_clock.reportTime = s_clock.lastReportTime = PlayClockTicks();
    s_clock.playedSamples = 0;
    s_clock.lastDevicePosition = 0;
    s_clock.clockRate = unit->sampleRate;
    unit->state = kUnitRunning;
    return 1;
}

int32_t SendOneBuffer(WaveHeader* header)
{
    WaveInstance* instance = header ? header->user : nullptr;
    if (!instance) {
        InternalError("No WaveInstance in SendOneBuffer", __FILE__, __LINE__);
        return 1;
    }
    PlaybackUnit* unit = instance->unit;
    if (!unit) {
        InternalError("No PU in SendOneBuffer", __FILE__, __LINE__);
        return 1;
    }
    header->data = instance->data;
    header->bufferLength = unit->bufferBytes;
    // A used header is made fresh, which also clears kHeaderDone from its last trip.
    header->flags = 0;
    if (unit->mix.project && !UpdatePlaybackRange(unit)) {
        // No buffer marked last goes out in this case; WaveOutDone ends playback when the
        // remaining ones are back.
        s_state.stopRequest = 1;
        return 0;
    }
    switch (unit->playMode) {
    case kPlayProject:
        // An end reached in an earlier fill makes the buffer filled now the last one. It is marked
        // below, and its return moves the state on to kEndLastBufferBack.
        if (unit->mix.endState == kMixEndReached)
            unit->mix.endState = kEndLastBufferNext;
        if (!FillPlaybackBuffer(unit, 1, instance->index)) {
            s_state.stopRequest = 1;
            return 0;
        }
        WriteMixToFile(unit, header->data, header->bufferLength);
        unit->mix.samplesSent += unit->mix.framesPerBuffer;
        break;
    case kPlayWaveFiles:
        if (!unit->ring.ringFlag)
            FillFromWaveFiles(unit, instance->data, unit->bufferBytes);
        break;
    default:
        if (auto it = s_fillers.find(unit->playMode); it != s_fillers.end())
            if (!it->second(unit, instance->data, unit->bufferBytes))
                s_state.stopRequest = 1;
        break;
    }
    instance->lastBuffer = s_state.stopRequest || unit->mix.endState == kEndLastBufferNext;
    if (unit->waveOut && !unit->ring.ringFlag) {
        // Set before the write, because the device may report from its own thread at once, and a
        // later assignment would wipe out kHeaderDone.
        header->flags = kHeaderPrepared | kHeaderAtDevice;
        if (!unit->waveOut->Write(header->data, header->bufferLength, header)) {
            // The device did not take the buffer; with the flag cleared, stopping frees the header
            // instead of waiting for a report.
            header->flags = 0;
            MessageBoxText("Failed to WaveOutWrite ! ");
            return 0;
        }
    }
    unit->buffersAtDevice += 1;
    return 1;
}

void WaveOutDone(sound::SoundOutput* waveOut, WaveHeader* header)
{
    WaveInstance* instance = header ? header->user : nullptr;
    if (!instance) {
        InternalError("No WaveInstance while WomData", __FILE__, __LINE__);
        return;
    }
    PlaybackUnit* unit = instance->unit;
    // The unit has already dropped this slot, so the report is the last holder of the header and
    // frees it.
    if (instance->freeOnReturn) {
        FreeSlot(header, instance);
        if (unit)
            unit->buffersAtDevice -= 1;
        return;
    }
    header->flags &= ~kHeaderPrepared;
    if (!s_state.playing || !unit) {
        header->flags &= ~(kHeaderAtDevice | kHeaderDone);
        return;
    }

    int64_t position = waveOut ? waveOut->Position() : 0;
    int32_t const now = PlayClockTicks();
    // Until the previous device position has passed 120, the clock goes on from the values
    // RunPlaybackUnit set. For a position that runs backwards, with 40000 before, 39000 now and
    // 8192 samples per buffer, the clock takes 48192.
    if (s_clock.lastDevicePosition > 120) {
        // A device position that runs backwards advances the clock by one
        // buffer instead.
        if (position < s_clock.lastDevicePosition)
            position = s_clock.lastDevicePosition + unit->samplesThisBuffer;
        s_clock.clockRate = unit->sampleRate;
        s_clock.playedSamples = position;
        // In 64 bits, so the product does not overflow: 96000 samples at 48000 give 2000 ms.
        s_clock.playedMs = int32_t(position * 1000 / std::max(1, unit->sampleRate));
        s_clock.reportTime = now;
    }
    s_clock.lastDevicePosition = position;
    s_clock.lastReportTime = now;
    unit->buffersAtDevice -= 1;

    ProjektInfo* project = unit->mix.project;
    // Tells that EndPlayback ran in this call. The header still carries kHeaderAtDevice then, so
    // StopPlaybackUnit marks it freeOnReturn instead of freeing it; as no second report will come
    // for it, it has to be freed here.
    bool freeAtEnd = false;
    // A fill that failed raised the stop request without sending a buffer
    // marked last: the last buffer back from the device ends the playback.
    bool const lastBack = s_state.stopRequest && unit->buffersAtDevice <= 0;
    if (instance->lastBuffer || lastBack) {
        unit->mix.endState = kEndLastBufferBack;
        s_state.stopRequest = 1;
        EndPlayback(project);
        s_state.spaceLatch = kLatchIdle;
        freeAtEnd = true;
    } else if (ui::IsKeyDown(ui::VK_ESCAPE)) {
        s_state.stopRequest = 1;
        unit->cursor = -1;
        s_state.spaceLatch = kLatchIdle;
        EndPlayback(project);
        freeAtEnd = true;
    } else if (ui::IsKeyDown(ui::VK_SPACE)) {
        // A Space held since the start does not stop playback; a buffer must first come back with
        // the key up, which sets spaceReleased to 1.
        if (s_state.spaceReleased == 1) {
            // Tells TogglePlayback to use up the next toggle instead of starting again.
            if (s_state.spaceLatch == kLatchStarted)
                s_state.spaceLatch = kLatchStoppedBySpace;
            s_state.stopRequest = 1;
            unit->cursor = -1;
            EndPlayback(project);
            freeAtEnd = true;
        }
    } else {
        s_state.spaceReleased = 1;
    }

    if (s_state.stopRequest) {
        unit->cursor = -1;
        if (project)
            DrawPlayCursor(unit);
        if (freeAtEnd || instance->freeOnReturn) {
            for (int32_t i = 0; i < kUnitSlots; ++i)
                if (unit->headers[i] == header) {
                    unit->headers[i] = nullptr;
                    unit->instances[i] = nullptr;
                }
            FreeSlot(header, instance);
        } else {
            // A stop is pending while other buffers are still out: this one is put to rest without
            // a refill, and the last to return ends playback.
            header->flags &= ~(kHeaderAtDevice | kHeaderDone);
        }
        return;
    }
    // Cleared before the refill, so a slot whose refill fails is freed on stopping rather than
    // waited for.
    header->flags &= ~kHeaderAtDevice;
    if (s_state.resyncRequest && unit->waveOut)
        unit->waveOut->Reset(); // every written buffer comes back, each refilled in turn
    if (!SendOneBuffer(header) && s_state.stopRequest && unit->buffersAtDevice <= 0) {
        // The fill failed and no other buffer is out to come back and end
        // the playback: it ends here (the unit frees the unsent header).
        unit->mix.endState = kEndLastBufferBack;
        EndPlayback(project);
        s_state.spaceLatch = kLatchIdle;
        return;
    }
    int32_t done = 1;
    for (int32_t i = 0; i < unit->bufferCount; ++i)
        if (unit->headers[i] && (unit->headers[i]->flags & kHeaderDone))
            done += 1;
    s_state.doneCount = done;
}

void StopPlaybackUnit(PlaybackUnit* unit)
{
    if (!unit)
        return;
    // Callers have to clear the playing flag after this call, not before, or the slots and the
    // device would stay untouched.
    if (!s_state.playing) {
        CloseMixToFile(unit);
        return;
    }
    StopObjectStates(unit->mix.project);
    if (unit->ring.ringFlag)
        StopDirectSound(unit);
    s_state.stopRequest = 1;
    unit->cursor = -1;
    for (int32_t i = 0; i < kUnitSlots; ++i) {
        WaveInstance* instance = unit->instances[i];
        if (instance) {
            // A header still at the device cannot be freed yet, since its report will name it; it
            // is marked and freed on return.
            if (unit->headers[i] && (unit->headers[i]->flags & kHeaderAtDevice))
                instance->freeOnReturn = 1;
            else
                FreeSlot(unit->headers[i], instance);
        }
        unit->instances[i] = nullptr;
        unit->headers[i] = nullptr;
    }
    // Comes after the marking, so buffers the reset sends back find freeOnReturn set. The send
    // buffers stay allocated until ClosePlaybackUnit.
    if (unit->waveOut && !unit->ring.ringFlag)
        unit->waveOut->Reset();
    if (unit->mix.project) {
        DrawPlayCursor(unit);
        unit->mix.project->playbackWord &= ~kPlayFlagPreview;
    }
    unit->state = kUnitStopped;
    CloseMixToFile(unit);
}

// Can be called in any state, also on a closed unit, since the frees accept null and the pointers
// are cleared.
void ClosePlaybackUnit(PlaybackUnit* unit)
{
    if (!unit)
        return;
    if (unit->waveOut) {
        if (unit->ring.ringFlag)
            ReleaseDirectSound(unit);
        unit->waveOut->Reset();
        unit->waveOut->Close();
    }
    for (int32_t i = 0; i < kUnitSlots; ++i) {
        WaveInstance* instance = unit->instances[i];
        WaveHeader* header = unit->headers[i];
        if (instance && header && (header->flags & kHeaderAtDevice))
            instance->freeOnReturn = 1; // its pending report frees it
        else
            FreeSlot(header, instance);
        unit->instances[i] = nullptr;
        unit->headers[i] = nullptr;
    }
    // The device is closed and has reported every buffer: the reports free
    // the headers now, before their send buffers go.
    DeliverWaveReports();
    for (int32_t i = 0; i < kUnitSlots; ++i) {
        FreeBuffer(unit->sendBuffers[i]);
        FreeBuffer(unit->spareBuffers[i]);
    }
    for (int16_t*& b : unit->trackBuffers) {
        std::free(b);
        b = nullptr;
    }
    for (int16_t*& b : unit->mixBuffers) {
        std::free(b);
        b = nullptr;
    }
    // The aux bus is cleared if it still points at this unit's buffers, which are freed next.
    if (unit->auxBuffers[0] && GetAuxBusBuffer(0) == unit->auxBuffers[0])
        SetAuxBusBuffers(nullptr, nullptr, 0);
    for (int16_t*& b : unit->auxBuffers) {
        std::free(b);
        b = nullptr;
    }
    unit->mix.trackBuffer = unit->mix.objectBuffer = nullptr;
    FreeBuffer(s_outputMixBuffer);
    unit->outputMixBuffer = nullptr;
    CloseSourceFiles(unit);
    // Destroyed after the reports are delivered, since they carry a pointer to this object.
    unit->waveOut.reset();
    unit->state = kUnitClosed;
}

void CloseAllPlaybackUnits()
{
    for (PlaybackUnit& unit : s_units)
        ClosePlaybackUnit(&unit);
}

void CloseIdlePlaybackUnits()
{
    if (s_state.playing)
        return;
    for (PlaybackUnit& unit : s_units)
        if (unit.state == kUnitStopped && unit.buffersAtDevice <= 0)
            ClosePlaybackUnit(&unit);
}

void EndPlayback(ProjektInfo* project)
{
    // A recording running along ends with the next buffer.
    RequestRecordStop();
    StopPlaybackUnit(&s_units[0]);
    ReleaseMixReadPointers();
    s_state.playing = 0;
    NotifyPlayState(project, kPlayStateStop);
}

int64_t GetPlayTimeSamples()
{
    // Fills the time between two reports from the ticks: with 2000 ms played at tick 10000, tick
    // 10250 gives 2250 ms, which at 48000 is 108000 samples.
    int64_t const ms = int64_t(PlayClockTicks()) + s_clock.playedMs - s_clock.reportTime;
    return ms * s_clock.clockRate / 1000;
}

int16_t* GetTrackBuffer(PlaybackUnit* unit, int32_t n)
{
    return unit && n >= 0 && n < 2 ? unit->trackBuffers[n] : nullptr;
}

int32_t FindUsableWaveOutDevice(int32_t& deviceId, int32_t limit)
{
    // Returns 1 when it changed the id: 3 with two devices and a limit of 2 becomes 0. A usable
    // id, or no device at all, returns 0 and leaves the id alone.
    int32_t const count = int32_t(sound::SoundDevices().size());
    if (deviceId >= 0 && deviceId < count)
        return 0;
    if (std::min(limit, count) <= 0)
        return 0;
    deviceId = 0;
    return 1;
}

void StartObjectStates(ProjektInfo* project)
{
    // Objects get their play states at their first read by the mixer; a
    // start begins from fresh states.
    if (project)
        FreeProjektPlayStates(project);
    StartPlugInGraphs(project);
}

void StopObjectStates(ProjektInfo* project)
{
    if (!project)
        return;
    StopPlugInGraphs(project);
    StopAllObjectEffects(project);
    FreeProjektPlayStates(project);
}

void ResetObjectStates(ProjektInfo* project)
{
    // The states are reset within unit 0's mix, the unit EndPlayback stops.
    if (project)
        ResetPlaybackStates(&s_units[0].mix, project);
}

} // namespace vistrel
