/*
 * Formats sample positions as text in the forms a project can choose, and holds the conversions
 * between samples, milliseconds, frames, beats and ticks that go with them. A position is usually
 * turned into milliseconds with the rate, split into fields and printed; a dispatcher picks the
 * form by format code. Rates, tempo and frame rate travel in a small value struct, so the
 * formatters themselves need no project. The separators of grouped numbers come from one shared
 * table that can be changed at run time. The last functions find parent folders of paths.
 */
#include "editing/TimeFormats.h"

#include "editing/Snapping.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/PicturesService.h"
#include "engine/services/VideoService.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vistrel {

namespace {

    // Only integers go through printf here, so the texts are the same in every
    // locale.
    std::string Printf(const char* format, ...)
    {
        char text[96];
        va_list args;
        va_start(args, format);
        // Output longer than the buffer is cut off by vsnprintf, and a negative result means the
        // conversion failed.
        int const length = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        return length < 0 ? std::string() : std::string(text);
    }

    // Fills `format` (a grouped-number format of GroupedNumberFormats) with
    // the groups, highest first: "%ld" takes the first, each "%03ld" the next
    // as three digits, "%%" is a '%'. The numbers never go through printf
    // with a format that came from outside.
    std::string FillGroups(const std::string& format, const uint64_t* groups, int used)
    {
        std::string text;
        // The groups are stored lowest first, so the walk starts at the top index and counts down
        // as placeholders are filled.
        int next = used - 1;
        for (size_t i = 0; i < format.size(); ++i) {
            if (format.compare(i, 3, "%ld") == 0 && next >= 0) {
                text += std::to_string(groups[next--]);
                // Skips the rest of the placeholder; the loop's own increment takes the remaining
                // character.
                i += 2;
            } else if (format.compare(i, 5, "%03ld") == 0 && next >= 0) {
                text += Printf("%03llu", static_cast<unsigned long long>(groups[next--]));
                i += 4;
            } else if (format.compare(i, 2, "%%") == 0) {
                text += '%';
                i += 1;
            } else {
                text += format[i];
            }
        }
        return text;
    }

    // True when `format` holds "%ld" and then groups - 1 times "%03ld", with
    // no other conversion than "%%".
    bool IsGroupedFormat(const std::string& format, int groups)
    {
        int seen = 0;
        for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] != '%')
                continue;
            if (format.compare(i, 2, "%%") == 0) {
                i += 1;
            } else if (seen == 0 && format.compare(i, 3, "%ld") == 0) {
                ++seen;
                i += 2;
            } else if (seen > 0 && format.compare(i, 5, "%03ld") == 0) {
                ++seen;
                i += 4;
            } else {
                // Any other use of '%' is refused, including a lone one at the end and a "%03ld"
                // ahead of the "%ld".
                return false;
            }
        }
        return seen == groups;
    }

    // The groups of a magnitude, lowest first, with the top group holding the
    // rest. A negative number keeps one sign in front: printing each group of a
    // negative value on its own would put a '-' into every group.
    std::string Grouped(uint64_t magnitude, bool negative, int maxGroups)
    {
        uint64_t groups[5] = {};
        int used = 1;
        uint64_t rest = magnitude;
        for (int i = 0; i < maxGroups - 1; ++i) {
            groups[i] = rest % 1000;
            rest /= 1000;
        }
        // The top group is not reduced, so nothing is lost: the largest 64-bit number in five
        // groups keeps 9223372 at the top.
        groups[maxGroups - 1] = rest;
        // Finds the highest group that is not 0. Numbers below 1000, zero included, leave `used`
        // at 1 and need no format.
        for (int i = maxGroups - 1; i > 0; --i) {
            if (groups[i] != 0) {
                used = i + 1;
                break;
            }
        }
        std::string text = negative ? "-" : "";
        if (used == 1)
            return text + std::to_string(groups[0]);
        // Entry 0 of the table is for two groups, hence the 2. With the default formats 1234567
        // becomes "1.234.567".
        return text + FillGroups(GroupedNumberFormats()[size_t(used - 2)], groups, used);
    }

    // The negation is done unsigned, because the lowest 64-bit number has no positive counterpart
    // in its own type.
    uint64_t Magnitude(int64_t n) { return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n); }

    bool IsSmpte2997(int32_t format)
    {
        return format == kTimeFormatSmpte2997 || format == kTimeFormatSmpte2997Drop;
    }

    // Hours, minutes, seconds and frames of a millisecond time.
    struct ClockFields {
        long hours;
        long minutes;
        long seconds;
        long frames;
    };

    // The display rounds the frames with the position rule (a fraction within
    // 1e-6 of the next frame is that frame); the recorder truncates them.
    enum class FrameRounding { Position, Truncate };

    ClockFields SplitMs(double ms, double frameRate, FrameRounding rounding)
    {
        long const s = TruncToLong(ms / 1000.0);
        // 61500 ms at 25 frames per second is 61 whole seconds and 12.5 frames; truncation makes
        // that 0 hours, 1 minute, 1 second, 12 frames.
        double const fraction = (ms / 1000.0 - s) * frameRate;
        long const frames
            = rounding == FrameRounding::Position ? RoundToLong(fraction, kRoundDown) : TruncToLong(fraction);
        return { s / 3600, s / 60 % 60, s % 60, frames };
    }

} // namespace

