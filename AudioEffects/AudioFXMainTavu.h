#pragma once
// Free functions other subsystems call to work with the effects of
// arrangement objects: baking an object's effects into audio (the document's
// apply-effects processing), whether an object's effects ring on beyond its end,
// its active effects as a label for the arrangement and shifting a note name
// by semitones.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

class CAudioEffect;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Bit of an object's second flag word while its effects are rendered.
constexpr uint32_t kEntryRenderingEffects = 0x8000;

/// Renders the object's effects into every track of `projekt` (a wave
/// project holding the audio to be replaced): the whole project with
/// `whole`, else the object's source range. Then the project counts as
/// changed, its overviews are rebuilt and it is redrawn, saved when flagged
/// and the slideshows using it are refreshed. True only when every track
/// received every frame; false for a null object or project, an empty range
/// or a track that could not be rendered (what was written stays).
bool ApplyObjectEffects(ProjektInfo* projekt, PlayListEntry* object, bool whole);
/// Renders `length` frames of the object's effects, from source position
/// `objectPosition` on, into `track` from frame `trackPosition`: a stereo
/// track takes both channels, a mono track its own one (the right channel
/// for a track flagged kSampleRight, else the left), converted to the
/// track's sample width (8-bit tracks take the upper byte, float tracks the
/// value). True when all `length` frames were written.
bool RenderObjectEffectsIntoTrack(SampleInfo* track, int64_t trackPosition, int32_t sampleRate,
    PlayListEntry* object, int32_t objectPosition, int32_t length);

/// True when `chain` holds an active reverb or echo/delay effect (hidden
/// ones included); false for null. Takes the engine lock, then the chain's.
bool ChainHasActiveTailEffect(CAudioEffect* chain);
/// ChainHasActiveTailEffect for the mixing thread: only the chain's own
/// lock is taken, so a refill never waits for the engine lock that the
/// user-interface thread may hold while it waits for the refill.
bool ChainHasActiveTailEffectWhileMixing(CAudioEffect* chain);
/// Appends "  " and `label` to `text` when `chain` holds a visible, active
/// effect of the group or type `group`; at most one label per call.
void AppendActiveEffectLabel(std::string& text, CAudioEffect* chain, int32_t group, const char* label);
/// Appends the labels of the object's active effects ("EQ", "REV", "ECHO",
/// "COMP", "DIST", "FILT", "KARAOKE", "STEREOFX", "DENOIS", "DEHISS") for
/// each chain of its pair, then "  DirectX" when it has a plug-in graph.
/// The text is not cleared first.
void DescribeObjectEffects(std::string& text, const PlayListEntry& object);
/// Shifts the note name `text` ("C", "#C", ... "B", "H"; at least 3 bytes)
/// by whole `semitones` (-12 .. 12). A fractional shift of 0.1 or more
/// empties the text; a text that is no note name stays as it is.
void ShiftNoteName(char* text, double semitones);

} // namespace vistrel
