#include "tempo/TempoEstimation.h"

#include "tempo/RelatedTempos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace vistrel {

namespace {

/// Frames per minute: a period in frames is this / tempo.
constexpr float kFramesPerMinute = 2646000.0f;
/// Frames between analyses and between text updates.
constexpr int32_t kAnalysisFrames = 60000;
constexpr int32_t kTextFrames = 20000;
/// Bins that the peak search looks at.
constexpr int32_t kPeakBins = 4000;
/// Most clusters the peak search keeps.
constexpr int32_t kMaxClusters = 1000;
/// Distance within which a tapped or locked tempo matches a related tempo.
constexpr float kMatchDistance = 3.3325f;
/// The octave choice: the fastest tempo it doubles to, and the share of
/// half-beat positions with an onset from which they count as played.
constexpr float kOctaveHighest = 200.0f;
constexpr float kOctaveEvidence = 0.3f;
/// A swung beat: at least kSwungEvidence of the beats have an off-beat at
/// two thirds of the beat and at most kSwungMiddleAbsent one in their
/// middle. A tempo is not halved below kSwungHalfLowest.
constexpr float kSwungEvidence = 0.4f;
constexpr float kSwungMiddleAbsent = 0.15f;
constexpr float kSwungHalfLowest = 60.0f;
/// Where a swung off-beat falls in its beat: two thirds (2:1, a shuffle's
/// triplet feel) or three fifths (3:2).
constexpr double kTripletSwing = 2.0 / 3.0;
constexpr double kThreeTwoSwing = 3.0 / 5.0;
/// A 3:2 swing read as a shuffle of two thirds its tempo: at one and a half
/// times that tempo kThreeTwoEvidence or more of the beats have an off-beat
/// at three fifths of the beat.
constexpr float kThreeTwoEvidence = 0.8f;
/// Beats that are a swing's 1 and 3 (its backbeat between): at least
/// kBackbeatSwing of the double's beats have a swung off-beat.
constexpr float kBackbeatSwing = 0.2f;
/// How much more a beat must differ from the sound after it than from the
/// next beat for the double to be the beat.
constexpr float kBarContrast = 1.4f;
/// Beats alike by their sound class: kClassAlike or more of two beats in a
/// row carry the same class, and kClassAlike or more of the half-beats
/// sound in another class than their beat.
constexpr float kClassAlike = 0.8f;
/// A steady pulse: beats of which kPulseKickShare or more carry a kick,
/// whose loudness changes from one to the next by at most kPulseSteadiness
/// of it, with a sound between (nearly) every two of them (hats or bass on
/// the off-beats) softer than kPulseLightHalf of the beats.
constexpr float kPulseKickShare = 2.0f / 3.0f;
constexpr float kPulseSteadiness = 0.25f;
constexpr float kPulseHalfPresence = 0.95f;
constexpr float kPulseLightHalf = 0.6f;
/// The sound class of a kick (few zero crossings).
constexpr int32_t kKickClass = 3;

bool Near(float a, float b, float distance) { return std::fabs(a - b) < distance; }

void SetText(TempoAnalysis& a, const char* format, float tempo)
{
    std::snprintf(a.detectionText, sizeof a.detectionText, format, double(tempo));
}

void SetLockText(const BeatTracker& t, TempoAnalysis& a, float tempo)
{
    SetText(a, t.lockedSlot == kNoLockedSlot ? "Free %.1f" : "Locked %.1f", tempo);
}

/// Index of `position` in the beat ring, -1 when it is not there.
int32_t RingIndexOf(const BeatTracker& t, int32_t position)
{
    for (int32_t i = 0; i < kBeatRingSize; ++i)
        if (t.beatRing[i] == position)
            return i;
    return -1;
}

/// The next beat after `from` in `orderedBeats` whose distance lies strictly
/// inside 0.9..1.1 x `span`: of the first three, the one closest to `span`;
/// -1 when none.
int32_t FindBeatNear(const TempoAnalysis& a, int32_t from, float span)
{
    int32_t found = -1, seen = 0;
    float best = 0;
    for (int32_t i = 0; i < kBeatRingSize && seen < 3; ++i) {
        int32_t const beat = a.orderedBeats[i];
        if (beat == 0)
            continue;
        float const distance = float(beat - from);
        if (distance > 0.9f * span && distance < 1.1f * span) {
            ++seen;
            float const off = std::fabs(distance - span);
            if (found < 0 || off < best) {
                found = beat;
                best = off;
            }
        }
    }
    return found;
}

void DropHypothesis(BeatTracker& t, TempoHypothesis& h)
{
    if (h.marking) {
        t.analysis.secondCandidateIndex = kNoCandidateBeat;
        t.analysis.secondCandidateBeat = kNoCandidateBeat;
        t.analysis.candidateBeat = kNoCandidateBeat;
        t.analysis.candidateBeat2 = kNoCandidateBeat;
    }
    std::memset(&h, 0, sizeof h);
}

/// Accepts beat `e` as the next beat of `h`.
void AcceptBeat(BeatTracker& t, TempoHypothesis& h, int32_t e)
{
    h.misses = h.searches = h.skipped = 0;
    h.acceptCount = (h.acceptCount + 1) % 100;
    h.beatsCounted += 1;
    h.following = 1;
    h.intervalSum += float(e - h.lastAccepted);
    float const averageInterval = h.intervalSum / float(h.beatsCounted);
    float const average = kFramesPerMinute / averageInterval;
    float const current = kFramesPerMinute / float(h.period);
    if (average > current) {
        float const d = float(h.period) - averageInterval;
        h.period = int32_t(float(h.period) - 0.2f * d);
        if (Near(h.tempo, current, 0.5f) || h.beatsCounted >= 13)
            h.adjustedPeriod = int32_t(float(h.period) - 0.2f * d);
    } else if (average < current) {
        float const d = float(h.period) - averageInterval;
        h.period = int32_t(float(h.period) - 0.2f * d);
        h.adjustedPeriod = int32_t(float(h.period) - 0.2f * d);
    }
    if (h.adjustedPeriod != 0)
        h.currentTempo = kFramesPerMinute / float(h.adjustedPeriod);
    h.tempoDeviationSum += std::fabs(average - current);
    h.periodChangeSum += std::fabs(float(h.period - h.originalPeriod));

    int32_t const index = RingIndexOf(t, e);
    if (index > 0) {
        int32_t const soundClass = t.beatClass[index];
        int32_t const loudness = t.beatLoudness[index];
        h.classSum += soundClass;
        h.classChangeSum += std::abs(soundClass - h.lastClass);
        h.loudnessSum += loudness;
        h.loudnessChangeSum += std::abs(loudness - h.lastLoudness);
        int32_t offbeats = 0;
        for (int32_t i = 0; i < kBeatRingSize; ++i) {
            int32_t const beat = t.beatRing[i];
            if (beat != 0 && beat > h.lastAccepted + 1000 && beat < e - 1000
                && t.beatLoudness[i] >= h.lastLoudness - 1)
                ++offbeats;
        }
        h.offbeatSum += float(offbeats);
        h.lastClass = soundClass;
        h.lastLoudness = loudness;
        h.lastRingIndex = index;
    }
    if (h.marking)
        h.marksPlaced = 1;
    h.lastAccepted = e;
    h.beatsFollowed += 1;
    h.score = ScoreHypothesis(h, &h.secondaryScore);
}

/// The slot of the highest secondary score among slots 0..96 whose current
/// tempo lies within `distance` of `tempo`; -1 when none.
int32_t BestSecondaryNear(const BeatTracker& t, float tempo, float distance)
{
    int32_t best = -1;
    for (int32_t s = 0; s < kFollowedSlots; ++s) {
        TempoHypothesis const& h = t.hypotheses[s];
        if (!h.active || !Near(h.currentTempo, tempo, distance))
            continue;
        if (best < 0 || h.secondaryScore > t.hypotheses[best].secondaryScore)
            best = s;
    }
    return best;
}

/// Among active slots with current tempo within `distance` of `tempo` and a
/// score above 10, the one with the smallest period change; -1 when none.
int32_t SteadiestNear(const BeatTracker& t, float tempo, float distance)
{
    int32_t best = -1;
    for (int32_t s = 0; s < kFollowedSlots; ++s) {
        TempoHypothesis const& h = t.hypotheses[s];
        if (!h.active || h.score <= 10.0f || !Near(h.currentTempo, tempo, distance))
            continue;
        if (best < 0 || h.periodChangeSum < t.hypotheses[best].periodChangeSum)
            best = s;
    }
    return best;
}

} // namespace

