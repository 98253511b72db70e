/*
 * Turns taps into a first-beat position and an elapsed time that the tempo estimation can read.
 * TapBpmFinder advances the caller's TapState by one tap and reports through TapOutcome what the
 * dialog has to do; nothing is kept between calls outside that state and the exchange.
 * MakeTapState must come first, because a zeroed TapState would pass for a running sequence.
 */
#include "tempo/TapTempo.h"

#include <algorithm>

namespace vistrel {

namespace {

/// Frames in `ms` milliseconds at `rate`.
int64_t FramesIn(int64_t ms, int32_t rate) { return ms * rate / 1000; }

} // namespace

TapState MakeTapState(int32_t startMarker, int32_t endMarker)
{
    TapState state {};
    state.startMarker = startMarker;
    state.endMarker = endMarker;
    state.taps = kNoTapSequence;
    return state;
}

void ClearTapData(TapState& state, BpmFinderExchange& exchange)
{
    // The markers and the tap start survive, so the next tap can start a new sequence on the same
    // state.
    state.taps = kNoTapSequence;
    state.elapsed = 0;
    exchange.firstTapQuarter = exchange.lastTapQuarter = exchange.elapsedQuarter = exchange.tapCount = 0;
}

TapOutcome TapBpmFinder(TapState& state, BpmFinderExchange& exchange, uint32_t now, bool playing,
    int32_t playPosition, int32_t sampleRate, int32_t rangeStart)
{
    TapOutcome outcome;
    // Keeps the division by `rate` below from dividing by zero.
    int32_t const rate = std::max(sampleRate, 1);
    if (state.taps == kNoTapSequence) {
        state.taps = 0;
        if (playing) {
            state.tapStart = playPosition;
        } else {
            state.tapStart = state.startMarker;
            outcome.startPlayback = true;
        }
        outcome.rangeTimerMs = int32_t(int64_t(state.endMarker - state.tapStart) * 1000 / rate);
        state.tapStartTime = now;
        state.tapOffset = state.tapStart - rangeStart;
        return outcome;
    }

    // Taken before the increment, so the engine's count stays one behind `taps`.
    state.engineTapCount = state.taps;
    state.taps += 1;
    int32_t position = 0;
    if (state.taps == 1) {
        if (!playing)
            return outcome;
        state.firstBeatTime = now;
        // Milliseconds since the first tap times frames per second overflow
        // 32 bits after about 48.7 s at 44.1 kHz.
        state.firstBeatPosition = int32_t(state.tapStart + FramesIn(int32_t(now - state.tapStartTime), rate));
        position = state.firstBeatPosition;
    } else {
        // The unsigned subtraction stays right when the millisecond clock wraps between the two
        // taps.
        int32_t const elapsed = int32_t(now - state.firstBeatTime);
        if (elapsed < 1) {
            ClearTapData(state, exchange);
            outcome.ended = true;
            return outcome;
        }
        // At 44100 Hz a tap 500 ms after the first beat lies 22050 frames behind it.
        int64_t const d = FramesIn(elapsed, rate) + state.firstBeatPosition;
        if (d >= state.endMarker || (state.taps > 4 && elapsed > 5000)) {
            ClearTapData(state, exchange);
            outcome.ended = true;
            return outcome;
        }
        state.elapsed = elapsed;
        position = int32_t(d);
        exchange.firstTapQuarter = state.firstBeatPosition / 4;
        exchange.lastTapQuarter = position / 4;
        exchange.elapsedQuarter = elapsed / 4;
        // Counts the first beat too, so the estimation divides by one interval less: 5 taps over
        // 2000 ms give 4 * 60000 / 2000 = 120 BPM.
        exchange.tapCount = state.taps;
    }
    outcome.marked = true;
    outcome.mark = position;
    return outcome;
}

} // namespace vistrel
