#include "shell/arranger/MixCrossfades.h"

#include "shell/arranger/Crossfades.h"
#include "tempo/StretchMixExtensions.h"

namespace vistrel {

namespace {

    // With the stretch engine's extensions, so that stretched objects play
    // through it.
    class ArrangerMixExtensions final : public StretchMixExtensions {
    public:
        void CalcTrackCrossfades(ProjektInfo* project, SampleInfo* track) override
        {
            vistrel::CalcTrackCrossfades(project, track);
        }
    };

    ArrangerMixExtensions s_extensions;

} // namespace

void InstallMixCrossfades(bool install)
{
    RegisterMixExtensions(install ? &s_extensions : nullptr);
    // The engines these extensions make are released and reset with the
    // play states that hold them.
    InstallObjectStretching(install);
}

} // namespace vistrel