void ClearTempoAnalysis(BeatTracker& t, TempoAnalysis& a)
{
    std::memset(t.hypotheses, 0, sizeof t.hypotheses);
    t.lockedSlot = kNoLockedSlot;
    t.switchPending = 0;
    std::memset(a.histogram, 0, sizeof a.histogram);
    std::memset(a.longHistogram, 0, sizeof a.longHistogram);
    std::memset(a.orderedBeats, 0, sizeof a.orderedBeats);
    a.tapElapsed = a.tapCount = a.lastTapCount = 0;
    a.referenceTempo = a.lockTempo = a.autoTempo = a.secondTempo = a.thirdTempo = a.matchedTempo = 0;
    std::memset(a.peakTempos, 0, sizeof a.peakTempos);
    std::memset(a.peakMasses, 0, sizeof a.peakMasses);
    std::memset(a.seededTempos, 0, sizeof a.seededTempos);
    a.chosenPeakTempo = 0;
    a.shownTempo = 0;
    a.shownKind = a.matchShown = a.freeShown = a.tapLocked = 0;
    a.noMatchCount = 0;
    a.locked = 0;
    a.confidence = 0;
    a.lockedTempo = 0;
    a.lockedSlot2 = 0;
    a.sureTempo = 0;
    a.switchCount = 0;
    a.previousMarkedSlot = kNoLockedSlot;
    a.detectionText[0] = '\0';
}

void UpdateTempoAnalysis(BeatTracker& t, int32_t frames, int32_t force, int32_t offset,
    const BeatSourceInfo& source, const BpmFinderExchange* exchange)
{
    TempoAnalysis& a = t.analysis;
    t.framesSinceAnalysis += frames;
    t.framesSinceText += frames;
    bool const due = t.framesSinceAnalysis > kAnalysisFrames;
    if (a.analysisForced || due || force == 1) {
        t.framesSinceAnalysis = 0;
        for (int32_t i = 0; i < kBeatRingSize; ++i) {
            int32_t const beat = t.beatRing[i];
            if (beat != 0)
                t.lateBeats[i] = beat - offset > 0 ? beat : 0;
        }
        AnalyseBeatIntervals(t, a, source, force);
        a.analysisForced = 0;
    }
    if (t.framesSinceText > kTextFrames || due) {
        t.framesSinceText = 0;
        if (exchange) {
            a.tapElapsed = exchange->elapsedQuarter * 4;
            a.tapCount = exchange->tapCount;
        }
        UpdateTempoText(t, a, source);
        SelectMarkedHypothesis(t, a.shownTempo, a, source);
    }
}

namespace {

    /// The beats of the ring that lie in the analysed audio, with their
    /// loudness, oldest first.
    struct RingOnset {
        int32_t position;
        float weight;
    };

    std::vector<RingOnset> RingOnsets(const BeatTracker& t)
    {
        std::vector<RingOnset> onsets;
        for (int32_t i = 0; i < kBeatRingSize; ++i)
            if (t.beatRing[i] > 0)
                onsets.push_back({ t.beatRing[i], float(t.beatLoudness[i]) + 1.0f });
        std::sort(onsets.begin(), onsets.end(), [](RingOnset const& x, RingOnset const& y) { return x.position < y.position; });
        return onsets;
    }

    /// Over the grid points phase + (k + offset) x period between the first
    /// and last onset: the mean loudness of the loudest onset within
    /// `tolerance` periods of each (with `loudness`), else the share of the
    /// points that have an onset there.
    enum class Measure { Presence, Loudness };

    float GridStrength(std::vector<RingOnset> const& onsets, double period, double phase, double offset,
        double tolerance, Measure measure)
    {
        if (onsets.size() < 2 || period <= 0)
            return 0;
        double const first = onsets.front().position;
        double const last = onsets.back().position;
        double const window = tolerance * period;
        double const k = std::ceil((first - phase) / period - offset - 1e-9);
        double sum = 0;
        int32_t points = 0;
        size_t cursor = 0;
        for (double g = phase + (k + offset) * period; g <= last; g += period) {
            while (cursor < onsets.size() && onsets[cursor].position < g - window)
                ++cursor;
            float loudest = 0;
            for (size_t j = cursor; j < onsets.size() && onsets[j].position <= g + window; ++j)
                loudest = std::max(loudest, measure == Measure::Loudness ? onsets[j].weight : 1.0f);
            sum += loudest;
            ++points;
        }
        return points > 0 ? float(sum / points) : 0.0f;
    }

} // namespace

