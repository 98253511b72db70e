/*
 * Turns a stereo block into its reverberation through float delay lines that share one allocation.
 * InitReverb must run first: it derives line lengths and gains from room size and reverb time and
 * allocates the memory. ProcessReverb then lays the lines over that memory, runs the combs,
 * averages them, runs the all-passes and blends the channels back into the samples. One lock
 * guards the memory, so it cannot be freed while a block is using it.
 */
#include "audio/Reverb.h"

#include "Dsp/ReverbLines.h"
#include "audio/MixingState.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/win/Sync.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

    // The reverb lock, created with the program.
    win::CriticalSection s_reverbLock;

    // The same lock serves every ReverbState, so setting up one of them also makes ProcessReverb
    // skip blocks of the others.
    win::CriticalSection& ReverbLock() { return s_reverbLock; }

    // Spread of the comb delays against the room size, in 37ths.
    constexpr int kCombSpread[kReverbCombs] = { 0, 5, 11, 13, 23, 29, 37, 43, 53, 61, 2, 3 };

    // Takes no lock itself; callers hold the reverb lock already. Pointer and total are reset
    // together, since both are tested before the lines are used.
    void ReleaseMemory(ReverbState& state)
    {
        std::free(state.delayMemory);
        state.delayMemory = nullptr;
        state.delayTotal = 0;
    }

    inline int16_t ClampOutput(float out, int32_t& clips)
    {
        // Truncating before the comparison means 32767.6 becomes 32767 without counting as a clip,
        // while 32768.0 does count.
        float const t = std::trunc(out);
        if (t > 32767.0f) {
            ++clips;
            return 32767;
        }
        if (t < -32768.0f) {
            ++clips;
            return -32768;
        }
        return int16_t(t);
    }

    constexpr int32_t kChunk = 256; ///< frames per kernel run

    // True when no value of the memory reaches 0.00001: a tail that has
    // died away. Every value is read, since a click leaves only a few in
    // the lines, which a sample of them would miss; the first one still
    // sounding ends the look.
    bool IsQuiet(const float* memory, int32_t total)
    {
        for (int32_t i = 0; i < total; ++i)
            if (std::fabs(memory[i]) >= 0.00001f)
                return false;
        return true;
    }

} // namespace

void InitReverb(ReverbState* state)
{
    if (!state)
        return;
    win::CriticalSectionGuard guard(ReverbLock());
    ProjektInfo const* project = TheMixingState().playbackProject;
    double const rate = project && project->rate > 0 ? project->rate : 44100;
    std::memset(state->ringPos, 0, sizeof state->ringPos);
    state->allPassGain = float(1.0 / std::sqrt(2.0));
    // The limits come before the delays and gains derived from these values; the lower one also
    // keeps decaySamples above zero for the division below.
    if (state->reverbTimeMs < 20.0f)
        state->reverbTimeMs = 20.0f;
    if (state->reverbTimeMs > 10000.0f)
        state->reverbTimeMs = 10000.0f;
    if (state->roomSizeMs > 50.0f)
        state->roomSizeMs = 50.0f;
    if (state->roomSizeMs < 0.0f)
        state->roomSizeMs = 1.0f;
    state->crossMix = 0.8f;

    double const m = state->roomSizeMs * 0.001 * rate;
    // A 20 ms room at 44100 gives m = 882, so the first comb is 882 samples long and the one with
    // spread 61 is 2336.
    for (int k = 0; k < kReverbCombs; ++k)
        state->delays[k] = int32_t(m * (1.0 + kCombSpread[k] / 37.0));
    state->delays[12] = state->delays[14] = int32_t(0.66 * m);
    state->delays[13] = state->delays[15] = int32_t(0.7 * m);
    double const decaySamples = state->reverbTimeMs * 0.001 * rate;
    // Gain per pass that adds up to -60 dB over the reverb time: a delay of 882 samples against
    // 1500 ms at 44100 (66150 samples) gives 10^-0.04, about 0.91.
    for (int k = 0; k < kReverbCombs; ++k)
        state->combGains[k] = float(std::pow(10.0, -3.0 * state->delays[k] / decaySamples));

    // Frees the previous block, so delayMemory must be null or come from an earlier set-up when
    // InitReverb is called.
    ReleaseMemory(*state);
    int32_t total = 0;
    for (int32_t d : state->delays)
        total += d;
    state->delayTotal = total;
    if (total > 0)
        state->delayMemory = static_cast<float*>(std::calloc(size_t(total), sizeof(float)));
    // A failed allocation leaves the total at 0 too, and ProcessReverb then passes blocks through
    // unchanged.
    if (!state->delayMemory)
        state->delayTotal = 0;
    std::memset(state->lowpass, 0, sizeof state->lowpass);
}

