/*
 * Converts between control positions and parameter values for effects that delegate their two
 * controls here, keeping the position and the changed-id list inside the effect.
 */
#include "AudioEffects/EasyControl.h"

#include "AudioEffects/AudioEffect.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

const int32_t* MoveParameterByControl(CAudioEffect& effect, int32_t axis, int32_t id, float position, bool clamp)
{
    float minimum = 0, maximum = 0, defaultValue = 0;
    // The qualified call avoids re-entering an override that delegated here, which would recurse.
    if (!effect.GetParameterInfo(id, &minimum, &maximum, &defaultValue))
        return effect.CAudioEffect::SetControlPosition(axis, position);
    (axis == 0 ? effect.controlPosition0 : effect.controlPosition1) = position;
    float value = minimum + (maximum - minimum) * position / 240.0f;
    if (clamp)
        value = std::clamp(value, minimum, maximum);
    effect.SetParameterValue(id, value, true, false);
    delete[] effect.controlIndexes;
    effect.controlIndexes = new int32_t[2] { id, -1 };
    return effect.controlIndexes;
}

float ControlPositionOf(CAudioEffect& effect, int32_t id)
{
    float minimum = 0, maximum = 0, defaultValue = 0;
    if (!effect.GetParameterInfo(id, &minimum, &maximum, &defaultValue) || maximum == minimum)
        return 0.0f;
    // Truncation loses precision: 10000 in 4410..17240 reads as 104, and setting 104 gives about
    // 9970.
    return std::trunc((effect.GetParameterValue(id) - minimum) * 240.0f / (maximum - minimum));
}

} // namespace vistrel
