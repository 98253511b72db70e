#pragma once
// The spectral editor's measurement of the material: the average magnitude
// spectrum of a range written into the analysis array of a curve set, the
// static set over the first seconds of the range, the dynamic start and end
// sets over half a second at the range's beginning and end.
//
// Thread: the user-interface thread; stops after the current frame when
// KeepProcessing is cleared.

#include <cstdint>

#include "Dsp/spectral/SpectralTrackIO.h"

namespace vistrel {

struct ProjektInfo;
struct SpectralCurveSet;

/// The message of a range too short for the resolution (2048), and for
/// larger resolutions.
extern const char* const kSpectralRangeTooShort;
extern const char* const kSpectralRangeTooShortLower;

/// The frames of one analysis (for the caller's checks): F, the hop and
/// whether a partial last frame was added.
struct SpectralAnalysisFrames {
    int64_t frames = 0;
    int32_t hop = 0;
    bool partial = false;
};

/// The frame count and hop of a range of `length` samples at the settings'
/// resolution and `Analyse_Precision`.
SpectralAnalysisFrames SpectralAnalysisLayout(int64_t length);

/// Adds the magnitude spectrum of `channel` (0 left, 1 right) of
/// [start, start + length) into `set.analysis`; `firstOfTwo` leaves the sums
/// unnormalised for the second channel, `bothChannels` divides by 2F.
/// 1; 0 when a sample pointer cannot be made.
int AnalyseSpectrum(const SpectralSource& source, int32_t channel, int64_t start, int64_t length,
    SpectralCurveSet& set, bool firstOfTwo, bool bothChannels);

/// The analysis pass with its length check: a range shorter than the
/// resolution allows shows the message and analyses nothing (returns 1).
/// Clears the set's analysis first.
int RunSpectralAnalysis(const SpectralSource& source, int64_t start, int64_t length, SpectralCurveSet& set);

/// Analyses `project` (a slideshow: the first selected object's source
/// range; a wave project: all of it) into the set of the current `Mode`,
/// `seconds` long (0: the whole range). 1; 0 when the material cannot be
/// read.
int AnalyseProjektRange(ProjektInfo* project, double seconds);

/// The three sets as the editor's opening analyses them: static over
/// `Anal_Frames` seconds, start and end over half a second; `Mode` kept.
void AnalyseSpectralSets(ProjektInfo* project);

} // namespace vistrel
