/*
 * Finds beat onsets by comparing the peaks of neighbouring 50-frame blocks with a threshold taken
 * from the loudness around the start position. Both searches fetch frames through a small cached
 * reader, step block by block, and confirm a large enough jump by checking that the stretch before
 * it is quiet. A reader is built per call, so nothing is kept between searches.
 */
#include "tempo/LoopBeatSearch.h"

#include "Dsp/SampleBlockIO.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kBlock = 50;
    constexpr int32_t kQuietBlocks = 40;
    // 40 quiet blocks of 50 frames plus the 50-frame block under test.
    constexpr int32_t kQuietSpan = 2050;
    constexpr int32_t kChunk = 8192;

    /// Frame values (the last channel of each frame) read in chunks.
    class FrameReader {
    public:
        explicit FrameReader(const BeatScanSource& source)
            : m_source(source)
        {
        }

        bool Usable() const { return m_source.track && m_source.track->blockCount > 0; }

        int32_t At(int64_t position)
        {
            // Positions outside the project read as 0, so callers may run past either end.
            if (position < 0 || position >= m_source.length)
                return 0;
            if (position < m_start || position >= m_start + int64_t(m_values.size())) {
                // A backward step loads a chunk that ends at the asked frame, so scanning
                // backwards does not reload for each frame. Asking 10000 after 10001 loads 1809 to
                // 10000.
                m_start = std::max<int64_t>(0, position - (position < m_lastAsked ? kChunk - 1 : 0));
                Load();
            }
            m_lastAsked = position;
            return m_values[size_t(position - m_start)];
        }

    private:
        void Load()
        {
            // The last chunk is cut at the project's end.
            int32_t const frames = int32_t(std::min<int64_t>(kChunk, m_source.length - m_start));
            SampleInfo* track = m_source.track;
            bool const stereo = track->channels == 2;
            std::vector<float> buffer(size_t(std::max(frames, 1)) * 2);
            BlockIoArgs args;
            args.workBuffer = buffer.data();
            args.trackA = track;
            args.sourceLength = m_source.length;
            args.end = frames;
            args.trackPosition = m_start;
            args.singleChannelOrSkipFloor = stereo ? 0 : 1;
            args.floatScaleOrSingleChannel = 1;
            ReadSampleBlockAsFloat(args);
            m_values.resize(size_t(frames));
            for (int32_t j = 0; j < frames; ++j)
                m_values[size_t(j)] = int32_t(stereo ? buffer[2 * size_t(j) + 1] : buffer[size_t(j)]);
        }

        BeatScanSource m_source;
        int64_t m_start = 0;
        int64_t m_lastAsked = 0;
        std::vector<int32_t> m_values;
    };

    int32_t Threshold(FrameReader& reader, const BeatScanSource& source, int32_t position)
    {
        int32_t const second = std::max(source.rate, 1);
        int32_t start = position;
        int32_t end = position + second;
        // The window keeps a full second where the project allows it. At 44100 with length 100000,
        // position 90000 would end at 134100, so the window becomes 55900 to 100000.
        if (source.length < second) {
            start = 0;
            end = source.length;
        } else if (end > source.length) {
            end = source.length;
            start = end - second;
        }
        int32_t largest = INT32_MIN;
        for (int32_t p = std::max(start, 0); p < end; ++p)
            largest = std::max(largest, reader.At(p));
        // INT32_MIN means that no frame was read. Otherwise the result is an integer third: a peak
        // of 30000 gives 10000.
        return largest == INT32_MIN ? 0 : largest / 3;
    }

    int32_t Quiet(FrameReader& reader, const BeatScanSource& source, int32_t position)
    {
        int32_t const t = Threshold(reader, source, position);
        int32_t previous = INT32_MIN;
        for (int32_t b = 0; b < kQuietBlocks; ++b) {
            int32_t peak = INT32_MIN;
            for (int32_t j = 0; j < kBlock; ++j)
                peak = std::max(peak, reader.At(int64_t(position) + b * kBlock + j));
            // The first block has nothing to compare with. Falling peaks pass; only a rise counts.
            // The 64-bit difference cannot overflow.
            if (previous != INT32_MIN && int64_t(peak) - previous > t)
                return 0;
            previous = peak;
        }
        return 1;
    }

} // namespace

