/*
 * Filters 16-bit samples in place with a two-pole recursion whose centre frequency moves in steps.
 * The sweep sets new coefficients for each chunk and then runs the block filter on it, while y1
 * and y2 carry over, so the filter does not restart at a chunk boundary.
 */
#include "audio/Resonator.h"

#include "audio/MixingState.h"
#include "engine/projects/ProjektInfo.h"

#include <cstddef>
#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    constexpr int32_t kChunkSamples = 100;

} // namespace

void InitResonator(ResonatorState& resonator, double rate, double frequency, double bandwidth) noexcept
{
    SetResonatorCoefficients(resonator, rate, frequency, bandwidth);
}

void ResonatorBlock(ResonatorState& state, int16_t* samples, int32_t count, int32_t step) noexcept
{
    for (int32_t i = 0; i < count; ++i) {
        int16_t& x = samples[std::ptrdiff_t(i) * step];
        double const y = state.gain * x - state.c1 * state.y1 - state.c2 * state.y2;
        state.y2 = state.y1;
        // The recursion keeps the unclamped value; the limit applies to the stored sample alone.
        state.y1 = y;
        x = int16_t(std::trunc(std::clamp(y, -32767.0, 32767.0)));
    }
}

void ResonatorSweep(ResonatorState& state, int16_t* samples, int32_t count, int32_t vStart, int32_t vEnd,
    double widthDivisor, int32_t step) noexcept
{
    ProjektInfo const* project = TheMixingState().playbackProject;
    if (count <= 0 || !project)
        return;
    double e = vStart / 16384.0;
    for (int32_t done = 0; done < count; done += kChunkSamples) {
        // Sweeping 0 to 16384 over 250 samples gives chunks of 100, 100 and 50 at 100, 1000 and
        // 10000 Hz.
        double const centre = std::pow(10.0, 2.0 * e + 2.0);
        InitResonator(state, project->rate, centre, centre / widthDivisor);
        ResonatorBlock(state, samples + std::ptrdiff_t(done) * step, std::min(kChunkSamples, count - done), step);
        // Only a count above 100 has a next chunk, so the division sees at least 1.
        if (done + kChunkSamples < count)
            e += ((vEnd - vStart) / 16384.0) / (count / kChunkSamples);
    }
}

} // namespace vistrel