namespace {

    /// The ring beat that the loudest grid of `period` runs through, and
    /// that grid's mean loudness (0 without beats).
    std::pair<double, float> LoudestPhase(std::vector<RingOnset> const& onsets, double period)
    {
        float bestOn = 0;
        double phase = 0;
        for (RingOnset const& o : onsets) {
            float const on = GridStrength(onsets, period, o.position, 0.0, 0.08, Measure::Loudness);
            if (on > bestOn) {
                bestOn = on;
                phase = o.position;
            }
        }
        return { phase, bestOn };
    }

} // namespace

float TempoOctaveEvidence(const BeatTracker& t, float tempo)
{
    if (tempo <= 0)
        return 0;
    std::vector<RingOnset> const onsets = RingOnsets(t);
    double const period = 2646000.0 / tempo;
    auto const [phase, on] = LoudestPhase(onsets, period);
    if (on <= 0)
        return 0;
    // Half-beat positions a little wider, for swung off-beats.
    return GridStrength(onsets, period, phase, 0.5, 0.14, Measure::Presence);
}

namespace {

    /// Over the grid of `tempo` through its loudest beats: the share of the
    /// beats with an off-beat at `swing` of the beat, and with one in its
    /// middle.
    struct Offbeats {
        float swung = 0;
        float middle = 0;
    };

    /// The phase moved onto the middle of the onsets that lie within 0.08
    /// periods of its grid: one beat, played a little late, would put the
    /// whole grid late by as much, and a 3:2 off-beat near its middle.
    double CentredPhase(std::vector<RingOnset> const& onsets, double period, double phase)
    {
        double sum = 0;
        int32_t count = 0;
        for (RingOnset const& o : onsets) {
            double const beats = (o.position - phase) / period;
            double const off = beats - std::round(beats);
            if (std::fabs(off) <= 0.08) {
                sum += off;
                ++count;
            }
        }
        return count > 0 ? phase + sum / count * period : phase;
    }

    /// Where the grid runs through: the loudest beat, or (Centred) the
    /// middle of the onsets around the grid through it.
    enum class GridPhase { Loudest, Centred };

    Offbeats MeasureOffbeats(
        const BeatTracker& t, float tempo, double swing, GridPhase where = GridPhase::Loudest)
    {
        Offbeats o;
        if (tempo <= 0)
            return o;
        std::vector<RingOnset> const onsets = RingOnsets(t);
        double const period = 2646000.0 / tempo;
        auto [phase, on] = LoudestPhase(onsets, period);
        if (on <= 0)
            return o;
        if (where == GridPhase::Centred)
            phase = CentredPhase(onsets, period, phase);
        o.middle = GridStrength(onsets, period, phase, 0.5, 0.06, Measure::Presence);
        o.swung = GridStrength(onsets, period, phase, swing, 0.06, Measure::Presence);
        return o;
    }

} // namespace

bool IsSwungBeat(const BeatTracker& t, float tempo)
{
    // Played late, at two thirds of the beat (2:1), and not in its middle.
    Offbeats const o = MeasureOffbeats(t, tempo, kTripletSwing);
    return o.swung >= kSwungEvidence && o.middle <= kSwungMiddleAbsent;
}

bool IsThreeTwoSwingOf(const BeatTracker& t, float shuffle)
{
    // A 3:2 swing's beats and off-beats (at three fifths of the beat) make a
    // grid of one and a half beats that runs through beat and off-beat in
    // turn: two thirds along it lies the next beat, its middle is empty, a
    // shuffle of its own. Its off-beats at three fifths sit on (nearly)
    // every beat of the faster grid, at least as regularly as the
    // shuffle's at two thirds of its own; a true shuffle's, a tenth of a
    // beat off, hardly ever.
    float const tempo = shuffle * 1.5f;
    if (tempo > kOctaveHighest)
        return false;
    float const threeTwo = MeasureOffbeats(t, tempo, kThreeTwoSwing).swung;
    return threeTwo >= kThreeTwoEvidence && threeTwo >= MeasureOffbeats(t, shuffle, kTripletSwing).swung;
}

bool HasSwungBackbeat(const BeatTracker& t, float tempo)
{
    // At the double (the music's beat) the sounds between the tempo's
    // beats are the backbeat, and the hats or ride between those come
    // late: at two thirds or three fifths of the double's beat, never in
    // its middle as a straight piece's sixteenths would. A 3:2 off-beat
    // lies a tenth of a beat from the middle: the grid runs through the
    // middle of the beats, not through one that came late.
    float const beat = tempo * 2;
    if (beat > kOctaveHighest)
        return false;
    Offbeats const triplet = MeasureOffbeats(t, beat, kTripletSwing, GridPhase::Centred);
    float const swung
        = std::max(triplet.swung, MeasureOffbeats(t, beat, kThreeTwoSwing, GridPhase::Centred).swung);
    return swung >= kBackbeatSwing && triplet.middle <= kSwungMiddleAbsent;
}

namespace {

    /// The strongest ring onset within `window` frames of `at`: its loudness
    /// and sound class; -1 loudness when none.
    struct GridSound {
        int32_t loudness = -1;
        int32_t soundClass = 0;
    };

    GridSound SoundAt(const BeatTracker& t, double at, double window)
    {
        GridSound found;
        for (int32_t i = 0; i < kBeatRingSize; ++i) {
            int32_t const beat = t.beatRing[i];
            if (beat > 0 && std::fabs(double(beat) - at) <= window && t.beatLoudness[i] > found.loudness) {
                found.loudness = t.beatLoudness[i];
                found.soundClass = t.beatClass[i];
            }
        }
        return found;
    }

    /// How different two sounds are: their loudness and their sound class
    /// (a kick against a snare or a hat).
    float SoundDistance(GridSound a, GridSound b)
    {
        return float(std::abs(std::max(0, a.loudness) - std::max(0, b.loudness)))
            + 3.0f * float(std::abs(a.soundClass - b.soundClass));
    }

} // namespace

