#pragma once
// What the engine needs of the FFT restoration and spectral editing subsystem.

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;
struct ProjektInfo;

/// What the engine needs of the FFT restoration and spectral editing subsystem. The engine's counted memory,
/// lists and pools call nothing of it yet; the calls come with the engine
/// work that needs them.
class DspService {
public:
    virtual ~DspService() = default;
    /// The denoiser's dialog on the restoration `engine`, run modally: 1
    /// when confirmed, 2 when cancelled. The default opens nothing and
    /// answers cancelled (2).
    virtual int32_t RunDenoiserDialog(CFFTRestorationEngine& engine);
    /// The real-time dialog of the restoration `engine` (the dehisser or the
    /// FFT filter, by `templateId`), run modally: 1 when confirmed, 2 when
    /// cancelled. The default opens nothing and answers cancelled (2).
    virtual int32_t RunRealtimeFilterDialog(CFFTRestorationEngine& engine, int templateId);
    /// The spectral editor's dialog of kind 1 (drawable filter) or 4
    /// (vocoder) on the slideshow `project`: true when the user confirmed
    /// it. The default opens nothing (false).
    virtual bool OpenSpectralEditorDialog(ProjektInfo* project, int32_t kind);
    /// Runs the last confirmed spectral editor over [start, end) of the wave
    /// project. The default processes nothing (false).
    virtual bool ApplySpectralEditorToRange(ProjektInfo* project, int64_t start, int64_t end);
};

/// The registered service, or the default.
DspService& Dsp();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterDspService(DspService* service);

} // namespace vistrel
