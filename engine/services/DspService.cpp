/*
 * Supplies fallback answers for the FFT dialogs and spectral processing, cancelled (2) or false,
 * until RegisterDspService puts another object behind Dsp().
 */
#include "engine/services/DspService.h"

namespace vistrel {

namespace {

    DspService s_defaultDsp;
    DspService* s_dspService = nullptr;

} // namespace

int32_t DspService::RunDenoiserDialog(CFFTRestorationEngine&) { return 2; }

// Must not be 1 here, which would tell the caller that settings were confirmed.
int32_t DspService::RunRealtimeFilterDialog(CFFTRestorationEngine&, int) { return 2; }

bool DspService::OpenSpectralEditorDialog(ProjektInfo*, int32_t) { return false; }

bool DspService::ApplySpectralEditorToRange(ProjektInfo*, int64_t, int64_t) { return false; }

DspService& Dsp() { return s_dspService ? *s_dspService : s_defaultDsp; }

void RegisterDspService(DspService* service) { s_dspService = service; }

} // namespace vistrel
