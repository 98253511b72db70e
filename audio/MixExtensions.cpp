#include "audio/MixExtensions.h"

namespace vistrel {

namespace {
    MixExtensions s_defaults;
    MixExtensions* s_registered = nullptr;
}

void MixExtensions::CalcTrackCrossfades(ProjektInfo*, SampleInfo*) { }

bool MixExtensions::StretchBlock(EntryPlayState*) { return false; }

int32_t MixExtensions::MixMidiObject(MixUnit*, PlayListEntry*, int32_t, int32_t) { return 1; }

void MixExtensions::MidiLoopJump(ProjektInfo*, int32_t, int32_t) { }

MixExtensions& TheMixExtensions() { return s_registered ? *s_registered : s_defaults; }

void RegisterMixExtensions(MixExtensions* extensions) { s_registered = extensions; }

} // namespace vistrel
