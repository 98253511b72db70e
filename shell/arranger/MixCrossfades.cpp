#include "shell/arranger/MixCrossfades.h"

#include "media/midi/MidiObjects.h"
#include "shell/arranger/Crossfades.h"
#include "tempo/StretchMixExtensions.h"

namespace vistrel {

namespace {

    // With the stretch engine's extensions, so that stretched objects play
    // through it, and the MIDI player.
    class ArrangerMixExtensions final : public StretchMixExtensions {
    public:
        void CalcTrackCrossfades(ProjektInfo* project, SampleInfo* track) override
        {
            vistrel::CalcTrackCrossfades(project, track);
        }
        // MIDI objects sound through their synthesizers.
        int32_t MixMidiObject(MixUnit* unit, ProjektInfo* project, PlayListEntry* object, int32_t frames,
            int32_t trackIndex, int32_t position, int16_t* out) override
        {
            return vistrel::MixMidiObject(unit, project, object, frames, trackIndex, position, out);
        }
        void MidiLoopJump(ProjektInfo* project, int32_t position, int32_t shift) override
        {
            vistrel::MidiLoopJump(project, position, shift);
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
