/*
 * Fills the playback unit's buffers from a project and queues the play positions that go with
 * them. FillPlaybackBuffer is the entry: a slideshow goes to the arrangement mixer, other projects
 * go through FillForward or FillBackward, which read tracks into the unit's work buffers. Both use
 * unit->mix.position as the place in the source and unit->fillOffset as the place in the work
 * buffers; ReadTracks moves only the second, so its callers must keep the first.
 * UpdatePlaybackRange sets the bounds at which they wrap, so it has to run before the first fill.
 */
#include "audio/ProjectOutput.h"

#include "audio/ArrangementMixer.h"
#include "audio/BufferShift.h"
#include "audio/MixExtensions.h"
#include "audio/MixSettings.h"
#include "audio/MixingState.h"
#include "audio/PeakMetering.h"
#include "audio/PlaybackUnit.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Pools.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/PageCache.h"
#include "engine/samples/PeakPositionListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vistrel {

namespace {

    bool Backward(const ProjektInfo* project) { return (project->playbackWord & kPlayFlagBackward) != 0; }

    // A missing track, or one with any channel count other than 2, counts as one channel. Frame
    // offsets are multiplied by this result to get offsets in 16-bit values.
    int32_t OutputTrackChannels(PlaybackUnit* unit, int32_t t)
    {
        SampleInfo* track = TrackAt(unit->mix.project, t);
        return track && track->channels == 2 ? 2 : 1;
    }

    // Tracks that have a work buffer: the unit keeps two, and only the
    // first is sent.
    int32_t ReadableTrackEnd(PlaybackUnit* unit) { return std::min(unit->trackEnd, unit->firstTrack + 2); }

    // Reads n frames upwards from the position. When only d frames are left before the range end
    // and d is not more than n, those are read first, and the other r = n - d frames are silence
    // when playing once, or come from the range start when looping.
    int32_t FillForward(PlaybackUnit* unit)
    {
        ProjektInfo* project = unit->mix.project;
        int32_t& position = unit->mix.position;
        int32_t const n = unit->samplesThisBuffer;
        int32_t const d = unit->mix.rangeEnd - position;
        if (n < d) {
            if (!ReadTracks(unit, n))
                return 0;
            QueuePositionEvents(unit, position, n);
            position += n;
            return 1;
        }
        if (!ReadTracks(unit, d))
            return 0;
        QueuePositionEvents(unit, position, d);
        // The lead-in ends here. With its flag gone UpdatePlaybackRange picks the range that
        // follows, and the wrap below already uses the new bounds.
        if (project->playbackWord & kPlayFlagLeadIn) {
            project->playbackWord &= ~kPlayFlagLeadIn;
            if (!UpdatePlaybackRange(unit))
                return 0;
        }
        int32_t const r = n - d;
        if (project->playbackWord & kPlayFlagOnce) {
            ThePlaybackState().stopRequest = 1;
            ClearTrackBuffers(unit, r);
            return 1;
        }
        TheMixExtensions().MidiLoopJump(project, unit->mix.rangeEnd, unit->mix.rangeStart - unit->mix.rangeEnd);
        position = unit->seekPosition = unit->mix.rangeStart;
        int32_t const k = unit->mix.rangeEnd - unit->mix.rangeStart;
        if (r <= 0 || k <= 0)
            return 1;
        // A range that fits into the rest of the buffer is read once and then repeated in memory.
        // With n = 1000, d = 100 and k = 400, r is 900: 400 frames are read, 500 are repeated, and
        // the position ends 900 - 2 * 400 = 100 frames past the range start.
        if (r >= k) {
            int32_t const from = unit->fillOffset;
            if (!ReadTracks(unit, k))
                return 0;
            RepeatTrackData(unit, r - k, from, from + k);
            unit->fillOffset = from + r;
            QueuePositionEvents(unit, unit->mix.rangeStart, r);
            position = unit->mix.rangeStart + r - (r / k) * k;
        } else {
            if (!ReadTracks(unit, r))
                return 0;
            QueuePositionEvents(unit, position, r);
            position += r;
        }
        return 1;
    }

