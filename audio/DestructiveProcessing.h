#pragma once
// Offline processing that changes a wave project in place: volume steps,
// saturation, normalizing, reversing the marked range, the surround effect,
// the feedback echo, the five-tap reverb and the resonator filter; and
// resampling or time-stretching a project into a new one.
//
// Every operation walks the channel tracks in order with sample pointers,
// page by page, shows the pointer progress of each track in the status line
// and stops after the current block when the progress is cancelled
// (KeepProcessing cleared; each operation sets it again when it starts). The
// integer conventions: divisions truncate toward zero, right shifts of
// samples are arithmetic, to clip is to limit to the track's minimum and
// maximum sample value. A sample pointer that cannot be made skips its
// track; a project of length 0 is left alone. Nothing is reported to the
// caller.
//
// Thread: the user-interface thread; playback must not read the project.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Progress texts of the string table.
constexpr int32_t kTextLookingForMaximum = 1905;
constexpr int32_t kTextNormalizing = 1906;
constexpr int32_t kTextChangingAmplitude = 1907;
constexpr int32_t kTextReverse = 1909;
constexpr int32_t kTextHalving = 1910;
constexpr int32_t kTextCalculatingEcho = 1912;
constexpr int32_t kTextCalculatingReverb = 1892;
constexpr int32_t kTextFiltering = 1893;
/// "The marked range is shorter than delay!"
constexpr long kMessageRangeShorterThanDelay = 1933;

/// Multiplies every sample by 2^step (step 1, 2, -1, -2): 8- and 16-bit
/// samples are shifted (clipped on the way up, arithmetic on the way down),
/// float samples multiplied without clipping. The overviews follow. Then
/// the project counts a change, is redrawn, saved when its save flag is set
/// and the slideshows using it are refreshed.
void ScaleProjektVolume(ProjektInfo* project, int32_t step);

/// Soft saturation by c percent of every 8- and 16-bit sample x:
/// s = trunc(sqrt(|x| / F) F) with F = 128 or 32768, then
/// ((100 - c) |x| + c s) / 100 with the sign of x, clipped. The overviews
/// follow; the project counts a change and is saved when flagged.
void SaturateProjekt(ProjektInfo* project, int32_t c);

/// Raises the project to full level: the largest magnitude M over all
/// tracks is found (a float track's counts as a whole number, and -32768 as
/// 32767), then every 8-bit and 16-bit sample x becomes x F / M to the
/// nearest whole value, with F = 0x7F00 for 16 bits and 127 for 8, so that
/// the larger of the two peaks, whichever its sign, becomes F and nothing
/// clips. Float tracks are not
/// scaled. The overviews follow. Then the project counts a change, is saved
/// when its save flag is set and the slideshows using it are refreshed.
/// Nothing for a null or empty project or a silent one.
void NormalizeProjekt(ProjektInfo* project);

/// Reverses the frames of the marked range of every 8- and 16-bit track
/// (stereo frames keep their channel order). The overviews follow. Then the
/// change, refresh, redraw and save when flagged. Nothing for an empty range.
void ReverseProjektRange(ProjektInfo* project);

/// The surround effect: with two or more tracks the first two become
/// m = (l + r) / 2 and min(maximum, -m) (8-bit: the sum halved after
/// adding); a single 16-bit stereo track keeps its left samples and gets
/// min(maximum, -left) on the right. Other layouts stay. Then the change,
/// redraw, save when flagged and refresh.
void SurroundProjekt(ProjektInfo* project);

/// The step of a resample or time-stretch command.
struct ProcessStep {
    int32_t command; ///< kCommandResample or kCommandTimeStretch
    float factor; ///< destination length / source length
    int32_t method; ///< written back: 0 plain, 2 beat based
};
constexpr int32_t kCommandResample = 33133;
constexpr int32_t kCommandTimeStretch = 33134;

/// Resamples or time-stretches every track of `source` into the track of
/// the same index of `destination`, which has the new length and the
/// source's track layout (NewProcessedProjekt). The method (0 plain, 2 beat
/// based by the stretch option bits 0x40 and 0x80) is written into the
/// step. The destination's overviews are rebuilt, it counts the source's
/// changes plus one, its beat markers are rescaled by the factor, and after
/// a resample its rate becomes trunc(factor x source rate).
void ResampleOrStretchProjekt(ProjektInfo* source, ProjektInfo* destination, ProcessStep& step);

/// The feedback echo: every 8- and 16-bit sample at frame t >= D = L / n
/// gets level percent of the (already echoed) sample at t - D added,
/// clipped. Shows message 1933 and changes nothing when D >= L. The
/// overviews are rebuilt from frame D; the project counts a change and is
/// saved when flagged.
void EchoProjekt(ProjektInfo* project, int32_t divisor, int32_t level);

/// The five delays (samples) and unscaled gains (1/65536) of the reverb for
/// a base delay in milliseconds, the sample rate, the spacing in percent
/// and the interleaved channel count.
struct ReverbTaps {
    int64_t delay[5];
    int32_t gain[5];
};
ReverbTaps ComputeReverbTaps(int32_t baseDelayMs, int32_t rate, int32_t spacing, int32_t channels);

/// The five-tap feedback reverb of size 0, 1 or 2 on every 16-bit track
/// (others stay). A track whose longest tap lies beyond its length shows
/// message 1933 and stays; the last 10 samples are never written. The
/// overviews are rebuilt and the project counts a change.
void ReverbProjekt(ProjektInfo* project, int32_t size);

/// Clears the delayed outputs of the offline filter's left and right
/// resonators (set up with InitResonator).
void ResetResonatorState();

/// Replaces every 8- and 16-bit sample by the output of the preset's
/// resonator (0: 300 Hz wide 300 Hz, gain 0.2; 1: 1500/500, 0.5;
/// 2: 10000/2000, 1.7), clipped and cut toward zero; the delayed outputs
/// start from zero on each track. The overviews are rebuilt and the project
/// counts a change.
void FilterProjekt(ProjektInfo* project, int32_t preset);

} // namespace vistrel
