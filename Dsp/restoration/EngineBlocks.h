#pragma once
// The sub-blocks of the FFT restoration engine: its settings, per-bin
// arrays, streaming state, control switches, meters and display state.
// Plain records; the engine owns one of each that its kind needs (see
// FFTRestorationEngine.h) and creates them zeroed, then writes the initial
// values of EngineBuffers.h. Arrays are engine memory of type 37
// (kMemDsp) and null while absent; a reader treats an absent array as
// empty. Thread: see FFTRestorationEngine.h.

#include <QColor>

#include <cstdint>

#include "Dsp/SpectralHelpers.h"

namespace vistrel {

/// The largest FFT size the engine is run with, and its bins.
constexpr int kMaxEngineFftSize = 32768;
/// Bins of a noise print as the denoiser face keeps it (made at FFT size
/// 2048; the face's buffers hold 1025 floats).
constexpr int kNoisePrintBins = 1024;
/// Floats of the offline stream's output stage: four pages of a mono
/// 16-bit track.
constexpr int kStreamOutStageFloats = 65536;

/// Processing types of the engine's processing pair.
enum : int32_t {
    kProcSpectralFilter = 1,
    kProcDehissAndFilter = 2,
    kProcDenoise = 3,
    kProcPlain = 4,
};

/// Engine kinds: the realtime host's engine and the offline denoise holder's.
enum : int32_t {
    kEngineRealtime = 2,
    kEngineOffline = 3,
};

/// The spectrum settings that processing, dialogs and display share.
struct SpectrumSettings {
    int32_t fftSize; ///< N: 2048 after construction, 256 .. 32768
    int32_t windowMode; ///< overlap mode of the stream, 3 after construction
    int32_t analysisHop; ///< range analysis hop mode 0, 1, 2
    int32_t dynamicMode; ///< curve sets 2 and 3: 1 morph, 2 shift, 3 slide, 4 peak track
    int32_t analysisChannels; ///< 1 first, 2 second, 3 both channels
    int32_t analysisWindowShape; ///< 2: Hann window on analysed frames
    int32_t spectrumTarget; ///< curve set 1, 2 or 3
    int32_t filterApply; ///< 1 analysis only, 2 curves as gains, 3 curves as match ratios
    int32_t editorKind; ///< 1 FFT filter editor open, 2 dehisser editor open
    int32_t changeWord;
    int32_t runSwitch; ///< the denoiser settings' run switch
    // Display (the spectrum display reads and the dialogs write these).
    int16_t drawMode; ///< 1 lines, 2 vertical bars
    int16_t frequencyScale; ///< 1 linear, 2 logarithmic
    int16_t levelScale; ///< 1 linear, 2 dB
    int16_t zoomX; ///< 0 .. 1000
    float scrollX; ///< 0 .. 1000
    float scrollY;
    float zoomY;
    int16_t offsetY;
    int16_t labelMode; ///< 1 frequencies, 2 note names
    int16_t grid; ///< 2 draws grid lines
    int16_t curveDisplay; ///< 1 .. 3
    float gainTop; ///< dB at the top edge of the gain axis
    float gainBottom;
    float gainBottomAlt;
    float dehisserStrength;
    float filterLevel;
    int16_t gainView;
    int16_t displayExtraA;
    int16_t displayExtraB;
    int16_t floorLevel; ///< dB: the curve editor keeps bins under it (-120 in the filter dialog)
};

/// The denoiser dialog's settings, laid out as SpectrumSettings, and the
/// zoom of its view: a level 0 .. 10 that the zoom buttons step, the level
/// saved by "All"/"Max" and whether one is saved. Its offsetY is the value
/// of the view's first vertical bar and zoomY that of its second.
struct DenoiserSettings : SpectrumSettings {
    int16_t zoomLevel;
    int16_t savedZoomLevel;
    int16_t zoomToggle;
};

/// What decides the denoiser's view, as last drawn (the two real-valued
/// scroll values truncated to whole numbers).
struct DenoiserSettingsSnapshot {
    int32_t taken; ///< 0 until the view was drawn once
    int32_t fftSize;
    int16_t width;
    float level; ///< "ampfaktor"
    int32_t analysisHop;
    int32_t dynamicMode;
    int16_t drawMode;
    int16_t frequencyScale;
    int16_t levelScale;
    int32_t scrollX;
    int32_t scrollY;
    float zoomY;
    int16_t zoomX;
    int16_t offsetY;
    int16_t labelMode;
    int16_t floorLevel;
    int32_t filterApply;
    float gainTop;
    float gainBottom;
    int32_t analysisChannels;
    int16_t grid;
    int16_t curveDisplay;
    int32_t windowMode;
    int32_t analysisWindowShape;
    int32_t spectrumTarget;
};

/// The values that decide what the display shows, as last drawn.
struct SpectrumSettingsSnapshot {
    int32_t fftSize;
    int32_t analysisHop;
    int32_t dynamicMode;
    int16_t drawMode;
    int16_t frequencyScale;
    int16_t levelScale;
    int32_t scrollX; ///< truncated
    int32_t scrollY; ///< truncated
    float zoomY;
    int16_t zoomX;
    int16_t offsetY;
    float dehisserStrength;
    float filterLevel;
    int16_t labelMode;
    int32_t filterApply;
    float gainTop;
    float gainBottom;
    int32_t analysisChannels;
    int16_t grid;
    int16_t curveDisplay;
    int32_t windowMode;
    int32_t analysisWindowShape;
    int32_t spectrumTarget;
    int16_t displayExtraA;
    int16_t displayExtraB;
};

/// The curve sets, spectra and work arrays (all `bufferLength` floats, the
/// first N/2 used, one per bin), and the spectral filter's frame counter.
struct SpectrumBuffers {
    int32_t bufferLength; ///< the FFT size the arrays were made for
    int32_t displayFftSize; ///< 2048 after construction
    int16_t displaySwitchA; ///< 1 after construction
    int16_t displaySwitchB; ///< 1 after construction
    int16_t sizeChanged;
    int16_t firstAllocationPending; ///< set by the start, cleared by the stop
    int16_t ready; ///< 1 while the arrays of the engine's kind exist
    int16_t firstPass; ///< first channel of a two-channel analysis
    int16_t frameSwitch;
    float* curve1; ///< gain per bin, 1.0 unchanged
    float* spectrum1;
    float* curve2;
    float* spectrum2;
    float* analysis2;
    float* curve3;
    float* spectrum3;
    float* analysis3;
    float* scratchA;
    float* scratchB;
    float* work1;
    float* work2;
    float* work3;
    float* work4;
    int32_t arrayBytes;
    int32_t counter;
    int32_t allocSwitchA;
    int32_t allocSwitchB;
    float previousFilterVolume; ///< 1.0 after construction
    float levelFactor; ///< scales the top of the level axis
    float frameCounter; ///< f: frames counted by the spectral filter
    float framesTotal; ///< F: frames of the run
    int32_t recordedPosition; ///< stream position at frame counter 1 (looping previews)
    // The curve editor's stroke (CurveEditor.h).
    int16_t strokeStartX;
    int16_t strokeX;
    int16_t lastX;
    int16_t lastY;
    int16_t hasLast; ///< 1 after the first recorded move
    int16_t drawing; ///< 1 while the left button is held in the filter dialog
    int32_t curveEdited;
};

/// Stream state of the overlap-add processor.
struct StreamState {
    int32_t realtime; ///< 1 realtime host or preview, 0 offline
    int32_t overlapState; ///< set-up state: 1 or 2 set up again; 0 ready; -1 kept
    int32_t buffersState; ///< 2 streaming buffers exist, -2 released
    int32_t keepBuffers; ///< the release keeps the streaming buffers
    int32_t keepSettings; ///< ResetToDefaults keeps the settings
    int32_t editorOpen;
    int32_t counter;
    int32_t offlineStart;
    int32_t channelMode; ///< 0 one channel, 1 mix of both, 2 both channels
    int32_t blockLength; ///< samples of both channels in the current block
    int32_t frameCount; ///< frames of the last realtime block
    int32_t printSelect; ///< mono noise print: 0 first, 1 second, 4 built-in
    int32_t monoOutput;
    int32_t floatStream;
    int32_t trackIsFloat;
    int32_t positionWord; ///< current stream position (looping previews)
    int16_t* outShort; ///< the caller's block (16-bit) or null
    float* outFloat; ///< the caller's block (float) or null
    float* outputQueue; ///< ring of `ringSize` samples
    int32_t queueRead;
    int32_t ringSize; ///< kind 2: 2 x GetPlayBufferSamples() + 24384
    int32_t* intArrayA; ///< `ringSize` entries
    int32_t* intArrayB; ///< `ringSize` entries
};

/// The overlap-add processor's rings, windows and counters (positions in
/// samples of one channel).
struct StreamRings {
    int32_t fftSize;
    int32_t windowMode;
    float overlap;
    int32_t frameLength;
    int32_t synthLength;
    int32_t hop;
    int32_t synthHop;
    int32_t halfWindow;
    int32_t synthHalfWindow;
    int32_t inRingLength;
    int32_t outRingLength;
    int32_t ringUnits; ///< rings hold ringUnits x N entries
    int32_t allocatedUnits; ///< ring units and N the rings were made for
    int32_t allocatedFftSize;
    float* inLeft;
    float* inRight;
    int32_t inWrite;
    float* accLeft;
    float* accRight;
    int32_t accRead;
    float* normRing;
    int32_t normCursor;
    float* analysisWindow;
    float* synthWindow;
    float* frameLeft; ///< N + 2
    float* frameRight;
    float* spectrumWork; ///< N + 2
    float* magnitudeWork;
    int64_t frameCentre;
    int64_t synthCentre;
    int64_t endPosition;
    int32_t newSamples;
    int32_t readySamples;
    int64_t sourcePosition;
    int64_t writePosition;
    int32_t preroll;
    int32_t framesTotal;
    int32_t framesPerCall;
    int32_t framesThisCall;
    int32_t driftCorrection;
    int32_t driftCounters[6];
    int64_t writtenTotal;
    int64_t readTotal;
    int32_t writtenSnapshot;
    int32_t readSnapshot;
    int64_t samplesOut;
    int32_t firstFrame;
    int32_t plainWindows; ///< the windows are the triangles of processing type 4
    int64_t pulledTotal; ///< realtime: samples of one channel pulled from the input
    /// Offline: finished output gathered here (interleaved when both
    /// channels are written) and written to the tracks in long runs, since
    /// every write refreshes the overview of the whole pages it touches.
    float* outStage; ///< kStreamOutStageFloats
    int32_t stagedFrames;
    int64_t stageStart; ///< stream position of the first staged frame
};

/// Gain smoothing and island gate settings of the denoiser frame.
struct SmoothingSettings {
    int16_t attack; ///< percent: rising gains smoothed by attack / 102
    int16_t release; ///< percent: falling gains smoothed by release / 100
    int16_t width; ///< bins of the frequency smoothing and the island gate
    int16_t resetTime; ///< 1: the next frame restarts the time smoothing
    int16_t islandLevel; ///< dB offset of the island gate
    float levels[3]; ///< -100, -100, -110 after the start
};

/// The denoiser frame's per-bin arrays, `entryCount` floats each.
struct SmoothingBuffers {
    int32_t entryCount; ///< at least 2050 (kind 2) or 9192 (kind 3), and N + 2
    float* gains;
    float* gainCopy;
    float* residual;
    float* spectrumCopy; ///< the frame before the denoiser changed it (N + 2)
    float* magnitudeCopy;
    float* timeStateLeft;
    float* timeStateRight;
    float* magnitudes;
    float* power;
    float* printWork; ///< the noise print mapped onto N/2 bins
    float* scratch; ///< input copy of the per-frame steps
};
constexpr int kSmoothingArrayCount = 11;

struct SmoothingBufferState {
    int32_t allocated;
    int32_t allocationPending; ///< 1 after construction
};

/// Switches of the engine's control.
struct EngineControlState {
    int32_t resetRequest; ///< the next realtime block resets the stream
    int32_t started; ///< the buffers are allocated
    int32_t busy; ///< an offline run or analysis is going on
    int32_t denoiserEditorOpen;
    int32_t dehisserEditorOpen;
    int32_t filterEditorOpen;
    int32_t filterMode; ///< the real-time dialog edits the FFT filter face
    int32_t dehisserMode; ///< the real-time dialog edits the dehisser face
    int32_t displayOn;
    float levelMark; ///< -1000 after construction
};

/// The denoiser dialog's analysis state.
struct DenoiserRunState {
    int32_t fftSize;
    int32_t displayFftSize;
    float levelFactor; ///< 1.0 after construction
    int16_t displaySwitch; ///< 1 after construction
    int16_t firstPass;
    int32_t allocSwitchA;
    int32_t allocSwitchB;
    int32_t frameCount;
    int32_t busy;
};

/// The built-in noise print and the denoiser display's level marks.
struct NoiseProfile {
    int16_t settings[3]; ///< 4, 2, 2 after construction
    int32_t markSwitch;
    float levelMarks[2];
    int32_t markCount; ///< entries of the mark list
    float builtInPrint[kNoisePrintBins];
    // The noise print analysis (NoisePrintAnalysis.h).
    int32_t analysisEnabled; ///< estimations run only while set; 0 at construction
    int32_t rangeMode; ///< 1: analyse the source's marked range
    int32_t printIndex; ///< the selected noise print in the list
    int32_t analysisChanged;
    int32_t force; ///< the next estimation runs whatever changed
    int32_t forceA;
    int32_t forceB;
    int32_t lastFftSize;
    int32_t lastWindowMode[2];
    int32_t lastPrintIndex;
    char lastPrintName[256];
    int32_t secondChannelFirst; ///< the first estimated channel is the source's second
    float displayedPrint[2501]; ///< N/2 used
    // The denoiser's choices (DenoiserQuickSettings.h and the dialog).
    int32_t material; ///< quick setting: kind of material 0..6
    int32_t strength; ///< quick setting: strength 0..4
    int32_t fftSizeChoice; ///< 1, 2, 3: N = 2048, 4096, 8192
    int32_t modeChoice; ///< 1, 2, 3
    int32_t modeCode; ///< 2, 4, 9 by the mode choice
    DenoiserSettingsSnapshot shown; ///< the settings of the view as last drawn
};

/// A peak meter of the display.
struct LevelMeterState {
    LevelMeterTick tick; ///< threshold 32768 while streaming
    float peak;
    float holdLevel;
};

/// A display refresh counter.
struct RefreshTick {
    SpectrumDisplayTick tick; ///< interval 8192 (32768 for publishing) while streaming
    float factor;
};

/// The denoiser display's two level-meter rectangles.
struct MeterGeometry {
    struct Meter {
        int32_t right;
        int32_t bottom;
        float holdLevel;
        int32_t width;
        int32_t height;
    } meters[2];
};

/// The view computation's results.
struct SpectrumGeometry {
    float visibleBins;
    float pixelsPerBin;
    float firstBin;
    float largestFirstBin;
    float zoomPercent;
    float scrollPercent;
    float firstShownBin;
    float lastShownBin;
    float octaves;
    float visibleOctaves;
    float visibleRatio;
    float logLeft;
    float logRight;
    float logSpan;
    float logScale;
    int32_t sampleRate; ///< Hz
    int16_t labelCount;
    float levelZoom;
    float levelScaleFactor;
    float levelBase;
    float levelShift;
    float zeroLine;
    float pixelsPerDb;
    float recordedFirstBin;
    float zoomLevel; ///< 0 .. 1000
    float drawnPoints[1000]; ///< the curve editor's stroke
};

/// The graph area of the display.
struct GraphRect {
    int16_t left, top, right, bottom;
    int16_t savedLeft, savedTop, savedRight, savedBottom;
    int16_t hzLabels;
    int16_t noteLabels;
    int16_t levelLabels;
    int16_t gainLabels;
    int32_t noLabels;
    QColor gainTextColour;
};

/// The display's pens and brushes, as colours and widths.
struct DisplayPen {
    QColor colour;
    int width = 0; ///< 0: no pen
};
struct DisplayPens {
    DisplayPen frame;
    DisplayPen grid;
    DisplayPen margin;
    QColor marginBrush;
    QColor backgroundBrush;
    DisplayPen curves[3][3]; ///< per curve set: analysis, spectrum, gain curve
};

/// FFT size, window mode and curve choices of the last offline run.
struct DisplayBackup {
    int32_t fftSize;
    int32_t windowMode;
    int32_t spectrumTarget;
    int32_t dynamicMode;
    int32_t filterApply;
};

/// The processing type and the engine's kind.
struct ProcPair {
    int32_t procType;
    int32_t engineKind;
};

/// The lowest and highest level the display shows ("SpektrMin", "SpektrMax").
struct ShownLevelRange {
    float low;
    float high;
};

/// The denoiser's settings while no denoiser face defines them.
struct DenoiserFallbackSettings {
    int32_t unused;
    char noisePrintName[256];
    int32_t inversion;
    int32_t subBassFilter;
    int32_t autoLength;
    int32_t camcorderNoise;
    int32_t languageOptimized;
    int32_t length;
    float mix;
    float strength;
    float humNoiseRatio;
    float displayMin;
    float displayMax;
    float analysisBuffer[2500];
    float noisePrint1[2500];
    float noisePrint2[2500];
    float displayMinBackup;
    float displayMaxBackup;
};

/// The dehisser's settings while no dehisser face defines them.
struct DehisserFallbackSettings {
    float strength;
    float mix;
    int16_t unused;
    int16_t inversion;
    float volume;
};

/// The FFT filter's settings kept beside its face (ids in the comments).
struct FilterFallbackSettings {
    float level; ///< 7
    float previousLevel; ///< 9
    int32_t bypass; ///< 14
    int32_t scrollY; ///< 17
    int32_t filterScrollY; ///< 18
    int32_t scrollX; ///< 16
    int32_t zoomX; ///< 19
    int32_t drawMode; ///< 20
    int32_t noteLabels; ///< 21
    int32_t frequencyScale; ///< 22
    int32_t levelScale; ///< 23
};

} // namespace vistrel
