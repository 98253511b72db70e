/*
 * Converts sample runs by walking the input one frame at a time and writing each output frame that
 * falls at or before it. Float and 16-bit entry points share one template. The times and the
 * previous frame live in the resampler, so consecutive calls join without a gap as long as the
 * same resampler is passed.
 */
#include "tempo/LinearResampler.h"

#include <cstring>

namespace vistrel {

namespace {

    template <typename Sample> int32_t Resample(int32_t count, const Sample* in, Sample* out, int32_t mono,
        double ratio, LinearResampler* lr, int32_t outCapacity)
    {
        // The resampler is left untouched here, including the frame count of the last call.
        if (ratio == 0.0 || ratio == 1.0 || count <= 0)
            return 0;
        int32_t const channels = mono == 1 ? 1 : 2;
        double const step = 1.0 / ratio;
        int32_t written = 0;
        for (int32_t i = 0; i < count; ++i) {
            lr->currentLeft = double(in[channels * i]);
            lr->currentRight = channels == 2 ? double(in[2 * i + 1]) : lr->currentLeft;
            while (lr->inputTime >= lr->nextOutputTime) {
                // f is how far the output lies before the current input frame, from 0 to below 1.
                // At ratio 2 the step is 0.5, so input time 1 first yields f = 0.5, the mean of
                // two frames, then f = 0, the current frame. After a phase reset the first f is 0,
                // so old previous values carry no weight.
                double const f = lr->inputTime - lr->nextOutputTime;
                if (written < outCapacity) {
                    out[channels * written] = Sample((1.0 - f) * lr->currentLeft + f * lr->previousLeft);
                    if (channels == 2)
                        out[2 * written + 1] = Sample((1.0 - f) * lr->currentRight + f * lr->previousRight);
                    ++written;
                }
                lr->nextOutputTime += step;
            }
            lr->previousLeft = lr->currentLeft;
            lr->previousRight = lr->currentRight;
            lr->inputTime += 1.0;
        }
        // Keep the times small so that their fractions stay exact.
        double const whole = double(int64_t(lr->inputTime)) - 1.0;
        // Both times shift by the same whole number, which keeps their distance: 480 and 480.25
        // become 1 and 1.25.
        if (whole > 0.0) {
            lr->inputTime -= whole;
            lr->nextOutputTime -= whole;
        }
        lr->frames = written;
        return written;
    }

} // namespace

void ClearLinearResampler(LinearResampler* lr) { std::memset(lr, 0, sizeof *lr); }

void ClearLinearResamplerPhase(LinearResampler* lr)
{
    lr->nextOutputTime = 0.0;
    lr->inputTime = 0.0;
}

int32_t ResampleLinearFloat(int32_t count, const float* in, float* out, int32_t mono, double ratio,
    LinearResampler* lr, int32_t outCapacity)
{
    return Resample(count, in, out, mono, ratio, lr, outCapacity);
}

int32_t ResampleLinear16(int32_t count, const int16_t* in, int16_t* out, int32_t mono, double ratio,
    LinearResampler* lr, int32_t outCapacity)
{
    return Resample(count, in, out, mono, ratio, lr, outCapacity);
}

} // namespace vistrel
