/*
 * Finds the tempo and first beat of a range of sound and lays a metronome over that range while it
 * plays. PrepareBpmFinder tracks the range without a given grid, settles on a tempo, a beat and
 * related tempos, and leaves them in the one shared engine object; ApplyBpmFinderTempo then tracks
 * again with that tempo held. In both analysis and playback, beats go into a click ring, and
 * MixMetronome turns that ring into clicks, bar counts and split positions. Playback depends on
 * the shown tempo, chosen beat and range already in the engine, and its first block resets the
 * click state.
 */
#include "tempo/BpmFinderEngine.h"

#include "Dsp/SampleBlockIO.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "engine/core/KeepProcessing.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "resources/StringTable.h"
#include "tempo/BeatAnalysisRuns.h"
#include "tempo/GlobalStretchCore.h"
#include "tempo/RelatedTempos.h"
#include "tempo/TempoEstimation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kPreRollFrames = 90000;
    constexpr int32_t kFirstAnalysisFrames = 45000;
    constexpr int32_t kFirstGridFrames = 25000;
    constexpr int32_t kNoClick = -999;
    constexpr float kUnknownPeriod = 20000.0f;

    // Frames per beat at 44100 Hz: 44100 * 60 = 2646000, so 120 BPM gives 22050. A tempo of zero
    // or less gives a fixed period, so callers can divide by the result.
    float PeriodOf(float tempo) { return tempo > 0 ? 2646000.0f / tempo : kUnknownPeriod; }

    /// The tempo the grid and the metronome follow: the reference tempo,
    /// else the shown one.
    float GridTempo(const BeatTracker& t)
    {
        if (t.analysis.referenceTempo > 0)
            return t.analysis.referenceTempo;
        return t.analysis.shownTempo;
    }

    // Logs one click in a ring that overwrites its oldest entry when full. Kind is 1 for a
    // downbeat and 2 for another beat; source is the ring beat behind the click, or 0 when the
    // click was filled in between two beats.
    void AddClicked(BeatTracker& t, int32_t position, int32_t kind, int32_t source, int32_t bar)
    {
        int32_t const i = t.clickedWriteIndex;
        t.clickedPositions[i] = position;
        t.clickedKinds[i] = kind;
        t.clickedSources[i] = source;
        t.clickedBars[i] = bar;
        t.clickedWriteIndex = (i + 1) % kBeatRingSize;
    }

    void AddToSplitList(int32_t position)
    {
        // A null list means nobody is collecting. Only positions beyond the last entry get in, so
        // the list stays strictly ascending and repeats are dropped; callers pass -1 for a click
        // that starts no bar.
        std::vector<uint32_t>* list = TheBpmFinderEngine().splitList;
        if (list && position >= 0 && (list->empty() || uint32_t(position) > list->back()))
            list->push_back(uint32_t(position));
    }

    // Empties both click rings. The value marks free slots: kNoClick is needed where a block
    // starts at frame 0, since MixMetronome would take a 0 there for a real beat.
    void ClearClickRings(BeatTracker& t, int32_t value)
    {
        std::fill(std::begin(t.clickBeats), std::end(t.clickBeats), value);
        std::fill(std::begin(t.clickFlags), std::end(t.clickFlags), 0);
        t.clickWriteIndex = 0;
        std::fill(std::begin(t.clickedPositions), std::end(t.clickedPositions), 0);
        std::fill(std::begin(t.clickedKinds), std::end(t.clickedKinds), 0);
        std::fill(std::begin(t.clickedSources), std::end(t.clickedSources), 0);
        std::fill(std::begin(t.clickedBars), std::end(t.clickedBars), 0);
        t.clickedWriteIndex = 0;
    }

    /// Reads `frames` frames from range position `position` (relative) into
    /// the engine's block as float stereo.
    void ReadBlock(BpmFinderEngine& e, SampleInfo* first, SampleInfo* second, int32_t rangeStart, int32_t position,
        int32_t frames, int32_t length, std::vector<float>& out)
    {
        // Starts as silence, so a null first track yields a silent block of full size. The 16
        // spare floats lie beyond the frames asked for.
        out.assign(size_t(frames) * 2 + 16, 0.0f);
        if (!first)
            return;
        // Two mono tracks are read as a left and right pair; a single mono track is read alone and
        // copied to both channels below, so callers get interleaved stereo in every case.
        bool const mono = first->channels != 2 && !second;
        std::vector<float> monoBuffer;
        BlockIoArgs args;
        args.trackA = first;
        args.trackB = first->channels == 2 ? nullptr : second;
        args.sourceLength = length;
        args.end = frames;
        args.trackPosition = int64_t(rangeStart) + position;
        args.floatScaleOrSingleChannel = 1;
        if (mono) {
            monoBuffer.assign(size_t(frames) + 8, 0.0f);
            args.workBuffer = monoBuffer.data();
            args.singleChannelOrSkipFloor = 1;
            ReadSampleBlockAsFloat(args);
            for (int32_t j = 0; j < frames; ++j)
                out[2 * size_t(j)] = out[2 * size_t(j) + 1] = monoBuffer[size_t(j)];
        } else {
            args.workBuffer = out.data();
            ReadSampleBlockAsFloat(args);
        }
        (void)e;
    }

    BeatSourceInfo SourceOf(int32_t length)
    {
        BeatSourceInfo source;
        // At least one frame, so an empty range does not give a zero source length.
        source.srcLength = source.srcEnd = std::max(length, 1);
        return source;
    }

} // namespace

