/*
 * Draws a track's samples as vertical lines, at most one value line for each pixel column, clipped
 * to the value range of the view. DrawWaveform sets up the scale, then walks the columns from left
 * to right and maps each to a frame; FrameScanner supplies either the extremes over a run of
 * frames or a single frame's value. The scanner's position and the loop's `previous` frame have to
 * agree, because a dense column starts where the one before it ended.
 */
#include "shell/arranger/WaveformDrawing.h"

#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "shell/arranger/ArrangementDC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vistrel {

namespace {

    constexpr win::COLORREF kNoColour = win::COLORREF(-1);
    // Caps the read buffer: a long column is scanned in pieces of at most 16384 frames, which is
    // 32768 samples in stereo.
    constexpr int64_t kReadChunkFrames = 16384;

    // Reads frames forward from one sample pointer and widens a running
    // minimum and maximum over the chosen samples of each frame: one channel
    // (`channel`) or, with `bothChannels`, every sample of the frame.
    class FrameScanner {
    public:
        FrameScanner(SampleInfo* track, int64_t frame, int channels, int channel, bool bothChannels)
            : m_channels(channels), m_channel(channel), m_both(bothChannels),
              m_float(track->memBytesPerSample == 4), m_frame(frame)
        {
            m_pointer = CreateSamplePointer(track, frame * channels, kPointerRead, __FILE__, __LINE__);
        }
        ~FrameScanner() { FreeVPointer(m_pointer, __FILE__, __LINE__); }
        FrameScanner(const FrameScanner&) = delete;
        FrameScanner& operator=(const FrameScanner&) = delete;

        bool Valid() const { return m_pointer != nullptr; }
        int64_t Frame() const { return m_frame; }

