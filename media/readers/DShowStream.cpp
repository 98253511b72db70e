/*
 * Maps caller times in milliseconds to frames of the decoding graph and delivers one picture per
 * read. A derived reader calls BuildGraph and then sets kOpen itself; Start must follow before
 * GetFrame works. GetFrame turns the time into a target position, and TakeFrame fetches the
 * picture and its true start and end. The position, flags, picture and frame index of the last
 * read are kept between calls, and they decide whether the next read repeats, steps on or seeks.
 */
#include "media/readers/DShowStream.h"

#include <cmath>

namespace vistrel {

// During construction the virtual call runs this class's version, even for a derived reader.
CDShowStream::CDShowStream() { ReleaseGraph(); }

CDShowStream::~CDShowStream()
{
    Stop();
    ReleaseGraph();
}

void CDShowStream::ReleaseGraph()
{
    m_graph.Close();
    m_running = false;
    m_state = 0;
    m_sourceKind = 0;
    m_stopPosition = 0;
    m_rateFactor = 1.0;
    m_stopInFrames = 0;
    // -1 means nothing has been read. In frame format a first read of frame 0 then looks like a
    // step forward, but m_renderedIndex, also -1, still makes GetFrame use the target itself.
    m_nextPosition = -1;
    m_startPosition = 0;
    m_framesPerSecond = 25.0;
    m_pictureRect = win::RECT { 0, 0, 320, 240 };
    m_lastFlags = 0;
    m_timeFormat = GraphTimeFormat::None;
    m_step = 1;
    // A bare pointer obtained from m_graph, so it must not survive the graph's closing.
    m_lastFrame = nullptr;
    m_renderedIndex = -1;
}

bool CDShowStream::BuildGraph(const char* fileName, const DecoderOptions& options, GraphTimeFormat timeFormat)
{
    // On failure the fields below keep their old values. On success m_state is still untouched, so
    // the caller has to set kOpen.
    if (!m_graph.Open(fileName, options))
        return false;
    m_timeFormat = timeFormat;
    m_startPosition = 0;
    m_stopPosition = m_graph.VideoDurationUs() * 10;
    m_stopInFrames = m_graph.FrameCount();
    m_framesPerSecond = m_graph.FrameRate();
    m_pictureRect = win::RECT { 0, 0, m_graph.Width(), m_graph.Height() };
    return true;
}

win::HRESULT CDShowStream::Close()
{
    ReleaseGraph();
    return win::S_OK;
}

win::HRESULT CDShowStream::GetInfo(VideoStreamInfo* info)
{
    return AnswerInfo(info, m_sourceKind,
                      win::RECT { 0, 0, win::RectWidth(m_pictureRect), win::RectHeight(m_pictureRect) },
                      m_framesPerSecond);
}

win::HRESULT CDShowStream::Start(win::DWORD, win::DWORD, win::DWORD)
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    // A reader can be in the open state without a graph, as when its file was opened for copying.
    if (!m_graph.IsOpen())
        return win::E_FAIL;
    m_running = true;
    m_state |= kStarted;
    return win::S_OK;
}

win::HRESULT CDShowStream::Stop()
{
    win::HRESULT const hr = LeaveStarted();
    if (hr == win::S_OK)
        m_running = false;
    return hr;
}

int64_t CDShowStream::FrameOfPosition(int64_t position) const
{
    if (m_timeFormat == GraphTimeFormat::Frame)
        return position;
    // The frame whose start is at or before the media time.
    int64_t const num = m_graph.FrameRateNum(), den = m_graph.FrameRateDen();
    if (num <= 0 || den <= 0)
        return 0;
    // Integer division yields the frame running at that time: at 25/1, position 399999 is frame 0
    // and 400000 is frame 1. Negative positions are caught first because the division would cut
    // small ones to frame 0.
    return position < 0 ? -1 : position * num / (den * 10000000);
}

PackedDIB* CDShowStream::TakeFrame(int64_t index, int64_t& sampleStart, int64_t& sampleEnd)
{
    PackedDIB* picture = m_graph.FrameAt(index);
    if (!picture)
        return nullptr;
    // Times are computed from the index the graph reports after the call, not from the one
    // requested, so they describe the picture delivered. At 25/1, index 3 gives 1200000 to
    // 1600000.
    int64_t const shown = m_graph.LastIndex();
    int64_t const num = m_graph.FrameRateNum(), den = m_graph.FrameRateDen();
    sampleStart = num > 0 ? shown * den * 10000000 / num : 0;
    sampleEnd = num > 0 ? (shown + 1) * den * 10000000 / num : 0;
    m_renderedIndex = shown;
    return picture;
}