BpmFinderEngine& TheBpmFinderEngine()
{
    static BpmFinderEngine engine;
    return engine;
}

bool BpmFinderSplitCollecting() { return TheBpmFinderEngine().splitList != nullptr; }

float MetronomeLevel(int32_t faderValue)
{
    // The integer division makes steps of 1 dB for every five fader units: 100 gives 0 dB (1.0),
    // 59 gives -9 dB (about 0.35) and 0 gives -20 dB (0.1). The fader therefore never silences the
    // clicks; muting is a separate flag.
    return float(std::pow(10.0, double(faderValue / 5 - 20) * 0.05));
}

void MakeClickTables(float* high, float* low, int32_t length)
{
    // Plain sines of 1000 Hz and 500 Hz at 44100 Hz, so downbeats sound an octave above the other
    // beats. They have unit amplitude; MixMetronome scales them to sample range.
    for (int32_t i = 0; i < length; ++i) {
        high[i] = float(std::sin(double(i) * 0.14247586223131323));
        low[i] = float(std::sin(double(i) * 0.07123793111565661));
    }
}

void AddClickBeat(BeatTracker& t, int32_t beat, int32_t flag, float period)
{
    // Only the newest entry is compared, so beats must come in ascending order. A beat nearer than
    // a third of a period counts as the same beat: at a period of 22050 with the last beat at
    // 22050, 29000 is dropped and 44100 is taken. A last entry of kNoClick or 0 means there is
    // nothing to compare with.
    int32_t const last = t.clickBeats[(t.clickWriteIndex + kBeatRingSize - 1) % kBeatRingSize];
    if (last != kNoClick && last != 0 && std::abs(float(beat - last)) < period / 3.0f)
        return;
    t.clickBeats[t.clickWriteIndex] = beat;
    t.clickFlags[t.clickWriteIndex] = flag;
    t.clickWriteIndex = (t.clickWriteIndex + 1) % kBeatRingSize;
}