BeatContrast MeasureBeatContrast(const BeatTracker& t, float tempo)
{
    BeatContrast c;
    if (tempo <= 0)
        return c;
    std::vector<RingOnset> const onsets = RingOnsets(t);
    if (onsets.size() < 4)
        return c;
    double const period = 2646000.0 / tempo;
    double const phase = LoudestPhase(onsets, period).first;
    double const first = onsets.front().position, last = onsets.back().position;
    double g = phase - std::floor((phase - first) / period) * period;
    int32_t beats = 0, halves = 0, pairs = 0, kicks = 0;
    int32_t classPairs = 0, classSame = 0, classHalves = 0, classDiffers = 0;
    float alternation = 0, contrast = 0, beatLoudness = 0, halfLoudness = 0, loudnessSteps = 0;
    GridSound previous;
    bool hasPrevious = false;
    for (; g + period / 2 <= last; g += period) {
        GridSound const beat = SoundAt(t, g, 0.08 * period);
        GridSound const half = SoundAt(t, g + period / 2, 0.08 * period);
        ++beats;
        beatLoudness += float(std::max(0, beat.loudness));
        kicks += beat.soundClass == kKickClass ? 1 : 0;
        if (half.loudness >= 0) {
            ++halves;
            halfLoudness += float(half.loudness);
        }
        contrast += SoundDistance(beat, half);
        // Class 0: no onset there, or one whose sound was not measured.
        if (beat.soundClass != 0 && half.soundClass != 0) {
            ++classHalves;
            classDiffers += beat.soundClass != half.soundClass ? 1 : 0;
        }
        if (hasPrevious) {
            alternation += SoundDistance(previous, beat);
            loudnessSteps += float(std::abs(std::max(0, previous.loudness) - std::max(0, beat.loudness)));
            ++pairs;
            if (previous.soundClass != 0 && beat.soundClass != 0) {
                ++classPairs;
                classSame += previous.soundClass == beat.soundClass ? 1 : 0;
            }
        }
        previous = beat;
        hasPrevious = true;
    }
    if (beats == 0 || pairs == 0)
        return c;
    c.halfPresence = float(halves) / float(beats);
    c.alternation = alternation / float(pairs);
    c.contrast = contrast / float(beats);
    c.beatLoudness = beatLoudness / float(beats);
    c.halfLoudness = halves > 0 ? halfLoudness / float(halves) : 0.0f;
    c.kickShare = float(kicks) / float(beats);
    c.loudnessAlternation = loudnessSteps / float(pairs);
    c.classAlike = classPairs > 0 ? float(classSame) / float(classPairs) : 0.0f;
    c.halfClassDiffers = classHalves > 0 ? float(classDiffers) / float(classHalves) : 0.0f;
    return c;
}

bool IsSteadyPulse(BeatContrast const& c)
{
    return c.beatLoudness > 0 && c.kickShare >= kPulseKickShare && c.halfPresence >= kPulseHalfPresence
        && c.loudnessAlternation <= kPulseSteadiness * c.beatLoudness
        && c.halfLoudness <= kPulseLightHalf * c.beatLoudness;
}

float ChooseTempoOctave(const BeatTracker& t, float tempo)
{
    if (tempo <= 0)
        return tempo;
    // A shuffle's beats: their off-beats come late, at two thirds of the
    // beat, which the straight grids below do not see. Read on its eighths
    // the tempo is twice the beat; read on every second beat, half of it.
    // A 3:2 swing can look like a shuffle of two thirds its tempo.
    float shuffle = 0;
    if (tempo / 2 >= kSwungHalfLowest && IsSwungBeat(t, tempo / 2))
        shuffle = tempo / 2;
    else if (IsSwungBeat(t, tempo))
        shuffle = tempo;
    else if (tempo * 2 <= kOctaveHighest && IsSwungBeat(t, tempo * 2))
        shuffle = tempo * 2;
    if (shuffle > 0)
        return IsThreeTwoSwingOf(t, shuffle) ? shuffle * 1.5f : shuffle;
    if (tempo * 2 > kOctaveHighest)
        return tempo;
    // A tempo whose every half-beat position carries an onset too, as the
    // snare between the kicks of every second beat does, follows only
    // every second beat of the music: the double is the beat. A click
    // track (nothing between the clicks) keeps its tempo.
    if (TempoOctaveEvidence(t, tempo * 2) >= kOctaveEvidence)
        return tempo * 2;
    // The beats of a bar differ from one to the next (kick and snare, a
    // loud first beat and a soft second); when the tempo's beats all sound
    // alike and what differs is the sound between them, its beats are the
    // bar's first and third and the double is the beat. Not so a kick
    // struck alike on every beat with lighter sounds (hats) between: a
    // dance or rock loop's four on the floor is the pulse itself, its
    // snare on 2 and 4 hidden under the kick. Unless what sounds between
    // the double's beats comes late, swung: then the tempo's beats are a
    // swing's 1 and 3 and the sounds between them its backbeat, its hats
    // too soft or too sparse to have made the double a shuffle above,
    // whether the beats are a steady pulse or differ from one to the next
    // (a kick now loud, now soft, with pickups) as much as from the
    // backbeat.
    BeatContrast const c = MeasureBeatContrast(t, tempo);
    if (c.halfPresence < kOctaveEvidence)
        return tempo;
    if (HasSwungBackbeat(t, tempo))
        return tempo * 2;
    if (IsSteadyPulse(c))
        return tempo;
    if (c.contrast > kBarContrast * c.alternation)
        return tempo * 2;
    // A beat's loudness is measured over a few milliseconds after its
    // onset, less than one cycle of a low kick, and where noise hides the
    // quiet before the attack the onset (and the window) wanders: a long
    // kick can then differ in loudness from the next kick as much as from
    // the clap between. Its sound class holds: beats that (nearly) all
    // carry the same class with another class (nearly) always between them
    // are the bar's first and third, as loudness would have shown.
    if (c.classAlike >= kClassAlike && c.halfClassDiffers >= kClassAlike)
        return tempo * 2;
    return tempo;
}

