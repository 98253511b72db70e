/*
 * Keeps the most recent stereo frames of a play list entry in a ring, so that readers can ask for
 * frames by absolute position and overlapping reads need no second fetch. ReadFetchRing pulls
 * missing frames through the entry's refill callback, Fill stores them and moves the window of
 * held frames, and Copy takes them out, converting between 16-bit and float where needed. Markers
 * are gathered during the same fill. Positions count from the last reset, and the fill has to
 * precede the copy because it may push out the oldest frames.
 */
#include "tempo/FetchRing.h"

#include "engine/core/Memory.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/PlayListEntry.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vistrel {

namespace {

    constexpr int32_t kSlackBytes16 = 2000;
    constexpr int32_t kSlackBytesFloat = 4000;

    int32_t RingCapacity() { return GetPlayBufferSamples() / 2 + kFetchRingLead; }

    bool Is16(const FetchRing* ring) { return ring->kind == kFetchRing16; }

    // One request of the read callback: `bytes` bytes into `destination`.
    void Request(EntryPlayState* state, void* destination, int32_t bytes)
    {
        // The callback finds its target in the state. Both fields are cleared afterwards so that
        // the state keeps no pointer into the ring.
        state->inputBuffer = destination;
        state->inputBytes = bytes;
        if (state->refill)
            state->refill(state);
        state->inputBuffer = nullptr;
        state->inputBytes = 0;
    }

    // Appends `frames` frames, in two requests when the ring's end lies between. `frames` must
    // stay below the capacity, which ReadFetchRing checks, or the second part would run past the
    // storage. With capacity 10, write slot 8 and 5 frames, 2 go to slots 8 and 9 and 3 to slots 0
    // to 2; the write slot is then 3.
    template <typename Sample> void Fill(FetchRing* ring, Sample* storage, Sample*& write, int32_t frames,
        EntryPlayState* state, MarkerBeats* markers, int32_t offset)
    {
        if (!storage || frames <= 0)
            return;
        int32_t const bytesPerFrame = int32_t(2 * sizeof(Sample));
        int32_t const room = ring->capacity - ring->writeFrame;
        if (frames <= room) {
            Request(state, write, frames * bytesPerFrame);
            if (markers)
                CollectMarkerBeats(ring, markers, offset);
            write += 2 * int64_t(frames);
            ring->writeFrame += frames;
        } else {
            Request(state, write, room * bytesPerFrame);
            // Markers are collected right after each request, with the absolute position of that
            // request's first frame; the second part therefore adds `room`.
            if (markers)
                CollectMarkerBeats(ring, markers, offset);
            write = storage;
            ring->wrapped = 1;
            int32_t const rest = frames - room;
            Request(state, write, rest * bytesPerFrame);
            if (markers)
                CollectMarkerBeats(ring, markers, offset + room);
            write += 2 * int64_t(rest);
            ring->writeFrame = rest;
        }
        // A part that ends exactly at the capacity wraps here, so the next call starts with room
        // left and with pointer and slot in agreement.
        if (ring->writeFrame >= ring->capacity) {
            ring->writeFrame = 0;
            write = storage;
            ring->wrapped = 1;
        }
        ring->framesWritten += frames;
        ring->fetchedEnd += frames;
        if (ring->wrapped) {
            // The slot after the write cursor holds the frame written
            // capacity - 1 frames before the newest; the one at the cursor is
            // overwritten next and is not counted.
            ring->oldestFrame = ring->framesWritten - ring->capacity + 1;
            // Continuing the example with 13 frames written: the oldest frame is 13 - 10 + 1 = 4,
            // in slot 3 + 1 = 4, and frames 4 to 12 can be read.
            ring->oldestSlot = ring->writeFrame + 1;
            if (ring->oldestSlot >= ring->capacity)
                ring->oldestSlot = 0;
        }
    }