void PlaceGridBeat(BeatTracker& t, int32_t beat, float period)
{
    // The next beat is expected one period on, within a tenth of a period either way. For a beat
    // at 22050 and a period of 22050 the window runs from 41895 to 46305.
    float const next = float(beat) + period;
    float const lo = next - 0.1f * period;
    float const hi = next + 0.1f * period;
    // A detected beat of the next eight after `beat` in the window: the
    // grid follows it (marked ones first).
    int32_t found = 0;
    // The first pass accepts only marked beats, the second only unmarked ones. Both kinds use up
    // the limit of eight, and the ring is walked from ringIndex, not sorted by time.
    for (int pass = 0; pass < 2 && !found; ++pass) {
        int32_t seen = 0;
        for (int32_t k = 0; k < kBeatRingSize && seen < 8; ++k) {
            int32_t const i = (t.ringIndex + k) % kBeatRingSize;
            int32_t const b = t.beatRing[i];
            if (b <= beat)
                continue;
            ++seen;
            if ((pass == 0) != (t.beatMarked[i] != 0))
                continue;
            if (float(b) >= lo && float(b) < hi) {
                found = b;
                break;
            }
        }
    }
    bool gridThere = false;
    for (int32_t g : t.gridBeats)
        if (g != 0 && float(g) >= lo && float(g) < hi)
            gridThere = true;
    // A grid beat already in the window stays, even if a detected beat was found, so repeated
    // calls add no duplicates. Without a detected beat the prediction lies just before the exact
    // spot: 43899 rather than 44100 in the example above.
    if (!gridThere) {
        int32_t const predicted = found ? found : int32_t(lo + period / 11.0f);
        t.gridBeats[t.gridWriteIndex] = predicted;
        t.gridWriteIndex = (t.gridWriteIndex + 1) % kBeatRingSize;
    }
    // Nothing between two grid beats: marks and grid beats there go.
    float const w = 0.2f * period;
    // Clears the stretch from a fifth of a period after the beat to a fifth before the next, 26460
    // to 39690 in the example. Detected beats lose only their mark and stay in the ring; grid
    // beats become 0, which is a free slot.
    for (int32_t i = 0; i < kBeatRingSize; ++i) {
        float const b = float(t.beatRing[i]);
        if (t.beatRing[i] != 0 && b > float(beat) + w && b < next - w)
            t.beatMarked[i] = 0;
        float const g = float(t.gridBeats[i]);
        if (t.gridBeats[i] != 0 && g > float(beat) + w && g < next - w)
            t.gridBeats[i] = 0;
    }
}

void UpdateGridBeats(BeatTracker& t, int32_t from, int32_t to, int32_t chosenBeat, float tempo)
{
    float const period = PeriodOf(tempo);
    // Detected marked beats and grid beats of the block in time order.
    std::vector<std::pair<int32_t, int32_t>> beats;
    // The beats are copied before the loop below changes the rings, so a grid beat that
    // PlaceGridBeat adds is not walked in the same call. Grid beats must lie after the chosen
    // beat; marked detected beats need only lie in the block.
    for (int32_t i = 0; i < kBeatRingSize; ++i) {
        if (t.beatRing[i] != 0 && t.beatMarked[i] && t.beatRing[i] >= from && t.beatRing[i] < to)
            beats.push_back({ t.beatRing[i], 1 });
        if (t.gridBeats[i] != 0 && t.gridBeats[i] >= from && t.gridBeats[i] < to && t.gridBeats[i] > chosenBeat)
            beats.push_back({ t.gridBeats[i], 0 });
    }
    // AddClickBeat compares with the last entry only, so it needs time order. At equal positions
    // the grid beat (0) sorts first and the detected one is then dropped as too near.
    std::sort(beats.begin(), beats.end());
    for (auto [beat, marked] : beats) {
        PlaceGridBeat(t, beat, period);
        AddClickBeat(t, beat, marked, period);
    }
}

// Returns how many beats after `beat` the next bar line falls, in 4/4 from a known downbeat, or
// -999 when no answer is clear. With a period of 22050, a downbeat at 0 and a beat at 22050,
// shifting by three beats lands on 88200, a bar line, so the result is 3.
int32_t FindBarPhase(int32_t lastDownbeat, float period, int32_t beat)
{
    if (period <= 0)
        return -999;
    double distance[4];
    double const bar = 4.0 * period;
    for (int k = 0; k < 4; ++k) {
        double const d = double(beat) - lastDownbeat + k * double(period);
        // The second fmod brings negative differences into the range of one bar, for a beat before
        // the downbeat. The line below then takes the distance to the nearer bar line, on either
        // side.
        double const r = std::fmod(std::fmod(d, bar) + bar, bar);
        distance[k] = std::min(r, bar - r);
    }
    // A winner must beat its rivals by a clear margin. A beat halfway between the downbeat and the
    // next beat is equally far for shifts 0 and 3, so neither wins and -999 is returned.
    int32_t winner = -999;
    if (distance[0] < 0.75 * distance[1] && distance[0] < 0.9 * distance[2] && distance[0] < 0.9 * distance[3])
        winner = 0;
    for (int k = 1; k < 4; ++k) {
        bool wins = distance[k] < 0.75 * distance[0];
        for (int o = 1; o < 4; ++o)
            if (o != k && !(distance[k] < 0.9 * distance[o]))
                wins = false;
        if (wins)
            winner = k;
    }
    return winner;
}