void AnalyseBeatIntervals(BeatTracker& t, TempoAnalysis& a, const BeatSourceInfo& source, int32_t /*force*/)
{
    bool const wrapped = t.beatRing[t.ringIndex] != 0;
    for (int32_t i = 0; i < kBeatRingSize; ++i)
        a.orderedBeats[i] = t.beatRing[wrapped ? (t.ringIndex + i) % kBeatRingSize : i];
    int32_t first = 0;
    for (int32_t i = 0; i < kBeatRingSize; ++i)
        if (a.orderedBeats[i] != 0 && a.orderedBeats[i] == t.firstBeat) {
            first = i;
            break;
        }

    for (int32_t i = std::max(0, first - 10); i < kBeatRingSize; ++i)
        for (int32_t j = 4; j <= 19 && i + j < kBeatRingSize && a.orderedBeats[i + j] != 0; ++j) {
            int32_t const d = a.orderedBeats[i + j] - a.orderedBeats[i];
            float const f = 26460000.0f / (float(d) * 0.25f);
            if (f >= 500.0f && f <= 1900.0f && f != 0.0f)
                a.histogram[int32_t(f)] += 1.0f;
        }

    FindTempoPeaks(t, a.histogram, source, a, 0);
    for (int32_t b = 0; b < 2000; ++b)
        a.longHistogram[b] += a.histogram[b];
    float tempo = FindTempoPeaks(t, a.longHistogram, source, a, 1);
    if (tempo == 0.0f)
        tempo = a.chosenPeakTempo;

    if (a.seedFromPeaks == 0)
        SeedHypothesesFromCandidates(t, a);
    else
        SeedHypothesesFromPeaks(t, a);
    RunHypotheses(t, a);

    float second = 0, third = 0;
    int32_t startIndex = 0, startBeat = 0, startBeat2 = 0;
    float const ranked = RankHypotheses(t, a, tempo, &second, &third, &startIndex, &startBeat, &startBeat2);
    if (a.locked == 1 && ranked != 0.0f)
        tempo = ranked;
    if (a.referenceTempo != 0.0f) {
        a.locked = 1;
        tempo = RefineTempoNear(t, a, a.referenceTempo);
    } else {
        tempo = ChooseTempoOctave(t, tempo);
    }
    a.autoTempo = tempo;
    a.secondTempo = second;
    a.thirdTempo = third;
    a.startIndex = startIndex;
    a.startBeat = startBeat;
    a.startBeat2 = startBeat2;
    std::memset(a.orderedBeats, 0, sizeof a.orderedBeats);
    std::memset(a.histogram, 0, sizeof a.histogram);
}

float FindTempoPeaks(BeatTracker& /*tracker*/, float* histogram, const BeatSourceInfo& /*source*/, TempoAnalysis& a,
    int32_t chooseHarmonic)
{
    static thread_local double work[kPeakBins];
    for (int32_t b = 0; b < kPeakBins; ++b)
        work[b] = histogram[b];
    int32_t total = 0;
    for (int32_t b = 3; b < kPeakBins; ++b)
        total = int32_t(double(total) + work[b]);
    if (total > 450)
        for (int32_t b = 0; b < kHistogramBins; ++b)
            histogram[b] = std::max(0.0f, histogram[b] - 1.0f);

    struct Cluster {
        float tempo;
        float mass;
    };
    static thread_local Cluster clusters[kMaxClusters];
    int32_t clusterCount = 0;
    bool inCluster = false;
    int32_t empties = 4;
    double weighted = 0, mass = 0;
    auto close = [&] {
        if (clusterCount < kMaxClusters && mass > 0)
            clusters[clusterCount++] = { float(weighted / mass * 0.1), float(mass) };
        inCluster = false;
        weighted = mass = 0;
    };
    for (int32_t b = 0; b < kPeakBins; ++b) {
        if (work[b] != 0) {
            if (!inCluster && empties >= 4)
                inCluster = true;
            if (inCluster) {
                weighted += work[b] * b;
                mass += work[b];
            }
            empties = 0;
        } else if (++empties == 4 && inCluster) {
            close();
        }
    }
    if (inCluster)
        close();

    std::stable_sort(clusters, clusters + clusterCount, [](const Cluster& x, const Cluster& y) { return x.mass > y.mass; });
    std::memset(a.peakTempos, 0, sizeof a.peakTempos);
    std::memset(a.peakMasses, 0, sizeof a.peakMasses);
    int32_t kept = 0;
    for (int32_t c = 0; c < clusterCount && kept < kTempoPeaks; ++c) {
        bool fresh = true;
        for (int32_t k = 0; k < kept; ++k)
            fresh = fresh && a.peakTempos[k] != clusters[c].tempo;
        if (!fresh)
            continue;
        a.peakTempos[kept] = clusters[c].tempo;
        a.peakMasses[kept] = clusters[c].mass;
        ++kept;
    }
    float result = a.peakTempos[0];
    if (chooseHarmonic) {
        float const harmonic = ChooseHarmonicTempo(a.peakTempos[0], a.peakTempos[1], a.peakTempos[2], a.peakTempos[3]);
        if (harmonic != 0.0f)
            result = harmonic;
    }
    a.chosenPeakTempo = result;
    return result;
}

float ChooseHarmonicTempo(float t0, float t1, float t2, float t3)
{
    float c[4] = { t0, t1, t2, t3 };
    for (int32_t pass = 0;; ++pass) {
        if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0)
            return 0;
        int32_t m = 0;
        for (int32_t k = 1; k < 4; ++k)
            if (c[k] > c[m])
                m = k;
        for (int32_t k = 0; k < 4; ++k)
            if (k != m && c[k] >= c[m])
                return 0;
        int32_t related = 0;
        for (int32_t k = 0; k < 4; ++k) {
            if (k == m || c[k] == 0)
                continue;
            float const ratio = c[m] / c[k];
            if ((ratio > 1.95f && ratio < 2.05f) || (ratio > 1.475f && ratio < 1.525f)
                || (ratio > 1.24f && ratio < 1.26f))
                ++related;
        }
        if (related >= (pass == 0 ? 2 : 1))
            return c[m];
        c[m] = 0;
    }
}

bool IsNewHypothesisTempo(const BeatTracker& t, float tempo)
{
    if (tempo == 0.0f)
        return true;
    for (int32_t s = 0; s < 99; ++s)
        if (Near(t.hypotheses[s].tempo, tempo, 1.0f))
            return false;
    return true;
}

