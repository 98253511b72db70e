#include "shell/arranger/MixCrossfades.h"

#include "audio/MixExtensions.h"
#include "shell/arranger/Crossfades.h"

namespace vistrel {

namespace {

    class ArrangerMixExtensions final : public MixExtensions {
    public:
        void CalcTrackCrossfades(ProjektInfo* project, SampleInfo* track) override
        {
            vistrel::CalcTrackCrossfades(project, track);
        }
    };

    ArrangerMixExtensions s_extensions;

} // namespace

void InstallMixCrossfades(bool install) { RegisterMixExtensions(install ? &s_extensions : nullptr); }

} // namespace vistrel
