#pragma once
// The text forms of timeline positions (samples, milliseconds, time codes,
// bars and beats, CD time, feet and frames), grouped number texts and the
// conversions between samples, milliseconds and frames.
//
// The arithmetic works on plain values (`TimeBase`); the project forms only
// gather those values from a project and the program-wide values: the
// program's frame rate (kept by the video service) and the synchronisation
// settings (kept in the program settings). Texts are built with fixed printf
// formats of integers, so they do not depend on the user's locale. Reading
// them back is in "editing/TimeFormatParse.h".
//
// Nothing here allocates beyond the returned text, loads a page or draws.
// Thread: any for the functions over plain values; the project forms and the
// program-wide values belong to the user-interface thread.

#include "engine/services/PicturesService.h"

#include <array>
#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// `TimeFormat` codes, kept in projects and project files (never renumber).
constexpr int32_t kTimeFormatSamples = 1;
constexpr int32_t kTimeFormatMilliseconds = 2;
constexpr int32_t kTimeFormatSmpte = 3; ///< at the program's frame rate
constexpr int32_t kTimeFormatBarsBeats = 6;
constexpr int32_t kTimeFormatCd = 7; ///< 75 frames per second
constexpr int32_t kTimeFormatSmpteMs = 9; ///< time code with milliseconds
constexpr int32_t kTimeFormatFeet16mm = 10; ///< 40 frames per foot
constexpr int32_t kTimeFormatFeet35mm = 11; ///< 16 frames per foot
constexpr int32_t kTimeFormatSmpte24 = 12;
constexpr int32_t kTimeFormatSmpte25 = 13;
constexpr int32_t kTimeFormatSmpte2997 = 14;
constexpr int32_t kTimeFormatSmpte2997Drop = 15;
constexpr int32_t kTimeFormatSmpte30 = 16;
constexpr int32_t kTimeFormatClock = 17; ///< hours:minutes:seconds

/// Flags of the time code forms.
constexpr int32_t kTimeCodeClock = 0x2; ///< hours:minutes:seconds; reading: the last field is seconds
constexpr int32_t kTimeCodeHours = 0x4; ///< always show the hours
constexpr int32_t kTimeCodeHundredths = 0x8; ///< minutes:seconds:hundredths

/// The values a position text is computed from.
struct TimeBase {
    double rate = 44100.0; ///< samples per second
    double tempo = 120.0; ///< beats per minute
    int32_t beatsPerBar = 4;
    int32_t ticksPerBeat = 96;
    double frameRate = 25.0; ///< the program's frame rate
};

/// The time base of `project` (its rate, tempo, beats per bar and ticks per
/// beat) at the program's frame rate. A `rate` other than 0 replaces the
/// project's rate.
TimeBase TimeBaseOf(const ProjektInfo& project, int32_t rate = 0);

/// The formats of grouped numbers for two to five groups of digits, built
/// in as "%ld.%03ld" ... "%ld.%03ld.%03ld.%03ld.%03ld"; start-up replaces
/// them from the string table (61400..61403). The grouping fills them in
/// itself: "%ld" takes the highest group, each "%03ld" the next one.
std::array<std::string, 4>& GroupedNumberFormats();
/// Replaces the format of `groups` (2..5) groups when `format` has exactly
/// their conversions ("%ld", then "%03ld" for each further group; "%%" is
/// allowed); false, with the format kept, otherwise.
bool SetGroupedNumberFormat(int groups, const std::string& format);

/// `n` grouped by thousands with '.': "1.234.567"; the shortest form that
/// shows the highest non-zero group. A negative number gets one leading '-'.
std::string FormatNumberGrouped(int32_t n);
/// The same for 64-bit numbers (up to five groups).
std::string FormatNumberGrouped64(int64_t n);
/// A 64-bit count, grouped.
std::string FormatCountGrouped(int64_t n);

/// Milliseconds of `position`, nearest(position x 1000 / rate), grouped;
/// " ms" appended when `withUnit`. A rate of 0 or less shows 0.
std::string FormatMilliseconds(const TimeBase& base, int32_t position, bool withUnit);

/// A position in bars, beats and ticks.
struct BarsBeats {
    int32_t bar = 0;
    int32_t beat = 0;
    int32_t tick = 0;
};

/// Bar, beat and tick of `position`, counted from 1 unless `zeroBased`. The
/// last tick of a beat shows as tick 0 of the next beat. A rate, tempo,
/// beats per bar or ticks per beat of 0 or less gives the first bar.
BarsBeats SamplesToBarsBeats(const TimeBase& base, int32_t position, bool zeroBased);

/// "bar:beat:tick" as "%03ld:%01ld:%03ld".
std::string FormatBarsBeats(const TimeBase& base, int32_t position, bool zeroBased);

/// The time code of `position` in `format` (3, 9, 12 to 17): the position
/// goes first to the frame boundary at or before it; then, by the first rule
/// that applies: hours:minutes:seconds (kTimeCodeClock or format 17),
/// minutes:seconds:hundredths (kTimeCodeHundredths), hours:minutes:seconds:
/// frames (more than 9 hours or kTimeCodeHours), minutes:seconds:frames (no
/// hours), else h:minutes:seconds:frames. Frames have three digits at a
/// frame rate of 1000 or more. A rate of 0 or less gives "00:00:00:00".
std::string FormatTimeCode(const TimeBase& base, int32_t position, int32_t flags, int32_t format);

