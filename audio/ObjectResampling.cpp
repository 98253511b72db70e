/*
 * Feeds an object's source, at speed 1, into its play state's resampler or into the registered
 * stretch engine. ResampleObjectSource and StretchObjectSource take a first reading position,
 * point the state at the caller's output and run the engine, which asks for input through
 * RefillFromSource. That callback gets only the state, so the object and the error result travel
 * through s_feed, which must be set before each run and is cleared after it. The reading position
 * stays in the state between blocks.
 */
#include "audio/ObjectResampling.h"

#include "audio/MixExtensions.h"
#include "audio/ObjectRendering.h"
#include "audio/SampleConversions.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    // Set once the state's reading position is taken; cleared with the reset
    // bits whenever the state is freed.
    constexpr int32_t kPlayStateStarted = 0x2;
    // The state's first counter holds the source frame read next.
    constexpr int kSourcePositionCounter = 0;

    // The refill callback carries no context: the object being fed, for the
    // duration of one ResampleEntryBlock.
    struct Feed {
        PlayListEntry* object = nullptr;
        bool failed = false;
    };
    Feed s_feed;

    // Reads `frames` source frames from `from` into stereo frames at `out`;
    // frames outside the source are left silent.
    bool ReadFrames(SampleInfo* source, int16_t* out, int32_t from, int32_t frames)
    {
        int32_t const ch = source->channels == 2 ? 2 : 1;
        int64_t const sourceFrames = source->length / ch;
        // The caller must have zeroed `out`, since skipped frames are not written. With from = -10
        // and 50 frames, source frames 0 to 39 are read and placed 10 frames into the buffer.
        int32_t const first = std::max(from, 0);
        int32_t const last = int32_t(std::min<int64_t>(int64_t(from) + frames, sourceFrames));
        if (last <= first)
            return true;
        int16_t* at = out + 2 * int64_t(first - from);
        if (!ReadTrackSamples(source, at, int64_t(first) * ch, 0, (last - first) * ch))
            return false;
        if (ch == 1)
            ExpandMonoToStereo16(at, last - first);
        return true;
    }

    void RefillFromSource(EntryPlayState* state)
    {
        // The stretch engine's empty request reads nothing.
        if (!state->inputBuffer || state->inputBytes <= 0)
            return;
        PlayListEntry& object = *s_feed.object;
        auto* in = static_cast<int16_t*>(state->inputBuffer);
        int32_t const frames = state->inputBytes / 4;
        std::memset(in, 0, size_t(state->inputBytes));
        int32_t position = state->counters[kSourcePositionCounter];
        int32_t const LS = object.unstretchedLoopStart, LE = object.unstretchedLoopEnd;
        bool ok = true;
        if ((object.flags & kEntryLoop) && LE > LS) {
            for (int32_t done = 0; ok && done < frames;) {
                // Each turn stops at the loop start or the loop end. With a loop of 100 to 300,
                // position 750 wraps to 150 and the next piece is at most 150 frames; a position
                // before 100 first plays up to 100.
                if (position >= LE)
                    position = LS + (position - LS) % (LE - LS);
                int32_t const piece = std::min(frames - done, (position < LS ? LS : LE) - position);
                ok = ReadFrames(object.sourceTrack, in + 2 * int64_t(done), position, piece);
                position += piece;
                done += piece;
            }
        } else {
            int32_t const end = object.unstretchedSourceEnd;
            int32_t const wanted = std::clamp(end - position, 0, frames);
            ok = ReadFrames(object.sourceTrack, in, position, wanted);
            // The position moves by the whole request even past the end, so later requests clamp
            // to no frames and stay silent.
            position += frames;
        }
        if (!ok)
            s_feed.failed = true;
        state->counters[kSourcePositionCounter] = position;
    }

} // namespace

int32_t ResampleObjectSource(PlayListEntry& object, int16_t* out, int32_t count, int32_t timelinePosition)
{
    EntryPlayState& state = object.playState;
    // Source start 500, object start 2000, position 2100 and speed 0.5 give source frame 300.
    // Later blocks go on from the counter and ignore timelinePosition.
    if (!(state.flags & kPlayStateStarted)) {
        if (!state.inputBuffer && !InitEntryPlayState(&state))
            return 0;
        state.counters[0] = state.counters[1] = state.counters[2] = 0;
        state.counters[kSourcePositionCounter]
            = int32_t(double(object.sourceStart - object.start + timelinePosition) * GetEntrySpeed(&object));
        state.flags |= kPlayStateStarted;
    }
    if (!state.inputBuffer)
        return 0;
    state.output = out;
    state.outputBytes = 4 * count;
    state.sampleFormat = 0;
    state.refill = RefillFromSource;
    s_feed = Feed { &object, false };
    ResampleEntryBlock(&state);
    bool const failed = s_feed.failed;
    s_feed = Feed {};
    // The output buffer belongs to the caller, so the state does not keep the pointer beyond the
    // block.
    state.output = nullptr;
    state.outputBytes = 0;
    return failed ? 0 : 1;
}

int32_t StretchObjectSource(PlayListEntry& object, int16_t* out, int32_t count, int32_t timelinePosition)
{
    EntryPlayState& state = object.playState;
    if (!(state.flags & kPlayStateStarted)) {
        state.counters[0] = state.counters[1] = state.counters[2] = 0;
        state.counters[kSourcePositionCounter]
            = int32_t(double(object.sourceStart - object.start + timelinePosition) * GetEntrySpeed(&object));
        state.flags |= kPlayStateStarted;
    }
    state.output = out;
    state.outputBytes = 4 * count;
    state.sampleFormat = 0;
    state.refill = RefillFromSource;
    s_feed = Feed { &object, false };
    bool const made = TheMixExtensions().StretchBlock(&state, &object);
    bool const failed = s_feed.failed;
    s_feed = Feed {};
    state.output = nullptr;
    state.outputBytes = 0;
    // Tested before the read result: when the engine makes nothing, ReadObjectSource falls back to
    // a plain read of the source.
    if (!made)
        return -1;
    return failed ? 0 : 1;
}

} // namespace vistrel