    // Tracks are read in source order even here; FillPlaybackBuffer turns the finished buffer
    // round. What is to be heard first must therefore lie at the end of the work buffer, so this
    // routine fills it from the back.
    int32_t FillBackward(PlaybackUnit* unit)
    {
        ProjektInfo* project = unit->mix.project;
        int32_t& position = unit->mix.position;
        int32_t const n = unit->samplesThisBuffer;
        int32_t const d = position - unit->mix.rangeStart;
        if (d >= n) {
            QueuePositionEvents(unit, position, n);
            // The position is the upper end of what is still to be played, so it is lowered before
            // the read, which starts at the position and runs upwards.
            position -= n;
            return ReadTracks(unit, n);
        }
        int32_t const old = position;
        position = unit->seekPosition = unit->mix.rangeStart;
        QueuePositionEvents(unit, old, d);
        // The last d frames before the range start go to the end of the buffer, because after the
        // reversal they are heard first.
        unit->fillOffset = unit->mix.framesPerBuffer - d;
        if (!ReadTracks(unit, d))
            return 0;
        int32_t const r = n - d;
        if (project->playbackWord & kPlayFlagOnce) {
            ThePlaybackState().stopRequest = 1;
            unit->fillOffset = 0;
            ClearTrackBuffers(unit, r);
        } else {
            int32_t const k = unit->mix.rangeEnd - unit->mix.rangeStart;
            // With n = 1000, d = 100 and k = 400, r is 900 and `at` is 500: the range is read to
            // frames 500 to 899, then repeated downwards into frames 499 to 0. The position ends
            // at 900 - 800 = 100 frames below the range end.
            if (k > 0 && r >= k) {
                position = unit->mix.rangeStart;
                int32_t const at = unit->mix.framesPerBuffer - k - d;
                unit->fillOffset = at;
                if (!ReadTracks(unit, k))
                    return 0;
                RepeatTrackDataBackward(unit, r - k, at + k - 1, at - 1);
                QueuePositionEvents(unit, unit->mix.rangeEnd, r);
                position = unit->mix.rangeEnd + k * (r / k) - r;
            } else if (k > 0) {
                unit->fillOffset = 0;
                QueuePositionEvents(unit, unit->mix.rangeEnd, r);
                position = unit->mix.rangeEnd - r;
                if (!ReadTracks(unit, r))
                    return 0;
            }
        }
        if (project->playbackWord & kPlayFlagLeadIn) {
            project->playbackWord &= ~kPlayFlagLeadIn;
            return UpdatePlaybackRange(unit);
        }
        return 1;
    }

} // namespace

// Writes out cached pages of the samples a project plays from files. A slideshow's samples belong
// to its objects, so each object's source track is visited, and a source used by two objects is
// handled twice.
void FlushPlaybackSources(ProjektInfo* project)
{
    if (!project)
        return;
    if (project->kind != kProjektSlideshow) {
        SampleInfo* first = FirstTrack(project);
        if (first && (first->sampleFlags & kSampleInFile))
            WriteAllPagesForProjekt(project);
        return;
    }
    for (int32_t t = 0; t < project->trackCount; ++t) {
        SampleInfo* track = TrackAt(project, t);
        for (auto* e = reinterpret_cast<PlayListEntry*>(FirstNode(&track->playList)); e;
             e = reinterpret_cast<PlayListEntry*>(NextNode(&e->node)))
            if (e->sourceTrack && (e->sourceTrack->sampleFlags & kSampleInFile))
                WriteAllPagesForSI(nullptr, e->sourceTrack);
    }
}