    // Gives the number of frames copied, which may be less than `count`. As an early start is
    // moved up, the first frame written to `out` need not be `start`: with oldest frame 4, start 2
    // and count 5, frames 4 to 8 are copied.
    template <typename Out> int32_t Copy(const FetchRing* ring, Out* out, int32_t start, int32_t count)
    {
        // A start older than the oldest frame held copies from the oldest.
        int32_t const first = std::max(start, ring->oldestFrame);
        int32_t const end = std::min(first + count, ring->fetchedEnd);
        if (end <= first)
            return 0;
        int32_t slot = ring->oldestSlot + (first - ring->oldestFrame);
        // The sum can pass the ring's end: oldest slot 4 and frame 12 with oldest frame 4 give 12,
        // which is slot 2 at capacity 10.
        slot %= ring->capacity;
        Out* to = out;
        for (int32_t f = first; f < end; ++f) {
            for (int c = 0; c < 2; ++c) {
                if constexpr (std::is_same_v<Out, float>) {
                    to[c] = Is16(ring) ? float(ring->buffer16[2 * slot + c]) / 32768.0f
                                       : ring->bufferFloat[2 * slot + c];
                } else {
                    // Full scale 1.0 becomes 32768, one more than 16 bits hold, hence the clamp
                    // before the cast.
                    to[c] = Is16(ring) ? ring->buffer16[2 * slot + c]
                                       : int16_t(std::clamp(ring->bufferFloat[2 * slot + c] * 32768.0f, -32768.0f, 32767.0f));
                }
            }
            to += 2;
            if (++slot == ring->capacity)
                slot = 0;
        }
        return end - first;
    }

} // namespace

// The two buffer pointers are not set here although AllocFetchRingBuffer tests them, so they must
// be null in a new ring.
void ConstructFetchRing(FetchRing* ring, int32_t kind)
{
    ring->kind = kind;
    ring->write16 = ring->read16 = ring->trackerCursor16 = nullptr;
    ring->writeFloat = ring->readFloat = ring->trackerCursorFloat = nullptr;
    ring->capacity = RingCapacity();
    ring->restartPending = 1;
    AllocFetchRingBuffer(ring);
}

// A buffer that is already there is kept and merely reset. The sizes are 4 or 8 bytes per stereo
// frame plus the slack, which ResetFetchRing subtracts again to find the capacity.
void AllocFetchRingBuffer(FetchRing* ring)
{
    if (Is16(ring)) {
        if (!ring->buffer16) {
            ring->allocatedBytes = ring->capacity * 4 + kSlackBytes16;
            ring->buffer16 = static_cast<int16_t*>(MyGlobalAllocMemPtr(ring->allocatedBytes, kMemBeatAnalysis));
        }
    } else if (!ring->bufferFloat) {
        ring->allocatedBytes = ring->capacity * 8 + kSlackBytesFloat;
        ring->bufferFloat = static_cast<float*>(MyGlobalAllocMemPtr(ring->allocatedBytes, kMemBeatAnalysis));
    }
    ResetFetchRing(ring);
}

void ResetFetchRing(FetchRing* ring)
{
    ring->framesWritten = ring->writeFrame = ring->oldestSlot = ring->oldestFrame = 0;
    ring->fetchedEnd = ring->wrapped = ring->lastMarker = 0;
    ring->write16 = ring->read16 = ring->trackerCursor16 = ring->buffer16;
    ring->writeFloat = ring->readFloat = ring->trackerCursorFloat = ring->bufferFloat;
    ring->restartPending = 1;
    // The storage was sized for the capacity it was allocated with; a
    // changed playback buffer takes effect with the next allocation.
    int32_t const capacity = RingCapacity();
    int32_t const held = Is16(ring) ? (ring->allocatedBytes - kSlackBytes16) / 4 : (ring->allocatedBytes - kSlackBytesFloat) / 8;
    // A buffer allocated for 5000 frames has 22000 bytes in the 16-bit case, so `held` is 5000: a
    // wanted 6000 stays at 5000, a wanted 4000 is taken.
    ring->capacity = (ring->buffer16 || ring->bufferFloat) ? std::min(capacity, held) : capacity;
}

