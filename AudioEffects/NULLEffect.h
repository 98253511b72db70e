#pragma once
// The "no effect" placeholder: holds the place of an empty slot in stored
// effect arrays and default pairs, switched off, and processes nothing.

#include "AudioEffects/AudioEffect.h"

namespace vistrel {

class CNULLEffect : public CAudioEffect {
public:
    CNULLEffect()
        : CAudioEffect(FXSW_OFF, FXF_READ | FXF_IN_PLACE)
    {
    }
    int32_t GetTypeId() override { return 3; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CNULLEffect)); }
};

} // namespace vistrel
