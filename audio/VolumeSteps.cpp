// Volume steps and soft saturation of a wave project, in place.

#include "audio/DestructiveProcessing.h"
#include "audio/TrackPasses.h"

#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

    // Shifts integer samples up (clipped) or down (arithmetically).
    void ScaleTrackInteger(SampleInfo* track, int64_t count, int32_t step, int32_t index, int32_t total)
    {
        int32_t const low = track->minValue;
        int32_t const high = track->maxValue;
        ShortPass(track, 0, count, kTextChangingAmplitude, index, total, true, [=](int16_t* s, int64_t n) {
            if (step > 0) {
                // The product is formed in 32 bits and then clipped to the track's own range: with
                // a maximum of 32767, 20000 at step 1 gives 40000 and is stored as 32767.
                for (int64_t i = 0; i < n; ++i)
                    s[i] = int16_t(std::clamp(int32_t(s[i]) * (1 << step), low, high));
            } else {
                // Shifting down can't leave the range, so no clip is needed. It rounds towards
                // minus infinity: at step -1, 3 becomes 1 and -3 becomes -2.
                for (int64_t i = 0; i < n; ++i)
                    s[i] = int16_t(int32_t(s[i]) >> -step);
            }
        });
    }

    // Multiplies float samples without clipping.
    void ScaleTrackFloat(SampleInfo* track, int64_t count, int32_t step, int32_t index, int32_t total)
    {
        // Two to the power of step: -1 gives 0.5, 2 gives 4.0.
        float const factor = std::ldexp(1.0f, step);
        FloatPass(track, 0, count, kTextChangingAmplitude, index, total, true, [=](float* s, int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                s[i] *= factor;
        });
    }

    // Blends each magnitude with its square-root curve, c being the curve's share in percent: 0
    // keeps the sample, 100 gives the pure curve. For a 16-bit sample of 8192 the root is 16384,
    // so c = 50 yields 12288.
    void SaturateTrack(SampleInfo* track, int64_t count, int32_t c, int32_t index, int32_t total)
    {
        // ShortPass hands over 8-bit samples by value, so full scale must follow the stored sample
        // size.
        double const full = track->memBytesPerSample == 1 ? 128.0 : 32768.0;
        int32_t const low = track->minValue;
        int32_t const high = track->maxValue;
        ShortPass(track, 0, count, kTextCalculatingDistortion, index, total, true, [=](int16_t* s, int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                int32_t const x = s[i];
                // Taken in 32 bits, because the magnitude of -32768 doesn't fit in 16.
                int32_t const magnitude = std::abs(x);
                auto const root = int32_t(std::trunc(std::sqrt(magnitude / full) * full));
                int32_t const y = ((100 - c) * magnitude + c * root) / 100;
                s[i] = int16_t(std::clamp(x < 0 ? -y : y, low, high));
            }
        });
    }

} // namespace

void ScaleProjektVolume(ProjektInfo* project, int32_t step)
{
    if (!project || project->length <= 0 || step == 0 || step < -2 || step > 2)
        return;
    // Set once before the loop: a flag left at 0 by an earlier cancel would stop each pass at its
    // first block. A cancel during one track likewise ends the passes of the tracks after it.
    KeepProcessing = 1;
    int32_t index = 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node), ++index) {
        SampleInfo* track = AsTrack(node);
        int64_t const count = ProjektSamples(*project, *track);
        // Tracks of other sample sizes are left alone but still advance the progress index.
        if (track->memBytesPerSample == 4)
            ScaleTrackFloat(track, count, step, index, project->trackCount);
        else if (track->memBytesPerSample == 1 || track->memBytesPerSample == 2)
            ScaleTrackInteger(track, count, step, index, project->trackCount);
    }
    FinishProcess(project, kAfterRedraw | kAfterSave | kAfterRefresh);
}

void SaturateProjekt(ProjektInfo* project, int32_t c)
{
    if (!project || project->length <= 0)
        return;
    KeepProcessing = 1;
    int32_t index = 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node), ++index) {
        SampleInfo* track = AsTrack(node);
        // Float tracks are skipped.
        if (track->memBytesPerSample == 1 || track->memBytesPerSample == 2)
            SaturateTrack(track, ProjektSamples(*project, *track), c, index, project->trackCount);
    }
    FinishProcess(project, kAfterSave);
}

} // namespace vistrel