TimeBase TimeBaseOf(const ProjektInfo& project, int32_t rate)
{
    TimeBase base;
    base.rate = rate != 0 ? rate : project.rate;
    base.tempo = project.tempo;
    base.beatsPerBar = project.beatsPerBar;
    base.ticksPerBeat = project.tickBase;
    // The frame rate belongs to the program and not to the project, so the same project can read
    // differently once that setting changes.
    base.frameRate = Video().ProgramFrameRate();
    return base;
}

// Hands out the one shared table by reference, so a change shows in every grouped number made
// afterwards. SetGroupedNumberFormat checks a format before it stores it.
std::array<std::string, 4>& GroupedNumberFormats()
{
    static std::array<std::string, 4> formats { "%ld.%03ld", "%ld.%03ld.%03ld", "%ld.%03ld.%03ld.%03ld",
        "%ld.%03ld.%03ld.%03ld.%03ld" };
    return formats;
}

bool SetGroupedNumberFormat(int groups, const std::string& format)
{
    // The range test guards the table index, and a refused format leaves the old entry in place.
    if (groups < 2 || groups > 5 || !IsGroupedFormat(format, groups))
        return false;
    GroupedNumberFormats()[size_t(groups - 2)] = format;
    return true;
}

// Four groups cover 32 bits, whose magnitudes have at most ten digits.
std::string FormatNumberGrouped(int32_t n) { return Grouped(Magnitude(n), n < 0, 4); }

std::string FormatNumberGrouped64(int64_t n) { return Grouped(Magnitude(n), n < 0, 5); }

std::string FormatCountGrouped(int64_t n) { return FormatNumberGrouped64(n); }

std::string FormatMilliseconds(const TimeBase& base, int32_t position, bool withUnit)
{
    // 66150 samples at 44100 give 1500, shown as "1.500". A rate that is not positive gives 0.
    int32_t const ms = base.rate > 0.0 ? NearestLong(position * 1000.0 / base.rate) : 0;
    std::string text = FormatNumberGrouped(ms);
    if (withUnit)
        text += " ms";
    return text;
}

BarsBeats SamplesToBarsBeats(const TimeBase& base, int32_t position, bool zeroBased)
{
    BarsBeats result;
    // All four values are used as divisors or counts, so if one is not positive the result keeps
    // its initial values.
    if (base.rate > 0.0 && base.tempo > 0.0 && base.beatsPerBar > 0 && base.ticksPerBeat > 0) {
        double const ms = position * 1000.0 / base.rate;
        double const barMs = base.beatsPerBar * 60000.0 / base.tempo;
        int32_t bar = TruncToLong(ms * base.tempo / base.beatsPerBar / 60000.0);
        // Counted from the start of the bar. 3250 ms at tempo 120, 4 beats and 480 ticks lies in
        // bar 1, which starts at 2000 ms; the remaining 1250 ms are 1200 ticks, so beat 2, tick
        // 240.
        int32_t const ticks = NearestLong((ms - bar * barMs) * base.ticksPerBeat * base.tempo / 60000.0);
        int32_t beat = ticks / base.ticksPerBeat;
        int32_t tick = ticks % base.ticksPerBeat;
        // The last tick of a beat is shown as the start of the next one: with 480 ticks per beat,
        // tick 479 becomes tick 0 of the following beat.
        if (tick == base.ticksPerBeat - 1) {
            tick = 0;
            ++beat;
        }
        // Rounding or the step above can run past the last beat, which then carries into the next
        // bar.
        if (beat >= base.beatsPerBar) {
            beat = 0;
            ++bar;
        }
        result = { bar, beat, tick };
    }
    // Only bars and beats move to counting from 1; ticks still start at 0.
    if (!zeroBased) {
        ++result.bar;
        ++result.beat;
    }
    return result;
}

