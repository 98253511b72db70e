/*
 * Plays one media file inside a widget by driving the program's single shared media preview.
 * SetFileName stops the old file, starts the preview with a frame sink and starts the timer; each
 * tick then asks the preview to move on, the sink keeps the newest frame, and paintEvent draws it.
 * m_started marks the preview as this window's own, and the timer runs only between a successful
 * start and the stop or end.
 */
#include "media/preview/MediaPlayer2.h"

#include "media/preview/MediaFilePreview.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace vistrel {

namespace {

    constexpr int kTickMs = 20;

} // namespace

CMediaPlayer2::CMediaPlayer2(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &CMediaPlayer2::OnTick);
}

CMediaPlayer2::~CMediaPlayer2() { Stop(); }

bool CMediaPlayer2::SetFileName(const std::string& path)
{
    Stop();
    m_fileName = path;
    m_picture = QImage();
    m_shown = 0;
    update();
    // The preview would take a second start of the same file as a stop:
    // it was stopped above, so this always starts.
    QPointer<CMediaPlayer2> self(this);
    bool const started = StartMediaPreview(path, this, [self](const QImage& frame) {
        // The preview keeps this sink, so the guarded pointer turns a frame arriving after the
        // widget's destruction into a no-op.
        if (!self)
            return;
        self->m_picture = frame;
        ++self->m_shown;
        self->update();
    });
    if (!started)
        return false;
    m_started = true;
    m_timer->start();
    return true;
}

void CMediaPlayer2::Stop()
{
    m_timer->stop();
    // The preview may by now show another file, started elsewhere; comparing names keeps that one
    // running. SetFileName must therefore call Stop before it overwrites m_fileName.
    if (m_started && CurrentMediaPreview() && CurrentMediaPreview()->fileName == m_fileName)
        StopMediaPreview();
    m_started = false;
}

bool CMediaPlayer2::Playing() const { return m_started && MediaPreviewRunning(); }

void CMediaPlayer2::OnTick()
{
    if (!m_started || !TickMediaPreview()) {
        m_timer->stop();
        m_started = false;
    }
}

void CMediaPlayer2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull())
        return;
    // A 640x360 picture in a 320x240 window becomes 320x180, with black bars of 30 lines above and
    // below.
    QSize const fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    QRect const target(
        (width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_MediaPlayer2.cpp"
