#pragma once
// The engine behind the BPM Finder: the analysis of a wave project's range
// (every block fed to the beat tracker of the global stretch core, the tempo
// estimation run, the grid beats placed and the split positions collected),
// the table of related tempos the dialog offers (the tempo and its x1.25,
// x1.5, x4/3, x2, x0.5, x2/3, x0.75 and x0.8 relatives), and the playback
// of the range with a metronome: play mode 39 of the audio engine asks for
// each buffer, the engine reads the next block, plays the music 12 dB
// softer and adds 250-sample clicks (1000 Hz on the first beat of a bar,
// 500 Hz on the others) on the beat grid of the chosen tempo and beat.
//
// Positions of the engine are frames relative to the analysed range's
// start; tempos in BPM, a period is 2646000 / tempo frames.
//
// Thread: the analysis on the user-interface thread; the playback fill on
// the audio engine's buffer-filling path, sharing the exchange words and
// the global core with the dialog without a lock (single words).

#include "tempo/BeatTracker.h"
#include "tempo/BpmFinderExchange.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct PlaybackUnit;
struct ProjektInfo;
struct SampleInfo;

/// The play mode of the BPM Finder's playback.
constexpr int32_t kPlayBpmFinder = 39;
/// Frames of a metronome click.
constexpr int32_t kClickFrames = 250;
/// Scale of the chosen beat's click, whatever the metronome level.
constexpr double kChosenClickScale = 21844.666666666664;
/// Scale of the first beat of a bar (times the level) and of the others.
constexpr double kDownbeatClickScale = 32767.0;
constexpr double kBeatClickScale = 25800.787401574802;
/// Result codes of PrepareBpmFinder and ApplyBpmFinderTempo.
constexpr int32_t kBpmFound = 0;
constexpr int32_t kBpmAutomatic = 1;
constexpr int32_t kBpmNone = 2;
constexpr int32_t kBpmNoCandidate = 3;
/// "No candidate" of the chosen candidate.
constexpr int32_t kNoBpmCandidate = -999;
/// String ids of the status texts.
constexpr int32_t kAnalysingText = 2578;

/// What the engine tells the open BPM Finder dialog.
class BpmFinderView {
public:
    virtual ~BpmFinderView() = default;
    virtual void SetStatusRange(int32_t start, int32_t end, int32_t position) = 0;
    virtual void SetStatusPosition(int32_t position) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetDetectionText(const std::string& text) = 0;
};

/// The words the dialog and the engine share (besides BpmFinderExchange).
struct BpmFinderResult {
    int32_t tempoSetByHand;
    int32_t rangeStart;        ///< sample positions of the wave project
    int32_t rangeEnd;
    int32_t candidateCount;
    int32_t resultCode;        ///< kBpmFound .. kBpmNoCandidate
    int32_t markedSlot;
};

struct BpmFinderEngine {
    BpmFinderExchange exchange {};
    BpmFinderResult result {};
    float shownTempo = 0;          ///< the tempo the dialog shows and the metronome follows
    int32_t chosenBeat = 0;        ///< beat of the chosen candidate (relative)
    int32_t downbeatIndex = 0;     ///< which beat of the bar count is the first
    float metronomeLevel = 1.0f;
    int32_t metronomeMuted = 0;
    int32_t firstPlaybackBlock = 0;
    int32_t readPosition = 0;      ///< next block of the playback, relative
    int32_t lastClick = -1;        ///< position of the last click placed
    int32_t barCounter = 0;
    ProjektInfo* project = nullptr;
    SampleInfo* tracks[2] = {};
    float clickHigh[kClickFrames] = {};
    float clickLow[kClickFrames] = {};
    std::vector<uint32_t>* splitList = nullptr; ///< registered while a split collects positions
    BpmFinderView* view = nullptr;
    std::vector<float> block;      ///< the working block, float stereo
};

/// The engine of the program.
BpmFinderEngine& TheBpmFinderEngine();
/// True while a split collects positions.
bool BpmFinderSplitCollecting();

/// 10^((v / 5 - 20) x 0.05) for the metronome fader value v (0 .. 100).
float MetronomeLevel(int32_t faderValue);

/// sin(i x 0.14247586223131323) (1000 Hz) and sin(i x 0.07123793111565661)
/// (500 Hz) for i < `length`.
void MakeClickTables(float* high, float* low, int32_t length);

/// The music of `block` (`frames` stereo frames covering [from, to)) times
/// 0.25, and a click for every beat of the tracker's click ring in
/// [from, to) that is not earlier than `chosenBeat`, plus the beats the grid
/// fills in between (P apart, P = 2646000 / tempo). Clicks are cut at the
/// block's end. Every click goes to the clicked-beat rings and the split
/// list.
void MixMetronome(float* block, int32_t frames, int32_t from, int32_t to, int32_t chosenBeat, BeatTracker& tracker,
    float tempo);

/// Appends `beat` to the click ring (flag 1 for a detected beat, 0 for a
/// grid beat) unless it lies within a third of a period of the last one.
void AddClickBeat(BeatTracker& tracker, int32_t beat, int32_t flag, float period);

/// The detected marked beats and grid beats of [from, to) into the click
/// ring, a grid beat predicted one period after each (PlaceGridBeat).
void UpdateGridBeats(BeatTracker& tracker, int32_t from, int32_t to, int32_t chosenBeat, float tempo);
void PlaceGridBeat(BeatTracker& tracker, int32_t beat, float period);

/// The shift 0 .. 3 of the bar phase that puts `beat` on a bar line counted
/// from `lastDownbeat`, or -999 when no shift clearly wins.
int32_t FindBarPhase(int32_t lastDownbeat, float period, int32_t beat);

/// The related tempos of `tempo` found among the hypotheses of `tracker`
/// (TheRelatedTempos()); gives the count of entries.
int32_t BuildRelatedTempos(BeatTracker& tracker, float tempo, int32_t beat, float score, int32_t slot);

/// The analysis run over [start, end) of the track(s) (length: the
/// source's frames); status text "Analysing" and progress to the view.
void RunBpmFinderAnalysis(SampleInfo* first, SampleInfo* second, int32_t start, int32_t end, int32_t length);

/// The first analysis of the dialog's range: the tempo and its candidates,
/// the chosen beat; sets the result code and gives the shown tempo.
float PrepareBpmFinder(ProjektInfo* project);

/// Runs the analysis again on the chosen candidate (for a split); result
/// code 3 when no candidate is chosen.
int32_t ApplyBpmFinderTempo(ProjektInfo* project);

/// One playback block: the next `frames` frames of the range as 16-bit
/// stereo with the metronome. Frames past the range end are silent.
void RenderBpmFinderBlock(int16_t* out, int32_t frames);

/// Starts (nothing plays) or stops (playing) the playback of the range of
/// `project` in play mode 39; the metronome level from the fader value.
/// True when playback runs afterwards.
bool StartBpmFinderPlayback(ProjektInfo* project, int32_t metronomeFader);

/// The filler of play mode 39: one buffer of `bytes` 16-bit stereo bytes.
int32_t FillBpmFinderBuffer(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes);

/// The play position of the BPM Finder's playback in project frames.
int32_t GetBpmFinderPlayPosition();

} // namespace vistrel