void AddHypothesisGroup(BeatTracker& t, int32_t index, float tempo, TempoAnalysis& /*analysis*/, const int32_t* beats)
{
    if (tempo == 0.0f || index < 0 || index + 3 >= kBeatRingSize || beats[index + 1] == 0 || beats[index + 2] == 0
        || beats[index + 3] == 0)
        return;
    for (int32_t g = 0; g < 20; ++g) {
        if (t.hypotheses[g].active || t.hypotheses[g + 20].active || t.hypotheses[g + 40].active
            || t.hypotheses[g + 60].active)
            continue;
        for (int32_t k = 0; k < 4; ++k) {
            TempoHypothesis& h = t.hypotheses[g + 20 * k];
            std::memset(&h, 0, sizeof h);
            h.tempo = tempo;
            h.startBeat = beats[index + k];
            h.startIndex = index + k;
            h.active = 1;
            h.isNew = 1;
            h.slot = g + 20 * k;
            h.following = 1;
        }
        return;
    }
}

void SeedHypothesesFromPeaks(BeatTracker& t, TempoAnalysis& a)
{
    std::memset(a.seededTempos, 0, sizeof a.seededTempos);
    int32_t noted = 0;
    auto seed = [&](float tempo) {
        if (!IsNewHypothesisTempo(t, tempo))
            return;
        AddHypothesisGroup(t, 0, tempo, a, a.orderedBeats);
        if (tempo != 0.0f && noted < kTempoPeaks)
            a.seededTempos[noted++] = tempo;
    };
    for (int32_t p = 0; p < 6; ++p)
        seed(a.peakTempos[p]);
    seed(a.referenceTempo != 0.0f ? a.referenceTempo : a.peakTempos[6]);
}

void SeedHypothesesFromCandidates(BeatTracker& t, TempoAnalysis& /*analysis*/)
{
    RelatedTempoTable const& table = TheRelatedTempos();
    int32_t const count = std::min(table.count, kRelatedTempoEntries);
    auto seed = [&](int32_t slot, const RelatedTempoEntry& entry, int32_t row, bool pinned) {
        TempoHypothesis& h = t.hypotheses[slot];
        if (h.active || row < 0 || row >= kRelatedTempoRows)
            return;
        std::memset(&h, 0, sizeof h);
        h.tempo = entry.tempo;
        h.startBeat = entry.rows[row].alignedBeat;
        h.startIndex = entry.rows[row].snapshotIndex;
        h.active = h.isNew = h.following = 1;
        h.slot = slot;
        h.pinned = pinned ? 1 : 0;
    };
    for (int32_t i = 0; i < count; ++i) {
        RelatedTempoEntry const& entry = table.entries[i];
        if (81 + i < kHypothesisSlots && entry.firstPhaseRow != kNoRelatedRow)
            seed(81 + i, entry, entry.firstPhaseRow, i == 0);
        if (i <= 8 && entry.secondPhaseRow != kNoRelatedRow)
            seed(91 + i, entry, entry.secondPhaseRow, i == 0);
    }
}

void RunHypotheses(BeatTracker& t, TempoAnalysis& a)
{
    for (int32_t s = 0; s < kFollowedSlots; ++s)
        if (t.hypotheses[s].active)
            FollowHypothesis(t, t.hypotheses[s], a);
}

void RecordBeatMark(int32_t position, int32_t kind, int32_t value, BeatTracker& t)
{
    if (kind == 0) {
        int32_t const index = RingIndexOf(t, position);
        t.beatMarked[index >= 0 ? index : 0] = value;
        return;
    }
    for (int32_t i = 0; i < kBeatRingSize; ++i)
        if (t.gridBeats[i] != 0 && std::abs(t.gridBeats[i] - position) < 5000)
            return;
    t.gridBeats[t.gridWriteIndex] = position;
    t.gridWriteIndex = (t.gridWriteIndex + 1) % kBeatRingSize;
}

void FollowHypothesis(BeatTracker& t, TempoHypothesis& h, TempoAnalysis& a)
{
    if (h.isNew) {
        int32_t const slot = h.slot;
        float const tempo = h.tempo;
        int32_t const startBeat = h.startBeat, startIndex = h.startIndex, pinned = h.pinned;
        std::memset(&h, 0, sizeof h);
        h.tempo = tempo;
        h.startBeat = startBeat;
        h.startIndex = startIndex;
        h.pinned = pinned;
        h.slot = slot;
        h.active = h.following = 1;
        h.period = h.originalPeriod = int32_t(kFramesPerMinute / tempo);
        h.lastAccepted = startBeat;
        if (Near(tempo, a.confirmedTempo, 1.5f) && startBeat == a.candidateBeat)
            h.marking = 1;
        if (h.marking && !h.marksStarted) {
            RecordBeatMark(startBeat, 0, 1, t);
            h.marksStarted = 1;
        }
    }

    for (;;) {
        int32_t const span = std::max(0, a.analysisPosition - h.lastAccepted);
        if (float(h.period) * 1.2f > float(span))
            break;
        int32_t e = FindBeatNear(a, h.lastAccepted, float(h.period));
        if (e < 0) {
            bool waiting = false;
            for (int32_t n = h.skipped + 1; n <= 14; ++n) {
                if ((float(n) + 1.1f) * float(h.period) > float(span)) {
                    if (h.marking)
                        RecordBeatMark(h.lastAccepted + h.period, 1, 0, t);
                    h.skipped = n - 1;
                    waiting = true;
                    break;
                }
                if (n == 1)
                    ++h.singleGaps;
                else if (n == 2)
                    ++h.doubleGaps;
                else if (n == 3)
                    ++h.tripleGaps;
                ++h.searches;
                int32_t const p = FindBeatNear(a, h.lastAccepted, float(n) * float(h.period));
                if (p >= 0) {
                    if (h.marking)
                        RecordBeatMark(h.lastAccepted + (p - h.lastAccepted) / n, 1, 0, t);
                    e = p;
                    break;
                }
            }
            if (e < 0) {
                if (!waiting && h.period < span)
                    ++h.misses;
                break;
            }
        } else if (h.marking) {
            RecordBeatMark(e, 0, 1, t);
        }
        AcceptBeat(t, h, e);
    }

    if (a.seedFromPeaks != 1 && h.searches >= 10) {
        h.intervalSum = 0;
        h.beatsCounted = 0;
        DropHypothesis(t, h);
    }
}

