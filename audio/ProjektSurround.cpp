// The surround effect of a wave project: the two channels become their
// mean and its inverse, in place.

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

    // Left and right on two mono tracks of the same width.
    void SurroundPair(SampleInfo* left, SampleInfo* right, int32_t total)
    {
        // Only the length both tracks share is processed; the tail of a longer one stays as it
        // was.
        int64_t const count = std::min(left->length, right->length);
        int32_t const mode = kPointerRead | kPointerWrite | kPointerOverview;
        VPointer* l = CreateSamplePointer(left, 0, mode, __FILE__, __LINE__);
        VPointer* r = l ? CreateSamplePointer(right, 0, mode, __FILE__, __LINE__) : nullptr;
        if (l && r) {
            StartPointerProgress(l, 0, count, kTextCalculatingDistortion, 0, total);
            int32_t const high = right->maxValue;
            std::vector<int16_t> a(size_t(std::min(count, kPassBlock)));
            std::vector<int16_t> b(a.size());
            // A cancel takes effect between blocks, so both tracks are always changed up to the
            // same point by then.
            for (int64_t done = 0; done < count && KeepGoing();) {
                int64_t const n = std::min<int64_t>(int64_t(a.size()), count - done);
                // Both reads move their pointers on, so they go back to the block's start for
                // writing. The writes then leave them at the next block, which is why the loop
                // needs no move before reading.
                if (ReadShortSamples(l, a.data(), n) != n || ReadShortSamples(r, b.data(), n) != n
                    || !MovePointer(l, done) || !MovePointer(r, done))
                    break;
                for (int64_t i = 0; i < n; ++i) {
                    // The sum halved: the mean of 16-bit samples, the
                    // halved sum of 8-bit ones.
                    int32_t const m = (int32_t(a[size_t(i)]) + b[size_t(i)]) / 2;
                    // Samples of 1000 and 400 become 700 on the left and -700 on the right.
                    a[size_t(i)] = int16_t(m);
                    // The inverse of -32768 would be 32768, one more than 16 bits hold, so it is
                    // limited to the track's maximum.
                    b[size_t(i)] = int16_t(std::min(high, -m));
                }
                if (WriteShortSamples(l, a.data(), n) != n || WriteShortSamples(r, b.data(), n) != n)
                    break;
                done += n;
            }
        }
        DeleteVPointer(r, __FILE__, __LINE__);
        DeleteVPointer(l, __FILE__, __LINE__);
    }

    // One 16-bit stereo track: the right channel becomes the inverted left.
    void SurroundInterleaved16(SampleInfo* track)
    {
        int32_t const high = track->maxValue;
        // Rounding down to an even length drops a last sample that has no partner. Blocks are even
        // too, so index 0 of each block is a left sample.
        ShortPass(track, 0, track->length / 2 * 2, kTextCalculatingDistortion, 0, 1, true, [=](int16_t* s, int64_t n) {
            for (int64_t i = 0; i + 1 < n; i += 2)
                s[i + 1] = int16_t(std::min(high, -int32_t(s[i])));
        });
    }

} // namespace

// Uses the first two tracks when there are at least two, and otherwise a single 16-bit stereo
// track. Further tracks are not touched, and a pair that differs in width or channel count is left
// unchanged, though FinishProcess still runs.
void SurroundProjekt(ProjektInfo* project)
{
    if (!project || project->length <= 0)
        return;
    KeepProcessing = 1;
    ListNode* first = FirstNode(&project->tracks);
    ListNode* second = first ? NextNode(first) : nullptr;
    if (second) {
        SampleInfo* left = AsTrack(first);
        SampleInfo* right = AsTrack(second);
        if ((left->memBytesPerSample == 1 || left->memBytesPerSample == 2)
            && left->memBytesPerSample == right->memBytesPerSample && left->channels == right->channels)
            SurroundPair(left, right, project->trackCount);
    } else if (first && AsTrack(first)->channels == 2 && AsTrack(first)->memBytesPerSample == 2) {
        SurroundInterleaved16(AsTrack(first));
    }
    FinishProcess(project, kAfterRedraw | kAfterSave | kAfterRefresh);
}

} // namespace vistrel