void MixMetronome(float* block, int32_t frames, int32_t from, int32_t to, int32_t chosenBeat, BeatTracker& t,
    float tempo)
{
    BpmFinderEngine& e = TheBpmFinderEngine();
    // Lowers the music to a quarter to leave room for the clicks. This happens in place and also
    // when the metronome is muted, so the block must not be needed at full level afterwards.
    for (int32_t i = 0; i < 2 * frames; ++i)
        block[i] *= 0.25f;
    float const period = PeriodOf(tempo);
    float const level = e.metronomeMuted ? 0.0f : e.metronomeLevel;
    auto const click = [&](int32_t position, bool downbeat, bool chosen) {
        // The fader level and the mute apply to ordinary clicks only; the click on the chosen beat
        // keeps its own fixed loudness.
        double const scale
            = chosen ? kChosenClickScale : (downbeat ? kDownbeatClickScale : kBeatClickScale) * double(level);
        const float* table = downbeat ? e.clickHigh : e.clickLow;
        int32_t const offset = position - from;
        if (offset < 0 || scale == 0.0)
            return;
        for (int32_t j = 0; j < kClickFrames && offset + j < frames; ++j) {
            float const v = float(double(table[j]) * scale);
            block[2 * (offset + j)] += v;
            block[2 * (offset + j) + 1] += v;
        }
    };
    // The walk starts at the write index, the oldest slot, so beats come in the order they were
    // added. Beats at or before lastClick were handled by an earlier call and are skipped.
    for (int32_t k = 0; k < kBeatRingSize; ++k) {
        int32_t const i = (t.clickWriteIndex + k) % kBeatRingSize;
        int32_t const beat = t.clickBeats[i];
        if (beat == kNoClick || beat < from || beat >= to || beat < chosenBeat)
            continue;
        if (e.lastClick >= 0 && beat <= e.lastClick)
            continue;
        // Counts whole periods since the last click, rounded, so missing beats are filled in. With
        // the last click at 22050, this beat at 88200 and a period of 22050 the count is 3: 44100,
        // 66150 and 88200. A beat less than half a period on gives 0: no click and no bar step,
        // but lastClick still moves.
        int32_t count = e.lastClick < 0 ? 1 : int32_t(std::trunc(double(beat - e.lastClick) / period + 0.5));
        count = std::min(count, 16);
        for (int32_t n = count - 1; n >= 0; --n) {
            int32_t const position = int32_t(double(beat) - double(n) * period);
            if (n > 0 && position <= e.lastClick)
                continue;
            // The doubled modulo keeps the result in 0 to 3 when downbeatIndex is larger than
            // barCounter. Logging, splitting and counting below run even for a click that makes no
            // sound, so muting does not shift the bars or lose split positions.
            bool const downbeat = ((e.barCounter - e.downbeatIndex) % 4 + 4) % 4 == 0;
            click(position, downbeat, position == chosenBeat);
            AddClicked(t, position, downbeat ? 1 : 2, n == 0 ? beat : 0, e.barCounter / 4 + 1);
            AddToSplitList(downbeat ? position : -1);
            e.barCounter += 1;
        }
        e.lastClick = beat;
    }
}

int32_t BuildRelatedTempos(BeatTracker& t, float tempo, int32_t beat, float score, int32_t slot)
{
    RelatedTempoTable& table = TheRelatedTempos();
    // The table is shared and rebuilt from nothing. At 120 BPM the factors try 120, 150, 180, 160,
    // 240, 60, 80, 90 and 96, then the four faster ones again.
    std::memset(static_cast<void*>(&table), 0, sizeof table);
    // The tempo itself (with its slot and the full score limit), its
    // relatives, and the faster relatives once more.
    static constexpr double kFactors[]
        = { 1.0, 1.25, 1.5, 4.0 / 3.0, 2.0, 0.5, 2.0 / 3.0, 0.75, 0.8, 1.25, 1.5, 4.0 / 3.0, 2.0 };
    bool const firstBeatSet = TheBpmFinderEngine().exchange.firstBeat != 0;
    bool first = true;
    for (double factor : kFactors) {
        if (table.count >= kRelatedTempoEntries)
            break;
        // Only the tempo itself gets its hypothesis slot and full score; relatives are matched
        // with a quarter of the score and no slot. A result of 0 leaves the count alone, so the
        // next factor uses the same entry and the list has no gaps.
        float const related = float(double(tempo) * factor);
        float const found = MatchRelatedTempo(t, related, beat, table, table.count, first ? score : 0.25f * score,
            first ? slot : -1, firstBeatSet);
        first = false;
        if (found != 0.0f) {
            table.entries[table.count].tempo = found;
            table.count += 1;
        }
    }
    return table.count;
}

