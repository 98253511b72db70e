/*
 * Feeds one block into the output ring and takes one block out of it, so that a resampler whose
 * yield varies still serves a fixed block length. A ratio of 1.0 stores the input unchanged;
 * otherwise the frames come from the resampler's own buffer. The read and write totals in the core
 * carry over between calls, so the ring keeps what a block leaves behind.
 */
#include "tempo/StretchOutput.h"

#include "tempo/LinearResampler.h"
#include "tempo/SincResampler.h"
#include "tempo/StretchCore.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

int32_t PushThroughResampler(LinearResampler* lr, const float* in, float* out, int32_t count, int32_t frames,
    double ratio, int32_t mono, StretchCore* core, ResamplerFilter* filter, ResamplerState* state)
{
    int32_t const c = mono == 1 ? 1 : 2;
    const float* values = in;
    int32_t stored = c * count;
    int32_t delay = 0;
    if (ratio != 1.0) {
        // The sinc delay in output frames: up 3, down 2 and 32 taps per phase give 24, or 23 in
        // mono.
        delay = int32_t(double(filter->upFactor) / double(std::max(filter->downFactor, 1))
                    * (filter->tapsPerPhase * 0.5))
            - (mono == 1 ? 1 : 0);
        if (!state->outBuffer) {
            stored = 0;
        } else if (core->resamplerKind != kResamplerSinc) {
            int32_t const capacity = (state->outBytes / 4) / c;
            int32_t const written = ResampleLinearFloat(count, in, state->outBuffer, mono, ratio, lr, capacity);
            delay = 0;
            stored = c * written;
            values = state->outBuffer;
        } else {
            stored = c * ResampleSinc(filter, state, in, count, mono);
            values = state->outBuffer;
        }
    }
    int32_t framesStored = stored / c;
    int32_t skip = 0;
    if (core->resamplerFresh && delay > 0) {
        skip = std::min(c * delay, stored);
        framesStored -= skip / c;
    }
    int32_t const wrap = 2 * core->ringSize;
    if (core->ringFloat && wrap > 0) {
        int64_t w = core->ringWritten;
        // The totals keep growing and only the index wraps: with ringSize 2048, total 5000 lands
        // at 904.
        for (int32_t i = skip; i < stored; ++i)
            core->ringFloat[(w++) % wrap] = values[i];
        core->ringWritten = w;
        // Never hand out values that were not written: the rest is silence.
        int64_t const available = core->ringWritten - core->ringRead;
        int32_t const want = c * frames;
        int32_t const take = int32_t(std::clamp<int64_t>(available, 0, want));
        int64_t r = core->ringRead;
        for (int32_t i = 0; i < take; ++i)
            out[i] = core->ringFloat[(r++) % wrap];
        core->ringRead = r;
        std::fill(out + take, out + want, 0.0f);
    }
    core->resamplerFresh = 0;
    return framesStored;
}

} // namespace vistrel
