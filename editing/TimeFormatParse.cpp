/*
 * Turns typed position texts into sample positions, with one reader for each form and a dispatcher
 * that picks the reader by format code. The colon forms share a splitter that delivers fields from
 * the right, so missing leading fields simply add nothing. Most readers first build a time in
 * milliseconds and convert it with the sample rate at the end. The functions keep no state, and
 * the project form only fetches its values before it calls the plain one.
 */
#include "editing/TimeFormatParse.h"

#include "editing/Snapping.h"
#include "engine/projects/ProjektInfo.h"

#include <cctype>

namespace vistrel {

namespace {

    // Digits beyond this no longer change a field; it keeps the arithmetic in
    // range for any typed text.
    constexpr int64_t kFieldCap = 1000000000000LL;

    // A plain range test does not depend on the locale and accepts negative char values, which
    // std::isdigit does not.
    bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Up to four ':'-separated fields from the right. The text reads as if a ':'
    // stood in front of it; one trailing ':' closes no field.
    struct Fields {
        // Index 0 is the rightmost field. The views point into the caller's text and must not
        // outlive it.
        std::string_view field[4];
        int count = 0;
    };

    // "1:02:03:" gives "03", "02", "1". An empty text gives one empty field, so the count is at
    // least 1.
    Fields ColonFieldsFromRight(std::string_view text)
    {
        if (!text.empty() && text.back() == ':')
            text.remove_suffix(1);
        Fields fields;
        while (fields.count < 4) {
            size_t const colon = text.rfind(':');
            if (colon == std::string_view::npos) {
                fields.field[fields.count++] = text;
                break;
            }
            // Once four fields are taken the loop ends, and whatever stands further left is
            // dropped.
            fields.field[fields.count++] = text.substr(colon + 1);
            text = text.substr(0, colon);
        }
        return fields;
    }

    // The leading digits of a field, after blanks.
    int64_t LeadingNumber(std::string_view field)
    {
        size_t i = 0;
        while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i])))
            ++i;
        int64_t value = 0;
        // Digits are taken only while the value is below the cap, so it stays under 10^13 and
        // further digits are ignored instead of overflowing.
        for (; i < field.size() && IsDigit(field[i]); ++i)
            value = value < kFieldCap ? value * 10 + (field[i] - '0') : value;
        return value;
    }

    // A signed field kept to its low 16 bits, as a 16-bit word holds it.
    int32_t SignedShortField(std::string_view field)
    {
        size_t i = 0;
        while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i])))
            ++i;
        bool negative = false;
        if (i < field.size() && (field[i] == '-' || field[i] == '+'))
            negative = field[i++] == '-';
        // Unsigned arithmetic wraps without undefined behaviour, and wrapping at 2^32 leaves the
        // low 16 bits correct. 40000 comes out as -25536.
        uint32_t value = 0;
        for (; i < field.size() && IsDigit(field[i]); ++i)
            value = value * 10u + static_cast<uint32_t>(field[i] - '0');
        if (negative)
            value = 0u - value;
        return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
    }

    // Milliseconds of frames, seconds, minutes and hours read from the right;
    // `secondsFirst` makes the rightmost field the seconds.
    double ClockFieldsMs(std::string_view text, double frameRate, bool secondsFirst)
    {
        static constexpr double kUnitMs[] = { 1000.0, 60000.0, 3600000.0 };
        Fields const fields = ColonFieldsFromRight(text);
        double ms = 0.0;
        // Unit -1 means frames, 0 to 2 index the table. "1:30:12" at 25 frames per second gives
        // 480 + 30000 + 60000 = 90480 ms.
        int unit = secondsFirst ? 0 : -1;
        for (int i = 0; i < fields.count && unit < 3; ++i, ++unit) {
            double const value = static_cast<double>(LeadingNumber(fields.field[i]));
            if (unit < 0) {
                // Without a frame rate the frames add nothing, and the other fields still count.
                if (frameRate > 0.0)
                    ms += value * 1000.0 / frameRate;
            } else {
                ms += value * kUnitMs[unit];
            }
        }
        return ms;
    }

} // namespace

