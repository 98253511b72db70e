// Normalizing a wave project in place.

#include "audio/DestructiveProcessing.h"
#include "audio/TrackPasses.h"

#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vistrel {

namespace {

    // The shared level arithmetic gives 0x7F00 * 100 / 100 = 32512 for 16 bits, a little under the
    // 16-bit maximum.
    constexpr int64_t kNormalizePeak = 0x7F00;
    constexpr int64_t kLevelPercent = 100;

    // The largest magnitude of the first `count` samples of the track; an
    // 8-bit track stops at its maximum value.
    int64_t FindTrackMax(SampleInfo* track, int64_t count, int32_t index, int32_t total)
    {
        // Returning early also keeps a zero or negative count from reaching the buffer size below.
        if (count <= 0)
            return 0;
        VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        if (!p) {
            if (track->memBytesPerSample == 4)
                MessageBoxText("No Pointer in FindMax");
            return 0;
        }
        StartPointerProgress(p, 0, count, kTextLookingForMaximum, index, total);
        int64_t peak = 0;
        if (track->memBytesPerSample == 4) {
            std::vector<float> values(size_t(std::min(count, kPassBlock)));
            // Float samples have no early exit at a maximum, so the whole track is read unless
            // progress is cancelled or a read delivers nothing.
            for (int64_t done = 0; done < count && KeepGoing();) {
                int64_t const got = ReadFloatSamples(p, values.data(), std::min<int64_t>(kPassBlock, count - done));
                if (got <= 0)
                    break;
                for (int64_t i = 0; i < got; ++i)
                    peak = std::max(peak, int64_t(std::fabs(values[size_t(i)])));
                done += got;
            }
        } else {
            std::vector<int16_t> values(size_t(std::min(count, kPassBlock)));
            for (int64_t done = 0; done < count && peak < track->maxValue && KeepGoing();) {
                int64_t const got = ReadShortSamples(p, values.data(), std::min<int64_t>(kPassBlock, count - done));
                // Without this exit a read that delivers nothing would leave `done` unchanged and
                // the loop would never end.
                if (got <= 0)
                    break;
                int32_t low = 0;
                int32_t high = 0;
                for (int64_t i = 0; i < got; ++i) {
                    low = std::min<int32_t>(low, values[size_t(i)]);
                    high = std::max<int32_t>(high, values[size_t(i)]);
                }
                // Since `low` and `high` start at 0, both candidates are non-negative. A sample of
                // -32768 counts as 32767, so the peak of a 16-bit track fits the positive range.
                peak = std::max<int64_t>(peak, std::max(high, low == -32768 ? 32767 : -low));
                done += got;
            }
        }
        // Reached after a cancel too; the peak is then only partial, and NormalizeProjekt drops it
        // by asking KeepGoing before it scales.
        DeleteVPointer(p, __FILE__, __LINE__);
        return peak;
    }

    // Scales 8- or 16-bit samples so that the magnitude `peak` becomes the
    // full level of the track's width (0x7F00 for 16 bits, 127 for 8), each
    // to the nearest whole value (halves away from zero), clipped; the
    // overview follows.
    void NormalizeTrack(SampleInfo* track, int64_t count, int64_t peak, int32_t index, int32_t total)
    {
        if (track->memBytesPerSample != 1 && track->memBytesPerSample != 2)
            return;
        // The shift by 8 turns 32512 into 127 for 8-bit tracks.
        int64_t const full = (kNormalizePeak * kLevelPercent / 100) >> (track->memBytesPerSample == 1 ? 8 : 0);
        int32_t const low = track->minValue;
        int32_t const high = track->maxValue;
        ShortPass(track, 0, count, kTextNormalizing, index, total, true, [=](int16_t* s, int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                int64_t const scaled = 2 * full * s[i];
                // Adding half the divisor with the sign of the sample makes the truncating
                // division round to nearest. With peak 100 and full 127, a sample of 50 gives
                // (12700 + 100) / 200 = 64 for the exact 63.5, and -50 gives -64. The peak must
                // not be 0 here.
                int64_t const value = (scaled + (scaled < 0 ? -peak : peak)) / (2 * peak);
                s[i] = int16_t(std::clamp<int64_t>(value, low, high));
            }
        });
    }

} // namespace

// Works in two passes because one peak is shared by all tracks: scaling each by its own peak would
// change their balance. Nothing is written until the scan is complete.
void NormalizeProjekt(ProjektInfo* project)
{
    if (!project || project->length <= 0)
        return;
    // Set again before the scan, as an earlier cancelled operation may have left it cleared.
    KeepProcessing = 1;
    int64_t peak = 0;
    int32_t index = 0;
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n), ++index) {
        SampleInfo* track = AsTrack(n);
        peak = std::max(peak, FindTrackMax(track, ProjektSamples(*project, *track), index, project->trackCount));
        if (peak >= track->maxValue)
            break;
    }
    // A silent project would divide by zero in NormalizeTrack, and a cancelled scan leaves the
    // samples untouched.
    if (peak == 0 || !KeepGoing())
        return;
    index = 0;
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n), ++index)
        NormalizeTrack(AsTrack(n), ProjektSamples(*project, *AsTrack(n)), peak, index, project->trackCount);
    // Also runs when the scaling pass was cancelled, because blocks already written stay changed.
    FinishProcess(project, kAfterSave | kAfterRefresh);
}

} // namespace vistrel
