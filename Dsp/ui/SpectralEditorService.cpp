/*
 * Forwards the engine's Dsp service calls to the free functions that run the dialogs and the range
 * pass. A single static object without data members answers them, so its address stays valid while
 * it is registered.
 */
#include "Dsp/ui/SpectralEditorService.h"

#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralEditorRun.h"
#include "Dsp/ui/CDSP1.h"
#include "Dsp/ui/CDSP6_TU.h"
#include "Dsp/ui/CDSP9.h"
#include "engine/services/DspService.h"

namespace vistrel {

namespace {

    class SpectralEditorService final : public DspService {
    public:
        int32_t RunDenoiserDialog(CFFTRestorationEngine& engine) override
        {
            // The qualified name reaches the free function; unqualified, the method would find
            // itself.
            return vistrel::RunDenoiserDialog(engine);
        }
        int32_t RunRealtimeFilterDialog(CFFTRestorationEngine& engine, int templateId) override
        {
            return vistrel::RunRealtimeFilterDialog(engine, templateId);
        }
        bool OpenSpectralEditorDialog(ProjektInfo* project, int32_t kind) override
        {
            // Any kind but kSpectralVocoder opens the drawable filter.
            return kind == kSpectralVocoder ? OpenVocoderDialog(project) : OpenDrawableFilterDialog(project);
        }
        bool ApplySpectralEditorToRange(ProjektInfo* project, int64_t start, int64_t end) override
        {
            // Only a result of exactly 1 counts as success.
            return vistrel::ApplySpectralEditorToRange(project, start, end) == 1;
        }
    };

    SpectralEditorService s_service;

} // namespace

void InstallSpectralEditorService(bool install) { RegisterDspService(install ? &s_service : nullptr); }

} // namespace vistrel