int32_t PeakThreshold(const BeatScanSource& source, int32_t position)
{
    FrameReader reader(source);
    if (!reader.Usable())
        return position;
    return Threshold(reader, source, position);
}

int32_t IsQuietAt(const BeatScanSource& source, int32_t position)
{
    FrameReader reader(source);
    if (!reader.Usable())
        return 1;
    return Quiet(reader, source, position);
}

std::pair<int32_t, int32_t> FindNextBeat(const BeatScanSource& source, int32_t position)
{
    FrameReader reader(source);
    if (!reader.Usable())
        return { 0, 0 };
    int32_t const t = Threshold(reader, source, position);
    int32_t const length = source.length;
    // Tested before the silence case, so a position within 100 frames of the end gives the end
    // even in a silent project.
    if (int64_t(position) + 100 >= length)
        return { length, length };
    if (t <= 0)
        return { 0, 0 }; // silence: nothing rises
    int32_t previous = INT32_MIN;
    // The reference peak comes from frames 50 to 99 after the position; the search blocks start at
    // frame 100.
    for (int32_t p = position + 50; p < position + 100; ++p)
        previous = std::max(previous, reader.At(p));
    int64_t i = int64_t(position) + 100;
    for (;;) {
        int32_t peak = INT32_MIN;
        int64_t at = i;
        for (int32_t j = 0; j < kBlock; ++j) {
            ++i;
            // A block that does not fit before the end is dropped, even if it began to rise.
            if (i >= length)
                return { length, length };
            int32_t const v = reader.At(i - 1);
            if (v > peak) {
                peak = v;
                at = i;
            }
        }
        int32_t const windowStart = int32_t(i - kBlock);
        bool rises = int64_t(peak) - previous >= t;
        // With i = 5000 the block covers 4950 to 4999 and the quiet test 2950 to 4949. Up to i =
        // 2050 there is no room for that run, and the rise is accepted without it.
        if (rises && int64_t(peak) - previous > t && i > kQuietSpan)
            rises = Quiet(reader, source, int32_t(i - kQuietSpan)) == 1;
        if (rises)
            return { int32_t(at), windowStart };
        // The comparison moves on with each block, so a slow swell made of small rises is not
        // reported.
        previous = peak;
    }
}

std::pair<int32_t, int32_t> FindPreviousBeat(const BeatScanSource& source, int32_t position)
{
    FrameReader reader(source);
    if (!reader.Usable() || position < 50)
        return { 0, 0 };
    // The project's end has no frame of its own, so the scan starts at the last one.
    int64_t f = position == source.length ? position - 1 : position;
    int32_t const t = Threshold(reader, source, position);
    int32_t later = INT32_MIN;
    for (int32_t j = 0; j < kBlock; ++j)
        later = std::max(later, reader.At(f - j));
    for (;;) {
        int32_t peak = INT32_MIN;
        int64_t at = f;
        for (int32_t j = 0; j < kBlock; ++j) {
            --f;
            if (f <= 0)
                return { 0, 0 };
            int32_t const v = reader.At(f);
            if (v > peak) {
                peak = v;
                at = f;
            }
        }
        int32_t const windowStart = int32_t(f - kBlock);
        // Going backwards, an onset shows as a drop from the later block to the earlier one.
        bool found = int64_t(later) - peak >= t;
        if (found && int64_t(later) - peak > t) {
            // Unlike the forward search, too little room for the quiet run ends the search with
            // nothing found.
            if (f - kQuietSpan <= 0)
                return { 0, 0 };
            found = Quiet(reader, source, int32_t(f - kQuietSpan)) == 1;
        }
        if (found)
            return { int32_t(at), windowStart };
        later = peak;
    }
}

double TempoFromBeats(int32_t beats, double milliseconds)
{
    // 4 beats in 2000 ms give 120; in 500 ms they would give 480, which is cut to 300. The sign of
    // the duration does not matter.
    double const m = std::fabs(milliseconds) >= 0.1 ? milliseconds : 0.1;
    return std::min(300.0, beats * 60000.0 / std::fabs(m));
}

} // namespace vistrel
