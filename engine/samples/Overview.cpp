#include "engine/samples/Overview.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/Messages.h"
#include "engine/samples/PageCache.h"
#include "engine/samples/PageEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vistrel {

namespace {

    float PeakCap(const SampleInfo* track)
    {
        if (track->memBytesPerSample != 4)
            return float(track->maxValue);
        return track->channels == 2 ? 8388607.0f : std::numeric_limits<float>::infinity();
    }

    // Peak of `count` samples taken `stride` apart.
    float Peak(const float* samples, int64_t count, int stride, float cap)
    {
        float high = 0.0f;
        float low = 0.0f;
        for (int64_t i = 0; i < count; ++i) {
            float const v = samples[i * stride];
            high = std::max(high, v);
            low = std::min(low, v);
        }
        return std::max(std::min(high, cap), std::min(-low, cap));
    }

    // The same peak of 16-bit samples, in integers. The highest and lowest
    // values are gathered eight lanes at a time over all channels, then
    // taken per channel (`stride` 1 or 2).
    float Peak(const int16_t* samples, int64_t count, int stride, float cap)
    {
        int16_t high[8] = {};
        int16_t low[8] = {};
        if (count <= 0)
            return 0.0f;
        int64_t const values = (count - 1) * stride + 1; // up to the channel's last value
        int64_t i = 0;
        // Whole runs of eight values, which keep each channel in its lanes.
        for (; i + 8 <= values; i += 8)
            for (int k = 0; k < 8; ++k) {
                high[k] = std::max(high[k], samples[i + k]);
                low[k] = std::min(low[k], samples[i + k]);
            }
        int32_t h = 0;
        int32_t l = 0;
        for (int k = 0; k < 8; k += stride) {
            h = std::max<int32_t>(h, high[k]);
            l = std::min<int32_t>(l, low[k]);
        }
        for (; i < values; i += stride) {
            h = std::max<int32_t>(h, samples[i]);
            l = std::min<int32_t>(l, samples[i]);
        }
        return std::max(std::min(float(h), cap), std::min(float(-l), cap));
    }

    float SampleAt(const uint8_t* data, int step, int64_t index)
    {
        switch (step) {
        case 1:
            return float(int8_t(data[index]));
        case 2: {
            int16_t s;
            std::memcpy(&s, data + 2 * index, 2);
            return float(s);
        }
        default: {
            float f;
            std::memcpy(&f, data + 4 * index, 4);
            return f;
        }
        }
    }

    // Groups of 128 samples (mono) or frames (stereo), the last holding the
    // rest. `fetch` fills one group's samples as floats (interleaved for
    // stereo); each group's peaks are written while the overview has room.
    template <typename Sample, typename Fetch>
    void WriteGroupPeaks(VPointer* out, int64_t room, int channels, int64_t samples, float cap, Fetch&& fetch)
    {
        Sample group[2 * kOverviewFactor];
        int64_t const groupSamples = int64_t(kOverviewFactor) * channels;
        for (int64_t done = 0; done < samples && room >= channels; done += groupSamples) {
            int64_t const count = std::min(groupSamples, samples - done) / channels * channels;
            if (count == 0)
                break;
            fetch(group, done, count);
            for (int c = 0; c < channels; ++c)
                WriteFloatSample(out, Peak(group + c, count / channels, channels, cap));
            room -= channels;
        }
    }

} // namespace

int BuildSubSampleForPage(VPointer* pointer, bool keep)
{
    if (!pointer) {
        InternalError("No BP in BuildSubSampleForPage", __FILE__, __LINE__);
        return 0;
    }
    if (!(pointer->mode & kPointerOverview) || !pointer->block)
        return 1;
    SampleInfo* track = pointer->track;
    BlockEntry* block = pointer->block;
    const uint8_t* data = nullptr;
    int64_t first = 0;
    int64_t end = 0;
    int64_t physicalStart = 0;
    if (block->flags & kBlockOwnsMemory) {
        data = static_cast<const uint8_t*>(block->memory);
        first = block->firstSample;
        end = block->endSample;
        physicalStart = block->physicalStart;
    } else {
        PageEntry* page = FindthisPage(pointer);
        if (!page || page->useCount == 0)
            return 1;
        data = static_cast<const uint8_t*>(page->memory);
        first = page->firstSample;
        end = page->endSample;
        physicalStart = page->physicalStart;
    }
    if (physicalStart % kPageBytes != 0) {
        InternalError("PE->pe_PhysStart not aligned in BuildSubSampleForPage", __FILE__, __LINE__);
        return 0;
    }
    SampleInfo* overview = track->overview;
    if (!data || !overview || overview->length == 0)
        return 1;
    int64_t const position = first / kOverviewFactor;
    VPointer* out = pointer->overviewPointer;
    if (!out)
        out = CreateVPointer(
            overview, position, kPointerWrite, overview->memBytesPerSample, __FILE__, __LINE__);
    if (!out)
        return 1;
    int const channels = overview->channels == 2 ? 2 : 1;
    int const step = track->memBytesPerSample;
    WriteGroupPeaks<float>(out, overview->length - PointerPosition(out), channels, end - first, PeakCap(track),
        [&](float* group, int64_t done, int64_t count) {
            for (int64_t i = 0; i < count; ++i)
                group[i] = SampleAt(data, step, done + i);
        });
    if (keep)
        pointer->overviewPointer = out;
    else if (out != pointer->overviewPointer)
        FreeVPointer(out, __FILE__, __LINE__);
    return 1;
}

