#pragma once
// The rhythmic gater's program-wide settings: the mode (volume or filter),
// the number of sound segments, the sixteen faders with the level, centre
// frequency and bandwidth of each step, the sequence of played segments,
// and the segment tables of the range being gated. They live as long as the
// program runs; the gater dialog changes them, the offline gate and the
// preview read them.
//
// With more than 16 segments the sequence applies within each group of 16:
// output position p plays segment 16 x (p / 16) + sequence[p mod 16] with the
// level (or filter) of step p mod 16.
//
// Thread: the user-interface thread (the preview fill reads them there too).

#include "engine/core/Rand15.h"

#include <cstdint>

namespace vistrel {

constexpr int32_t kGaterSteps = 16;
constexpr int32_t kGaterMaxSegments = 128;
constexpr int32_t kGaterFaderMax = 200;
constexpr int32_t kGaterFaderDefault = 100;

struct GaterSettings {
    int16_t volumeMode = 0; ///< radio "Volume" on; both 0 before the first opening
    int16_t filterMode = 0; ///< radio "Filter" on
    int16_t segmentCount = 0; ///< 16, 32, 64 or 128
    int16_t faderValue[kGaterSteps] = {}; ///< 0 .. 200
    int16_t stepLevel[kGaterSteps] = {}; ///< percent (volume) or 10 x floor(log10(frequency)) (filter)
    int16_t stepFrequency[kGaterSteps] = {}; ///< Hz, filter mode
    int16_t stepBandwidth[kGaterSteps] = {}; ///< Hz, frequency / 2
    int32_t sequence[kGaterSteps] = {}; ///< segment played at each position of a group
    float segmentLength = 0.0f; ///< sample units of one segment
    int32_t segmentStart[kGaterMaxSegments] = {}; ///< first sample unit of each segment
    int32_t segmentEnd[kGaterMaxSegments] = {}; ///< last sample unit of each segment
    int32_t currentSegment = 0;
    int32_t currentStep = 0;
};

/// The program's gater settings.
GaterSettings& TheGaterSettings();

/// The generator behind the dialog's "Random" buttons: the program's
/// 15-bit generator, which tests seed.
Rand15& GaterRandom();

/// The defaults of the first opening: volume mode, 16 segments, every
/// fader and level 100, the identity sequence, the segment tables cleared
/// and `segmentLength` = `length` / 16.
void SetGaterDefaults(GaterSettings& s, int32_t length);

/// The filter of one fader position: centre 10^(fader x 0.00909090909090909
/// + 2.6) Hz truncated, bandwidth centre / 2, level 10 x floor(log10(centre)).
struct GaterFilterStep {
    int16_t frequency;
    int16_t bandwidth;
    int16_t level;
};
GaterFilterStep GaterFilterOfFader(int32_t fader);

/// Fader `step` := `value` (clamped to 0 .. 200), and the step's level (volume
/// mode) or filter (filter mode) follows.
void SetGaterFader(GaterSettings& s, int32_t step, int32_t value);
/// Every step recomputed from its fader for the current mode.
void RecomputeGaterSteps(GaterSettings& s);
/// Switches to volume (`filter` false) or filter mode; the steps follow.
void SetGaterMode(GaterSettings& s, bool filter);

/// The segment count one spin further: 16 -> 32 -> 64 -> 128 -> 16 (`up`),
/// the reverse going down.
int16_t NextGaterSegmentCount(int16_t count, bool up);
/// Sequence position `position` one segment up (15 wraps to 0) or down
/// (0 wraps to 15).
void SpinGaterSequence(GaterSettings& s, int32_t position, bool up);

/// "Random" of the faders: each fader := draw x 200 / 32767, steps recomputed.
void RandomGaterFaders(GaterSettings& s, Rand15& random);
/// "Random" of the sequence: each position := draw mod 16.
void RandomGaterSequence(GaterSettings& s, Rand15& random);
/// "Reset" of the faders: all 100, steps recomputed.
void ResetGaterFaders(GaterSettings& s);
/// "Reset" of the sequence: the identity.
void ResetGaterSequence(GaterSettings& s);
/// "Reset All": 16 segments, faders 100, the identity sequence.
void ResetGaterAll(GaterSettings& s);

/// The segment tables of a range of `length` frames from sample unit
/// `start` with `channels` interleaved channels: `segmentLength` :=
/// length x channels / segmentCount and segment i spans the units from
/// start + round(i x segmentLength) to the unit before the next segment's
/// first. With two channels every boundary lies on the channel's own units:
/// even (`evenUnits`, the left channel) or odd (the right), so that the
/// segments of a channel follow each other without overlapping.
void ComputeGaterSegments(GaterSettings& s, int32_t start, int32_t length, int32_t channels, bool evenUnits);
/// The segment holding sample unit `position` (0 when none), also set as
/// `currentSegment`, with `currentStep` = segment mod 16.
int32_t FindGaterSegment(GaterSettings& s, int32_t position);

/// The segment output position `position` plays.
int32_t GaterPlayedSegment(const GaterSettings& s, int32_t position);
/// Whether the played segment of `position` fades in (its source
/// predecessor is not what plays before it, or it opens a group of 16) and
/// out (its source successor is not what plays after it, or it ends a group).
bool GaterFadesIn(const GaterSettings& s, int32_t position);
bool GaterFadesOut(const GaterSettings& s, int32_t position);

} // namespace vistrel
