/*
 * Turns raw numbers into what the record window shows: level peaks into lit meter segments, free
 * bytes into recording time, milliseconds into time codes. A meter has to be laid out by
 * SetupLevelMeter first; after that each peak goes through UpdateLevelMeter and the result is
 * painted by DrawLevelMeter, with the RecordLevelMeter struct as their shared state.
 * ResetLevelMeter sets the fall rate and forces a repaint. The time functions keep no state, and
 * an unknown amount passes through them as a negative number.
 */
#include "audio/RecordDisplays.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vistrel {

namespace {

    /// Decibels below full scale of segments 1 to 17.
    constexpr double kSegmentDb[18] = { 0, 70, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 8, 6, 4.5, 3, 1.5 };

    // win::COLORREF keeps red in the lowest byte, so 0x00FFFF is yellow and 0x0000FF is red.
    constexpr win::COLORREF kGreen = 0x00FF00;
    constexpr win::COLORREF kYellow = 0x00FFFF;
    constexpr win::COLORREF kOrange = 0x0080FF;
    constexpr win::COLORREF kRed = 0x0000FF;
    constexpr win::COLORREF kDark = 0x404040;
    constexpr win::COLORREF kGrey = 0x808080;

    QColor ColourOf(win::COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

} // namespace

// The threshold is 32768 / 10^(dB / 20): index 10 stands at 20 dB, which gives 3276. Index 0 has
// threshold 0, so the bottom segment is lit even in silence.
int32_t MeterThreshold(int index)
{
    if (index <= 0)
        return 0;
    if (index == 18)
        return 32760;
    if (index >= 19)
        return 32767;
    return int32_t(32768.0 / std::pow(10.0, kSegmentDb[index] / 20.0));
}

void SetupLevelMeter(RecordLevelMeter& meter, int32_t x, int32_t y, int32_t width, int32_t height, int32_t style)
{
    meter.x = x;
    meter.y = y;
    meter.width = width;
    meter.height = height;
    meter.style = style;
    // The division drops the remainder: a height of 205 gives segments of 10 and leaves 5 pixels
    // unused at the bottom.
    int32_t const h = height / kMeterSegments;
    for (int i = kMeterSegments - 1, n = 0; i >= 0; --i, ++n) {
        MeterSegment& s = meter.segments[i];
        int32_t const top = y - 3 + n * h;
        // The bottom edge is exclusive and one short of the next segment's top, which leaves a gap
        // of one pixel row between segments.
        s.rect = { x + 1, top, x + width - 1, top + h - 1 };
        s.threshold = MeterThreshold(i);
        s.litColour = i <= 10 ? kGreen : i <= 17 ? kYellow : i == 18 ? kOrange : kRed;
        s.unlitColour = i >= 11 && i <= 17 ? kGrey : kDark;
        s.state = 0xFF;
        s.marker = 0;
    }
}

void UpdateLevelMeter(RecordLevelMeter& meter, int32_t peak)
{
    // The decayed value never falls below the new peak: with value 1000 and decay 0.8, a peak of
    // 500 gives 800 and a peak of 900 gives 900.
    if (meter.value >= peak)
        meter.value = std::max(int32_t(meter.value * meter.decay), peak);
    else
        meter.value = peak;
    for (int i = kMeterSegments - 1; i >= 0; --i) {
        if (meter.value >= meter.segments[i].threshold) {
            meter.hold = std::max(meter.hold, meter.segments[i].threshold);
            break;
        }
    }
}

bool SegmentLit(const RecordLevelMeter& meter, int index)
{
    MeterSegment const& s = meter.segments[index];
    // Comparing for equality works because UpdateLevelMeter copies the hold from a segment's
    // threshold.
    return meter.value >= s.threshold || (meter.hold > 0 && s.threshold == meter.hold);
}

void ResetLevelMeter(RecordLevelMeter& meter, bool resetHold, int32_t decayFrames)
{
    // Longer blocks mean fewer updates, so each one falls further: 1024 frames give 0.8, 2048 give
    // 0.64.
    meter.decay = std::pow(0.8, decayFrames / 1024.0);
    if (resetHold)
        meter.hold = 0;
    meter.value = 0;
    for (MeterSegment& s : meter.segments)
        s.state = 0xFF;
}

void DrawLevelMeter(RecordLevelMeter& meter, QPainter& painter, bool full)
{
    for (int i = 0; i < kMeterSegments; ++i) {
        MeterSegment& s = meter.segments[i];
        uint8_t const lit = SegmentLit(meter, i) ? 1 : 0;
        if (!full && s.state == lit)
            continue;
        s.state = lit;
        // A QRect made from two points includes both corners, hence the 1 taken off the exclusive
        // right and bottom edges.
        painter.fillRect(QRect(QPoint(s.rect.left, s.rect.top), QPoint(s.rect.right - 1, s.rect.bottom - 1)),
            ColourOf(lit ? s.litColour : s.unlitColour));
    }
}

int64_t CapacityMs(int64_t freeBytes, int32_t rate, int32_t channelMode, bool bits24)
{
    if (freeBytes < 0 || rate <= 0)
        return -1;
    // Two bytes a sample: 176400 bytes in 16-bit stereo at 44100 make 44100 samples per channel,
    // so 1000 ms. The same bytes in 24 bit give 666 ms.
    double samples = double(freeBytes) * 0.5;
    if (channelMode != kChannelsMono)
        samples *= 0.5;
    if (bits24)
        samples = samples * 2.0 / 3.0;
    return int64_t(samples * 1000.0 / rate);
}

std::string TimeCodeText(int64_t ms, double frameRate)
{
    long const hours = long(ms / 3600000);
    long const minutes = long(ms / 60000 % 60);
    long const seconds = long(ms / 1000 % 60);
    // The frame number is cut, not rounded: 3723500 ms at 25 frames a second is 01:02:03:12.
    long const frames = long(double(ms % 1000) * frameRate / 1000.0);
    char text[64];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld:%02ld", hours, minutes, seconds, frames);
    return text;
}

std::string CapacityText(int64_t freeBytes, int32_t rate, int32_t channelMode, bool bits24, char driveLetter,
    double frameRate)
{
    int64_t const ms = CapacityMs(freeBytes, rate, channelMode, bits24);
    if (ms < 0)
        return {};
    char prefix[8];
    if (driveLetter)
        std::snprintf(prefix, sizeof prefix, "%c: ", driveLetter);
    else
        std::snprintf(prefix, sizeof prefix, "    ");
    return prefix + TimeCodeText(ms, frameRate);
}

int64_t TimeLeftMs(int32_t rate, int32_t channelMode, bool bits24, double recordRatio, int64_t takeDataStart,
    int32_t elapsedMs, int64_t capacityMs, int32_t timeLimitMs)
{
    double m = bits24 ? 4 : 2;
    if (channelMode != kChannelsMono)
        m *= 2;
    // The limit is 2^31 - 1 bytes. For 16-bit stereo at 44100 with ratio 1 and nothing used, that
    // is about 12173 seconds.
    double const allowed = 2147483647.0 / m / (recordRatio > 0 ? recordRatio : 1.0);
    double const used = double(takeDataStart) / m;
    double left = (allowed - used) / rate * 1000.0 - elapsedMs;
    if (capacityMs >= 0)
        left = std::min(left, double(capacityMs));
    // The time limit counts from the start of the recording, so the elapsed time comes off it; the
    // capacity is already what remains.
    if (timeLimitMs > 0)
        left = std::min(left, double(timeLimitMs - elapsedMs));
    return left < 0 ? 0 : int64_t(left);
}

} // namespace vistrel
