#include "audio/DestructiveProcessing.h"

#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vistrel {

namespace {

    constexpr int64_t kChunk = 16384;
    constexpr int64_t kNormalizePeak = 0x7F00;
    constexpr int64_t kLevelPercent = 100;

    // The samples of the track's frames that exist.
    int64_t SampleCount(const ProjektInfo& project, const SampleInfo& track)
    {
        return std::min<int64_t>(int64_t(project.length) * std::max(track.channels, 1), track.length);
    }

    // The largest magnitude of the first `count` samples of the track; an
    // 8-bit track stops at its maximum value.
    int64_t FindTrackMax(SampleInfo* track, int64_t count)
    {
        if (count <= 0)
            return 0;
        VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        if (!p) {
            if (track->memBytesPerSample == 4)
                MessageBoxText("No Pointer in FindMax");
            return 0;
        }
        int64_t peak = 0;
        if (track->memBytesPerSample == 4) {
            std::vector<float> values(size_t(std::min(count, kChunk)));
            for (int64_t done = 0; done < count;) {
                int64_t const got = ReadFloatSamples(p, values.data(), std::min<int64_t>(kChunk, count - done));
                if (got <= 0)
                    break;
                for (int64_t i = 0; i < got; ++i)
                    peak = std::max(peak, int64_t(std::fabs(values[size_t(i)])));
                done += got;
            }
        } else {
            std::vector<int16_t> values(size_t(std::min(count, kChunk)));
            for (int64_t done = 0; done < count && peak < track->maxValue;) {
                int64_t const got = ReadShortSamples(p, values.data(), std::min<int64_t>(kChunk, count - done));
                if (got <= 0)
                    break;
                for (int64_t i = 0; i < got; ++i)
                    peak = std::max<int64_t>(peak, values[size_t(i)] == -32768 ? 32767 : std::abs(int32_t(values[size_t(i)])));
                done += got;
            }
        }
        DeleteVPointer(p, __FILE__, __LINE__);
        return peak;
    }

    // Scales the first `count` samples of an 8- or 16-bit track by k,
    // shifted down by 23 - bit depth, clipped; the overview follows.
    void NormalizeTrack(SampleInfo* track, int64_t count, int64_t k)
    {
        if (count <= 0 || (track->memBytesPerSample != 1 && track->memBytesPerSample != 2))
            return;
        VPointer* p = CreateSamplePointer(track, 0, kPointerRead | kPointerWrite | kPointerOverview, __FILE__, __LINE__);
        if (!p)
            return;
        int const shift = 23 - track->bitsPerSample;
        std::vector<int16_t> values(size_t(std::min(count, kChunk)));
        for (int64_t done = 0; done < count;) {
            int64_t const got = ReadShortSamples(p, values.data(), std::min<int64_t>(kChunk, count - done));
            if (got <= 0 || !MovePointer(p, done))
                break;
            for (int64_t i = 0; i < got; ++i) {
                int64_t const v = (k * values[size_t(i)]) >> shift;
                values[size_t(i)] = int16_t(std::clamp<int64_t>(v, track->minValue, track->maxValue));
            }
            if (WriteShortSamples(p, values.data(), got) != got)
                break;
            done += got;
        }
        DeleteVPointer(p, __FILE__, __LINE__);
    }

} // namespace

void NormalizeProjekt(ProjektInfo* project)
{
    if (!project || project->length <= 0)
        return;
    int64_t peak = 0;
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n)) {
        SampleInfo* track = AsTrack(n);
        peak = std::max(peak, FindTrackMax(track, SampleCount(*project, *track)));
        if (peak >= track->maxValue)
            break;
    }
    if (peak == 0)
        return;
    int64_t const k = (kLevelPercent * 128 / 100) * kNormalizePeak / peak;
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
        NormalizeTrack(AsTrack(n), SampleCount(*project, *AsTrack(n)), k);
    ++project->changeCounter;
    SaveWaveProjektIfFlagged(project);
    RefreshProjekteUsingSource(project, false);
}

} // namespace vistrel
