// Resampling or time-stretching a wave project into a new one, track by
// track with the kernels of the editing library.

#include "audio/BeatCursors.h"
#include "audio/DestructiveProcessing.h"

#include "editing/ResampleKernels.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"

#include <cmath>

namespace vistrel {

void ResampleOrStretchProjekt(ProjektInfo* source, ProjektInfo* destination, ProcessStep& step)
{
    if (!source || !destination)
        return;
    // Stretching by the beats or with the stretch engine is not offered
    // here: every stretch takes the grain kernels.
    step.method = 0;
    double const factor = step.factor;
    bool const resample = step.command == kCommandResample;
    if (factor > 0.0) {
        KeepProcessing = 1;
        int32_t index = 0;
        ListNode* to = FirstNode(&destination->tracks);
        for (ListNode* from = FirstNode(&source->tracks); from && to; from = NextNode(from), to = NextNode(to), ++index) {
            SampleInfo* in = AsTrack(from);
            SampleInfo* out = AsTrack(to);
            if (in->memBytesPerSample != out->memBytesPerSample || !KeepProcessing.load())
                continue;
            if (resample) {
                if (in->memBytesPerSample == 2)
                    ResampleSample16(in, out, index, source->trackCount, factor);
                else if (in->memBytesPerSample == 1)
                    ResampleSample8(in, out, index, source->trackCount, factor);
            } else {
                if (in->memBytesPerSample == 2)
                    TimeStretchSample16(in, out, index, source->trackCount, factor);
                else if (in->memBytesPerSample == 1)
                    TimeStretchSample8(in, out, index, source->trackCount, factor);
                BuildSamplePeaks(out, 0, out->length, false);
            }
        }
        destination->changeCounter = source->changeCounter + 1;
        if (resample)
            BuildProjektOverviews(destination, false);
    }
    RescaleBeatCursors(destination, float(factor), 0);
    if (resample && factor > 0.0)
        destination->rate = int32_t(std::trunc(factor * source->rate));
}

} // namespace vistrel
