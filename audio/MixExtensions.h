#pragma once
// What the arrangement mixer asks of the subsystems that come after it: the
// arranger's crossfade computation, the time stretcher and resampler of
// objects and of the master, and the MIDI player. Each registers its own
// implementation; until then the defaults below stand in and say what they
// do.
//
// Thread: the mixing thread (one mix at a time).

#include <cstdint>

namespace vistrel {

struct EntryPlayState;
struct MixUnit;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

class MixExtensions {
public:
    virtual ~MixExtensions() = default;
    /// Brings every object's effective end and fades on `track` up to date
    /// from its own fades and its overlaps (the arranger registers its
    /// computation). The default makes each object's own end and fades its
    /// effective ones: no crossfades are computed, overlapping objects sound
    /// over each other.
    virtual void CalcTrackCrossfades(ProjektInfo* project, SampleInfo* track);
    /// Renders one request of a stretched (play state kind other than 0 and
    /// 1) object or master through the stretch engine, pulling its input
    /// through the state's refill (ObjectResampling.h); `object` is the
    /// object whose state it is, null for the master. False when no engine
    /// is there: the default, under which the mixer plays such an object at
    /// speed 1 from its source and the master unstretched.
    virtual bool StretchBlock(EntryPlayState* state, PlayListEntry* object);
    /// Plays a MIDI object of `project` for the `frames` frames from the
    /// timeline position `position`: its notes of the span go to its synthesizer, whose sound of
    /// the span is written into `out` (16-bit stereo, zero on entry; the
    /// mixer pans it and adds it to the object's track). The default plays
    /// no MIDI: the object is silent, and 1 is returned as for a played one.
    virtual int32_t MixMidiObject(MixUnit* unit, ProjektInfo* project, PlayListEntry* object, int32_t frames,
        int32_t trackIndex, int32_t position, int16_t* out);
    /// Sends the note-offs of every track at `position` (at a loop jump) and
    /// moves the MIDI start position by `shift`. The default has none to send.
    virtual void MidiLoopJump(ProjektInfo* project, int32_t position, int32_t shift);
};

/// The registered extensions, or the defaults.
MixExtensions& TheMixExtensions();
/// Registers `extensions` (not owned; they must outlive the registration).
/// Null restores the defaults. Thread: user-interface thread, while nothing mixes.
void RegisterMixExtensions(MixExtensions* extensions);

} // namespace vistrel
