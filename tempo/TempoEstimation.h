#pragma once
// Tempo estimation on the beat ring of a beat tracker: an interval histogram
// of the recent beats gives tempo candidates; tempo hypotheses seeded from
// them follow the beats with an adapting period and are scored; a ranking
// gives the tempo, two alternatives, a lock and a confidence; and the
// detection text of the BPM Finder reflects the automatic, tapped or
// matched tempo. Tempos are in BPM; a period in frames is 2646000 / tempo.
//
// Thread: the thread that feeds the tracker. Fixed arrays only; nothing
// allocates.

#include "tempo/BeatTracker.h"
#include "tempo/BpmFinderExchange.h"

#include <cstdint>

namespace vistrel {

/// Called after every fed block with the frames fed. Analyses when forced
/// (the analysis's flag or `force` = 1) or after more than 60000 frames;
/// updates the text and the marked hypothesis after more than 20000 frames
/// (or with a due analysis), copying the tap words of `exchange` first when
/// one is given. Beats of the ring go to the late-beat list relative to
/// `offset`. The caller keeps `analysisPosition` at the frames fed.
void UpdateTempoAnalysis(BeatTracker& tracker, int32_t frames, int32_t force, int32_t offset,
    const BeatSourceInfo& source, const BpmFinderExchange* exchange);

/// One analysis: histogram of the beat intervals, peaks, seeding and
/// following of the hypotheses, ranking. Stores `autoTempo`, `secondTempo`,
/// `thirdTempo` and the reference beats.
void AnalyseBeatIntervals(BeatTracker& tracker, TempoAnalysis& analysis, const BeatSourceInfo& source, int32_t force);

/// The clusters of `histogram` (the seven heaviest go to `peakTempos` and
/// `peakMasses`) and the heaviest one's tempo, or with `chooseHarmonic` the
/// harmonic choice of the four heaviest. A histogram whose total exceeds 450
/// loses one vote per bin.
float FindTempoPeaks(BeatTracker& tracker, float* histogram, const BeatSourceInfo& source, TempoAnalysis& analysis,
    int32_t chooseHarmonic);

/// The largest of four tempos when the others are its halves, two thirds or
/// four fifths often enough; 0 when none qualifies.
float ChooseHarmonicTempo(float t0, float t1, float t2, float t3);

/// The share of the half-beat positions of `tempo`'s grid (through the
/// ring beat its loudest grid runs through) that hold an onset of the
/// ring; 0 without beats.
float TempoOctaveEvidence(const BeatTracker& tracker, float tempo);
/// The sounds of a tempo's grid: how many half-beat positions hold an
/// onset, how much a beat differs from the next (a kick against a snare, a
/// loud against a soft beat: the music's bar) and how much a beat differs
/// from the half-beat after it; the mean loudness of the beats and of the
/// half-beats that sound, the share of the beats that carry a kick, and
/// how much the loudness changes from one beat to the next. By sound class
/// alone (beats whose sound was measured): the share of two beats in a row
/// that carry the same class, and of beats whose half-beat sounds in
/// another class.
struct BeatContrast {
    float halfPresence = 0;
    float alternation = 0;
    float contrast = 0;
    float beatLoudness = 0;
    float halfLoudness = 0;
    float kickShare = 0;
    float loudnessAlternation = 0;
    float classAlike = 0;
    float halfClassDiffers = 0;
};
BeatContrast MeasureBeatContrast(const BeatTracker& tracker, float tempo);
/// Whether the grid is a steady pulse: a kick on (nearly) every beat, the
/// beats struck alike, a lighter sound between every two of them (four on
/// the floor, hats or bass on the off-beats).
bool IsSteadyPulse(BeatContrast const& contrast);

/// The tempo, or its double (up to 200 BPM) when the ring's onsets show
/// that the tempo follows every second beat: the double's off-beats (the
/// quarter positions of the tempo's grid) are played, or the tempo's beats
/// sound alike while the sounds between them differ from them (in loudness
/// and sound class, or in sound class alone), unless they are a steady
/// pulse; or the double's beats have swung off-beats (HasSwungBackbeat),
/// steady pulse or not. First a shuffle's grid decides (IsSwungBeat): the
/// half when the tempo follows its swung eighths (not below 60 BPM), the
/// tempo when its own off-beats are swung, the double when the double's
/// are; and one and a half times that when it is a 3:2 swing's
/// (IsThreeTwoSwingOf).
float ChooseTempoOctave(const BeatTracker& tracker, float tempo);
/// Whether the tempo's grid (through the ring beat its loudest grid runs
/// through) is a shuffle's beat: most of its off-beats are played at two
/// thirds of the beat (swung 2:1) and hardly any in the middle.
bool IsSwungBeat(const BeatTracker& tracker, float tempo);
/// Whether a shuffle's tempo is two thirds of a 3:2 swing's: at one and a
/// half times it (up to 200 BPM) nearly every beat has an off-beat at three
/// fifths of the beat, as many or more than the shuffle has at two thirds.
bool IsThreeTwoSwingOf(const BeatTracker& tracker, float shuffle);
/// Whether the tempo's beats are a swing's 1 and 3 with the backbeat
/// between: at the double (up to 200 BPM, its grid through the middle of
/// the onsets on it) some of the beats have an off-beat at two thirds or
/// three fifths of the beat and hardly any in the middle.
bool HasSwungBackbeat(const BeatTracker& tracker, float tempo);

void SeedHypothesesFromPeaks(BeatTracker& tracker, TempoAnalysis& analysis);
void SeedHypothesesFromCandidates(BeatTracker& tracker, TempoAnalysis& analysis);
/// Four phase variants of `tempo` starting on beats index..index+3 of `beats`.
void AddHypothesisGroup(BeatTracker& tracker, int32_t index, float tempo, TempoAnalysis& analysis, const int32_t* beats);
void RunHypotheses(BeatTracker& tracker, TempoAnalysis& analysis);
void FollowHypothesis(BeatTracker& tracker, TempoHypothesis& h, TempoAnalysis& analysis);
float ScoreHypothesis(const TempoHypothesis& h, float* secondaryOut);
float RankHypotheses(BeatTracker& tracker, TempoAnalysis& analysis, float fallback, float* second, float* third,
    int32_t* startIndex, int32_t* startBeat, int32_t* startBeat2);
float RefineTempoNear(const BeatTracker& tracker, const TempoAnalysis& analysis, float tempo);
bool IsTempoKnown(const BeatTracker& tracker, float tempo, const TempoAnalysis& analysis);
bool IsNewHypothesisTempo(const BeatTracker& tracker, float tempo);
/// Kind 0 flags the ring entry holding `position` (entry 0 when none) with
/// `value`; kind 1 adds a grid beat unless one lies within 5000 frames.
void RecordBeatMark(int32_t position, int32_t kind, int32_t value, BeatTracker& tracker);

void SelectMarkedHypothesis(BeatTracker& tracker, float shownTempo, TempoAnalysis& analysis, const BeatSourceInfo& source);
/// Writes `detectionText` ("Auto 120.0", "Tap 120.0", "Free 120.0", ...).
void UpdateTempoText(BeatTracker& tracker, TempoAnalysis& analysis, const BeatSourceInfo& source);

/// Zeroes the hypotheses (no marked slot), the histograms, the ordered
/// beats and the tap, tempo, shown-tempo and lock fields.
void ClearTempoAnalysis(BeatTracker& tracker, TempoAnalysis& analysis);

} // namespace vistrel
