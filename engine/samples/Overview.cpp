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
#include <memory>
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

    // The peaks of one group's channels (`channels` 1 or 2, interleaved),
    // `count` samples in all.
    void GroupPeaks(const float* samples, int64_t count, int channels, float cap, float* peaks)
    {
        for (int c = 0; c < channels; ++c)
            peaks[c] = Peak(samples + c, count / channels, channels, cap);
    }

    // The same of 16-bit samples, in integers and in one pass over the
    // group: the highest and lowest values are gathered sixteen lanes at a
    // time (lane k holds channel k % channels), then taken per channel.
    using Lanes16 = int16_t __attribute__((vector_size(32)));
    constexpr int kLanes = int(sizeof(Lanes16) / sizeof(int16_t));

    void GroupPeaks(const int16_t* samples, int64_t count, int channels, float cap, float* peaks)
    {
        Lanes16 highs = {};
        Lanes16 lows = {};
        int64_t i = 0;
        for (; i + kLanes <= count; i += kLanes) {
            Lanes16 v;
            std::memcpy(&v, samples + i, sizeof v);
            highs = v > highs ? v : highs;
            lows = v < lows ? v : lows;
        }
        int16_t high[kLanes];
        int16_t low[kLanes];
        std::memcpy(high, &highs, sizeof high);
        std::memcpy(low, &lows, sizeof low);
        int32_t h[2] = {};
        int32_t l[2] = {};
        for (int k = 0; k < kLanes; ++k) {
            h[k % channels] = std::max<int32_t>(h[k % channels], high[k]);
            l[k % channels] = std::min<int32_t>(l[k % channels], low[k]);
        }
        for (; i < count; ++i) {
            int const c = int(i % channels);
            h[c] = std::max<int32_t>(h[c], samples[i]);
            l[c] = std::min<int32_t>(l[c], samples[i]);
        }
        for (int c = 0; c < channels; ++c)
            peaks[c] = std::max(std::min(float(h[c]), cap), std::min(float(-l[c]), cap));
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
    // rest. `fetch` gives one group's samples (interleaved for stereo),
    // filling `group` or pointing at them where they lie; each group's peaks
    // are written while the overview has room.
    template <typename Sample, typename Fetch>
    void WriteGroupPeaks(VPointer* out, int64_t room, int channels, int64_t samples, float cap, Fetch&& fetch)
    {
        Sample group[2 * kOverviewFactor];
        int64_t const groupSamples = int64_t(kOverviewFactor) * channels;
        for (int64_t done = 0; done < samples && room >= channels; done += groupSamples) {
            int64_t const count = std::min(groupSamples, samples - done) / channels * channels;
            if (count == 0)
                break;
            float peaks[2];
            GroupPeaks(fetch(group, done, count), count, channels, cap, peaks);
            for (int c = 0; c < channels; ++c)
                WriteFloatSample(out, peaks[c]);
            room -= channels;
        }
    }

    // Samples of the straight read: a whole number of groups of either width.
    constexpr int64_t kStraightBlockSamples = int64_t(1) << 18;

    // The level-1 peaks of a 16-bit track read from its file in large blocks,
    // past the cache. False when the file ends before the track or cannot be
    // read: nothing has then been reported, and peaks written so far are
    // written again by the caller.
    bool WriteFilePeaks(SampleInfo* track, SampleInfo* overview, VPointer* out, bool progress)
    {
        int const channels = overview->channels == 2 ? 2 : 1;
        float const cap = PeakCap(track);
        // Filled by each read before it is looked at: not cleared.
        int64_t const blockSamples = std::min(kStraightBlockSamples, track->length);
        std::unique_ptr<int16_t[]> const block(new int16_t[size_t(blockSamples)]);
        for (int64_t done = 0; done < track->length;) {
            int64_t const room = overview->length - PointerPosition(out);
            if (room < channels)
                break;
            int64_t const count = std::min(blockSamples, track->length - done);
            if (!ReadSampleFileAt(track, block.get(), done * 2, count * 2))
                return false;
            WriteGroupPeaks<int16_t>(out, room, channels, count, cap,
                [&](int16_t*, int64_t at, int64_t) -> const int16_t* { return block.get() + at; });
            done += count;
            if (progress)
                ShowProgress(done);
        }
        return true;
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
        [&](float* group, int64_t done, int64_t count) -> const float* {
            for (int64_t i = 0; i < count; ++i)
                group[i] = SampleAt(data, step, done + i);
            return group;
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
        auto const fetch = [&](auto* group, int64_t, int64_t count) -> const auto* {
            int64_t read;
            if constexpr (std::is_same_v<std::remove_pointer_t<decltype(group)>, int16_t>)
                read = ReadShortSamples(in, group, count);
            else
                read = ReadFloatSamples(in, group, count);
            std::fill(group + std::max<int64_t>(read, 0), group + count, 0);
            return group;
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

int BuildOpenedTrackPeaks(SampleInfo* track, bool progress)
{
    SampleInfo* overview = track ? track->overview : nullptr;
    if (!overview || overview->length == 0)
        return 1;
    // Other sample widths are converted on their way into the cache.
    bool const straight = track->memBytesPerSample == 2 && track->fileBytesPerSample == 2 && track->extension
        && track->extension->file;
    if (straight) {
        VPointer* out
            = CreateVPointer(overview, 0, kPointerWrite, overview->memBytesPerSample, __FILE__, __LINE__);
        if (!out)
            return 1;
        if (progress)
            StartProgress(0, track->length, kTextCalculatingDisplayData, 0, 0);
        bool const read = WriteFilePeaks(track, overview, out, progress);
        if (progress)
            EndProgress();
        FreeVPointer(out, __FILE__, __LINE__);
        if (read)
            return 1;
    }
    // A file that ends before its track is read through the cache, which
    // reports it.
    return BuildSamplePeaks(track, 0, track->length, progress);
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