int32_t UpdatePlaybackRange(PlaybackUnit* unit)
{
    ProjektInfo* project = unit ? unit->mix.project : nullptr;
    if (!project)
        return 0;
    int32_t const s = project->markedRange.start, e = project->markedRange.end, L = project->length;
    int32_t const flags = project->playbackWord;
    bool const backward = (flags & kPlayFlagBackward) != 0;
    int32_t b, a;
    // A lead-in runs up to the marked range from the side playback comes from: forward from 0 to
    // its lower end, backward from the project's end down to its upper end. The marks may be
    // stored in either order, hence min and max.
    if (flags & kPlayFlagLeadIn) {
        b = backward ? std::max(s, e) : 0;
        a = backward ? L : std::min(s, e);
    } else {
        int32_t const m = flags & ~kPlayFlagBackward;
        if (m == kPlayFlagWhole) {
            b = 0;
            a = L;
        } else if (m == kPlayFlagPreview || m == (kPlayFlagPreview | kPlayFlagOnce)) {
            // The previewed object is not kept by the project record here:
            // without one the range is empty.
            b = a = 0;
            unit->mix.rangeStart = unit->mix.rangeEnd = 0;
            return 0;
        } else {
            b = std::min(s, e);
            a = std::max(s, e);
        }
    }
    // Two equal marks act as a cursor. With a length of 1000 and both at 300, forward play gets
    // 300 to 1000 and backward play 0 to 300. A cursor at the end of the project for forward play,
    // or at 0 for backward play, gives the whole length instead.
    if (a != b) {
        unit->mix.rangeStart = b;
        unit->mix.rangeEnd = a;
    } else if (backward) {
        unit->mix.rangeStart = 0;
        unit->mix.rangeEnd = a == 0 ? L : a;
    } else {
        unit->mix.rangeStart = a == L ? 0 : a;
        unit->mix.rangeEnd = L;
    }
    PlaybackState& state = ThePlaybackState();
    int32_t& position = unit->mix.position;
    // A position still inside the new range is kept, so changing the range does not interrupt
    // playback. Only a position outside it, or a resync request, moves playback to the end it
    // starts from, and the request is cleared as it is served.
    if (position >= unit->mix.rangeEnd || position < unit->mix.rangeStart || state.resyncRequest) {
        state.resyncRequest = 0;
        position = backward ? unit->mix.rangeEnd : unit->mix.rangeStart;
        ResetObjectStates(project);
        unit->seekPosition = position;
    }
    return unit->mix.rangeEnd - unit->mix.rangeStart > 0;
}

// Only raises the request; the position itself moves when UpdatePlaybackRange next runs for the
// unit.
void RequestPlaybackResync(ProjektInfo* project)
{
    // Only a running playback of this project resyncs: the current project
    // stays named after its playback ended and while a file preview plays,
    // and a request then would empty the device of the preview's buffers.
    PlaybackState& state = ThePlaybackState();
    PlaybackUnit const* unit = PlaybackUnitAt(0);
    if (project && state.playing && project == state.currentProject && unit && unit->mix.project == project)
        state.resyncRequest = 1;
}

