// Resampling or time-stretching a wave project into a new one: a stretch
// follows the source's beats or runs the stretch engine where the tempo
// tools offer them, else (and for every resample) the kernels of the
// editing library work track by track.

#include "audio/BeatCursors.h"
#include "audio/DestructiveProcessing.h"

#include "editing/ResampleKernels.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/ProgramSettings.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/TempoService.h"

#include <cmath>

namespace vistrel {

namespace {

    constexpr int32_t kStretchUseMarkers = 0x40;
    constexpr int32_t kStretchDetectBeats = 0x80;

    // Factors this close to 1 change too little for the engine's grains.
    bool EngineServesFactor(double f) { return !((f > 0.9963 && f <= 1.0) || (f > 1.0 && f < 1.0042)); }

    bool SixteenBit(const ProjektInfo* project)
    {
        ListNode* first = FirstNode(&project->tracks);
        return first && AsTrack(first)->memBytesPerSample == 2;
    }

    // The beat-following stretch, then the engine; true when one of them
    // filled the destination.
    bool StretchWithTempoTools(ProjektInfo* source, ProjektInfo* destination, double factor, int32_t method)
    {
        int32_t const options = Settings().Flags;
        if (method == 2 && SixteenBit(source)) {
            KeepProcessing = 1;
            bool const markers = (options & kStretchUseMarkers) != 0;
            bool const detect = (options & kStretchDetectBeats) != 0;
            if ((markers || detect) && Tempo().StretchProjektByBeatMarkers(source, destination, factor, detect && !markers)) {
                KeepProcessing = 1;
                return true;
            }
            if (markers && detect && Tempo().StretchProjektByBeatMarkers(source, destination, factor, true)) {
                KeepProcessing = 1;
                return true;
            }
        }
        KeepProcessing = 1;
        bool const done = EngineServesFactor(factor) && Tempo().StretchProjektWithCore(source, destination, factor);
        KeepProcessing = 1;
        return done;
    }

} // namespace

void ResampleOrStretchProjekt(ProjektInfo* source, ProjektInfo* destination, ProcessStep& step)
{
    if (!source || !destination)
        return;
    step.method = (Settings().Flags & (kStretchUseMarkers | kStretchDetectBeats)) ? 2 : 0;
    double const factor = step.factor;
    bool const resample = step.command == kCommandResample;
    if (!resample && factor > 0.0 && StretchWithTempoTools(source, destination, factor, step.method)) {
        // The destination holds the stretch; only its markers follow.
    } else if (factor > 0.0) {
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
                else if (in->memBytesPerSample == 4)
                    ResampleSampleFloat(in, out, index, source->trackCount, factor);
            } else {
                if (in->memBytesPerSample == 2)
                    TimeStretchSample16(in, out, index, source->trackCount, factor);
                else if (in->memBytesPerSample == 1)
                    TimeStretchSample8(in, out, index, source->trackCount, factor);
                else if (in->memBytesPerSample == 4)
                    TimeStretchSampleFloat(in, out, index, source->trackCount, factor);
            }
            // The kernels write the samples alone: the overview follows.
            BuildSamplePeaks(out, 0, out->length, false);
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
