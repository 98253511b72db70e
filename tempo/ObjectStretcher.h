#pragma once
// The time-stretch and pitch-shift engine of an object: one block per call
// of the mixer, produced from the object's source read through its fetch
// ring. The play state's stretch kind holds the method flags (1 resample,
// 2 pitch shift, 4 beat slices, 8 time stretch), its speed and pitch the
// amounts; its stretch-engine handle holds an ObjectStretcher.
//
// The engine reads the source through the play state's refill callback: a
// request sets the state's input buffer to the destination and its input
// bytes to the byte count (4 per frame for 16-bit output, 8 for float) and
// calls the refill, which reads that much of the object's source at its own
// running position (a request of 0 bytes reads nothing).
//
// Thread: the mixing thread (the audio engine's buffer filling), one block
// at a time; the user-interface thread destroys engines while nothing mixes.

#include "tempo/FetchRing.h"
#include "tempo/StretchCore.h"

#include <cstdint>

namespace vistrel {

struct EntryPlayState;
struct PlayListEntry;

/// Method flags of the play state's stretch kind.
constexpr int32_t kStretchMethodResample = 1;
constexpr int32_t kStretchMethodPitch = 2;
constexpr int32_t kStretchMethodBeatSlices = 4;
constexpr int32_t kStretchMethodGrains = 8;
/// The object's second flag word: its beats were analysed, and the beat
/// list of that analysis was plausible. Both persist with the object.
constexpr uint32_t kEntryBeatsAnalysed = 0x100;
constexpr uint32_t kEntryBeatsPlausible = 0x10;
/// Limits of the play state's amounts.
constexpr float kStretchMinSpeed = 0.5f;
constexpr float kStretchMaxSpeed = 2.0f;
constexpr float kStretchPitchBound = 12.0f;

/// The settings the block procedure fills for its core.
struct StretchSettings {
    float pitch; ///< semitones, -12..12
    int32_t settingsMode; ///< 1 resample or stretch, 3 pitch by slicing
    int32_t word2; ///< 2
    float rate; ///< 1 / speed
    int32_t resamplerKind; ///< 0 linear, 24 band-limited
    int32_t newResamplerKind;
    int32_t grainLength; ///< 900 frames at 44100 frames per second
    int32_t methodFlags;
    int32_t sampleRate; ///< 44100
};

struct StretchEngine {
    StretchCore core;
    StretchSettings settings;
};

/// What an object's play state holds for the engine.
struct ObjectStretcher {
    FetchRing* ring;
    StretchEngine* engine;
    int32_t created;
    int32_t active; ///< cleared after more than 10 blocks at speed 1 and pitch 0
    int32_t idleBlocks;
    int32_t stretchLevel; ///< 2 and above allow methods 2 and 4 without an analysis
    /// Source frames the beat slices are cut at (ascending, above 0), put
    /// into the core's beat list whenever the core restarts; null for the
    /// beats the tracker finds. Not owned.
    const int32_t* beats;
    int32_t beatCount;
};

/// One block of `state`'s output buffer (outputBytes of 16-bit stereo when
/// its sample format is 0, else float stereo) through the engine, made on
/// first use. `object` is the object whose state it is (its flags and
/// length serve the beat analysis); null for a state without object. Gives
/// the values written, 0 when no engine could be had.
int32_t StretchObjectBlock(EntryPlayState* state, PlayListEntry* object);

/// Makes the ring and the engine of `state` (a null pointer stays when its
/// allocation fails).
void CreateObjectStretcher(EntryPlayState* state);
/// Frees both and clears the handle.
void DestroyObjectStretcher(EntryPlayState* state);
/// Resets the ring, so that the next block restarts the core.
void ResetObjectStretcher(EntryPlayState* state);
/// The same through the handle a play state holds.
void ResetStretcherHandle(void* handle);
void DestroyStretcherHandle(void* handle);

/// Lifecycle steps of the engine.
void ConstructStretchEngine(StretchEngine* engine);
void ClearStretchEngineState(StretchEngine* engine);
void InitStretchEngineDefaults(StretchEngine* engine);
void ResetStretchSettings(StretchEngine* engine);
void ResetStretchCoreState(StretchEngine* engine);
void ApplyStretchSettings(StretchEngine* engine);
void RestartStretchCore(StretchEngine* engine);
void SetStretchFactors(StretchCore* core, StretchSettings* settings, double x);
void FreeStretchEngineBuffers(StretchEngine* engine);

} // namespace vistrel