void RunBpmFinderAnalysis(SampleInfo* first, SampleInfo* second, int32_t start, int32_t end, int32_t length)
{
    GlobalStretchCore& g = TheGlobalStretchCore();
    BpmFinderEngine& e = TheBpmFinderEngine();
    BeatTracker& t = g.core.tracker;
    int32_t const f = t.analysisBlock > 0 ? t.analysisBlock : kAnalysisBlockFrames;
    // The division drops a remainder, and the added blocks carry the tracker past the end of the
    // range. With blocks of 10000 frames and a range of 100000 this gives 13 blocks and a pre-roll
    // of 9.
    int32_t const blocks = (end - start) / f + 3;
    int32_t const preRoll = kPreRollFrames / f;
    if (e.view) {
        e.view->SetStatusRange(0, blocks - 1, 0);
        e.view->SetStatusText(res::LoadString(kAnalysingText).value_or("Analysing"));
    }
    BeatSourceInfo const source = SourceOf(end - start);
    std::vector<float> current, previous(size_t(f) * 2 + 16, 0.0f);
    ClearClickRings(t, kNoClick);
    e.lastClick = -1;
    e.barCounter = 0;
    for (int32_t i = 0; i < blocks && KeepProcessing.load(std::memory_order_relaxed); ++i) {
        int32_t const from = i * f;
        ReadBlock(e, first, second, start, from, f, std::min(length, end), current);
        FeedBeatTracker(t, current.data(), previous.data(), nullptr, nullptr, nullptr, t.beatRing, f, from, 0, source,
            0, i == 0 ? 1 : 0, 100);
        t.analysis.analysisPosition = t.position;
        // During the pre-roll the tracker is only fed. The last pre-roll block runs the first
        // tempo analysis over a longer stretch and lays the grid ahead; later blocks are analysed
        // one at a time.
        if (i + 1 < preRoll)
            continue;
        if (i + 1 == preRoll) {
            UpdateTempoAnalysis(t, kFirstAnalysisFrames, 1, 0, source, &e.exchange);
            // Drops what the pre-roll left in the rings. Free slots may be 0 from here on, because
            // later blocks start above frame 0 and MixMetronome skips beats before its block.
            ClearClickRings(t, 0);
            if (t.analysis.seedFromPeaks == 0)
                UpdateGridBeats(t, from + f, from + f + kFirstGridFrames, e.chosenBeat, GridTempo(t));
            continue;
        }
        // Keeps the first ten beats once: it waits until the tenth ring slot is filled, and a
        // filled second snapshot slot stops later blocks from overwriting the copy.
        if (t.beatRing[9] != 0 && t.snapshotBeats[1] == 0)
            for (int32_t k = 0; k < 10; ++k) {
                t.snapshotBeats[k] = t.beatRing[k];
                t.snapshotLoudness[k] = t.beatLoudness[k];
            }
        UpdateTempoAnalysis(t, f, 0, 0, source, &e.exchange);
        if (t.analysis.seedFromPeaks == 0) {
            UpdateGridBeats(t, from, from + f, e.chosenBeat, GridTempo(t));
            // The mixed sound is not used here; the call is made for the click log, the bar count
            // and the split list. It must follow FeedBeatTracker, since it changes the block's
            // level.
            MixMetronome(current.data(), f, from, from + f, e.chosenBeat, t, GridTempo(t));
        }
        if (e.view) {
            e.view->SetStatusPosition(i);
            e.view->SetDetectionText(t.analysis.detectionText);
        }
    }
    if (e.view)
        e.view->SetStatusText({});
}