std::string FormatBarsBeats(const TimeBase& base, int32_t position, bool zeroBased)
{
    BarsBeats const b = SamplesToBarsBeats(base, position, zeroBased);
    return Printf(
        "%03ld:%01ld:%03ld", static_cast<long>(b.bar), static_cast<long>(b.beat), static_cast<long>(b.tick));
}

std::string FormatTimeCode(const TimeBase& base, int32_t position, int32_t flags, int32_t format)
{
    if (!(base.rate > 0.0))
        return "00:00:00:00";
    // The position is put on the frame grid before the split, so that samples within one frame
    // show the same frame.
    int32_t const onGrid = SnapToFrameAtRate(base.rate, position, base.frameRate, kRoundDown);
    double ms = onGrid * 1000.0 / base.rate;
    // The two 29.97 forms count 30 frames to a second on a clock that runs slower by about one in
    // a thousand.
    if (IsSmpte2997(format))
        ms *= 0.999;
    auto const [hours, minutes, seconds, frames] = SplitMs(ms, base.frameRate, FrameRounding::Position);
    bool const wideFrames = base.frameRate >= 1000.0;

    // The order of these tests decides which form wins: the clock flag beats hundredths, and
    // hundredths beat the hours flag.
    if ((flags & kTimeCodeClock) || format == kTimeFormatClock)
        return Printf("%02ld:%02ld:%02ld", hours, minutes, seconds);
    // The hours are left out here, so the minutes start again at 0 after each hour.
    if (flags & kTimeCodeHundredths)
        return Printf("%02ld:%02ld:%02ld", minutes, seconds, static_cast<long>(TruncToLong(ms)) % 1000 / 10);
    // Two-digit hours are used from 10 upwards or on request. Otherwise zero hours are omitted and
    // one to nine take one digit, as in "1:01:01:05".
    if (hours > 9 || (flags & kTimeCodeHours))
        return Printf(wideFrames ? "%02ld:%02ld:%02ld:%03ld" : "%02ld:%02ld:%02ld:%02ld", hours, minutes,
            seconds, frames);
    if (hours == 0)
        return Printf(wideFrames ? "%02ld:%02ld:%03ld" : "%02ld:%02ld:%02ld", minutes, seconds, frames);
    return Printf(
        wideFrames ? "%01ld:%02ld:%02ld:%03ld" : "%01ld:%02ld:%02ld:%02ld", hours, minutes, seconds, frames);
}

std::string FormatCdTime(double rate, int32_t position)
{
    if (!(rate > 0.0))
        return "00:00:00";
    long const ms = NearestLong(position * 1000.0 / rate);
    // The product is formed in double, so large positions do not overflow. 66150 samples at 44100
    // are 112 whole CD frames, which leaves 37 after one second.
    long const frames = TruncToLong(position * 75.0 / rate) % 75;
    return Printf("%02ld:%02ld:%02ld", ms / 60000, ms / 1000 % 60, frames);
}

std::string FormatFeetFrames(double rate, int32_t position, bool sixteenPerFoot)
{
    int const perFoot = sixteenPerFoot ? 16 : 40;
    // The factor 0.015 is 15 frames per 1000 ms. Ten seconds are 150 frames, or "3+30" at 40
    // frames to the foot.
    int const frames = rate > 0.0 ? NearestLong(position * 1000.0 / rate * 0.015) : 0;
    int const feet = frames / perFoot;
    int const rest = frames % perFoot;
    // The point sets off the thousands, which ParseFeetFrames reads back as its third run of
    // digits.
    if (feet >= 1000)
        return Printf("%d.%03d+%02d", feet / 1000, feet % 1000, rest);
    return Printf("%d+%02d", feet, rest);
}

