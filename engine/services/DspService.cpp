#include "engine/services/DspService.h"

namespace vistrel {

namespace {

    DspService s_defaultDsp;
    DspService* s_dspService = nullptr;

} // namespace

DspService& Dsp() { return s_dspService ? *s_dspService : s_defaultDsp; }

void RegisterDspService(DspService* service) { s_dspService = service; }

} // namespace vistrel
