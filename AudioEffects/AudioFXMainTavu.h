#pragma once
// Free functions other subsystems call to work with the effects of
// arrangement objects: whether an object's effects ring on beyond its end,
// its active effects as a label for the arrangement, shifting a note name by
// semitones and holding a peak level.
//
// Thread: the user-interface thread (HoldPeakLevel: any).

#include <cstdint>
#include <string>

namespace vistrel {

class CAudioEffect;
struct PlayListEntry;

/// True when `chain` holds an active reverb or echo/delay effect (hidden
/// ones included); false for null. Takes the engine lock, then the chain's.
bool ChainHasActiveTailEffect(CAudioEffect* chain);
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
/// Keeps in `*peak` the larger of it and `level`, at most 32768; the value
/// kept (0 for a null cell).
uint32_t HoldPeakLevel(uint32_t* peak, uint32_t level);

} // namespace vistrel