float PrepareBpmFinder(ProjektInfo* project)
{
    BpmFinderEngine& e = TheBpmFinderEngine();
    GlobalStretchCore& g = TheGlobalStretchCore();
    std::memset(static_cast<void*>(&TheRelatedTempos()), 0, sizeof(RelatedTempoTable));
    ClearGlobalStretchCore();
    SetupBpmFinderCore(project, project);
    // Must come after the core is cleared and set up. While this stays nonzero, the analysis loop
    // lays no grid and mixes no clicks.
    g.core.tracker.analysis.seedFromPeaks = 1;
    // A tempo the user set by hand carries over as the reference; otherwise 0 leaves the tempo
    // open to detection.
    float const remembered = e.result.tempoSetByHand ? e.shownTempo : 0.0f;
    g.core.tracker.analysis.referenceTempo = remembered;
    TrackBeatsOfProjekt(project, nullptr, 1);
    FreeBeatInputBuffers();
    BeatTracker& t = g.core.tracker;
    TempoAnalysis const& a = t.analysis;
    // The hypothesis behind the tempo.
    int32_t slot = -1;
    float tempo = a.referenceTempo;
    if (tempo > 0) {
        // The hypothesis supplies the start beat and score. A reference tempo takes the first
        // active one within 2.5 BPM; failing that the locked slot is used, then the best-scoring
        // active one within 2.5 BPM. If none fits, the beat and score are 0.
        for (int32_t s = 0; s < kFollowedSlots && slot < 0; ++s)
            if (t.hypotheses[s].active && std::fabs(t.hypotheses[s].currentTempo - tempo) < 2.5f)
                slot = s;
        e.result.resultCode = kBpmFound;
    } else if (a.autoTempo > 0) {
        tempo = a.autoTempo;
        e.result.resultCode = kBpmAutomatic;
    } else {
        tempo = 120.0f;
        e.result.resultCode = kBpmNone;
    }
    if (slot < 0 && t.lockedSlot >= 0 && t.lockedSlot < kFollowedSlots)
        slot = t.lockedSlot;
    if (slot < 0) {
        float best = -1;
        for (int32_t s = 0; s < kFollowedSlots; ++s)
            if (t.hypotheses[s].active && std::fabs(t.hypotheses[s].currentTempo - tempo) < 2.5f
                && t.hypotheses[s].score > best) {
                best = t.hypotheses[s].score;
                slot = s;
            }
    }
    int32_t const beat = slot >= 0 ? t.hypotheses[slot].startBeat : 0;
    float const score = slot >= 0 ? t.hypotheses[slot].score : 0.0f;
    e.shownTempo = tempo;
    // Reads exchange.firstBeat as it was before this function sets it further down, so moving that
    // assignment up would change how the relatives are matched.
    e.result.candidateCount = BuildRelatedTempos(t, tempo, beat, score, slot);
    e.chosenBeat = beat;
    e.exchange.chosenCandidate = e.result.candidateCount > 0 ? 0 : kNoBpmCandidate;
    e.exchange.chosenTempo = tempo;
    e.exchange.firstBeat = beat;
    RelatedTempoTable const& table = TheRelatedTempos();
    // When the first table entry has a selected row, its aligned beat replaces the hypothesis's
    // start beat, in both places that hold it.
    if (table.count > 0 && table.entries[0].selection >= 0)
        e.chosenBeat = e.exchange.firstBeat = table.entries[0].rows[table.entries[0].selection].alignedBeat;
    return tempo;
}

int32_t ApplyBpmFinderTempo(ProjektInfo* project)
{
    BpmFinderEngine& e = TheBpmFinderEngine();
    // Checked before the core is cleared, so a refusal leaves the earlier analysis in place.
    if (e.exchange.chosenCandidate == kNoBpmCandidate) {
        e.result.resultCode = kBpmNoCandidate;
        return kBpmNoCandidate;
    }
    GlobalStretchCore& g = TheGlobalStretchCore();
    ClearGlobalStretchCore();
    SetupBpmFinderCore(project, project);
    BeatTracker& t = g.core.tracker;
    // These go in after the clearing and before the tracking. With zero here and a reference tempo
    // set, the analysis loop builds its grid on the shown tempo and can fill the split list.
    t.analysis.seedFromPeaks = 0;
    t.analysis.shownTempo = t.analysis.referenceTempo = e.shownTempo;
    t.analysis.confirmedTempo = e.shownTempo;
    t.analysis.candidateBeat = e.chosenBeat;
    TrackBeatsOfProjekt(project, nullptr, 1);
    FreeBeatInputBuffers();
    return e.result.resultCode;
}