int BuildSamplePeaks(SampleInfo* track, int64_t start, int64_t length, bool progress)
{
    SampleInfo* overview = track ? track->overview : nullptr;
    if (!overview || overview->length == 0 || start < 0)
        return 1;
    int const channels = overview->channels == 2 ? 2 : 1;
    // The range grows to whole groups of 128 frames: a peak built from part
    // of its group would hide the rest of the group until the next build.
    int64_t const group = int64_t(kOverviewFactor) * channels;
    int64_t const end
        = std::min(track->length, (start + std::max<int64_t>(length, 0) + group - 1) / group * group);
    start = start / group * group;
    length = end - start;
    int64_t const overviewStart = start / kOverviewFactor;
    if (length <= 0 || overviewStart >= overview->length)
        return 1;
    int32_t const step = track->memBytesPerSample;
    VPointer* in = CreateVPointer(track, start, kPointerRead, step, __FILE__, __LINE__);
    VPointer* out = CreateVPointer(
        overview, overviewStart, kPointerWrite, overview->memBytesPerSample, __FILE__, __LINE__);
    if (in && out) {
        if (progress)
            StartPointerProgress(in, start, start + length, kTextCalculatingDisplayData, 0, 0);
        // One run per group: what the per-sample reads would give, without
        // a call and a block check for every sample; 16-bit samples stay
        // integers.
        auto const fetch = [&](auto* group, int64_t, int64_t count) {
            int64_t read;
            if constexpr (std::is_same_v<std::remove_pointer_t<decltype(group)>, int16_t>)
                read = ReadShortSamples(in, group, count);
            else
                read = ReadFloatSamples(in, group, count);
            std::fill(group + std::max<int64_t>(read, 0), group + count, 0);
        };
        if (step == 2)
            WriteGroupPeaks<int16_t>(out, overview->length - overviewStart, channels, length, PeakCap(track),
                fetch);
        else
            WriteGroupPeaks<float>(out, overview->length - overviewStart, channels, length, PeakCap(track),
                fetch);
    }
    FreeVPointer(in, __FILE__, __LINE__);
    FreeVPointer(out, __FILE__, __LINE__);
    return 1;
}

int BuildTrackOverviewLevel2(SampleInfo* track, bool progress)
{
    if (!track || !track->overview)
        return 1;
    return BuildSamplePeaks(track->overview, 0, track->overview->length, progress);
}

int BuildProjektPeaks(ProjektInfo* project, int64_t start, int64_t length)
{
    if (!project)
        return 0;
    auto* first = reinterpret_cast<SampleInfo*>(FirstNode(&project->tracks));
    if (first && first->channels == 2) {
        start *= 2;
        length *= 2;
    }
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        auto* track = reinterpret_cast<SampleInfo*>(node);
        BuildSamplePeaks(track, start, length, true);
        if (!track->overview || length <= 0)
            continue;
        // Every level-1 peak the range touched, the partial group at its end
        // included: a range shorter than one group still changes a peak, and
        // level 2 must follow it.
        int64_t const first1 = start / kOverviewFactor;
        int64_t const end1 = (start + length + kOverviewFactor - 1) / kOverviewFactor;
        BuildSamplePeaks(track->overview, first1, end1 - first1, false);
    }
    return 1;
}

int BuildProjektOverviews(ProjektInfo* project, bool progress)
{
    if (!project)
        return 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node))
        BuildTrackOverviewLevel2(reinterpret_cast<SampleInfo*>(node), progress);
    return 1;
}

} // namespace vistrel