int32_t ParseGroupedNumber(std::string_view text)
{
    int64_t value = 0;
    for (char c : text) {
        if (IsDigit(c))
            value = value * 10 + (c - '0');
        // Checked after each character, so the value is within 32 bits before the next
        // multiplication and the 64-bit sum cannot overflow.
        if (value > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

int32_t ParseMilliseconds(const TimeBase& base, std::string_view text)
{
    return TruncToLong(ParseGroupedNumber(text) * base.rate * 0.001);
}

int32_t ParseBarsBeats(const TimeBase& base, std::string_view text, bool zeroBased)
{
    // Both values are divisors below. The negated comparison also turns away a NaN tempo.
    if (!(base.tempo > 0.0) || base.ticksPerBeat <= 0)
        return 0;
    Fields const fields = ColonFieldsFromRight(text);
    int32_t const first = zeroBased ? 0 : 1;
    double ms = 0.0;
    // With tempo 120, 480 ticks per beat and 4 beats per bar, "2:3:240" gives 250 + 1000 + 2000 =
    // 3250 ms, which is 143325 samples at 44100.
    if (fields.count > 0)
        ms += SignedShortField(fields.field[0]) * 60000.0 / base.ticksPerBeat / base.tempo;
    if (fields.count > 1)
        ms += (SignedShortField(fields.field[1]) - first) * 60000.0 / base.tempo;
    if (fields.count > 2)
        ms += (SignedShortField(fields.field[2]) - first) * static_cast<double>(base.beatsPerBar) * 60000.0
            / base.tempo;
    int32_t const position = NearestLong(base.rate * ms * 0.001);
    // A bar or beat typed as 0 in one-based counting makes the time negative, hence the lower
    // limit.
    return position < 0 ? 0 : position;
}

int32_t ParseTimeCode(const TimeBase& base, std::string_view text, int32_t flags, int32_t format)
{
    bool const secondsFirst = (flags & kTimeCodeClock) || format == kTimeFormatClock;
    double ms = ClockFieldsMs(text, FrameRateOf(format, base.frameRate), secondsFirst);
    // Undoes the factor 0.999 that FormatTimeCode applies, as 1 / 0.999 is about 1.001001.
    if (format == kTimeFormatSmpte2997 || format == kTimeFormatSmpte2997Drop)
        ms *= 1.001001;
    return NearestLong(base.rate * ms * 0.001);
}

int32_t ParseCdTime(double rate, std::string_view text)
{
    // "1:02:15" gives 200 + 2000 + 60000 = 62200 ms.
    return NearestLong(rate * ClockFieldsMs(text, 75.0, false) * 0.001);
}

int32_t ParseFeetFrames(double rate, std::string_view text, bool sixteenPerFoot)
{
    int const perFoot = sixteenPerFoot ? 16 : 40;
    int64_t runs[3] = {};
    int count = 0;
    size_t end = text.size();
    while (count < 3 && end > 0) {
        // Any run of other characters separates numbers, so "1.002+05" gives the runs 5, 2 and 1:
        // 1002 feet and 5 frames. Runs that are absent stay 0.
        while (end > 0 && !IsDigit(text[end - 1]))
            --end;
        size_t begin = end;
        while (begin > 0 && IsDigit(text[begin - 1]))
            --begin;
        if (begin == end)
            break;
        runs[count++] = LeadingNumber(text.substr(begin, end - begin));
        end = begin;
    }
    double const feet = static_cast<double>(runs[1]) + 1000.0 * static_cast<double>(runs[2]);
    double const frames = static_cast<double>(runs[0]) + perFoot * feet;
    // A rate of 0 gives position 1 here, because MsToSamples returns 1 for it.
    return TruncToLong(MsToSamples(rate, frames * 1000.0 / 15.0));
}

int32_t ParsePositionAs(int32_t format, const TimeBase& base, std::string_view text, int32_t flags)
{
    switch (format) {
    case kTimeFormatSamples:
        return ParseGroupedNumber(text);
    case kTimeFormatMilliseconds:
        return ParseMilliseconds(base, text);
    case kTimeFormatSmpte:
    case kTimeFormatSmpteMs:
    case kTimeFormatSmpte24:
    case kTimeFormatSmpte25:
    case kTimeFormatSmpte2997:
    case kTimeFormatSmpte2997Drop:
    case kTimeFormatSmpte30:
    case kTimeFormatClock:
        return ParseTimeCode(base, text, flags, format);
    case kTimeFormatBarsBeats:
        return ParseBarsBeats(base, text, flags != 0);
    case kTimeFormatCd:
        return ParseCdTime(base.rate, text);
    case kTimeFormatFeet16mm:
    case kTimeFormatFeet35mm:
        // 35 mm film has 16 frames to the foot and 16 mm film has 40.
        return ParseFeetFrames(base.rate, text, format == kTimeFormatFeet35mm);
    default:
        return 0;
    }
}

int32_t ParsePositionAs(
    int32_t format, const ProjektInfo& project, std::string_view text, int32_t flags, int32_t rate)
{
    return ParsePositionAs(format, TimeBaseOf(project, rate), text, flags);
}

double ParseRecorderTime(const RecorderClock& clock, double rate, std::string_view text, int32_t flags)
{
    double ms = ClockFieldsMs(text, clock.frameRate, false);
    // FormatRecorderTime scales first and then adds the offset, so reading takes the offset off
    // first; the other order would scale the offset as well.
    if (!(flags & kRecorderTimeWithoutOffset))
        ms -= clock.syncOffsetMs;
    if (clock.smpteOption == kSmpteOption2997 || clock.smpteOption == kSmpteOption2997Drop)
        ms *= 1.001001;
    return rate * ms * 0.001;
}

} // namespace vistrel