void FreeReverbMemory(ReverbState& state)
{
    win::CriticalSectionGuard guard(ReverbLock());
    ReleaseMemory(state);
}

void ProcessReverb(ReverbState& state, int16_t* samples, int32_t count, int32_t step) noexcept
{
    win::CriticalSection& lock = ReverbLock();
    if (!lock.TryEnter())
        return;
    if (!state.delayMemory || state.delayTotal <= 0) {
        lock.Leave();
        return;
    }
    float* const memory = state.delayMemory;
    int32_t const total = state.delayTotal;
    // A tail that has died away becomes exact zeros, so no denormals build
    // up.
    if (IsQuiet(memory, total)) {
        std::memset(memory, 0, size_t(total) * sizeof(float));
        std::memset(state.lowpass, 0, sizeof state.lowpass);
    }

    ReverbLine lines[kReverbLines];
    float* next = memory;
    for (int k = 0; k < kReverbLines; ++k) {
        // The lengths must add up to no more than the total allocated in InitReverb, as each line
        // starts where the one before ends.
        int32_t const length = state.delays[k] > 0 ? state.delays[k] : 0;
        lines[k] = ReverbLine { next, length, state.ringPos[k] };
        next += length;
    }

    ClipCounters& clips = TheClipCounters();
    float const cross = state.crossMix;
    float const dry = state.dryFraction;
    float xl[kChunk], xr[kChunk], sl[kChunk], sr[kChunk];
    int32_t const frames = count / 2;
    for (int32_t done = 0; done < frames; done += kChunk) {
        int32_t const n = std::min(kChunk, frames - done);
        for (int32_t f = 0; f < n; ++f) {
            const int16_t* frame = samples + std::ptrdiff_t(done + f) * step;
            xl[f] = frame[0];
            xr[f] = frame[1];
        }
        std::fill_n(sl, n, 0.0f);
        std::fill_n(sr, n, 0.0f);
        // Six combs a channel, side by side. A line shorter than one sample
        // neither sounds nor stores.
        DampedCombBankAdd(sl, xl, n, lines, state.lowpass, state.combGains, 6, state.damping);
        DampedCombBankAdd(sr, xr, n, lines + 6, state.lowpass + 6, state.combGains + 6, kReverbCombs - 6,
            state.damping);
        for (int32_t f = 0; f < n; ++f) {
            // Averages the six combs of the channel.
            sl[f] /= 6.0f;
            sr[f] /= 6.0f;
        }
        for (int k = kReverbCombs; k < kReverbLines; ++k)
            if (lines[k].length > 0)
                AllPassRun(k < 14 ? sl : sr, n, lines[k], state.allPassGain);
        for (int32_t f = 0; f < n; ++f) {
            int16_t* frame = samples + std::ptrdiff_t(done + f) * step;
            // With a cross-mix of 0.8, a wet signal on the left alone comes out at about 0.8 left
            // and 0.2 right.
            float outL = sl[f] * cross + sr[f] * (1.0f - cross);
            float outR = sr[f] * cross + sl[f] * (1.0f - cross);
            if (dry != 0.0f) {
                // A dry fraction of 0.25 with wet 800 and input 400 gives 700.
                outL = (1.0f - dry) * outL + dry * xl[f];
                outR = (1.0f - dry) * outR + dry * xr[f];
            }
            frame[0] = ClampOutput(outL, clips.left);
            frame[1] = ClampOutput(outR, clips.right);
        }
    }
    // The kernels ran on local line records, so their positions are stored for the next block to
    // continue from.
    for (int k = 0; k < kReverbLines; ++k)
        state.ringPos[k] = lines[k].position;
    lock.Leave();
}

bool IsReverbRinging(ReverbState& state) noexcept
{
    win::CriticalSection& lock = ReverbLock();
    // Being set up: the next block's ProcessReverb passes it by anyway.
    if (!lock.TryEnter())
        return true;
    // Read under the lock because InitReverb may otherwise free the memory during the scan.
    bool const ringing
        = state.delayMemory && state.delayTotal > 0 && !IsQuiet(state.delayMemory, state.delayTotal);
    lock.Leave();
    return ringing;
}

} // namespace vistrel
