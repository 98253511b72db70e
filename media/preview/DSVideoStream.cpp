/*
 * Turns a clock reading into a frame number and shows that frame, in the monitor or through the
 * sink. Open, SeekToFrame and SetPosition each pair a clock reading (m_originMs) with a video time
 * (m_offsetMs); DrawNextFrame adds the time elapsed since then and asks Show for the frame due.
 * Frames are picked by time, not counted, so late calls skip frames instead of slowing the
 * picture.
 */
#include "media/preview/DSVideoStream.h"

#include "platform/sound/SoundClock.h"
#include "video/FrameRenderer.h"
#include "video/monitor/VideoMonitor.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace vistrel {

DSVideoStream::~DSVideoStream()
{
    // With a sink the monitor never received a picture, so there is nothing to end there.
    if (m_framesShown > 0 && !m_sink)
        if (CGraphics* monitor = VideoMonitor())
            monitor->EndMediaPicture();
}

win::HRESULT DSVideoStream::Open(const std::string& path, bool withSound)
{
    m_decoder.Close();
    m_lastFrame = -1;
    m_framesShown = 0;
    DecoderOptions options;
    options.asShown = true;
    if (!m_decoder.Open(path, options) || m_decoder.FrameRate() <= 0.0)
        return 1;
    m_hasSound = withSound && m_decoder.HasAudio();
    m_originMs = NowMs();
    m_offsetMs = 0;
    return 0;
}

int64_t DSVideoStream::NowMs() const { return m_clock ? m_clock() : sound::SoundClockMs(); }

bool DSVideoStream::Show(int64_t index)
{
    if (m_sink) {
        const PackedDIB* frame = m_decoder.FrameAt(index);
        if (!frame)
            return false;
        m_sink(FrameToQImage(frame));
        // The counters change only after a frame was decoded and handed on, so a failed Show
        // leaves them as they were.
        m_lastFrame = index;
        ++m_framesShown;
        return true;
    }
    CGraphics* monitor = VideoMonitor();
    if (!monitor)
        return false;
    const PackedDIB* frame = m_decoder.FrameAt(index);
    if (!frame)
        return false;
    win::RECT const area = monitor->VideoArea();
    // At least 1 x 1, since an image of zero size could not be painted on.
    QImage shown(std::max<int>(area.right - area.left, 1), std::max<int>(area.bottom - area.top, 1),
        QImage::Format_RGB32);
    shown.fill(Qt::black);
    {
        // Fitted into the video area with its own shape kept.
        QImage const picture = FrameToQImage(frame);
        // A 640 x 480 picture in an 800 x 480 area stays 640 x 480 and starts at x = 80, leaving
        // black bars at the sides.
        QSize const fitted = picture.size().scaled(shown.size(), Qt::KeepAspectRatio);
        QRect const target((shown.width() - fitted.width()) / 2, (shown.height() - fitted.height()) / 2,
            fitted.width(), fitted.height());
        QPainter painter(&shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
    monitor->ShowMediaPicture(shown, true);
    m_lastFrame = index;
    ++m_framesShown;
    return true;
}

win::HRESULT DSVideoStream::DrawNextFrame()
{
    if (!m_decoder.IsOpen())
        return win::E_FAIL;
    if (!m_sink && !VideoMonitor())
        return 1;
    int64_t const ms = m_offsetMs + std::max<int64_t>(NowMs() - m_originMs, 0);
    // Truncated to the frame already begun: at 25 frames per second 1010 ms gives 25.25, so frame
    // 25.
    int64_t const due = int64_t(double(ms) * m_decoder.FrameRate() / 1000.0);
    int64_t const count = m_decoder.FrameCount();
    // A count of 0 or less sets no limit here; the stream then ends when the decoder has no frame
    // to give.
    if (count > 0 && due >= count)
        return 1;
    if (due == m_lastFrame)
        return 0;
    return Show(due) ? 0 : 1;
}

win::HRESULT DSVideoStream::SeekToFrame(int64_t position)
{
    if (!m_decoder.IsOpen())
        return 1;
    double const rate = m_decoder.FrameRate();
    m_originMs = NowMs();
    m_offsetMs = rate > 0 ? int64_t(double(std::max<int64_t>(position, 0)) * 1000.0 / rate) : 0;
    return Show(std::max<int64_t>(position, 0)) ? 0 : 1;
}

win::HRESULT DSVideoStream::SetPosition(const int64_t* position)
{
    if (!position || !m_decoder.IsOpen())
        return 1;
    // Draws nothing itself; the next DrawNextFrame shows the frame due at the new time.
    m_originMs = NowMs();
    m_offsetMs = std::max<int64_t>(*position, 0);
    return 0;
}

} // namespace vistrel
