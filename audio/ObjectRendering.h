#pragma once
// Rendering a track's objects for one piece of the play range: each object
// is read piece by piece into the object work buffer (from its source track
// through the mixer's read pointers, or through its effects), shaped by its
// fades, volume, curves and balance, and added into the track work buffer
// with the track's pan.
//
// Thread: the mixing thread, one mix at a time. Reads go through one read
// pointer per source track, made at the source's first read and kept until
// ReleaseMixReadPointers: when playback stops, and for one track before the
// track is deleted. Nothing else allocates per block.

#include "engine/samples/MixReadPointers.h"

#include <cstdint>

namespace vistrel {

struct EffectFillRecord;
struct MixCursor;
struct MixUnit;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Frames an object keeps sounding after its end while a tail effect (reverb,
/// echo) of it is active.
constexpr int32_t kEffectTailLength = 220500;

/// Renders the track's objects for [position, position + frames) into the
/// track buffer from frame `offset`. 1, or 0 when a source read fails.
int32_t MixTrackBlock(MixUnit* unit, MixCursor& cursor, SampleInfo& track, int16_t* objectBuffer,
    int16_t* trackBuffer, int32_t position, int32_t frames, int32_t offset);

/// One object for the same block. 1 or 0.
int32_t MixObject(MixUnit* unit, MixCursor& cursor, PlayListEntry& object, SampleInfo& track,
    int16_t* objectBuffer, int16_t* trackBuffer, int32_t frames, int32_t offset, int32_t position);

/// Fills `count` frames of the object buffer from `bufferFrame` with the
/// object's sound for timeline positions from `timelinePosition`; without
/// `readSource` silence is fed (to the effects). 1 or 0.
int32_t ReadObjectSource(MixUnit* unit, MixCursor& cursor, PlayListEntry& object, SampleInfo& track,
    int16_t* objectBuffer, int32_t count, int32_t timelinePosition, int32_t bufferFrame, bool readSource);

/// Reads `values` values of `sourceTrack` from value position
/// `sourceValuePosition` as 16 bits into `buffer` + `valueOffset`; the values
/// past the track's end are silence. 0 for a negative position or when a
/// block of the track cannot be read.
int32_t ReadTrackSamples(SampleInfo* sourceTrack, int16_t* buffer, int64_t sourceValuePosition, int32_t valueOffset,
    int32_t values);

/// Fill callbacks of an object's pulled effect and of its source.
int32_t ObjectEffectFill(EffectFillRecord* request);
int32_t ObjectSourceFill(EffectFillRecord* request);
/// Installs (or removes) the object fill function for rendering an object's
/// effects away from playback (AudioEffects/ObjectEffectRendering.h).
void InstallOfflineObjectRendering(bool install);

/// The object's audible end: its effective end (as the track's crossfades
/// left it), cut at the next object's start unless that one may overlap it,
/// plus the tail length with an active tail effect.
int32_t AudibleEnd(const PlayListEntry& object, const SampleInfo& track);
/// The tail length the object has now (0 without an active tail effect).
int32_t ObjectTailLength(const PlayListEntry& object);
/// False for objects whose source track is MIDI or not audio.
bool ObjectSourceIsAudio(const PlayListEntry& object);

/// Stops every object and master effect of the project that plays locally.
void StopAllObjectEffects(ProjektInfo* project);
/// Effects stopped, the master stretcher and the objects' play states freed.
void ResetPlaybackStates(MixUnit* unit, ProjektInfo* project);


} // namespace vistrel
