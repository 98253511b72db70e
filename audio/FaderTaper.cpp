/*
 * Turns a fader position into a level and back by linear interpolation between nine table points,
 * then scales level 0..1 to -70..+6 dB. Both searches begin at index 1, so that point i - 1
 * exists, and stop at the terminator of the position table alone. The two tables must therefore
 * keep the same length, and their values must rise for the first match to be the right segment.
 */
#include "audio/FaderTaper.h"

#include <cmath>
#include <cstdio>

namespace vistrel {

namespace {

    // Fader positions and the levels they map to, each table closed by the
    // terminator -1 (any value <= -0.5 ends a table).
    constexpr float kTaperPositions[] = { 0.0f, 0.1739f, 0.3665f, 0.4658f, 0.5714f, 0.6646f, 0.7826f, 0.9f, 1.0f,
        -1.0f };
    constexpr float kTaperLevels[] = { 0.0f, 0.3947f, 0.6579f, 0.7895f, 0.8421f, 0.88f, 0.921f, 0.96f, 1.0f,
        -1.0f };

    bool IsTerminator(float v) { return v <= -0.5f; }

} // namespace

double MapFaderCurve(double x) noexcept
{
    if (x <= 0)
        return 0;
    for (int i = 1; !IsTerminator(kTaperPositions[i]); ++i) {
        // For x = 0.5 this picks the segment 0.4658..0.5714 and gives level 0.8065, about -8.7 dB
        // in FaderPosToDb.
        if (x <= kTaperPositions[i]) {
            double const x0 = kTaperPositions[i - 1], x1 = kTaperPositions[i];
            double const y0 = kTaperLevels[i - 1], y1 = kTaperLevels[i];
            return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
        }
    }
    return 1;
}

double UnmapFaderCurve(double y) noexcept
{
    if (y <= 0)
        return 0;
    for (int i = 1; !IsTerminator(kTaperPositions[i]); ++i) {
        if (y < kTaperLevels[i]) {
            double const x0 = kTaperPositions[i - 1], x1 = kTaperPositions[i];
            double const y0 = kTaperLevels[i - 1], y1 = kTaperLevels[i];
            return x0 + (y - y0) / (y1 - y0) * (x1 - x0);
        }
    }
    return 1;
}

double FaderPosToDb(double x) noexcept { return MapFaderCurve(x) * 76 - 70; }

double DbToFaderPos(double dB) noexcept
{
    // The factor is 1/76: 0 dB becomes level 0.92105 and a position near 0.783.
    float const level = float((dB + 70) * 0.013157894736842105);
    return UnmapFaderCurve(level);
}

double GainToFaderPos(double g) noexcept
{
    return g > 0 ? DbToFaderPos(20 * std::log10(g)) : DbToFaderPos(-70);
}

std::string FaderValueText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, " %.1f", FaderPosToDb(value));
    return text;
}

} // namespace vistrel
