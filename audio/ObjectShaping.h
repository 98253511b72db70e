#pragma once
// Shaping an object's piece in the object work buffer (fades, gains,
// balance) and adding it into the track work buffer with the track's pan.
// Gains are 16.16 with 65535 as unity; fade lengths and positions count
// values (two per stereo frame). Saturations count in the clip counters.
// Thread: the mixing thread; no allocation, no lock.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct SampleInfo;

/// Object flags of the mixer.
constexpr uint32_t kEntryOverlappable = 0x100;
constexpr uint32_t kEntryMuted = 0x20000;
constexpr uint32_t kEntryCosineFadeIn = 0x2000000;
constexpr uint32_t kEntryCosineFadeOut = 0x4000000;
/// Third flag word.
constexpr uint32_t kEntrySilentSource = 0x200;
constexpr uint32_t kEntryNoFadeOutShape = 0x8000;
constexpr uint32_t kEntryNoFadeInShape = 0x10000;

/// The fade-in over `count` values from `offsetInFade` of a fade of
/// `fadeLength` values, at the object's volume: a 16.16 ramp (curvature 0),
/// a quadratic ramp, or a raised cosine (kEntryCosineFadeIn).
void ApplyFadeIn(int16_t* buffer, int32_t valueOffset, const PlayListEntry& object, const SampleInfo& track,
    int32_t fadeLength, int32_t offsetInFade, int32_t count) noexcept;
void ApplyFadeOut(int16_t* buffer, int32_t valueOffset, const PlayListEntry& object, const SampleInfo& track,
    int32_t fadeLength, int32_t offsetInFade, int32_t count) noexcept;

/// (x x gain) >> 16, saturating and counting per channel; skipped at 65535.
void ApplyConstantGain(int16_t* buffer, int32_t valueOffset, int32_t count, int64_t gain) noexcept;

/// A 16.16 ramp from trunc(volume x startLevel / 16384) to trunc(volume x
/// endLevel / 16384), saturating; nothing for count <= 0.
void ApplyRampGain(int16_t* buffer, int32_t valueOffset, int32_t count, int32_t startLevel, int32_t endLevel,
    int32_t volume) noexcept;

/// Balance b > 0 scales the left values by trunc((1 - b) 65536) / 65536, b < 0
/// the right ones by trunc((1 + b) 65536) / 65536, saturating.
void ApplyBalance(float balance, int16_t* buffer, int32_t frames, int32_t valueOffset) noexcept;

/// Adds `values` values (stereo frames), each shifted right by `shift`, into
/// the track buffer with the track pan; every sum saturates and counts.
/// Stores while the first-write switch is set.
void AddObjectToTrack(const int16_t* objectBuffer, int32_t objectValueOffset, int16_t* trackBuffer,
    int32_t trackValueOffset, int32_t values, int32_t pan, int32_t shift) noexcept;

/// For a half of a linked mono pair: the left value of each object frame
/// into the track's own channel (pan -32768 left, else right), saturating
/// and counting; the other channel is left alone, also while storing.
void AddMonoObjectToTrack(const int16_t* objectBuffer, int32_t objectFrameOffset, int16_t* trackBuffer,
    int32_t trackValueOffset, int32_t values, int32_t pan, int32_t shift) noexcept;

} // namespace vistrel