int32_t FillPlaybackBuffer(PlaybackUnit* unit, int32_t finish, int32_t slotIndex)
{
    ProjektInfo* project = unit->mix.project;
    if (!project)
        return 0;
    unit->samplesThisBuffer = unit->mix.framesPerBuffer;
    unit->fillOffset = 0;
    // The index moves on before the buffer is chosen, so after the call it names the buffer just
    // filled. It has moved even when the fill then fails.
    unit->ringIndex += 1;
    if (unit->ringIndex >= unit->bufferCount)
        unit->ringIndex = 0;
    uint8_t* send = unit->sendBuffers[unit->ringIndex];
    if (!send)
        return 0;
    // Peaks are cleared for this slot before new ones can be measured. A slot index outside the
    // range, such as -1, leaves all peaks as they are.
    if (slotIndex >= 0 && slotIndex < kPeakSlotCount) {
        for (int32_t t = 0; t < project->trackCount; ++t)
            if (SampleInfo* track = TrackAt(project, t)) {
                TrackMixSettings& mix = TrackMix(*track);
                mix.peakLeft[slotIndex] = 0;
                mix.peakRight[slotIndex] = 0;
            }
    }
    if (project->kind == kProjektSlideshow) {
        // The ring buffer is already chosen above, so the mixer is given that one as its slot 0
        // and must not pick by an index of its own.
        unit->mix.ring[0] = reinterpret_cast<int16_t*>(send);
        unit->mix.ringIndex = 0;
        unit->mix.playMode = project->playbackWord;
        return MixArrangementBuffer(&unit->mix, slotIndex);
    }
    int32_t const ok = Backward(project) ? FillBackward(unit) : FillForward(unit);
    if (MasterMixSettings* master = TheMixingState().currentMaster)
        master->flags &= ~kMasterOneShot;
    if (!ok)
        return 0;
    if (!finish)
        return 1;
    ShiftBufferSamples(unit, 0, FirstSlideshowOutputReduction());
    auto* out = reinterpret_cast<int16_t*>(send);
    int32_t const values = unit->bufferBytes / 2;
    // Stereo is turned round by whole frames; reversing single values would swap left and right.
    if (Backward(project)) {
        if (unit->channels == 1)
            ReverseSamples16(out, values);
        else
            ReverseFrames16(out, values);
    }
    if ((Settings().Flags & kFlagMonoOutput) && unit->channels == 2) {
        for (int32_t i = 0; i + 1 < values; i += 2) {
            // Each side is halved before adding so that the sum fits into 16 bits: 32767 on both
            // sides gives 16383 + 16383 = 32766. The lowest bit of each side is lost, so 3 and 5
            // give 1 + 2 = 3.
            int16_t const m = int16_t((out[i] >> 1) + (out[i + 1] >> 1));
            out[i] = out[i + 1] = m;
        }
    }
    return 1;
}

// Appends `frames` frames of each readable track to its work buffer, starting at the unit's
// position. The fill offset moves on only after all tracks were read, so a second call continues
// behind the first. Nothing to read counts as success.
int32_t ReadTracks(PlaybackUnit* unit, int32_t frames)
{
    ProjektInfo* project = unit->mix.project;
    if (!project || project->kind == kProjektSlideshow)
        return 1;
    if (frames <= 0)
        return 1;
    for (int32_t t = unit->firstTrack; t < ReadableTrackEnd(unit); ++t) {
        int32_t const c = OutputTrackChannels(unit, t);
        if (!ReadTrackRange(unit, frames * c, t, unit->trackBuffers[t - unit->firstTrack],
                int64_t(unit->mix.position) * c, unit->fillOffset * c))
            return 0;
    }
    unit->fillOffset += frames;
    return 1;
}

int32_t ReadTrackRange(PlaybackUnit* unit, int32_t samples, int32_t track, int16_t* destination,
    int64_t sourceSample, int32_t destinationSample)
{
    SampleInfo* info = TrackAt(unit->mix.project, track);
    if (!info || !destination || samples < 0 || destinationSample < 0)
        return 0;
    // The sum is taken in 64 bits so that it cannot wrap round and slip past the check. The buffer
    // size is in bytes, hence the division by two for 16-bit values.
    if (int64_t(destinationSample) + samples > int64_t(unit->trackBufferBytes) / 2)
        return 0;
    VPointer* pointer = CreateShortPointer(info, sourceSample, kPointerRead, __FILE__, __LINE__);
    if (!pointer)
        return 0;
    int64_t const got = ReadShortSamples(pointer, destination + destinationSample, samples);
    FreeVPointer(pointer, __FILE__, __LINE__);
    // A track that ends early is filled up with silence and still counts as read; otherwise the
    // values of an earlier buffer would be heard there.
    if (got < samples)
        std::fill(destination + destinationSample + got, destination + destinationSample + samples, int16_t(0));
    return 1;
}

