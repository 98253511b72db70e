#pragma once
// What the engine needs of the FFT restoration and spectral editing subsystem.

namespace vistrel {

/// What the engine needs of the FFT restoration and spectral editing subsystem. The engine's counted memory,
/// lists and pools call nothing of it yet; the calls come with the engine
/// work that needs them.
class DspService {
public:
    virtual ~DspService() = default;
};

/// The registered service, or the default.
DspService& Dsp();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterDspService(DspService* service);

} // namespace vistrel
