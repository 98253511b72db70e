#pragma once
// The realtime helpers that the arrangement mixer calls once per buffer: the
// two aux buses and the sends into them (with their gain ramps and pan law),
// the single-channel saturating gain, the stereo peak scan, the channel mute,
// and the per-track and master processing chains.
//
// Samples are 16-bit, stereo interleaved (left first). Every sum into an aux
// bus saturates and counts its clamps in the scratch clip counter.
// Thread: the mixing thread. Nothing here allocates or waits.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Lends the two aux bus buffers (stereo, `frames` frames each) of the
/// playback unit that owns them; nulls withdraw them. The unit keeps
/// ownership. Thread: user-interface thread, while nothing mixes.
void SetAuxBusBuffers(int16_t* bus1, int16_t* bus2, int32_t frames) noexcept;

/// The buffer of aux bus `n` (0 or 1); null when none is lent or n is out of range.
int16_t* GetAuxBusBuffer(int32_t n) noexcept;

/// Clears `frames` frames of bus 1 when the project's master flag 0x200 is
/// set and of bus 2 when 0x400 is (never beyond the lent frames); nothing for
/// frames <= 0.
void ClearAuxBuses(ProjektInfo* project, int32_t frames) noexcept;

/// Constant-level sends of a stereo track buffer: nothing for frames <= 0 or
/// master flag 0x10; else AddToAuxBus into bus 1 with the track's send level 1
/// (only with flag 0x200) and into bus 2 with level 2 (only with 0x400), each
/// when the level is not 0. `offset` is the frame of the buses the samples
/// belong at (a block mixed in pieces sends each piece to its place).
void SendTrackToAuxBuses(ProjektInfo* project, SampleInfo& track, const int16_t* samples, int32_t frames,
    int32_t offset = 0) noexcept;

/// bus := saturate(bus + (level x sample) >> 15) over 2 x frames samples.
void AddToAuxBus(int16_t* bus, const int16_t* samples, int32_t frames, int32_t level) noexcept;

/// The Q15 pan gains of the sends for the track's pan p: p < 0 gives left
/// 32768 and right 32768 + p, p >= 0 left 32767 - p and right 32768; no track
/// gives 32767 for both.
void SendPanGains(const SampleInfo* track, int32_t& left, int32_t& right) noexcept;

/// A mono track's samples into `bus` at constant level `g` (Q15): left +=
/// (((g x L) >> 15) x x) >> 15, right likewise with R.
void SendMonoToAux(const SampleInfo* track, int16_t* bus, const int16_t* samples, int32_t frames, int32_t g) noexcept;

/// A rising send (g0 < g1, both 0..16383): the gain runs in 16.16 from 2 x g0
/// by ((g1 - g0) x 131072) / frames per frame, its integer part a Q15 gain.
/// A mono track adds v = (x gain) >> 15 as (v L) >> 15 and (v R) >> 15; a
/// stereo track adds (xL gain) >> 15 and (xR gain) >> 15. Returns the 16.16
/// gain reached after the last frame.
int32_t SendRampToAux(const SampleInfo* track, int16_t* bus, const int16_t* samples, int32_t frames, int32_t g0,
    int32_t g1) noexcept;

/// The falling form (g0 > g1): the step ((g0 - g1) x 131072) / frames is
/// subtracted per frame; the sends still add into the bus.
int32_t SendFallingRampToAux(const SampleInfo* track, int16_t* bus, const int16_t* samples, int32_t frames,
    int32_t g0, int32_t g1) noexcept;

/// `count` samples taken every `step` samples become (x g) >> 16 (Q16 gain),
/// clamped, each clamp counted in the scratch counter.
void GainSaturate16(int16_t* samples, int32_t count, int32_t gainQ16, int32_t step) noexcept;

/// Scans `count` frames whose left samples lie stride + 2 bytes apart (4 for
/// packed stereo with stride 2), the right sample 2 bytes after the left, for
/// the peak magnitude of each channel (-32768 counts as -32767), starting from
/// the given peaks; writes both back and returns the left one.
int32_t StereoPeakMagnitudes(const int16_t* frames, int32_t count, int32_t* peakLeft, int32_t* peakRight,
    int32_t stride) noexcept;

/// Zeroes `count` samples from sample index `first`, `strideBytes` apart (4
/// mutes one channel of a stereo buffer).
void MuteChannel(int16_t* buffer, int32_t first, int32_t count, int32_t strideBytes) noexcept;

/// The track's chain after its objects were mixed: nothing for frames < 1 or
/// with the equaliser bypass; clears the clip counters; runs the track's
/// effect graph when switched on; then each band with a gain.
void ProcessTrackChain(ProjektInfo* project, SampleInfo& track, int32_t trackIndex, int16_t* samples,
    int32_t frames) noexcept;

/// The master chain, once per buffer of the mixed arrangement, on the current
/// master block: graph, master gains (clips into the left and right
/// counters), bands, then the two aux returns (gain, graph or reverb, added
/// into the mix saturating, the bus cleared).
void ProcessMasterChain(int16_t* samples, int32_t frames) noexcept;

/// True while the built-in reverb of an aux return of the current master
/// block (returned, holding no plug-in graph, switched on) still rings: a
/// silent block must still pass the master chain to play its tail.
bool AuxReverbRinging() noexcept;

/// True when `project` mixes every track (its playback arrangement mode is 1,
/// whatever the arranger's layout), or when the track's mixer selector, its
/// output key (TrackMixSettings::outputAssignment), is `selector`: the
/// arrangement mixer skips the tracks of other keys.
bool IsTrackMixed(const ProjektInfo* project, const SampleInfo* track, int32_t selector) noexcept;

} // namespace vistrel