void FreeFetchRing(FetchRing* ring)
{
    if (ring->buffer16)
        MyGlobalFreeMem(ring->buffer16, ring->allocatedBytes, kMemBeatAnalysis);
    if (ring->bufferFloat)
        MyGlobalFreeMem(ring->bufferFloat, ring->allocatedBytes, kMemBeatAnalysis);
    ring->buffer16 = nullptr;
    ring->bufferFloat = nullptr;
    ring->allocatedBytes = 0;
    ring->write16 = ring->read16 = ring->trackerCursor16 = nullptr;
    ring->writeFloat = ring->readFloat = ring->trackerCursorFloat = nullptr;
    ring->framesWritten = ring->writeFrame = ring->oldestSlot = ring->oldestFrame = 0;
    ring->fetchedEnd = ring->wrapped = ring->lastMarker = 0;
}

void FillFetchRing16(FetchRing* ring, int32_t frames, EntryPlayState* state, MarkerBeats* markers, int32_t offset)
{
    Fill(ring, ring->buffer16, ring->write16, frames, state, markers, offset);
}

void FillFetchRingFloat(FetchRing* ring, int32_t frames, EntryPlayState* state, MarkerBeats* markers, int32_t offset)
{
    Fill(ring, ring->bufferFloat, ring->writeFloat, frames, state, markers, offset);
}

int32_t ReadFetchRing(FetchRing* ring, float* outFloat, int16_t* out16, int32_t start, int32_t count,
    EntryPlayState* state, int32_t mode, MarkerBeats* markers)
{
    if (count <= 0)
        return 0;
    if (start + count > ring->fetchedEnd) {
        // Frames between the fetched end and `start` are fetched too, as the source is read in
        // sequence: fetched end 100, start 120 and count 30 need 50 frames. A need the ring cannot
        // hold gives 0 and fetches nothing.
        int32_t const need = start + count - ring->fetchedEnd;
        if (need >= ring->capacity)
            return 0;
        if (Is16(ring))
            FillFetchRing16(ring, need, state, markers, ring->fetchedEnd);
        else
            FillFetchRingFloat(ring, need, state, markers, ring->fetchedEnd);
    }
    bool const stored = Is16(ring) ? ring->buffer16 != nullptr : ring->bufferFloat != nullptr;
    if (!stored)
        return 0;
    // `mode` selects the output format, independent of the ring's own. A null output for the
    // chosen mode gives 0, though the fetch above has already taken place.
    if (mode == 1 && out16)
        return Copy(ring, out16, start, count);
    if (mode == 0 && outFloat)
        return Copy(ring, outFloat, start, count);
    return 0;
}

int32_t ReadRingAsFloat(FetchRing* ring, float* out, int32_t start, int32_t count, EntryPlayState* state)
{
    return ReadFetchRing(ring, out, nullptr, start, count, state, 0, nullptr);
}

int32_t ReadRingAs16(FetchRing* ring, int16_t* out, int32_t start, int32_t count, EntryPlayState* state)
{
    return ReadFetchRing(ring, nullptr, out, start, count, state, 1, nullptr);
}

void CollectMarkerBeats(FetchRing* ring, MarkerBeats* markers, int32_t offset)
{
    if (!markers->list || markers->markerCount <= 0 || !markers->markers || !markers->writeIndex)
        return;
    // At stretch level 0 writing resumes at the end of the list; at other levels the index goes on
    // from where it stands.
    if (markers->stretchLevel == 0 && markers->count)
        *markers->writeIndex = *markers->count;
    for (int32_t i = 0; i < markers->markerCount; ++i) {
        int32_t const at = markers->markers[i] + offset;
        // Listed positions rise strictly, so a marker reported again is dropped: with last marker
        // 500 and offset 400, markers 100 and 150 give 500, skipped, and 550, listed.
        if (at <= ring->lastMarker)
            continue;
        if (*markers->writeIndex >= markers->capacity)
            return;
        markers->list[(*markers->writeIndex)++] = at;
        ring->lastMarker = at;
        // The count only grows, so an index that lies inside the list does not shorten it.
        if (markers->count)
            *markers->count = std::max(*markers->count, *markers->writeIndex);
    }
}

} // namespace vistrel
