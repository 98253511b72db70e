#include "Dsp/ReverbLines.h"

#include <algorithm>

namespace vistrel {

void DampedCombAdd(float* sum, const float* x, int32_t count, ReverbLine& line, float& lowpass, float damping,
    float gain) noexcept
{
    float const keep = 1.0f - damping;
    float lp = lowpass;
    float* const memory = line.memory;
    int32_t position = line.position;
    int32_t i = 0;
    while (i < count) {
        // Runs up to the end of the line without a wrap test per sample.
        int32_t const run = std::min(count - i, line.length - position);
        float* cell = memory + position;
        for (int32_t k = 0; k < run; ++k) {
            float const t = cell[k];
            lp = damping * t + keep * lp;
            sum[i + k] += t;
            cell[k] = x[i + k] - gain * lp;
        }
        i += run;
        position += run;
        if (position >= line.length)
            position = 0;
    }
    line.position = position;
    lowpass = lp;
}

void AllPassRun(float* v, int32_t count, ReverbLine& line, float gain) noexcept
{
    float* const memory = line.memory;
    int32_t position = line.position;
    int32_t i = 0;
    while (i < count) {
        int32_t const run = std::min(count - i, line.length - position);
        float* cell = memory + position;
        for (int32_t k = 0; k < run; ++k) {
            float const t = cell[k];
            cell[k] = (v[i + k] + t) * gain;
            v[i + k] = t - v[i + k];
        }
        i += run;
        position += run;
        if (position >= line.length)
            position = 0;
    }
    line.position = position;
}

} // namespace vistrel
