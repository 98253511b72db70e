// Reversing the marked range of a wave project, in place.

#include "audio/DestructiveProcessing.h"
#include "audio/TrackPasses.h"

#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <vector>

namespace vistrel {

namespace {

    // Reverses the order of the frames of `n` samples.
    void ReverseFrames(int16_t* s, int64_t n, int channels)
    {
        if (channels == 1) {
            std::reverse(s, s + n);
            return;
        }
        for (int64_t a = 0, b = n - 2; a < b; a += 2, b -= 2) {
            std::swap(s[a], s[b]);
            std::swap(s[a + 1], s[b + 1]);
        }
    }

    // Exchanges the frames of [first, last) end for end: a front pointer
    // walks forward from the start and a back pointer backward from the
    // end, one block of each at a time, until they meet in the middle.
    void ReverseTrack(SampleInfo* track, int64_t first, int64_t last, int32_t index, int32_t total)
    {
        int const channels = TrackChannels(*track);
        int64_t const half = (last - first) / channels / 2 * channels; // samples of the swapped frames
        if (half <= 0)
            return;
        int32_t const mode = kPointerRead | kPointerWrite | kPointerOverview;
        VPointer* front = CreateSamplePointer(track, first, mode, __FILE__, __LINE__);
        VPointer* back = front ? CreateSamplePointer(track, last - half, mode, __FILE__, __LINE__) : nullptr;
        if (front && back) {
            StartPointerProgress(front, first, first + half, kTextReverse, index, total);
            std::vector<int16_t> a(size_t(std::min(half, kPassBlock)));
            std::vector<int16_t> b(a.size());
            for (int64_t done = 0; done < half && KeepGoing();) {
                int64_t const n = std::min<int64_t>(int64_t(a.size()), half - done);
                int64_t const at = first + done;
                int64_t const mirror = last - done - n;
                if (!MovePointer(front, at) || ReadShortSamples(front, a.data(), n) != n
                    || !MovePointer(back, mirror) || ReadShortSamples(back, b.data(), n) != n)
                    break;
                ReverseFrames(a.data(), n, channels);
                ReverseFrames(b.data(), n, channels);
                if (!MovePointer(front, at) || WriteShortSamples(front, b.data(), n) != n
                    || !MovePointer(back, mirror) || WriteShortSamples(back, a.data(), n) != n)
                    break;
                done += n;
            }
        }
        DeleteVPointer(back, __FILE__, __LINE__);
        DeleteVPointer(front, __FILE__, __LINE__);
    }

} // namespace

void ReverseProjektRange(ProjektInfo* project)
{
    if (!project || project->length <= 0)
        return;
    int64_t const a = std::clamp<int64_t>(std::min(project->markedRange.start, project->markedRange.end), 0, project->length);
    int64_t const b = std::clamp<int64_t>(std::max(project->markedRange.start, project->markedRange.end), 0, project->length);
    if (a == b)
        return;
    KeepProcessing = 1;
    int32_t index = 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node), ++index) {
        SampleInfo* track = AsTrack(node);
        int const channels = TrackChannels(*track);
        if (track->memBytesPerSample == 1 || track->memBytesPerSample == 2)
            ReverseTrack(track, a * channels, std::min(b * channels, track->length), index, project->trackCount);
    }
    FinishProcess(project, kAfterRefresh | kAfterRedraw | kAfterSave);
}

} // namespace vistrel