int32_t FrameRateOf(int32_t format, double programFrameRate)
{
    switch (format) {
    case kTimeFormatSmpteMs:
        return 1000;
    case kTimeFormatSmpte24:
        return 24;
    case kTimeFormatSmpte25:
        return 25;
    case kTimeFormatSmpte2997:
    case kTimeFormatSmpte2997Drop:
    case kTimeFormatSmpte30:
        // Whole frames are counted for the 29.97 forms as well; their slower clock is handled by
        // scaling the milliseconds.
        return 30;
    default:
        return TruncToLong(programFrameRate);
    }
}

std::string FormatPositionAs(
    int32_t format, const TimeBase& base, int32_t position, int32_t flags, bool withUnit)
{
    switch (format) {
    case kTimeFormatSamples:
        return FormatNumberGrouped(position);
    case kTimeFormatMilliseconds:
        return FormatMilliseconds(base, position, withUnit);
    case kTimeFormatSmpte:
    case kTimeFormatSmpteMs:
    case kTimeFormatSmpte24:
    case kTimeFormatSmpte25:
    case kTimeFormatSmpte2997:
    case kTimeFormatSmpte2997Drop:
    case kTimeFormatSmpte30:
    case kTimeFormatClock:
        return FormatTimeCode(base, position, flags, format);
    case kTimeFormatBarsBeats:
        return FormatBarsBeats(base, position, flags != 0);
    case kTimeFormatCd:
        return FormatCdTime(base.rate, position);
    case kTimeFormatFeet16mm:
    case kTimeFormatFeet35mm:
        return FormatFeetFrames(base.rate, position, format == kTimeFormatFeet35mm);
    default:
        // An unknown format code gives an empty text, while ParsePositionAs answers 0 for one.
        return std::string();
    }
}

std::string FormatPositionAs(
    int32_t format, const ProjektInfo& project, int32_t position, int32_t flags, bool withUnit, int32_t rate)
{
    return FormatPositionAs(format, TimeBaseOf(project, rate), position, flags, withUnit);
}

std::string FormatPosition(const ProjektInfo& project, int32_t position, int32_t flags, bool withUnit)
{
    return FormatPositionAs(project.timeFormat, TimeBaseOf(project), position, flags, withUnit);
}

RecorderClock ProgramRecorderClock()
{
    RecorderClock clock;
    clock.frameRate = Video().ProgramFrameRate();
    clock.smpteOption = Settings().SyncSMPTEType;
    clock.syncOffsetMs = Settings().SyncOffsetMs;
    return clock;
}

std::string FormatRecorderTime(const RecorderClock& clock, double rate, int32_t position, bool withoutOffset)
{
    if (!(rate > 0.0))
        return "00:00:00:00";
    // The time is taken at the middle of the sample, so that a position on a frame start does not
    // fall to the frame before when the division comes out slightly low.
    double ms = (position + 0.5) * 1000.0 / rate;
    if (clock.smpteOption == kSmpteOption2997 || clock.smpteOption == kSmpteOption2997Drop)
        ms *= 0.999;
    // Added after the scaling, so the offset itself stays unscaled; ParseRecorderTime takes it off
    // in the reverse order.
    if (!withoutOffset)
        ms += clock.syncOffsetMs;
    ClockFields const c = SplitMs(ms, clock.frameRate, FrameRounding::Truncate);
    return Printf(clock.frameRate >= 1000.0 ? "%02ld:%02ld:%02ld:%03ld" : "%02ld:%02ld:%02ld:%02ld", c.hours,
        c.minutes, c.seconds, c.frames);
}

// A rate of 0 gives 1 and not 0, and ProjektMsToSamples gives the same for a null project.
double MsToSamples(double rate, double ms) { return rate == 0.0 ? 1.0 : rate * ms * 0.001; }

double ProjektMsToSamples(const ProjektInfo* project, double ms)
{
    return project ? MsToSamples(project->rate, ms) : 1.0;
}

double ProjektSamplesToMs(const ProjektInfo* project, double samples)
{
    return project ? SamplesToMs(project->rate, samples) : 0.0;
}

