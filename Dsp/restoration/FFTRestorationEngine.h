#pragma once
// The FFT restoration engine: everything the denoiser, the dehisser and the
// real-time FFT filter need, as one record of owned sub-blocks. Two holders
// create it: the realtime host (kind 2), whose engine processes playback
// blocks, and the offline denoise holder (kind 3), whose engine analyses
// noise prints. Processing, dialogs and displays read the three effect
// faces' settings through the engine's parameter store.
//
// Lifetime: as long as its holder. The sub-blocks exist from construction
// to destruction; the arrays inside them are allocated by the engine's
// start and released by its stop (EngineBuffers.h).
//
// Thread: the engine has no lock of its own. The realtime stream runs where
// the mixer refills playback buffers, the dialogs on the user-interface
// thread; the holder's editor modes keep a stop from releasing buffers
// under a running stream, and a change of the FFT size goes through
// SetEngineFftSize under the owning compound effect's lock.

#include <memory>

#include "Dsp/restoration/EngineBlocks.h"
#include "Dsp/restoration/FFTParameterStore.h"

namespace vistrel {

class CAudioEffect;
class CDSP1;
class CDSP9;

/// The denoiser dialog (CDSP1) and the FFT filter / dehisser dialog (CDSP9)
/// are windows made by the dialogs' own code; the engine only owns them.
/// Their deleter lives beside them, and each dialog registers it when it
/// is first created.
using EngineDialogDeleter = void (*)(void* dialog);

/// Where the realtime stream pulls its input: `bytes` of the block format
/// (16-bit or float stereo) into `buffer`; 0 when delivered. The realtime
/// host sets it to its compound effect's input.
using StreamPullFunction = int32_t (*)(void* context, void* buffer, int32_t bytes);

class CFFTRestorationEngine {
public:
    /// Builds an engine of `kind` (kEngineRealtime or kEngineOffline): the
    /// sub-blocks of the kind, zeroed; the parameter store pointing back to
    /// the engine; then the initial values (ResetControlState,
    /// ResetSpectrumSettings, ResetSmoothingState, ResetStreamState) and the
    /// control state's initial switches. Allocates the sub-blocks (no
    /// arrays). Any thread; the engine is not shared yet.
    explicit CFFTRestorationEngine(int32_t kind);
    /// Releases the smoothing and engine arrays, the dialogs and every
    /// sub-block.
    ~CFFTRestorationEngine();
    CFFTRestorationEngine(const CFFTRestorationEngine&) = delete;
    CFFTRestorationEngine& operator=(const CFFTRestorationEngine&) = delete;

    std::unique_ptr<CFFTParameterStore> paramStore;
    CAudioEffect* dehisserFace = nullptr; ///< not owned
    CAudioEffect* denoiserFace = nullptr; ///< not owned
    CAudioEffect* filterFace = nullptr; ///< not owned
    CAudioEffect* sourceEffect = nullptr; ///< the effect whose input the stream pulls; not owned
    StreamPullFunction pullInput = nullptr; ///< the realtime stream's input; null reads silence
    void* pullContext = nullptr;
    std::unique_ptr<MeterGeometry> meterGeometry; ///< kind 2 only
    std::unique_ptr<SpectrumSettings> spectrumSettings;
    std::unique_ptr<DenoiserSettings> denoiserSettings;
    std::unique_ptr<SpectrumBuffers> spectrumBuffers;
    std::unique_ptr<DenoiserRunState> denoiserRunState;
    std::unique_ptr<SpectrumGeometry> spectrumGeometry;
    std::unique_ptr<GraphRect> graphRect;
    std::unique_ptr<DisplayPens> displayPens;
    std::unique_ptr<StreamState> streamState;
    std::unique_ptr<LevelMeterState> meterLeft;
    std::unique_ptr<LevelMeterState> meterRight;
    std::unique_ptr<RefreshTick> spectrumTick;
    std::unique_ptr<RefreshTick> meterTick;
    std::unique_ptr<RefreshTick> publishTick;
    std::unique_ptr<DisplayBackup> displayBackup;
    std::unique_ptr<SpectrumSettingsSnapshot> settingsSnapshot;
    std::unique_ptr<ProcPair> procPair;
    std::unique_ptr<StreamRings> streamRings;
    std::unique_ptr<NoiseProfile> noiseProfile;
    std::unique_ptr<SmoothingSettings> smoothingSettings;
    std::unique_ptr<SmoothingBufferState> smoothingBufferState;
    std::unique_ptr<SmoothingBuffers> smoothingBuffers;
    std::unique_ptr<EngineControlState> controlState;
    CDSP1* denoiserDialog = nullptr; ///< owned; null until the denoiser dialog exists
    EngineDialogDeleter denoiserDialogDeleter = nullptr;
    CDSP9* filterDialog = nullptr; ///< owned while an editor is open
    EngineDialogDeleter filterDialogDeleter = nullptr;
    std::unique_ptr<DenoiserFallbackSettings> denoiserFallback;
    std::unique_ptr<DehisserFallbackSettings> dehisserFallback;
    std::unique_ptr<FilterFallbackSettings> filterFallback;
    std::unique_ptr<ShownLevelRange> shownLevelRange;
};

/// The engine's kind (kEngineRealtime or kEngineOffline).
inline int32_t EngineKind(const CFFTRestorationEngine& engine) { return engine.procPair->engineKind; }

/// Copies the values that decide the display into `settingsSnapshot`.
/// The display calls it after each drawing. User-interface thread.
void TakeSettingsSnapshot(CFFTRestorationEngine& engine);

/// True when any of those values differs from the snapshot (scroll values
/// compared after truncation). User-interface thread.
bool SettingsChanged(const CFFTRestorationEngine& engine);

/// Maps a per-bin array of `sourceBins` bins onto `outBins` bins: with
/// r = outBins / sourceBins, r > 1 repeats each source bin floor(r) times,
/// r < 1 averages each group of floor(1/r) source bins into one bin, r = 1
/// copies. Out bins past the mapped ones repeat the last source bin.
/// Needs: both counts > 0; `source` and `out` do not overlap. Any thread,
/// allocates nothing.
void RescaleCurve(const float* source, int sourceBins, float* out, int outBins);

/// Maps two per-bin arrays made for the spectrum buffers' length onto the
/// current FFT size (bufferLength / 2 bins onto fftSize / 2 bins, each as
/// RescaleCurve): `sourceA` into `outA`, `sourceB` into `outB`. A null
/// source leaves its output alone. Used when the FFT size changes.
void RescaleCurvePair(const CFFTRestorationEngine& engine, const float* sourceA, const float* sourceB,
    float* outB, float* outA);

/// Sets the FFT size of the engine's processing (`n` a power of two, 256 ..
/// 32768; other values are refused and give false). A started engine whose
/// arrays were made for another size gets them made again for `n` (the
/// curves and spectra keep their shape through RescaleCurvePair), so no
/// per-bin array is ever shorter than the size in use. Caller: the owning
/// compound effect's lock held, as the realtime stream runs under it.
/// Allocates and frees engine memory of type 37.
bool SetEngineFftSize(CFFTRestorationEngine& engine, int32_t n);

} // namespace vistrel
