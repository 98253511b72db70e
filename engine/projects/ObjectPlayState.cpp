/*
 * Manages the playback state held in each object and resamples its input to the object's speed.
 * InitEntryPlayState readies the queue and, for stretch kind 1, the input buffer;
 * FreeEntryPlayState gives back what the kind owns. ResampleEntryBlock works on a copy of the
 * state, which the refill callback also receives, and stores it back at the end. The position
 * between two input frames is a 16.16 fixed-point phase that carries over from block to block, as
 * do the previous samples, so blocks join without a jump.
 */
#include "engine/projects/ObjectPlayState.h"

#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/TempoService.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace vistrel {

namespace {

    constexpr int32_t kDirectSoundOutput = 0x20;
    // One whole input frame in the 16.16 phase; the low 16 bits are the fraction.
    constexpr uint32_t kPhaseOne = 0x10000;

    struct Frame16 {
        int16_t left;
        int16_t right;
    };

    struct FrameFloat {
        float left;
        float right;
    };

    // Kind 0 has neither buffer nor engine and kind 1 uses the linear resampler here, so only
    // other kinds have a stretchEngine to reset or release.
    bool UsesStretchEngine(const EntryPlayState& state)
    {
        return state.stretchKind != 0 && state.stretchKind != 1;
    }

    // Steps the read pointer over whole input frames while the phase holds
    // them, refilling at the end of the buffer. Gives the frames consumed.
    template <typename Frame> int32_t ConsumeInput(EntryPlayState& state)
    {
        int32_t consumed = 0;
        // One output frame can use up several input frames: a phase of 0x28000 takes two and
        // leaves 0x8000. Afterwards the phase is below one frame, which the interpolation relies
        // on.
        while (state.phase >= kPhaseOne) {
            state.phase -= kPhaseOne;
            // The current frame is saved as the previous one before the pointer moves, so it
            // survives when the refill overwrites the buffer and interpolation can run across the
            // seam.
            auto* current = static_cast<Frame*>(state.readPointer);
            if constexpr (std::is_same_v<Frame, Frame16>) {
                state.previousLeft = current->left;
                state.previousRight = current->right;
            } else {
                // The float path keeps its previous frame as the words' bits.
                std::memcpy(&state.previousLeft, &current->left, sizeof(float));
                std::memcpy(&state.previousRight, &current->right, sizeof(float));
            }
            auto* next = current + 1;
            state.readPointer = next;
            if (static_cast<void*>(next) >= state.inputEnd) {
                if (state.refill)
                    state.refill(&state);
                // Reading restarts at the buffer's beginning whatever the callback did to
                // readPointer. Without a callback the same input is read again.
                state.readPointer = state.inputBuffer;
            }
            ++consumed;
        }
        return consumed;
    }

    // Each output sample lies between the previous and the current input sample, weighted by the
    // phase: from 0 to 1000 at phase 0x8000 gives 500. As the fraction is below one, the result
    // fits 16 bits again.
    void Resample16(EntryPlayState& state, int32_t frames, uint32_t step)
    {
        auto* out = static_cast<Frame16*>(state.output);
        for (int32_t i = 0; i < frames; ++i) {
            state.phase += step;
            ConsumeInput<Frame16>(state);
            auto const* current = static_cast<const Frame16*>(state.readPointer);
            // The difference is a full integer: two samples of opposite sign
            // would wrap in 16 bits.
            int64_t const fraction = state.phase;
            out[i].left = int16_t(
                state.previousLeft + ((int64_t(current->left) - state.previousLeft) * fraction >> 16));
            out[i].right = int16_t(
                state.previousRight + ((int64_t(current->right) - state.previousRight) * fraction >> 16));
        }
    }

    // The fixed-point phase decides when input is consumed, while a float fraction beside it does
    // the weighting. At speed 1.5 from phase 0, one frame is consumed and the fraction is 0.5. The
    // fraction is taken anew from the phase at each block, so rounding differences between the two
    // do not build up.
    void ResampleFloat(EntryPlayState& state, int32_t frames, uint32_t step)
    {
        auto* out = static_cast<FrameFloat*>(state.output);
        float const speed = float(std::fabs(state.speed));
        float fraction = float(state.phase) / 65536.0f;
        for (int32_t i = 0; i < frames; ++i) {
            state.phase += step;
            fraction += speed;
            fraction -= float(ConsumeInput<FrameFloat>(state));
            auto const* current = static_cast<const FrameFloat*>(state.readPointer);
            float previousLeft;
            float previousRight;
            std::memcpy(&previousLeft, &state.previousLeft, sizeof(float));
            std::memcpy(&previousRight, &state.previousRight, sizeof(float));
            out[i].left = previousLeft + (current->left - previousLeft) * fraction;
            out[i].right = previousRight + (current->right - previousRight) * fraction;
        }
    }

} // namespace

int32_t GetPlayBufferSamples()
{
    ProgramSettings const& settings = Settings();
    if (settings.Flags2 & kDirectSoundOutput)
        return 2 * settings.StudioBufferDirectSound;
    return 2 * settings.StudioBuffer;
}

