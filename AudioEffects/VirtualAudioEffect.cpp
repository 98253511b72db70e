/*
 * Passes a face's edit operations to its owner, then looks up the face of the same type in the
 * effect the owner returns.
 */
#include "AudioEffects/VirtualAudioEffect.h"

namespace vistrel {

CAudioEffect* CVirtualAudioEffect::BeginEditInChain(CAudioEffect* chain)
{
    if (!ownerEffect)
        return nullptr;
    CAudioEffect* copy = ownerEffect->BeginEditInChain(chain);
    return copy ? copy->FindFirst(GetTypeId(), kFindSkipHidden) : nullptr;
}

int32_t CVirtualAudioEffect::AcceptEdit() { return ownerEffect ? ownerEffect->AcceptEdit() : AFX_ERR_FAILED; }

CAudioEffect* CVirtualAudioEffect::RevertEdit(CAudioEffect**)
{
    if (!ownerEffect)
        return nullptr;
    // The added reference keeps the owner alive across its own RevertEdit, until Release.
    CAudioEffect* owner = GetOwnerReference();
    CAudioEffect* restored = owner->RevertEdit(nullptr);
    CAudioEffect* face = restored ? restored->FindFirst(GetTypeId(), kFindSkipHidden) : nullptr;
    owner->Release();
    return face;
}

} // namespace vistrel