double FramesToSamples(const ProjektInfo* project, double frames)
{
    // Without a project the default snap rate stands in. Two frames at rate 44100 and 25 frames
    // per second are 3528 samples.
    double const rate = project ? project->rate : static_cast<double>(kDefaultSnapRate);
    double const frameRate = Video().ProgramFrameRate();
    return frameRate > 0.0 ? rate * frames / frameRate : 0.0;
}

int64_t BeatsToTicks(float samplesPerBeat, double samples)
{
    if (!(samplesPerBeat > 0.0f))
        return 0;
    // A beat has 960 ticks here: 33075 samples at 22050 per beat give 1440.
    double const ticks = samples * 960.0 / samplesPerBeat;
    // Converting a double outside the 64-bit range is undefined, and the limit lies just below
    // 2^63. The negated form catches NaN too.
    if (!(std::fabs(ticks) < 9.2e18))
        return 0;
    return static_cast<int64_t>(ticks);
}

VideoTime SplitVideoTime(const ProjektInfo* project, int32_t position, int32_t samplesPerFrame)
{
    if (!project || project->rate <= 0)
        return {};
    int32_t const rate = project->rate;
    int32_t spf = samplesPerFrame;
    if (spf <= 0) {
        ProjektStreamInfo info;
        // The stream's rate is read only after the query succeeded and is tested before it
        // divides.
        double const perFrame = Pictures().GetVideoStreamInfo(*project, info) && info.rate > 0.0
            ? rate / info.rate
            : 0.0;
        // A stream faster than the project's rate would give no samples per
        // frame; such a stream counts as reporting none.
        spf = perFrame >= 1.0 && perFrame < 2147483647.0 ? int32_t(perFrame) : 1764;
    }
    // The frame is counted within its second: at rate 44100 with 1764 samples per frame, position
    // 48000 is second 1, frame 2. The divisor is at least 1 by now.
    return { position / rate / 3600, position / rate / 60 % 60, position / rate % 60, position % rate / spf };
}

double MsToStreamUnits(const ProjektStreamInfo& info, double ms) { return info.rate * ms * 0.001; }

double ProjektMsToVideoUnits(const ProjektInfo* project, double ms)
{
    ProjektStreamInfo info;
    // -1 marks a missing project or a stream without information, so callers must test for it
    // before using the result.
    if (!project || !Pictures().GetVideoStreamInfo(*project, info))
        return -1.0;
    return MsToStreamUnits(info, ms);
}

namespace {

    bool IsSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace

int ParentFolderOf(const char* path, std::string& out, int levels)
{
    if (levels <= 0 || !path)
        return 0;
    // At most 259 characters are read; a longer path is cut before the search.
    std::string folder(path, ::strnlen(path, 259));
    if (folder.empty())
        return 0;
    // One closing separator is dropped, since it would otherwise be found as the cut: "C:\a\b\"
    // has to give "C:\a\".
    if (IsSeparator(folder.back()))
        folder.pop_back();
    // A bare drive has no parent. Only "X:" counts as one: a native path
    // such as "/a" has the root as its parent.
    if (folder.size() == 2 && folder[1] == ':')
        return 0;
    size_t cut = std::string::npos;
    for (size_t i = folder.size(); i-- > 0;)
        if (IsSeparator(folder[i])) {
            cut = i;
            break;
        }
    if (cut == std::string::npos)
        return 0;
    // The separator stays on the result, and the next level removes it again before it searches.
    folder.resize(cut + 1);
    // `out` is written only at the last level, so running out of parents on the way returns 0 and
    // leaves it unchanged.
    if (levels > 1)
        return ParentFolderOf(folder.c_str(), out, levels - 1);
    out = folder;
    return 1;
}

int ParentFolderOfFile(const char* path, std::string& out, int levels)
{
    if (!path || !*path)
        return 0;
    std::string const file(path);
    size_t const last = file.find_last_of("/\\");
    // Takes the file name off first, so one level above "C:\a\b\x.txt" is "C:\a\", the parent of
    // the file's own folder.
    std::string folder = last == std::string::npos ? std::string() : file.substr(0, last + 1);
    // A name relative to a drive, such as "C:x.txt", leaves "C:", for which ParentFolderOf returns
    // 0.
    if (folder.empty() && file.size() >= 2 && file[1] == ':')
        folder = file.substr(0, 2);
    return ParentFolderOf(folder.c_str(), out, levels);
}

} // namespace vistrel