// The old pointers are overwritten, not freed, so a state still holding a buffer or queued objects
// must go through ResetEntryPlayState. Kinds other than 1 get no buffer here.
int InitEntryPlayState(EntryPlayState* state)
{
    NewList(&state->queued, &state->queuedCount);
    if (state->stretchKind == 1) {
        int32_t const bytes = 4 * GetPlayBufferSamples();
        state->inputBuffer = MyGlobalAllocMemPtr(bytes, kMemObjectPlayback);
        if (!state->inputBuffer) {
            FreeEntryPlayState(state);
            return 0;
        }
        // The size is kept because the release must name the same number of bytes.
        state->inputBytes = bytes;
        state->inputEnd = static_cast<std::byte*>(state->inputBuffer) + bytes;
    }
    state->readPointer = state->inputBuffer;
    state->counters[0] = state->counters[1] = state->counters[2] = 0;
    state->flags &= ~kPlayStateResetBits;
    return 1;
}

void FreeEntryPlayState(EntryPlayState* state)
{
    if (!state)
        return;
    // A null head means the list was never set up, so there is no queue to empty.
    if (state->queued.head) {
        while (ListNode* node = RemHead(&state->queued, &state->queuedCount))
            FreePlayListEntry(reinterpret_cast<PlayListEntry*>(node));
    }
    // What is released depends on stretchKind, so the kind must not change between init and free.
    if (state->stretchKind == 1) {
        if (state->inputBuffer)
            MyGlobalFreeMem(state->inputBuffer, state->inputBytes, kMemObjectPlayback);
    } else if (UsesStretchEngine(*state)) {
        Tempo().ReleaseStretchEngine(state->stretchEngine);
        state->stretchEngine = nullptr;
    }
    // With these cleared, a second call finds no buffer to free, and ResampleEntryBlock knows that
    // it has to init again.
    state->inputBuffer = nullptr;
    state->inputBytes = 0;
    state->inputEnd = nullptr;
    state->readPointer = nullptr;
    state->flags &= ~kPlayStateResetBits;
}

// Needs a non-null state: the free accepts null, but the init does not.
int ResetEntryPlayState(EntryPlayState* state)
{
    FreeEntryPlayState(state);
    return InitEntryPlayState(state);
}

int ResetEntryResampler(EntryPlayState* state)
{
    if (state && UsesStretchEngine(*state))
        Tempo().ResetStretchEngine(state->stretchEngine);
    return 1;
}

void RestartEntryResampler(EntryPlayState* state) { ResetEntryResampler(state); }

void ResampleEntryBlock(EntryPlayState* state)
{
    if (!state->inputBuffer && !InitEntryPlayState(state))
        return;
    // The callback's changes to the copy are kept. Changes made to the original during the block
    // are lost when the copy is stored.
    EntryPlayState work = *state;
    bool const sixteenBit = work.sampleFormat == 0;
    // A frame is 4 bytes in 16-bit stereo and 8 in float, so 1024 bytes give 256 or 128 frames. A
    // remainder smaller than a frame stays unwritten.
    int32_t const frames = work.outputBytes / (sixteenBit ? 4 : 8);
    if (frames < 1)
        return;
    // The sign of the speed is dropped; 1.5 becomes a step of 0x18000.
    auto const step = uint32_t(std::fabs(work.speed) * 65536.0f);
    // The first block fills the buffer before anything is read; later blocks go on from the stored
    // pointer.
    if (!(work.flags & kPlayStatePrimed)) {
        if (work.refill)
            work.refill(&work);
        work.readPointer = work.inputBuffer;
        work.flags |= kPlayStatePrimed;
    }
    if (sixteenBit)
        Resample16(work, frames, step);
    else
        ResampleFloat(work, frames, step);
    *state = work;
}

void FreeProjektPlayStates(ProjektInfo* project)
{
    if (!project)
        return;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        auto* track = reinterpret_cast<SampleInfo*>(t);
        for (ListNode* o = FirstNode(&track->playList); o; o = NextNode(o)) {
            auto* entry = reinterpret_cast<PlayListEntry*>(o);
            // Objects without a source track, or whose source is not audio, keep their state
            // untouched.
            if (!entry->sourceTrack || !(entry->sourceTrack->sampleFlags & (kSampleInMemory | kSampleInFile)))
                continue;
            entry->playState.flags &= ~kPlayStateResetBits;
            FreeEntryPlayState(&entry->playState);
        }
    }
}

// The queue, the input buffer and the stretch engine handle stay as they are.
PlayListEntry* ResetObjectPlayState(PlayListEntry* entry)
{
    if (!entry)
        return nullptr;
    EntryPlayState& state = entry->playState;
    state.output = nullptr;
    state.outputBytes = 0;
    state.readPointer = nullptr;
    state.writePointer = nullptr;
    state.phase = 0;
    state.previousLeft = 0;
    state.previousRight = 0;
    state.counters[0] = state.counters[1] = state.counters[2] = 0;
    // This also clears the primed bit, so the next ResampleEntryBlock refills and sets the null
    // read pointer before using it.
    state.flags = 0;
    entry->auxRecord = nullptr;
    return entry;
}

} // namespace vistrel