win::HRESULT CDShowStream::GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                                    win::DWORD, win::DWORD flags)
{
    if (win::HRESULT const hr = CheckTimedCall(time && frame, kStarted, timeFormat); hr != win::S_OK)
        return hr;
    if (!m_graph.IsOpen())
        return win::E_FAIL;
    int64_t const current = m_renderedIndex < 0 ? 0 : m_renderedIndex;
    win::HRESULT result = win::S_OK;
    int64_t sampleStart = 0, sampleEnd = 0;
    bool delivered = false;
    double const fps = m_framesPerSecond;

    // DV sources take the positional branch even when sequential reading is asked for.
    if ((flags & kFrameSequential) && m_sourceKind != kSourceDvAvi) {
        int64_t target = 0;
        if (m_timeFormat == GraphTimeFormat::Frame)
            target = int64_t(std::floor(double(*time) * fps / (m_rateFactor * 1000.0) + 0.5));
        else if (m_timeFormat == GraphTimeFormat::MediaTime)
            target = int64_t(double(*time) * 10000.0 / m_rateFactor);
        // One step is one frame in the time format's units.
        int64_t const step = m_timeFormat == GraphTimeFormat::MediaTime && fps > 0
            ? std::max<int64_t>(1, int64_t(1e7 / fps))
            : m_step;
        // Starts over one unit before the target, so that the loop runs at least once after a
        // positional read or a backward jump.
        if (!(m_lastFlags & kFrameSequential) || target < m_nextPosition)
            m_nextPosition = target - 1;
        *frame = nullptr;
        // Takes every frame up to the target and keeps the last: from position 3 to target 5 it
        // fetches 4 and 5. If the target is already reached, nothing is fetched and the last
        // picture is repeated with the caller's time unchanged.
        while (m_nextPosition < target) {
            int64_t const nextFrame = m_timeFormat == GraphTimeFormat::Frame
                ? m_nextPosition + 1
                : FrameOfPosition(std::max<int64_t>(m_nextPosition + 1, 0));
            PackedDIB* picture = TakeFrame(nextFrame, sampleStart, sampleEnd);
            if (!picture) {
                result = win::E_FAIL;
                break;
            }
            m_nextPosition += step;
            m_lastFrame = picture;
            *frame = picture;
            delivered = true;
        }
        if (!delivered)
            *frame = m_lastFrame;
    } else {
        bool seek = true;
        int64_t target = 0;
        bool const atCurrent = (flags & kFrameAtGraphPosition) != 0;
        if (!atCurrent && m_timeFormat == GraphTimeFormat::Frame) {
            target = int64_t(double(*time) * fps / (m_rateFactor * 1000.0));
            seek = target != m_nextPosition + 1;
        } else if (!atCurrent && m_timeFormat == GraphTimeFormat::MediaTime) {
            double const t = double(*time) * 10000.0 / m_rateFactor + 0.5;
            double const length = (fps > 0 ? 1e7 / fps : 0) + 0.5;
            double const ahead = t - double(m_nextPosition);
            // In media time, a target half to one and a half frame lengths ahead counts as the
            // next frame. At 25 frames per second that is about 200000 to 600000 units, which
            // absorbs rounding in the caller's times.
            seek = !(m_nextPosition >= 0 && length * 0.5 <= ahead && ahead < length * 1.5);
            target = int64_t(t);
        } else {
            // Expresses the current frame in the reader's units; frame 3 at 25/1 becomes 1200000.
            // The lower bound of 1 prevents a division by zero.
            target = m_timeFormat == GraphTimeFormat::Frame ? current
                                                            : current * 10000000 * m_graph.FrameRateDen()
                    / std::max(1, m_graph.FrameRateNum());
        }
        // Repeats the last picture, as when 0 and 20 ms both fall on frame 0 at 25 frames per
        // second. This return leaves `*time` and `*duration` as passed in. Flag 1, now or in the
        // last read, forces a new fetch.
        if (target == m_nextPosition && flags != 1 && m_lastFlags != 1 && m_lastFrame) {
            *frame = m_lastFrame;
            return win::S_OK;
        }
        // Forgotten before fetching, so a failed read cannot lead to a later repeat of an old
        // picture.
        m_lastFrame = nullptr;
        if (!m_running)
            return win::E_FAIL;
        // Without a seek the graph delivers the sample after the last one.
        int64_t const index = seek || m_renderedIndex < 0 ? FrameOfPosition(target) : m_renderedIndex + 1;
        // A null picture is requested once more with the same index before the read fails.
        PackedDIB* picture = TakeFrame(index, sampleStart, sampleEnd);
        if (!picture)
            picture = TakeFrame(index, sampleStart, sampleEnd);
        if (!picture) {
            *frame = nullptr;
            return win::E_FAIL;
        }
        // Despite its name, the field now holds the position just read; the tests above compare
        // the next target with it.
        m_nextPosition = target;
        m_lastFrame = picture;
        *frame = picture;
        delivered = true;
    }
    if (win::SUCCEEDED(result))
        m_lastFlags = flags;
    // The duration is computed from `*time` after its overwrite, so the order matters. With a rate
    // factor of 1.0, frame 3 at 25 frames per second gives time 120 and duration 40.
    if (delivered) {
        *time = int64_t(double(sampleStart) * m_rateFactor * 0.0001);
        if (duration)
            *duration = int64_t(double(sampleEnd) * m_rateFactor * 0.0001 - double(*time) * m_rateFactor);
    }
    return result;
}

win::HRESULT CDShowStream::GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result)
{
    if (win::HRESULT const hr = CheckTimedCall(result != nullptr, kOpen, timeFormat); hr != win::S_OK)
        return hr;
    // Any other `which` leaves `*result` unchanged and still answers S_OK.
    if (which == kRangeStart)
        *result = m_startPosition / 10000;
    else if (which == kRangeEnd)
        *result = m_stopPosition / 10000;
    return win::S_OK;
}

} // namespace vistrel
