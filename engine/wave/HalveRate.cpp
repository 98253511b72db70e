/*
 * Halves a wave project's sample rate by overwriting each track from its start with the means of
 * its frame pairs, then cutting off the rest. HalveSampleRate takes the tracks one by one through
 * HalveTrack, which picks the sample type for AverageFramePairs. The project's own length, rate,
 * markers and marked range change only after all tracks have succeeded.
 */
#include "engine/wave/HalveRate.h"

#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/services/EditingService.h"
#include "engine/services/ShellService.h"

#include <algorithm>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kTextHalvingRate = 1910;

    // The mean of two samples: whole values cut toward zero, float values
    // as they come.
    inline int16_t Mean(int16_t a, int16_t b) { return int16_t((int32_t(a) + b) / 2); }
    inline float Mean(float a, float b) { return (a + b) * 0.5f; }

    // These overloads let the template choose short or float access by the type of its buffer.
    int64_t ReadSamples(VPointer* p, int16_t* out, int64_t n) { return ReadShortSamples(p, out, n); }
    int64_t ReadSamples(VPointer* p, float* out, int64_t n) { return ReadFloatSamples(p, out, n); }
    int64_t WriteSamples(VPointer* p, const int16_t* in, int64_t n) { return WriteShortSamples(p, in, n); }
    int64_t WriteSamples(VPointer* p, const float* in, int64_t n) { return WriteFloatSamples(p, in, n); }

    // Turns every pair of frames [0, 2 x kept) into one frame of the two
    // means per channel, written at the track's start. A read and a write
    // pointer walk the track together; the write never overtakes the read.
    template <typename T>
    bool AverageFramePairs(SampleInfo* track, int64_t kept, int64_t channels, int32_t index, int32_t total)
    {
        // Two pointers, because reading advances twice as fast as writing: after the first round
        // of 4096 kept frames, the reader stands at frame 8192 and the writer at 4096.
        VPointer* in = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        VPointer* out = in ? CreateSamplePointer(track, 0, kPointerWrite | kPointerRead, __FILE__, __LINE__) : nullptr;
        bool ok = in && out;
        if (ok)
            StartPointerProgress(in, 0, 2 * kept * channels, kTextHalvingRate, index, total);
        constexpr int64_t kFrames = 4096;
        std::vector<T> buffer(size_t(kFrames * 2 * channels));
        for (int64_t at = 0; ok && at < kept && KeepProcessing.load(); at += kFrames) {
            int64_t const frames = std::min(kFrames, kept - at);
            int64_t const n = 2 * frames * channels;
            ok = ReadSamples(in, buffer.data(), n) == n;
            // Averages within the one buffer. Frame f is built from frames 2f and 2f + 1, which
            // never lie before it, so going upward overwrites no frame still needed: frame 1 takes
            // 2 and 3, frame 2 takes 4 and 5.
            for (int64_t f = 0; f < frames; ++f)
                for (int64_t c = 0; c < channels; ++c)
                    buffer[size_t(f * channels + c)]
                        = Mean(buffer[size_t(2 * f * channels + c)], buffer[size_t((2 * f + 1) * channels + c)]);
            // After a short read, ok is already false and the half-filled buffer is not written.
            ok = ok && WriteSamples(out, buffer.data(), frames * channels) == frames * channels;
        }
        FreeVPointer(out, __FILE__, __LINE__);
        FreeVPointer(in, __FILE__, __LINE__);
        return ok;
    }

    // Averages the frame pairs of an 8-, 16-bit or float track, then cuts
    // the track to the kept frames.
    bool HalveTrack(SampleInfo* track, int64_t kept, int32_t index, int32_t total)
    {
        int64_t const channels = track->channels == 2 ? 2 : 1;
        // The track's length counts samples over all channels. A stereo track of 2002 samples has
        // 1001 frames and so at most 500 pairs, whatever the project's length says.
        kept = std::min(kept, track->length / channels / 2);
        if (kept > 0) {
            bool ok = true;
            if (track->memBytesPerSample == 1 || track->memBytesPerSample == 2)
                ok = AverageFramePairs<int16_t>(track, kept, channels, index, total);
            else if (track->memBytesPerSample == 4)
                ok = AverageFramePairs<float>(track, kept, channels, index, total);
            if (!ok)
                return false;
        }
        // Cutting has to wait until the averaging is done, since the second half of the track is
        // still being read until then.
        if (SetSampleSize(nullptr, track, kept * channels) != 1)
            return false;
        BuildSamplePeaks(track, 0, track->length, false);
        return true;
    }

} // namespace

int HalveSampleRate(ProjektInfo* project)
{
    if (!project || project->kind != kProjektWave)
        return 0;
    // Kept because the entries are adjusted after project->length has changed, and that call needs
    // the old length.
    int32_t const oldLength = project->length;
    int32_t const kept = oldLength / 2;
    // Must be set before the first track: the averaging loop runs only while this is nonzero.
    KeepProcessing = 1;
    int32_t index = 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node), ++index) {
        auto* track = reinterpret_cast<SampleInfo*>(node);
        if (!HalveTrack(track, kept, index, project->trackCount))
            return 0;
        track->sampleRate /= 2;
    }
    project->length = kept;
    project->rate /= 2;
    ++project->changeCounter;
    Editing().AdjustEntriesForEdit(project, oldLength, 0, 0, EditKind::Halve, 0.5);
    project->markedRange.start /= 2;
    project->markedRange.end /= 2;
    Shell().RedrawProjekt(project);
    return 1;
}

} // namespace vistrel
