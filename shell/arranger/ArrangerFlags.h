#pragma once
// Flag words the arrangement drawing reads from objects, tracks, sources and
// the program settings, and the small questions asked of them.

#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Object flags (first word) as the drawing uses them.
constexpr uint32_t kEntryHighlighted = 0x4;
constexpr uint32_t kEntryFadesIntoNext = 0x80;
constexpr uint32_t kEntryNeedsRedraw = 0x800;
constexpr uint32_t kEntrySecondIconKind = 0x4000;
constexpr uint32_t kEntryDrawChanged = 0x800000;
constexpr uint32_t kEntryOutlineOnly = 0x2000000; ///< a placeholder is drawn as its outline

/// Display-type flags (one word of the display flag table per type).
constexpr int32_t kDisplayContents = 0x1;
constexpr int32_t kDisplayObjectNames = 0x2;
constexpr int32_t kDisplaySourceNames = 0x4;
constexpr int32_t kDisplayObjectColours = 0x10;
constexpr int32_t kDisplayZeroBottom = 0x20;
constexpr int32_t kDisplayStoryboard = 0x100;

/// Track display flags (SampleInfo::trackFlags).
constexpr int32_t kTrackShowsFades = 0x1000;
constexpr int32_t kTrackShowsVolumes = 0x2000;

/// Sample flags of audio sources, and those that may use the logarithmic
/// volume line.
constexpr int32_t kAudioSourceFlags = 0x23;
constexpr int32_t kLogLineSourceFlags = 0x2B;

/// Program settings bits.
constexpr int32_t kFlags2SimpleMode = 0x1000000;
constexpr int32_t kFlags2LogVolumeLine = 0x200000;
constexpr int32_t kArrangerPanLine = 0x4000;

/// The flag word of the project's display type; 0 outside the table.
int32_t DisplayFlags(const ProjektInfo* project);
/// True in simple mode (no fades, fade handles or volume segments).
bool IsSimpleMode();
/// The sample flags of the object's source track; 0 without one.
int32_t SourceFlags(const PlayListEntry* object);
/// The neighbours of an object in its track's list, attached objects
/// included (the engine's NextEntry and PrevEntry skip them); null at the
/// ends.
PlayListEntry* NextObject(const PlayListEntry* object);
PlayListEntry* PrevObject(const PlayListEntry* object);
PlayListEntry* FirstObject(const SampleInfo* track);
/// True for an object laid over others (second word 0x10000).
inline bool IsAttached(const PlayListEntry* object) { return (object->flags2 & kEntryAttached) != 0; }
/// The object's mode field (0, 1 or 2), set by object insertion and the
/// tempo tools.
inline int32_t ObjectModeField(const PlayListEntry* object) { return object->insertionSpare; }
/// The object's playing speed; 1 when none is set.
double ObjectSpeed(const PlayListEntry* object);
/// True when the object carries picture effects (fourth word 0x40000000).
bool HasPictureEffects(const PlayListEntry* object);

} // namespace vistrel
