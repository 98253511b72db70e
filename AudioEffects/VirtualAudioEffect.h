#pragma once
// The base of effect faces: members of a compound effect that present one
// aspect of it as an effect of its own type with its own parameters, while
// the compound does the audio work.

#include "AudioEffects/AudioEffect.h"

namespace vistrel {

class CVirtualAudioEffect : public CAudioEffect {
public:
    /// Switched off; `owner` is not referenced.
    CVirtualAudioEffect(CAudioEffect* owner, uint16_t flagsWord)
        : CAudioEffect(FXSW_OFF, flagsWord)
        , ownerEffect(owner)
    {
    }

    int32_t GetContainerKind() override { return kContainerFace; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CVirtualAudioEffect)); }
    int32_t OnGlobalPlayStart() override { return AFX_ERR_FAILED; }
    int32_t OnGlobalPlayStop() override { return AFX_ERR_FAILED; }
    int32_t OnLocalPlayStart() override { return AFX_ERR_FAILED; }
    int32_t OnLocalPlayStop() override { return AFX_ERR_FAILED; }
    void ProcessInPlace(void*, int32_t) override { }
    int32_t ReadAndProcess(void*, int32_t) override { return AFX_ERR_FAILED; }
    CAudioEffect* BeginEditInChain(CAudioEffect* chain) override;
    CAudioEffect* BeginEditInSlot(CAudioEffect**) override { return nullptr; }
    int32_t AcceptEdit() override;
    CAudioEffect* RevertEdit(CAudioEffect** slot) override;
    bool IsEditCopy() override { return ownerEffect && ownerEffect->IsEditCopy(); }
    virtual int32_t ReservedOperation3() { return -1; }

    /// The owner with a reference added; null without an owner.
    CAudioEffect* GetOwnerReference() { return ownerEffect ? ownerEffect->Clone(0) : nullptr; }

    CAudioEffect* ownerEffect;
};

} // namespace vistrel
