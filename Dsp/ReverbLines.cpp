/*
 * Runs recirculating delay lines over blocks of samples, as damped combs and as an all-pass. The
 * loops split a block into runs that end where a line wraps, read a cell before overwriting it, so
 * that a value returns after length samples, and store the position back for the next block.
 * DampedCombBankAdd gathers the lines in groups of up to six for CombBank. The combs add to the
 * sum, so what it held before stays in the result.
 */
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
    // With length 1000, position 900 and count 256 the runs are 100 samples, then 156 from cell 0.
    while (i < count) {
        // Runs up to the end of the line without a wrap test per sample.
        int32_t const run = std::min(count - i, line.length - position);
        float* cell = memory + position;
        for (int32_t k = 0; k < run; ++k) {
            float const t = cell[k];
            lp = damping * t + keep * lp;
            // The sum is written before x is read, so the two buffers must not overlap.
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

namespace {

    // Up to six combs side by side: per sample each line's recursion in
    // turn, the sum taking the lines' cells in line order, so every value
    // is the one of the lines run one after the other. Runs go up to the
    // nearest end of a line.
    template <int N>
    void CombBank(float* sum, const float* x, int32_t count, ReverbLine* const* lines, float* const* lowpass,
        const float* const* gains, float damping) noexcept
    {
        float const keep = 1.0f - damping;
        float lp[N], g[N];
        float* cell[N];
        int32_t position[N];
        for (int j = 0; j < N; ++j) {
            lp[j] = *lowpass[j];
            g[j] = *gains[j];
            position[j] = lines[j]->position;
        }
        int32_t i = 0;
        while (i < count) {
            int32_t run = count - i;
            // The nearest line end limits the whole group: with 300, 50 and 120 cells left, 50
            // samples run and just the second line wraps.
            for (int j = 0; j < N; ++j) {
                run = std::min(run, lines[j]->length - position[j]);
                cell[j] = lines[j]->memory + position[j];
            }
            for (int32_t k = 0; k < run; ++k) {
                float s = sum[i + k];
                float const in = x[i + k];
                for (int j = 0; j < N; ++j) {
                    float const t = cell[j][k];
                    lp[j] = damping * t + keep * lp[j];
                    s += t;
                    cell[j][k] = in - g[j] * lp[j];
                }
                sum[i + k] = s;
            }
            i += run;
            for (int j = 0; j < N; ++j) {
                position[j] += run;
                if (position[j] >= lines[j]->length)
                    position[j] = 0;
            }
        }
        for (int j = 0; j < N; ++j) {
            *lowpass[j] = lp[j];
            lines[j]->position = position[j];
        }
    }

} // namespace

void DampedCombBankAdd(float* sum, const float* x, int32_t count, ReverbLine* lines, float* lowpass,
    const float* gains, int32_t lineCount, float damping) noexcept
{
    // The sounding lines in order, six at a time.
    ReverbLine* bank[6];
    float* bankLowpass[6];
    const float* bankGains[6];
    int n = 0;
    // The line count is a template argument, so the switch turns n into one of six instances. With
    // n = 0 nothing runs, as after a multiple of six sounding lines.
    auto flush = [&] {
        switch (n) {
        case 1: CombBank<1>(sum, x, count, bank, bankLowpass, bankGains, damping); break;
        case 2: CombBank<2>(sum, x, count, bank, bankLowpass, bankGains, damping); break;
        case 3: CombBank<3>(sum, x, count, bank, bankLowpass, bankGains, damping); break;
        case 4: CombBank<4>(sum, x, count, bank, bankLowpass, bankGains, damping); break;
        case 5: CombBank<5>(sum, x, count, bank, bankLowpass, bankGains, damping); break;
        case 6: CombBank<6>(sum, x, count, bank, bankLowpass, bankGains, damping); break;
        default: break;
        }
        n = 0;
    };
    for (int32_t j = 0; j < lineCount; ++j) {
        // A zero length would make the run zero samples long, and CombBank's loop would not end.
        if (lines[j].length <= 0)
            continue;
        bank[n] = &lines[j];
        // Addressed by j, not n, so a skipped line does not shift the filter state and gain of
        // those after it.
        bankLowpass[n] = &lowpass[j];
        bankGains[n] = &gains[j];
        if (++n == 6)
            flush();
    }
    // Eight sounding lines, for example, run as six in the loop and two here.
    flush();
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
            // The cell needs the incoming value, so it is stored before the output replaces it.
            // With gain 0.5 and a zeroed line, an input of 1 gives -1 at once and stores 0.5,
            // which comes out length samples later if the input is then 0.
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
