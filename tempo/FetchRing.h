#pragma once
// The ring of source frames of a stretched object: filled through the
// object's own read callback (the play state's refill, asked for a
// destination and a byte count), read by absolute source frame number by
// the beat tracker, the whole-object analysis and the slice renderer.
//
// Thread: the audio engine's buffer-filling path (the user-interface thread
// during a whole-object analysis). Allocates only in ConstructFetchRing and
// AllocFetchRingBuffer.

#include <cstdint>

namespace vistrel {

struct EntryPlayState;

/// Ring kinds: 16-bit stereo storage; any other value is float stereo.
constexpr int32_t kFetchRing16 = 1;
constexpr int32_t kFetchRingFloat = 0;
/// Frames a ring holds beyond half the playback buffer.
constexpr int32_t kFetchRingLead = 90000;

struct FetchRing {
    int32_t kind;
    int32_t restartPending; ///< 1 after construction or reset
    int16_t* buffer16; ///< capacity x 4 + 2000 bytes (kind 1)
    float* bufferFloat; ///< capacity x 8 + 4000 bytes (other kinds)
    int16_t* write16;
    int16_t* read16;
    int16_t* trackerCursor16;
    float* writeFloat;
    float* readFloat;
    float* trackerCursorFloat;
    int32_t framesWritten; ///< since the reset
    int32_t writeFrame; ///< ring frame index of the write cursor
    int32_t oldestSlot; ///< ring frame index of the oldest frame held
    int32_t oldestFrame; ///< source frame of the oldest frame held (0 until wrapped)
    int32_t fetchedEnd; ///< source frame one past the newest held
    int32_t wrapped;
    int32_t capacity; ///< GetPlayBufferSamples() / 2 + 90000 frames
    int32_t lastMarker; ///< largest marker position collected so far
    int32_t allocatedBytes; ///< size the storage was allocated with
};

/// Where the markers of the part just read go: the engine's beat list (may
/// be null), its capacity and the next write index, and the stretch level
/// of the play state.
struct MarkerBeats {
    int32_t* list;
    int32_t capacity;
    int32_t* writeIndex;
    int32_t* count; ///< entries the list holds
    int32_t stretchLevel;
    int32_t markerCount; ///< markers of the part just read
    const int32_t* markers; ///< their positions
};

/// Stores the kind, computes the capacity, allocates the storage and resets
/// the ring (restart pending).
void ConstructFetchRing(FetchRing* ring, int32_t kind);
/// Allocates the storage of the ring's kind when missing, then resets.
void AllocFetchRingBuffer(FetchRing* ring);
/// All counters 0, every cursor at the storage's start, restart pending,
/// capacity recomputed.
void ResetFetchRing(FetchRing* ring);
/// Frees the storage and clears the counters.
void FreeFetchRing(FetchRing* ring);

/// Makes source frames [start, start + count) available, fetching the
/// missing newest ones through `state`'s refill, and copies them out:
/// `mode` 1 16-bit frames into `out16`, `mode` 0 float frames into
/// `outFloat` (a 16-bit ring's values are scaled to +-1.0); with both
/// outputs null it only fills. A start older than the oldest frame held
/// copies `count` frames from the oldest one into the output's start. A need of `capacity` frames
/// or more is refused (nothing read, nothing copied). Gives the frames
/// copied. `markers`, when given, collects the markers of each request.
int32_t ReadFetchRing(FetchRing* ring, float* outFloat, int16_t* out16, int32_t start, int32_t count,
    EntryPlayState* state, int32_t mode, MarkerBeats* markers);
/// The two copying forms.
int32_t ReadRingAsFloat(FetchRing* ring, float* out, int32_t start, int32_t count, EntryPlayState* state);
int32_t ReadRingAs16(FetchRing* ring, int16_t* out, int32_t start, int32_t count, EntryPlayState* state);

/// Appends `frames` frames through the refill: one request when they fit
/// before the storage's end, else two (up to the end, then the rest).
void FillFetchRing16(FetchRing* ring, int32_t frames, EntryPlayState* state, MarkerBeats* markers, int32_t offset);
void FillFetchRingFloat(FetchRing* ring, int32_t frames, EntryPlayState* state, MarkerBeats* markers, int32_t offset);

/// Copies marker positions + `offset` above the last one collected into the
/// beat list, up to its capacity.
void CollectMarkerBeats(FetchRing* ring, MarkerBeats* markers, int32_t offset);

} // namespace vistrel