/// CD time "minutes:seconds:frames" at 75 frames per second; the minutes are
/// not wrapped at 60.
std::string FormatCdTime(double rate, int32_t position);

/// Feet and frames at 15 frames per second with 40 (or, with
/// `sixteenPerFoot`, 16) frames per foot: "15+00"; "1.234+05" from 1000 feet.
std::string FormatFeetFrames(double rate, int32_t position, bool sixteenPerFoot);

/// Frames per second of the frames field of `format`: 1000 for 9, 24 for 12,
/// 25 for 13, 30 for 14 to 16, else `programFrameRate` truncated.
int32_t FrameRateOf(int32_t format, double programFrameRate);

/// The text of `position` in `format` (any other code: an empty text).
/// `flags` go to the time code forms and, for bars and beats, are the
/// zero-based switch; `withUnit` appends " ms" to milliseconds.
std::string FormatPositionAs(
    int32_t format, const TimeBase& base, int32_t position, int32_t flags, bool withUnit);

/// The same with the project's values; a `rate` other than 0 is used in place
/// of the project's rate.
std::string FormatPositionAs(int32_t format, const ProjektInfo& project, int32_t position, int32_t flags,
    bool withUnit, int32_t rate = 0);

/// The text of `position` in the project's own format.
std::string FormatPosition(const ProjektInfo& project, int32_t position, int32_t flags, bool withUnit);

/// SMPTE options of the synchronisation settings.
constexpr int32_t kSmpteOption30 = 2;
constexpr int32_t kSmpteOption2997 = 3;
constexpr int32_t kSmpteOption25 = 4;
constexpr int32_t kSmpteOption24 = 5;
constexpr int32_t kSmpteOption2997Drop = 6;

/// The recorder's values: the program's frame rate, the SMPTE option and the
/// synchronisation offset.
struct RecorderClock {
    double frameRate = 25.0;
    int32_t smpteOption = kSmpteOption25;
    double syncOffsetMs = 0.0;
};

/// The recorder clock of the program-wide values.
RecorderClock ProgramRecorderClock();

/// The recorder's time code "hh:mm:ss:ff" ("hh:mm:ss:fff" at a frame rate of
/// 1000 or more) of `position`: ms = (position + 0.5) x 1000 / rate, x 0.999
/// for the 29.97 options, plus the synchronisation offset unless
/// `withoutOffset`; frames truncated. A rate of 0 or less gives "00:00:00:00".
std::string FormatRecorderTime(const RecorderClock& clock, double rate, int32_t position, bool withoutOffset);

/// Samples of `ms` milliseconds: rate x ms x 0.001; 1.0 when the rate is 0.
double MsToSamples(double rate, double ms);
/// `MsToSamples` with the project's rate; 1.0 without a project.
double ProjektMsToSamples(const ProjektInfo* project, double ms);
/// Milliseconds of `samples`: samples x 1000 / rate; 0 when the rate is 0.
/// Inline, so that a reader of media lengths does not link the editing
/// library's time formats and all they use.
inline double SamplesToMs(double rate, double samples) { return rate == 0.0 ? 0.0 : samples * 1000.0 / rate; }
/// `SamplesToMs` with the project's rate; 0 without a project.
double ProjektSamplesToMs(const ProjektInfo* project, double samples);
/// Samples of `frames` video frames: rate x frames / the program's frame
/// rate, with the project's rate (44100 without a project).
double FramesToSamples(const ProjektInfo* project, double frames);

/// Ticks at 960 per beat of `samples`: samples x 960 / samplesPerBeat,
/// truncated (0 without a beat length).
int64_t BeatsToTicks(float samplesPerBeat, double samples);

/// A position split into video time.
struct VideoTime {
    int32_t hours = -1;
    int32_t minutes = -1;
    int32_t seconds = -1;
    int32_t frames = -1;
};

/// Hours, minutes and seconds of `position` at the project's rate, and the
/// frames of the rest of the second at `samplesPerFrame`; when that is 0 or
/// less, at the rate / the frame rate of the project's video stream
/// (truncated), or 1764 without a stream. No project or a rate of 0 or less
/// gives -1 in all four.
VideoTime SplitVideoTime(const ProjektInfo* project, int32_t position, int32_t samplesPerFrame);

/// Units of a stream of `info`'s rate in `ms` milliseconds: rate x ms x 0.001.
double MsToStreamUnits(const ProjektStreamInfo& info, double ms);
/// MsToStreamUnits with the information of the project's video stream; -1
/// without a project or a stream.
double ProjektMsToVideoUnits(const ProjektInfo* project, double ms);

/// Cuts the last `levels` components off the folder path `path` (at most 259
/// bytes are looked at) into `out`, keeping the separator ('/' or '\\') that
/// ends the parent: "/a/b/c/" with 1 gives "/a/b/". 1 on success; 0 (out
/// untouched) for levels of 0 or less, a null or empty path, a path left as
/// a bare drive ("C:") or one without a parent.
int ParentFolderOf(const char* path, std::string& out, int levels);
/// ParentFolderOf applied to the folder part (drive and folder) of the file
/// path `path`; 0 for a null or empty path.
int ParentFolderOfFile(const char* path, std::string& out, int levels);

} // namespace vistrel