float ScoreHypothesis(const TempoHypothesis& h, float* secondaryOut)
{
    float const a = float(h.beatsFollowed);
    if (h.periodChangeSum == 0.0f || h.beatsFollowed == 0 || h.tempoDeviationSum == 0.0f) {
        if (secondaryOut)
            *secondaryOut = 0;
        return 0;
    }
    float const meanClass = float(h.classSum) / a;
    float const meanLoudness = float(h.loudnessSum) / a;
    float const offbeatRate = h.offbeatSum / a;
    float const steadiness = h.classChangeSum != 0 ? a / float(h.classChangeSum) : 0.0f;
    float const offbeatPenalty = offbeatRate > 2.0f && offbeatRate < 3.2f ? 1.5f : 0.0f;
    float tempoPenalty = 0;
    if (h.currentTempo > 150.0f || h.currentTempo < 75.0f)
        tempoPenalty = 4;
    else if (h.tempo > 150.0f || h.tempo < 75.0f)
        tempoPenalty = 3;
    if (secondaryOut)
        *secondaryOut = 1.5f * meanClass + 0.25f * meanLoudness;
    return 10.0f * (a - float(h.singleGaps)) / a + 1.5f * (steadiness + meanClass) + 0.5f * meanLoudness
        - offbeatPenalty - tempoPenalty;
}

bool IsTempoKnown(const BeatTracker& t, float tempo, const TempoAnalysis& a)
{
    for (float peak : a.peakTempos)
        if (Near(peak, tempo, 1.0f))
            return true;
    for (int32_t s = 0; s < kFollowedSlots; ++s)
        if (t.hypotheses[s].active && Near(t.hypotheses[s].tempo, tempo, 1.0f))
            return true;
    return false;
}

float RankHypotheses(BeatTracker& t, TempoAnalysis& a, float fallback, float* second, float* third,
    int32_t* startIndex, int32_t* startBeat, int32_t* startBeat2)
{
    bool takesPart[kFollowedSlots];
    for (int32_t s = 0; s < kFollowedSlots; ++s) {
        TempoHypothesis const& h = t.hypotheses[s];
        takesPart[s] = h.active && IsTempoKnown(t, h.currentTempo, a);
    }
    int32_t best = -1;
    for (int32_t s = 0; s < kFollowedSlots; ++s)
        if (takesPart[s] && (best < 0 || t.hypotheses[s].score > t.hypotheses[best].score))
            best = s;
    *second = *third = 0;
    if (best < 0) {
        a.locked = 0;
        a.confidence = 0;
        return fallback;
    }
    TempoHypothesis& b = t.hypotheses[best];

    auto pickOther = [&](int32_t other, float refineDistance) -> std::pair<int32_t, float> {
        int32_t pick = -1;
        for (int32_t s = 0; s < kFollowedSlots; ++s) {
            TempoHypothesis const& h = t.hypotheses[s];
            if (!takesPart[s] || h.score == b.score || h.currentTempo == 0.0f || !(std::fabs(h.currentTempo - b.currentTempo) > 1.0f))
                continue;
            if (other >= 0) {
                TempoHypothesis const& o = t.hypotheses[other];
                if (h.score == o.score || !(std::fabs(h.currentTempo - o.currentTempo) > 1.0f))
                    continue;
            }
            if (pick < 0 || h.score > t.hypotheses[pick].score)
                pick = s;
        }
        if (pick < 0)
            return { -1, 0.0f };
        int32_t const steady = SteadiestNear(t, t.hypotheses[pick].currentTempo, refineDistance);
        return { pick, t.hypotheses[steady >= 0 ? steady : pick].currentTempo };
    };
    auto const [secondSlot, secondTempo] = pickOther(-1, 1.0f);
    *second = secondTempo;
    if (secondSlot >= 0)
        *third = pickOther(secondSlot, 1.1f).second;

    b.chosen = 1;
    b.chosenCount += 1;
    *startIndex = b.startIndex;
    *startBeat = b.startBeat;
    int32_t const steady = SteadiestNear(t, b.currentTempo, 1.0f);
    TempoHypothesis const& tempoSlot = t.hypotheses[steady >= 0 ? steady : best];
    // The best hypothesis may follow every second beat (or beat and
    // off-beat) of the music: the ring's onsets decide between its tempo,
    // the double and the half.
    float const tempo = ChooseTempoOctave(t, tempoSlot.currentTempo);
    *startBeat2 = tempoSlot.startBeat;

    if (b.beatsFollowed > 4 && b.score > 12.0f) {
        a.locked = 1;
        b.winCount += 1;
        a.lockedSlot2 = best;
        a.lockedTempo = tempo;
    } else {
        a.locked = 0;
    }

    int32_t otherWins = 0;
    for (int32_t s = 0; s < kFollowedSlots; ++s)
        if (s != best)
            otherWins = std::max(otherWins, t.hypotheses[s].winCount);
    int32_t const lead = b.winCount - otherWins;
    a.confidence = 0;
    if (lead > 2)
        a.confidence = 0.5f;
    if (lead > 4)
        a.confidence = 0.6f;
    if (lead > 6) {
        a.confidence = 0.7f;
        a.sureTempo = tempo;
        if (a.referenceTempo == 0.0f)
            a.referenceTempo = tempo;
    }
    if (lead > 10) {
        a.confidence = 0.8f;
        a.sureTempo = tempo;
    }
    if (lead > 20) {
        a.confidence = 1.0f;
        a.sureTempo = tempo;
    }
    return tempo;
}

float RefineTempoNear(const BeatTracker& t, const TempoAnalysis& /*analysis*/, float tempo)
{
    int32_t best = -1;
    for (int32_t s = 0; s < kFollowedSlots; ++s) {
        TempoHypothesis const& h = t.hypotheses[s];
        if (!h.active || !Near(h.currentTempo, tempo, 1.7f))
            continue;
        if (best < 0 || h.score > t.hypotheses[best].score)
            best = s;
    }
    if (best >= 0 && t.hypotheses[best].score != 0.0f)
        return t.hypotheses[best].currentTempo;
    return tempo;
}

