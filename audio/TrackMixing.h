#pragma once
// Track mixing for one piece of the play range: every track that plays on
// the unit renders its objects into the track work buffer, runs through its
// inserts and sends, is metered, and is added with saturation into the
// output. With a master effect the piece is pulled through it in pieces of
// at most one playback buffer. The first-write analysis lets a track whose
// block one object covers skip clearing its work buffer.
//
// Thread: the mixing thread, one mix at a time (ArrangementMixer.h).

#include <cstdint>

namespace vistrel {

struct EffectFillRecord;
struct MixCursor;
struct MixUnit;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Track mixer flags (SampleInfo::state).
constexpr int32_t kTrackSoloSet = 0x1;
constexpr int32_t kTrackSoloMine = 0x4;
constexpr int32_t kTrackMuted = 0x10;
constexpr int32_t kTrackInputMonitor = 0x100;
constexpr int32_t kTrackFadeOutShaping = 0x1000;
constexpr int32_t kTrackPolarity = 0x10000;

/// The words of the fill source the master effect pulls through (copied by
/// the effect; the first six of the record's eleven).
struct MixSourceRecord {
    MixUnit* unit;
    MixCursor* cursor;
    int16_t* trackBuffer;
    int16_t* objectBuffer;
    int32_t meterSlot;
    int32_t direction; ///< 1 forward
};

/// Mixes `frames` frames from timeline `position` into `output` from frame
/// `offset`, through the project's master effect when it has one. 1 or 0.
int32_t MixWithMasterChain(MixUnit* unit, MixCursor& cursor, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t position, int32_t frames, int32_t offset, int32_t meterSlot);

/// The per-track loop. 1, or 0 when an object fails.
int32_t MixTrackObjects(MixUnit* unit, MixCursor& cursor, int16_t* output, int16_t* trackBuffer,
    int16_t* objectBuffer, int32_t position, int32_t frames, int32_t offset, int32_t meterSlot);

/// Fill callbacks of the master effect (MasterChainFill) and of the master
/// stretcher (MasterStretchFill): format 6 (4 bytes a frame) and 7 (8 bytes
/// a frame); -1 for any other format code.
int32_t MasterChainFill(EffectFillRecord* request);
int32_t MasterStretchFill(EffectFillRecord* request);

/// Muted (0x10), or excluded by another track's solo (0x1 set, 0x4 clear).
bool TrackMutedOrSoloExcluded(const SampleInfo& track);
bool TrackHasContent(const MixCursor& cursor, const SampleInfo& track);
bool TrackReachesOutput(ProjektInfo* project, SampleInfo& track);

/// Sets the first-write switch when an object covers the whole block.
void PrepareTrackBlock(const MixCursor& cursor, SampleInfo& track, int32_t position, int32_t frames);
int32_t ObjectCoversBlock(const MixCursor& cursor, PlayListEntry& object, SampleInfo& track, int32_t frames,
    int32_t position);

/// Adds `frames` frames of `source` into `output`, each sum saturated by the
/// sign of the added value (not counted).
void AddTrackToOutput(int16_t* output, const int16_t* source, int32_t frames) noexcept;

} // namespace vistrel
