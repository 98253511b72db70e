#pragma once
// The output stage of the stretch core: resamples the stretched frames by
// the pitch factor into the core's output ring and hands out exactly one
// block from it.
//
// Thread: the core's owner; allocates nothing.

#include <cstdint>

namespace vistrel {

struct LinearResampler;
struct ResamplerFilter;
struct ResamplerState;
struct StretchCore;

/// Resamples `count` frames of `in` by `ratio` (linear kind, or the
/// band-limited bank for kind 24) into the core's output ring, dropping the
/// filter's delay on the first block after a restart, then takes `frames`
/// frames from the ring into `out` (a ring that holds fewer gives silence
/// for the rest). Gives the frames stored in the ring by this call.
int32_t PushThroughResampler(LinearResampler* lr, const float* in, float* out, int32_t count, int32_t frames,
    double ratio, int32_t mono, StretchCore* core, ResamplerFilter* filter, ResamplerState* state);

} // namespace vistrel
