/*
 * Distorts 16-bit samples in place with a curve that is steep for quiet samples and flattens above
 * a knee. SaturationRamp changes the amount in steps, calling SaturationCurve once per chunk of
 * 100 values.
 */
#include "audio/Saturation.h"

#include "audio/MixingState.h"

#include <cstddef>
#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    constexpr int32_t kSaturationChunk = 100;

} // namespace

void SaturationCurve(int16_t* samples, int32_t count, double amount, double thresholdDb, int32_t step) noexcept
{
    if (!(amount > 0) || count <= 0)
        return;
    double const drive = std::pow(10.0, amount);
    double const threshold = std::pow(10.0, thresholdDb / 20.0) * 32768.0;
    // Both branches meet here: at h = knee the root term is 0 and y equals the threshold. Amount 1
    // at -10 dB gives drive 10, threshold about 10362 and knee about 1036.
    double const knee = threshold / drive;
    for (int32_t i = 0; i < count; ++i) {
        int16_t& x = samples[std::ptrdiff_t(i) * step];
        double const sign = x > 0 ? 1.0 : -1.0;
        double const h = std::abs(int32_t(x));
        double y;
        if (h < knee)
            y = drive * h;
        else
            y = (std::sqrt((h - knee) / (32768.0 - knee) + 0.01) - 0.1) * (amount / 100.0) * 32700.0 + threshold
                + (h - knee) * (100.0 - amount) / 100.0;
        y = std::min(y, 32767.0);
        x = int16_t(std::trunc(sign * y));
    }
}

void SaturationRamp(int16_t* samples, int32_t count, int32_t vStart, int32_t vEnd, int32_t step) noexcept
{
    if (count <= 0 || !TheMixingState().playbackProject)
        return;
    double amount = vStart / 16384.0;
    double const increment = ((vEnd - vStart) / 16384.0) / std::max(1, count / kSaturationChunk);
    for (int32_t done = 0; done < count; done += kSaturationChunk) {
        // Stepping before the call lets 400 values from 0 to 16384 use 0.25, 0.5, 0.75 and 1.
        amount += increment;
        SaturationCurve(samples + std::ptrdiff_t(done) * step, std::min(kSaturationChunk, count - done), amount, -10.0,
            step);
    }
}

} // namespace vistrel
