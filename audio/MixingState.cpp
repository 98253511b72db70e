#include "audio/MixingState.h"

#include "audio/MixSettings.h"

namespace vistrel {

MixingState& TheMixingState() noexcept
{
    // The fallback block is current from the first use on, so that the mix
    // never sees a null master.
    static MixingState state = [] {
        MixingState s;
        s.currentMaster = &FallbackMasterMix();
        return s;
    }();
    return state;
}

} // namespace vistrel
