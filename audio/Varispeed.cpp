/*
 * Keeps the speed factor and the switch in one static record and copies the factor to playback
 * unit 0. When that unit doesn't exist, only the record changes.
 */
#include "audio/Varispeed.h"

#include "audio/PlaybackUnit.h"

namespace vistrel {

namespace {
    struct VarispeedState {
        float speedFactor = 1.0f;
        bool active = false;
    };
    VarispeedState& State()
    {
        static VarispeedState state;
        return state;
    }
} // namespace

float PlaybackSpeedFactor() { return State().speedFactor; }
bool VarispeedActive() { return State().active; }

void SetVarispeed(float factor)
{
    // Written as a negated test so that NaN also falls back to 1.0.
    if (!(factor > 0.0f))
        factor = 1.0f;
    State() = { factor, true };
    if (PlaybackUnit* unit = PlaybackUnitAt(0))
        unit->speedFactor = factor;
}

void ResetVarispeed()
{
    State() = {};
    if (PlaybackUnit* unit = PlaybackUnitAt(0))
        unit->speedFactor = 1.0f;
}

} // namespace vistrel
