#include "audio/Reverb.h"

#include "audio/MixingState.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/win/Sync.h"

#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

    // The reverb lock, created with the program.
    win::CriticalSection s_reverbLock;

    win::CriticalSection& ReverbLock() { return s_reverbLock; }

    // Spread of the comb delays against the room size, in 37ths.
    constexpr int kCombSpread[kReverbCombs] = { 0, 5, 11, 13, 23, 29, 37, 43, 53, 61, 2, 3 };

    void ReleaseMemory(ReverbState& state)
    {
        std::free(state.delayMemory);
        state.delayMemory = nullptr;
        state.delayTotal = 0;
    }

    inline int16_t ClampOutput(float out, int32_t& clips)
    {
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

    // One channel's comb bank: lines first..first+5.
    inline float Combs(ReverbState& s, float* const* lines, int first, float x)
    {
        float sum = 0.0f;
        for (int k = first; k < first + 6; ++k) {
            if (s.delays[k] <= 0)
                continue;
            float& cell = lines[k][s.ringPos[k]];
            float const o = cell;
            s.lowpass[k] = (1.0f - s.damping) * s.lowpass[k] + s.damping * o;
            cell = x - s.combGains[k] * s.lowpass[k];
            if (++s.ringPos[k] >= s.delays[k])
                s.ringPos[k] = 0;
            sum += o;
        }
        return sum / 6.0f;
    }

    inline float AllPasses(ReverbState& s, float* const* lines, int first, float v)
    {
        for (int k = first; k < first + 2; ++k) {
            if (s.delays[k] <= 0)
                continue;
            float& cell = lines[k][s.ringPos[k]];
            float const stored = cell;
            cell = (v + stored) * s.allPassGain;
            if (++s.ringPos[k] >= s.delays[k])
                s.ringPos[k] = 0;
            v = stored - v;
        }
        return v;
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
    for (int k = 0; k < kReverbCombs; ++k)
        state->delays[k] = int32_t(m * (1.0 + kCombSpread[k] / 37.0));
    state->delays[12] = state->delays[14] = int32_t(0.66 * m);
    state->delays[13] = state->delays[15] = int32_t(0.7 * m);
    double const decaySamples = state->reverbTimeMs * 0.001 * rate;
    for (int k = 0; k < kReverbCombs; ++k)
        state->combGains[k] = float(std::pow(10.0, -3.0 * state->delays[k] / decaySamples));

    ReleaseMemory(*state);
    int32_t total = 0;
    for (int32_t d : state->delays)
        total += d;
    state->delayTotal = total;
    if (total > 0)
        state->delayMemory = static_cast<float*>(std::calloc(size_t(total), sizeof(float)));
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
    int32_t const stride = total / 128 + 1;
    float sampled = 0.0f;
    for (int32_t i = 0; i < total; i += stride)
        sampled += std::fabs(memory[i]);
    if (sampled < 0.00001f) {
        std::memset(memory, 0, size_t(total) * sizeof(float));
        std::memset(state.lowpass, 0, sizeof state.lowpass);
    }

    float* lines[kReverbLines];
    float* next = memory;
    for (int k = 0; k < kReverbLines; ++k) {
        lines[k] = next;
        next += state.delays[k] > 0 ? state.delays[k] : 0;
    }

    ClipCounters& clips = TheClipCounters();
    float const cross = state.crossMix;
    float const dry = state.dryFraction;
    for (int32_t i = 0; i < count / 2; ++i) {
        int16_t* frame = samples + std::ptrdiff_t(i) * step;
        float const xl = frame[0], xr = frame[1];
        float const sl = AllPasses(state, lines, 12, Combs(state, lines, 0, xl));
        float const sr = AllPasses(state, lines, 14, Combs(state, lines, 6, xr));
        float outL = sl * cross + sr * (1.0f - cross);
        float outR = sr * cross + sl * (1.0f - cross);
        if (dry != 0.0f) {
            outL = (1.0f - dry) * outL + dry * xl;
            outR = (1.0f - dry) * outR + dry * xr;
        }
        frame[0] = ClampOutput(outL, clips.left);
        frame[1] = ClampOutput(outR, clips.right);
    }
    lock.Leave();
}

} // namespace vistrel