void SelectMarkedHypothesis(BeatTracker& t, float shownTempo, TempoAnalysis& a, const BeatSourceInfo& /*source*/)
{
    float const r = a.referenceTempo;
    float const s = shownTempo;
    if (r == 0.0f && s == 0.0f)
        return;
    for (int32_t k = 0; k < kFollowedSlots; ++k)
        t.hypotheses[k].marking = 0;

    auto scoreOf = [&](int32_t slot) {
        float const secondary = t.hypotheses[slot].secondaryScore;
        return secondary != 0.0f ? secondary : 1.0f;
    };
    int32_t e = -1;
    float f = 0;
    if (r == 0.0f) {
        e = BestSecondaryNear(t, s, 1.0f);
        if (e >= 0)
            f = t.hypotheses[e].secondaryScore;
    } else if (a.candidateBeat >= 0) {
        for (int32_t k = 0; k < kFollowedSlots; ++k) {
            TempoHypothesis const& h = t.hypotheses[k];
            if (h.active && (h.pinned || Near(h.tempo, r, 1.75f)) && h.startBeat == a.candidateBeat)
                e = k;
        }
        if (e < 0)
            return;
        f = scoreOf(e);
    } else if (a.candidateBeat2 >= 0) {
        for (int32_t k = 0; k < kFollowedSlots; ++k) {
            TempoHypothesis const& h = t.hypotheses[k];
            if (h.active && Near(h.tempo, r, 2.5f) && h.startBeat == a.candidateBeat2)
                e = k;
        }
        if (e >= 0)
            f = scoreOf(e);
        int32_t const g = BestSecondaryNear(t, s, 1.0f);
        if (g >= 0 && t.hypotheses[g].secondaryScore > f + 0.1f && ++a.switchCount > 8) {
            e = g;
            f = t.hypotheses[g].secondaryScore;
        }
    }
    if (r != 0.0f && f == 0.0f) {
        e = BestSecondaryNear(t, r, 1.5f);
        f = e >= 0 ? t.hypotheses[e].secondaryScore : 0.0f;
    }
    if (e < 0)
        return;

    if (e != t.lockedSlot && t.lockedSlot >= 0 && t.lockedSlot < kHypothesisSlots) {
        TempoHypothesis& old = t.hypotheses[t.lockedSlot];
        if (old.markCount > 5) {
            t.switchPending = 1;
            a.previousMarkedSlot = t.lockedSlot;
        }
        old.markCount = 0;
    }
    if (t.switchPending) {
        if (t.hypotheses[e].markCount > 3)
            t.switchPending = 0;
        else if (a.previousMarkedSlot >= 0 && a.previousMarkedSlot < kFollowedSlots)
            t.hypotheses[a.previousMarkedSlot].marking = 1;
    }
    if (f > 0.0f) {
        TempoHypothesis& h = t.hypotheses[e];
        if ((r != 0.0f && a.candidateBeat >= 0) || (h.score > 2.0f && h.beatsFollowed > 4)) {
            h.marking = 1;
            a.markedBeat = h.startBeat;
            h.markCount += 1;
        }
        a.markChanged = e != t.lockedSlot ? 1 : 0;
        t.lockedSlot = e;
    }
}

void UpdateTempoText(BeatTracker& t, TempoAnalysis& a, const BeatSourceInfo& /*source*/)
{
    int32_t const taps = a.tapCount;
    if (taps > 0) {
        float tempo = 300.0f;
        if (a.tapElapsed != 0)
            tempo = std::min(300.0f, float(taps - 1) * 60000.0f / float(std::abs(a.tapElapsed)));
        if (taps < 5) {
            SetText(a, "Tap %.1f", tempo);
        } else {
            a.referenceTempo = a.shownTempo = tempo;
            a.shownKind = 2;
            a.matchShown = 0;
            a.lastTapCount = taps;
            if (!(a.tapLocked && Near(tempo, a.lockTempo, 2.0f))) {
                a.tapLocked = 0;
                SetLockText(t, a, tempo);
            }
        }
    }

    a.matchedTempo = 0;
    if (a.locked) {
        a.autoDeviation = std::fabs(a.referenceTempo - a.autoTempo);
        a.secondDeviation = std::fabs(a.referenceTempo - a.secondTempo);
        a.thirdDeviation = std::fabs(a.referenceTempo - a.thirdTempo);
    }
    RelatedTempoTable const& table = TheRelatedTempos();
    for (int32_t i = 0; i < std::min(table.count, kRelatedTempoEntries); ++i) {
        RelatedTempoEntry const& entry = table.entries[i];
        if (!Near(entry.tempo, a.referenceTempo, kMatchDistance))
            continue;
        a.matchedTempo = entry.tempo;
        if (taps > 3) {
            if (entry.selection >= 0 && entry.selection < kRelatedTempoRows) {
                a.chosenBeat = entry.rows[entry.selection].alignedBeat;
                a.candidateBeat = a.chosenBeat;
            }
            break;
        }
    }
    if (a.matchedTempo == 0.0f && a.locked) {
        float closest = kMatchDistance;
        float const tempos[3] = { a.autoTempo, a.secondTempo, a.thirdTempo };
        float const deviations[3] = { a.autoDeviation, a.secondDeviation, a.thirdDeviation };
        for (int32_t k = 0; k < 3; ++k)
            if (deviations[k] <= closest && deviations[k] < kMatchDistance) {
                closest = deviations[k];
                a.matchedTempo = tempos[k];
            }
    }
    if (a.matchedTempo == 0.0f && a.matchShown)
        a.noMatchCount += 1;

    if (taps % 4 == 0 && a.matchedTempo != 0.0f) {
        a.shownKind = 3;
        a.shownTempo = a.matchedTempo;
        SetLockText(t, a, a.matchedTempo);
        a.tapLocked = 1;
        a.lockTempo = a.referenceTempo;
    }
    if (taps > 0)
        return;
    if (a.matchedTempo != 0.0f) {
        a.shownKind = 3;
        a.confidence = 1.0f;
        a.matchShown = 1;
        a.noMatchCount = 0;
        return;
    }
    if (a.matchShown) {
        if (a.noMatchCount <= 5)
            return;
        if (a.autoTempo == 0.0f)
            std::snprintf(a.detectionText, sizeof a.detectionText, "???");
        else
            SetText(a, "Free %.1f", a.autoTempo);
        a.shownKind = 1;
        a.matchShown = 0;
        a.freeShown = 1;
        return;
    }
    if (a.lastTapCount > 0) {
        if (!a.freeShown) {
            SetText(a, "Tap %.1f", a.referenceTempo);
            a.shownKind = 2;
        }
        return;
    }
    a.shownKind = 1;
    a.shownTempo = a.autoTempo;
    if (a.autoTempo == 0.0f)
        std::snprintf(a.detectionText, sizeof a.detectionText, "???");
    else
        SetText(a, a.confidence >= 0.5f ? "Auto %.1f" : "Auto ? %.1f", a.autoTempo);
}

} // namespace vistrel