void RenderBpmFinderBlock(int16_t* out, int32_t frames)
{
    BpmFinderEngine& e = TheBpmFinderEngine();
    BeatTracker& t = TheGlobalStretchCore().core.tracker;
    // Playback positions start again from 0, so click state left by an analysis or an earlier
    // playback would suppress clicks or shift the bars. The sine tables are filled here, before
    // the first mix.
    if (e.firstPlaybackBlock) {
        e.firstPlaybackBlock = 0;
        e.readPosition = 0;
        e.lastClick = -1;
        e.barCounter = 0;
        ClearClickRings(t, kNoClick);
        MakeClickTables(e.clickHigh, e.clickLow, kClickFrames);
    }
    int32_t const from = e.readPosition;
    int32_t const to = from + frames;
    int32_t const length = e.result.rangeEnd;
    ReadBlock(e, e.tracks[0], e.tracks[1], e.result.rangeStart, from, frames, length, e.block);
    // The grid of the shown tempo through the chosen beat.
    float const period = PeriodOf(e.shownTempo);
    if (e.shownTempo > 0) {
        // The first grid beat at or after the block start, and never before the chosen beat. With
        // a chosen beat of 1000, a period of 22050 and a block from 30000, it rounds 1.3 up to 2
        // and starts at 45100.
        double const first = double(e.chosenBeat) + std::ceil((double(from) - e.chosenBeat) / period) * period;
        for (double b = std::max(first, double(e.chosenBeat)); b < to; b += period)
            AddClickBeat(t, int32_t(b), 0, period);
    }
    MixMetronome(e.block.data(), frames, from, to, e.chosenBeat, t, e.shownTempo);
    // Music and clicks together can exceed 16 bits; clamping stops the conversion from
    // overflowing.
    for (int32_t i = 0; i < 2 * frames; ++i)
        out[i] = int16_t(std::clamp(e.block[size_t(i)], -32768.0f, 32767.0f));
    e.readPosition = to;
}

bool StartBpmFinderPlayback(ProjektInfo* project, int32_t metronomeFader)
{
    BpmFinderEngine& e = TheBpmFinderEngine();
    // The call works as a toggle: during playback it stops and returns false, so false does not
    // always mean a failure to start.
    if (ThePlaybackState().playing) {
        StopSourcePlayback();
        return false;
    }
    if (!project || !FirstTrack(project))
        return false;
    e.metronomeLevel = MetronomeLevel(metronomeFader);
    e.project = project;
    e.tracks[0] = FirstTrack(project);
    // A second track is used only beside a first track that is not stereo, and only when the
    // project has one.
    e.tracks[1] = e.tracks[0]->channels == 2 || project->trackCount < 2 ? nullptr : TrackAt(project, 1);
    // The filler reads the engine as soon as playback runs, so the tracks, level and this flag are
    // set before StartSourcePlayback.
    e.firstPlaybackBlock = 1;
    KeepProcessing.store(1, std::memory_order_relaxed);
    RegisterPlayModeFiller(kPlayBpmFinder, FillBpmFinderBuffer);
    int32_t const frames = std::max(0, e.result.rangeEnd - e.result.rangeStart);
    // Four bytes per frame: two channels of 16 bits. A reversed range gives a length of 0.
    return StartSourcePlayback(project, nullptr, kPlayBpmFinder, 2, 16, nullptr, 0, std::max(project->rate, 1),
               frames * 4)
        != 0;
}

int32_t FillBpmFinderBuffer(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes)
{
    BpmFinderEngine& e = TheBpmFinderEngine();
    // Returns 0 and leaves the buffer untouched when there is nothing to play from; otherwise it
    // fills whole frames and returns 1.
    if (!e.project || !e.tracks[0] || !buffer)
        return 0;
    int32_t const frames = bytes / 4;
    std::vector<int16_t> samples(size_t(frames) * 2);
    RenderBpmFinderBlock(samples.data(), frames);
    std::memcpy(buffer, samples.data(), size_t(frames) * 4);
    (void)unit;
    return 1;
}

int32_t GetBpmFinderPlayPosition()
{
    // Rendering counts from the start of the range, so the range start is added to give a position
    // in project frames.
    return int32_t(GetPlayTimeSamples()) + TheBpmFinderEngine().result.rangeStart;
}

} // namespace vistrel