        /// Widens [lo, hi] by `count` frames from the current one; false
        /// when the track ended first.
        bool Scan(int64_t count, double& lo, double& hi)
        {
            while (count > 0) {
                const int64_t frames = std::min(count, kReadChunkFrames);
                const int64_t got = Read(frames);
                const int64_t n = got * m_channels;
                if (m_float) {
                    // The samples of a frame lie side by side, so channel 1 of a stereo track is
                    // at 1, 3, 5 and so on; with both channels the step is 1.
                    for (int64_t i = m_both ? 0 : m_channel; i < n; i += m_both ? 1 : m_channels) {
                        const double v = m_floats[size_t(i)] * kFloatSampleScale;
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                } else {
                    // Shorts lie within -32768 to 32767, so these limits lose nothing, and a
                    // caller may start from an empty span with huge opposite extremes without
                    // overflowing the conversion to int.
                    int lowest = int(lo > 32767 ? 32767 : lo);
                    int highest = int(hi < -32768 ? -32768 : hi);
                    for (int64_t i = m_both ? 0 : m_channel; i < n; i += m_both ? 1 : m_channels) {
                        const int v = m_shorts[size_t(i)];
                        lowest = std::min(lowest, v);
                        highest = std::max(highest, v);
                    }
                    lo = std::min(lo, double(lowest));
                    hi = std::max(hi, double(highest));
                }
                // A short read ends the scan only after its frames have gone into lo and hi, so
                // the caller can still draw the partial column.
                if (got < frames)
                    return false;
                count -= frames;
            }
            return true;
        }

        /// The value of one frame: the chosen channel, or of both the one
        /// with the larger magnitude.
        bool ReadOne(double& value)
        {
            if (Read(1) < 1)
                return false;
            auto sample = [&](int i) {
                return m_float ? m_floats[size_t(i)] * kFloatSampleScale : double(m_shorts[size_t(i)]);
            };
            if (m_both && m_channels == 2) {
                const double a = sample(0);
                const double b = sample(1);
                // Keeps the sign of the larger one: -900 and 400 give -900. On a tie channel 0
                // wins.
                value = std::abs(b) > std::abs(a) ? b : a;
            } else {
                value = sample(m_channel);
            }
            return true;
        }

        void MoveTo(int64_t frame)
        {
            if (frame != m_frame && MovePointer(m_pointer, frame * m_channels))
                m_frame = frame;
        }

    private:
        int64_t Read(int64_t frames)
        {
            const int64_t want = frames * m_channels;
            int64_t got = 0;
            if (m_float) {
                m_floats.resize(size_t(want));
                got = ReadFloatSamples(m_pointer, m_floats.data(), want);
            } else {
                m_shorts.resize(size_t(want));
                got = ReadShortSamples(m_pointer, m_shorts.data(), want);
            }
            const int64_t whole = got / m_channels;
            m_frame += whole;
            return whole;
        }

        VPointer* m_pointer = nullptr;
        int m_channels;
        int m_channel;
        bool m_both;
        bool m_float;
        int64_t m_frame;
        std::vector<int16_t> m_shorts;
        std::vector<float> m_floats;
    };

} // namespace

void DrawWaveform(gdi::DeviceContext& dc, const ProjektInfo* project, SampleInfo* track, const ViewRegion& view,
    win::COLORREF colour, win::COLORREF secondColour, int channel)
{
    const int32_t w = view.width;
    const int32_t h = view.height;
    const int64_t vt = view.topValue;
    const int64_t vb = view.bottomValue;
    if (h <= 2 || w <= 2 || colour == kNoColour || vt == vb || !track || track->length <= 0 || !project
        || project->length <= 0)
        return;
    const bool stereo = track->channels == 2;
    const int channels = stereo ? 2 : 1;
    const int64_t frameLength = track->length / channels;
    const bool bothChannels = stereo && project->kind == kProjektWave;
    const bool mirror = track->overviewLevel > 0;
    channel = stereo && channel == 1 ? 1 : 0;

    // Scale and base line.
    const double p = double(h) / double(vt - vb);
    // The row of value 0, which may lie outside the view: a range of 100 to -100 with h = 200 and
    // top 0 gives p = 1 and y0 = 100, so value 25 is drawn at row 75.
    const double y0 = view.top + double(vt) * p;
    const int32_t yZero = int32_t(view.top + vt * h / (vt - vb));
    const bool clipAbove = vt < 0;
    const bool clipBelow = vb > 0;
    // The zero line itself if it is in range, else the edge nearest to it; a range of 50 to 10
    // uses the bottom edge.
    const int32_t base = clipAbove ? view.top : clipBelow ? view.top + h : yZero;

    const int64_t s = view.first;
    const int64_t e = view.last;
    if (s < 0 || s >= frameLength || e <= s)
        return;
    const int64_t units = (e - s) * channels;
    const bool dense = w < units;
    // Divided by w + 1 because the loop runs over columns 0 to w: 1000 frames at w = 99 give d =
    // 10, and column 5 then covers frames 40 to 49.
    const double d = double(e - s) / double(w + 1);
    FrameScanner scanner(track, s, channels, channel, bothChannels);
    if (!scanner.Valid())
        return;

    auto yOf = [&](double v) { return int32_t(std::trunc(y0 - v * p)); };
    bool previousDrawn = false;
    int32_t previousUpper = 0;
    int32_t previousLower = 0;
    int64_t previous = s;
    // Column 0 shows the first frame alone; column k covers the frames from
    // the previous column's position up to (without) its own.
    for (int32_t k = 0; k <= w; ++k) {
        const int64_t sk = s + int64_t(std::trunc(k * d));
        if (sk >= frameLength)
            break;
        const int32_t x = view.left + k;
        // With d below 1 neighbouring columns fall on the same frame: d = 0.5 gives frames 0, 0,
        // 1, 1. The repeat stays blank if the previous column did.
        if (k > 0 && sk == previous) {
            if (previousDrawn)
                DrawLineOrDot(dc, x, previousUpper, previousLower, colour);
            continue;
        }
        if (dense) {
            // Starting from 0 joins the span to the zero line; column 0 replaces both with its own
            // value.
            double lo = 0.0;
            double hi = 0.0;
            bool complete = true;
            if (k == 0) {
                double v = 0.0;
                complete = scanner.ReadOne(v);
                lo = hi = v;
            } else {
                // Column 0 consumed one frame, so column 1 has to go back to s; later columns find
                // the scanner already here.
                scanner.MoveTo(previous);
                complete = scanner.Scan(sk - previous, lo, hi);
            }
            if (mirror)
                lo = -hi;
            // Set before the range check, so that a column outside the range still moves the start
            // of the next one forward and is not repeated as a line.
            previous = sk;
            previousDrawn = false;
            if (hi < double(vb) || lo > double(vt)) {
                if (!complete)
                    break;
                continue;
            }
            const int32_t upper = hi > double(vt) ? view.top : yOf(hi);
            const int32_t lower = lo < double(vb) ? view.top + h : yOf(lo);
            DrawLineOrDot(dc, x, upper, lower, colour);
            previousDrawn = true;
            previousUpper = upper;
            previousLower = lower;
            if (!complete)
                break;
            continue;
        }
        // Sparse: one sample spans one or more columns.
        scanner.MoveTo(sk);
        double v = 0.0;
        if (!scanner.ReadOne(v))
            break;
        previous = sk;
        // A new frame starts at this column, so the separator goes one pixel to its left. It is
        // drawn before the value is clipped and so also appears for samples outside the range.
        if (k > 0 && 2 * units < w && secondColour != kNoColour)
            DrawLineOrDot(dc, x - 1, view.top, view.top + h, secondColour);
        previousDrawn = false;
        const int64_t iv = int64_t(std::trunc(v));
        int32_t y;
        if (v > double(vt)) {
            if (clipAbove)
                continue;
            y = view.top;
        } else if (v < double(vb)) {
            if (clipBelow)
                continue;
            y = view.top + h;
        } else {
            y = int32_t(yZero - iv * h / (vt - vb));
        }
        int32_t lower = base;
        // Mirrors the peak and clips it: on the 100 to -100 scale with 200 rows, a value of 25
        // reaches down to row 125 and one of 150 stops at the bottom edge.
        if (mirror)
            lower = -iv < vb ? view.top + h : -iv > vt ? view.top : int32_t(yZero + iv * h / (vt - vb));
        DrawLineOrDot(dc, x, lower, y, colour);
        previousDrawn = true;
        previousUpper = y;
        previousLower = lower;
    }

    // Value steps, when each value has more than two rows.
    if (2 * (vt - vb) < h && secondColour != kNoColour) {
        auto valueAt = [&](int32_t row) { return int64_t(std::trunc(vt - double(row) * double(vt - vb) / h)); };
        for (int32_t row = 1; row < h; ++row) {
            // A line goes where the truncated value differs from that of the row above, unless
            // that was 0: with vt = 2, vb = -2 and h = 40, rows 1 and 11 get one, and row 30,
            // where 0 turns into -1, does not.
            const int64_t above = valueAt(row - 1);
            if (valueAt(row) != above && above != 0)
                dc.FillSolidRect(view.left, view.top + row, w + 1, 1, secondColour);
        }
    }
}

void DrawWaveformChannels(gdi::DeviceContext& dc, const ProjektInfo* project, SampleInfo* track,
    const ViewRegion& view, win::COLORREF colour, win::COLORREF secondColour)
{
    // The channel given here has no effect on a stereo track in a kProjektWave project, where
    // DrawWaveform merges both channels.
    DrawWaveform(dc, project, track, view, colour, secondColour, 0);
}

} // namespace vistrel