// Silences frames from the fill offset onwards and leaves the offset where it is, so the caller
// has to set it first.
void ClearTrackBuffers(PlaybackUnit* unit, int32_t frames)
{
    if (frames <= 0)
        return;
    for (int32_t t = unit->firstTrack; t < ReadableTrackEnd(unit); ++t) {
        int32_t const c = OutputTrackChannels(unit, t);
        int16_t* b = unit->trackBuffers[t - unit->firstTrack];
        if (b)
            std::fill(b + size_t(unit->fillOffset) * c, b + size_t(unit->fillOffset + frames) * c, int16_t(0));
    }
}

// With from = 100, to = 500 and 500 frames, frames 500 to 899 copy 100 to 499, and 900 to 999 copy
// the frames just written at 500 to 599. There is no bounds check: `to` + `frames` must stay
// within the work buffer.
void RepeatTrackData(PlaybackUnit* unit, int32_t frames, int32_t from, int32_t to)
{
    for (int32_t t = unit->firstTrack; t < ReadableTrackEnd(unit); ++t) {
        int32_t const c = OutputTrackChannels(unit, t);
        int16_t* b = unit->trackBuffers[t - unit->firstTrack];
        if (!b)
            continue;
        // One value at a time, so that a block shorter than the copy repeats.
        for (int64_t i = 0; i < int64_t(frames) * c; ++i)
            b[int64_t(to) * c + i] = b[int64_t(from) * c + i];
    }
}

void RepeatTrackDataBackward(PlaybackUnit* unit, int32_t frames, int32_t from, int32_t to)
{
    // `from` and `to` are the last frames of the source and target spans.
    for (int32_t t = unit->firstTrack; t < ReadableTrackEnd(unit); ++t) {
        int32_t const c = OutputTrackChannels(unit, t);
        int16_t* b = unit->trackBuffers[t - unit->firstTrack];
        if (!b)
            continue;
        // Copying runs from the last value downwards, so a short block repeats towards the front
        // while left and right keep their order in each frame. With from = 899, to = 499 and 500
        // frames, frames 99 to 0 are taken from 499 to 400, which were written just before.
        for (int64_t i = 0; i < int64_t(frames) * c; ++i)
            b[int64_t(to + 1) * c - 1 - i] = b[int64_t(from + 1) * c - 1 - i];
    }
}

// Queues where playback will be while a buffer is heard. The sign of the speed factor sets the
// direction of both position and clock. `position` is a copy, so the caller's own position does
// not move. Blocks of up to 4 frames, or positions nobody displays, return before the clock is
// touched.
void QueuePositionEvents(PlaybackUnit* unit, int32_t position, int32_t frames)
{
    if (frames <= 4 || !unit || !unit->mix.project)
        return;
    PlaybackState const& state = ThePlaybackState();
    if (unit->mix.project->kind != kProjektSlideshow && !state.positionDisplayOpen && !state.fullScreenPlaying)
        return;
    // A speed factor of 0 would stand the cursor still; it counts as 1.
    double const s = unit->speedFactor == 0.0f ? 1.0 : double(unit->speedFactor);
    bool const many = frames >= 100;
    // From 100 frames on, a block is split into 16 events. 1000 frames at speed 2 give steps of 62
    // frames and 31 clock units, each event marking the end of its step.
    int32_t const step = many ? frames / 16 : frames;
    int32_t const count = many ? 16 : 1;
    int64_t const deviceStep = int64_t(step / std::abs(s));
    PlayClock& clock = ThePlayClock();
    int64_t const before = clock.eventClock;
    for (int32_t i = 0; i < count; ++i) {
        clock.eventClock += s > 0 ? deviceStep : -deviceStep;
        position += s > 0 ? step : -step;
        QueuePositionEvent(position);
    }
    int64_t const total = int64_t(frames / std::abs(s));
    // Sixteen cut-off steps fall short of the block: 16 * 31 is 496 where 1000 frames at speed 2
    // take 500. Setting the clock from the whole block keeps this error from growing with each
    // buffer.
    clock.eventClock = before + (s > 0 ? total : -total);
}

