#pragma once
// The effect parameters of an object: their values, the per-object switches
// of static effects and curves, and the description of the effects in use.
// The parameter tables themselves are the engine's (EffectParameterTables).
//
// Thread: the user-interface thread and the renderer (read only).

#include "engine/projects/EffectParameterTables.h"

#include <cstdint>
#include <span>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct SampleInfo;

/// Sets every one of the 84 parameter values of `object` to its table B
/// default.
void ResetEffectParameters(PlayListEntry* object);

/// Tests, sets and clears bit `key` (0 to 83) of the static effect switches;
/// a null object gives false or nothing.
bool IsObjectEffectOn(const PlayListEntry* object, int32_t key);
void SetObjectEffectOn(PlayListEntry* object, int32_t key);
void ClearObjectEffectOn(PlayListEntry* object, int32_t key);

/// True when the object has at least one curve and the curve switch of
/// `key` is on.
bool IsRubberCurveOn(const PlayListEntry* object, int32_t key);
/// Switches the curve of `key` on, creating the curve when the object has
/// none. A picture source whose first size curve ("Zoom", "Width" or
/// "Height") this switches on has its picture decoded again.
void SetRubberCurveOn(PlayListEntry* object, int32_t key);
/// Switches the curve of `key` off (the curve stays). When this switches the
/// last size curve of a picture source off, its picture is decoded again.
void ClearRubberCurveOn(PlayListEntry* object, int32_t key);
/// Object present, key not -1 and key the active curve.
bool IsActiveRubberCurve(const PlayListEntry* object, int32_t key);
/// The track's state word has bit 0x4000, key is not -1 and key is the
/// track's selected curve key (its effect id word).
bool IsTrackCurveKey(const SampleInfo* track, int32_t key);

/// The effects in use: for every key with its static switch on two blanks
/// and its table B name, else with its curve on two blanks and its table A
/// name. Empty when nothing is on.
std::string DescribeObjectEffects(const PlayListEntry* object);

/// Source start + position - timeline start, and the reverse.
int32_t TimelineToSource(const PlayListEntry* object, int32_t position);
int32_t SourceToTimeline(const PlayListEntry* object, int32_t position);

} // namespace vistrel
