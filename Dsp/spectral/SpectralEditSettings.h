#pragma once
// The offline spectral editor's state ("Drawable filter" and "Vocoder"):
// one process-wide settings block, three curve sets (static, dynamic start,
// dynamic end) of analysis, gain and target per FFT bin, the curve
// operations behind the editor's buttons and the preset file pair
// "fx-preset/fftfilt.tfi" and ".tfix" that carries the last settings and
// curves from one opening to the next.
//
// Thread: the user-interface thread (the editor is modal, one instance).

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// Editor kinds.
constexpr int32_t kSpectralDrawableFilter = 1;
constexpr int32_t kSpectralVocoder = 4;

/// The settings block; field names are the preset file's keys.
struct SpectralEditSettings {
    int32_t Resolution = 1024; ///< FFT frame size N, power of two 256 .. 131072
    int16_t Mode = 1; ///< curve set edited and filter mode: 1 static, 2 dynamic start, 3 dynamic end
    int16_t Analyse_Precision = 0; ///< analysis hop: 0 = N, 1 = N/2, 2 = N/8
    int16_t Morph_Mode = 2; ///< 1 linear, 2 shift and blend, 3 shift only, 4 peaks
    int16_t Drawmode = 1; ///< 1 polyline, 2 vertical lines
    int16_t Notes_vs_kHz = 1;
    int16_t Threshold = -120; ///< dB
    int16_t Freq_lin_vs_log = 2;
    int16_t dB_lin_vs_log = 2;
    int16_t Edit_Mode = 2; ///< 1 analysis, 2 gain ("Filter"), 3 target ("Direct/  Match")
    int16_t Max_Range = 30;
    int16_t Min_Range = -114;
    int16_t Channels = 3; ///< 1 left, 2 right, 3 both
    int16_t Gitter = 2;
    int16_t Number_Figures = 2;
    int32_t Filter_Precision = 3; ///< overlap kind offline
    int32_t Filter_Precision_Realtime = 3; ///< overlap kind of the preview
    int16_t Analyse_Accuracy = 1; ///< 1 rectangular, 2 Hann
    float Scrollx = 1.0f;
    float Scrolly = 600.0f;
    int16_t Zoomx = 0;
    int16_t Zoomy = 600;
    float Zoomy_Filter = 500.0f;
    int16_t Anal_Frames = 1; ///< seconds of the static analysis; 0 = the whole range
    float Vol = 0.0f; ///< output volume correction, dB
    float Volold = 1.0f; ///< the linear factor currently in the gain curves
};

/// One curve set: N/2 used bins each (N allocated).
struct SpectralCurveSet {
    std::vector<float> analysis;
    std::vector<float> gain;
    std::vector<float> target;
};

/// Everything the editor keeps beside the settings.
struct SpectralEditorState {
    SpectralEditSettings settings;
    SpectralEditSettings snapshot; ///< taken at each graph paint
    SpectralCurveSet sets[3]; ///< static, dynamic start, dynamic end
    int32_t editorKind = kSpectralDrawableFilter;
    int32_t curveSize = 0; ///< the resolution the curves have
    int32_t previousResolution = 0;
    int32_t resolutionIndex = 2; ///< log2(Resolution) - 8
    bool curvesAllocated = false;
    bool firstAllocationPending = true;
    bool firstOpening = true;
    std::vector<float> previewBlock; ///< the preview's linear block buffer (131072 floats)
    /// Display range of the analysis (kept across analyses).
    float analysisMax = 0.0f;
    float analysisMin = 0.0f;
    bool wholeRangeAnalysed = false;
    int32_t sampleRate = 44100;
    bool passRunning = false;
};

/// Size of the preview block buffer.
constexpr int32_t kSpectralPreviewFloats = 131072;

/// The editor's state.
SpectralEditorState& SpectralEditor();

/// The defaults of the editor kind (1 drawable filter, 4 vocoder); `Vol`
/// keeps its value.
void ApplySpectralDefaults(int32_t kind);

/// True for a resolution the editor accepts: a power of two 256 .. 131072.
bool IsSpectralResolution(int64_t n);

/// The curve set `mode` (1 .. 3; others give the static set).
SpectralCurveSet& CurveSet(int32_t mode);
/// The set of the current `Mode`.
SpectralCurveSet& CurrentCurveSet();

/// First call: allocates the preview block buffer and the curves for
/// `Resolution` (gain 1, analysis 0, target 0). Later: resamples gain and
/// target when `Resolution` differs from the curve size and allocates the
/// analysis anew. Nothing when `Resolution` is not acceptable.
void ResizeSpectralCurves();
/// Resamples a gain and target pair from `oldGain.size()` to `newSize`
/// entries (bins 0 .. size/2 - 1 used).
void ResampleSpectralCurve(const std::vector<float>& oldGain, const std::vector<float>& oldTarget,
    std::vector<float>& newTarget, std::vector<float>& newGain, int32_t newSize);
/// Frees the curves, the preview block buffer and the pass buffers (unless
/// a pass runs); clears the allocated flag.
void FreeSpectralBuffers();

/// Restores the edit-mode invariant for all three sets.
void DeriveCurvesForEditMode();
/// The same for the static set only.
void DeriveStaticTarget();
/// Current set: target = analysis, gain = 1.
void ResetGainCurve();
/// Current set: gain = 1/gain, target = analysis x gain, then PreventClipping.
void InvertGainCurve();
/// Current set: gain = analysis; target = analysis x gain in all sets; PreventClipping.
void AnalysisToFilter();
/// Moves the three gain curves from `Volold` to 10^(Vol/20).
void ApplyVolumeCorrection();
/// Current set: scales the target down when its sum exceeds the reference.
void PreventClipping();

/// Snapshot of the settings, and whether any compared setting changed since.
void SnapshotSpectralSettings();
bool SpectralSettingsChanged();

/// The preset file pair in `folder` (the program's "fx-preset" when empty).
std::string SpectralPresetPath(const std::string& folder, const char* extension);
/// Writes "fftfilt.tfi" and "fftfilt.tfix". False when a file cannot be written.
bool SaveSpectralPreset(const std::string& folder = {});
/// Reads the pair back (settings limited to their ranges; a resolution
/// that is no power of two 256 .. 131072 keeps the current one). `reanalyse`
/// is called when the settings changed (the editor analyses the three sets
/// again). False when the ".tfi" file is missing.
bool LoadSpectralPreset(const std::string& folder = {}, void (*reanalyse)() = nullptr);

} // namespace vistrel