// Stamps the position with the current event clock, so the clock has to be moved before the call.
// The newest entry goes to the head of the queue. Above the limit, or without a free entry, the
// position is dropped silently.
void QueuePositionEvent(int32_t position)
{
    EngineInfo* engine = Engine();
    if (!engine || engine->positionQueueCount > kPositionQueueLimit)
        return;
    win::CriticalSectionGuard guard(PlayQueueLock());
    PeakPositionListEntry* entry = CreatePeakPositionListEntry(__FILE__, __LINE__);
    if (!entry)
        return;
    entry->time = int32_t(ThePlayClock().eventClock);
    entry->position = position;
    AddHead(&engine->positionQueue, &entry->node, &engine->positionQueueCount);
}

// Lets the mixer, which knows only its MixUnit, report positions. The owner must be a PlaybackUnit
// or null, and null queues nothing.
void MixerPositionEvents(MixUnit* mix, int32_t position, int32_t frames)
{
    QueuePositionEvents(static_cast<PlaybackUnit*>(mix->owner), position, frames);
}

void ClearPositionQueue()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    win::CriticalSectionGuard guard(PlayQueueLock());
    // The head is fetched anew each time because the entry is freed in the loop, and it is
    // unlinked before that so the list does not point to it.
    while (ListNode* node = FirstNode(&engine->positionQueue)) {
        RemoveNode(node, &engine->positionQueueCount);
        FreePeakPositionListEntry(reinterpret_cast<PeakPositionListEntry*>(node));
    }
}

void ReverseSamples16(int16_t* buffer, int32_t samples)
{
    if (buffer && samples > 0)
        std::reverse(buffer, buffer + samples);
}

void ReverseFrames16(int16_t* buffer, int32_t samples)
{
    if (!buffer || samples <= 0)
        return;
    // Each stereo frame is moved as one 32-bit value, so 1, 2, 3, 4 becomes 3, 4, 1, 2. `samples`
    // counts single values, and an odd last one stays in place.
    auto* frames = reinterpret_cast<uint32_t*>(buffer);
    std::reverse(frames, frames + samples / 2);
}

namespace {
    // Swaps units from both ends towards the middle and keeps the bytes inside a unit in order. A
    // unit must not exceed the 8 bytes of `tmp`; the callers below use 3, 6 and 8.
    void ReverseUnits(uint8_t* buffer, int32_t units, int32_t unitBytes)
    {
        uint8_t tmp[8];
        for (int32_t i = 0, j = units - 1; i < j; ++i, --j) {
            std::memcpy(tmp, buffer + size_t(i) * unitBytes, size_t(unitBytes));
            std::memcpy(buffer + size_t(i) * unitBytes, buffer + size_t(j) * unitBytes, size_t(unitBytes));
            std::memcpy(buffer + size_t(j) * unitBytes, tmp, size_t(unitBytes));
        }
    }
} // namespace

void ReverseFrames24Stereo(uint8_t* buffer, int32_t samples)
{
    if (buffer && samples > 0)
        ReverseUnits(buffer, samples / 2, 6);
}

void ReverseSamples24(uint8_t* buffer, int32_t samples)
{
    if (buffer && samples > 0)
        ReverseUnits(buffer, samples, 3);
}

void ReverseSamples32(int32_t* buffer, int32_t samples)
{
    if (buffer && samples > 0)
        std::reverse(buffer, buffer + samples);
}

void ReverseFrames32Stereo(int32_t* buffer, int32_t samples)
{
    if (buffer && samples > 0)
        ReverseUnits(reinterpret_cast<uint8_t*>(buffer), samples / 2, 8);
}

int16_t PeakMagnitude16(const int16_t* samples, int32_t count)
{
    if (!samples || count <= 0)
        return 0;
    auto [lo, hi] = std::minmax_element(samples, samples + count);
    // The negative of -32768 does not fit into 16 bits and would come out negative again, so it is
    // answered as 32767. Otherwise the larger side wins: values from -200 to 150 give 200.
    if (*lo == -32768)
        return 32767;
    return std::max(*hi, int16_t(-*lo));
}

} // namespace vistrel
