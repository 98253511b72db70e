#include "engine/services/DspService.h"

namespace vistrel {

namespace {

    DspService s_defaultDsp;
    DspService* s_dspService = nullptr;

} // namespace

bool DspService::OpenSpectralEditorDialog(ProjektInfo*, int32_t) { return false; }

bool DspService::ApplySpectralEditorToRange(ProjektInfo*, int64_t, int64_t) { return false; }

DspService& Dsp() { return s_dspService ? *s_dspService : s_defaultDsp; }

void RegisterDspService(DspService* service) { s_dspService = service; }

} // namespace vistrel
