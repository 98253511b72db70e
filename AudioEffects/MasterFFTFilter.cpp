/*
 * Finds the first matching filter in the master's two chains, switches it on and runs its editor,
 * on a copy where the chain gives one.
 */
#include "AudioEffects/MasterFFTFilter.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectPairs.h"
#include "engine/projects/ProjektInfo.h"

namespace vistrel {

namespace {
    constexpr int32_t kFFTFilterFace = 202;
}

void EditMasterFFTFilter(ProjektInfo* project)
{
    if (!project)
        return;
    CAudioEffect** pair = ProjectFxPair(*project);
    if (!pair)
        return;
    CAudioEffect* chain = nullptr;
    CAudioEffect* filter = nullptr;
    for (int32_t i = 0; i < 2 && !filter; ++i) {
        if (!pair[i])
            continue;
        filter = pair[i]->FindFirst(kFFTFilterFace, kFindSkipHidden);
        chain = pair[i];
    }
    if (!filter)
        return;
    CAudioEffect* copy = filter->BeginEditInChain(chain);
    // Without a copy the editor works on the filter itself, and its answer is not used, as there
    // is nothing to accept or revert.
    CAudioEffect* edited = copy ? copy : filter;
    edited->SetOn(true, true, false);
    int32_t const answer = edited->RunEditor(0);
    if (copy) {
        if (answer == 2)
            copy->AcceptEdit();
        else
            copy->RevertEdit(nullptr);
    }
}

} // namespace vistrel
