/*
 * Shows frames through two images that trade places: a present writes the hidden one, swaps the
 * index and repaints at once, and the paint handler scales whichever image the index now names.
 * The constructor settles the surface format once, and both the images and the frame conversion
 * depend on it. Escape only marks shared playback state; the window stays open until its owner
 * closes it.
 */
#include "video/fullscreen/FullScreenWindow.h"

#include "audio/PlaybackUnit.h"
#include "video/StopWatch.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

namespace vistrel {

namespace {

    // Indexed8 doubles as the mark for a depth that is not RGB: the constructor tests for it to
    // clear the format's rgb flag.
    QImage::Format SurfaceImageFormat(int32_t bits)
    {
        switch (bits) {
        case 15:
            return QImage::Format_RGB555;
        case 16:
            return QImage::Format_RGB16;
        case 24:
            return QImage::Format_BGR888;
        case 32:
            return QImage::Format_RGB32;
        default:
            return QImage::Format_Indexed8;
        }
    }

} // namespace

void RequestFullScreenStop()
{
    // Or-ed in, so causes already recorded are kept.
    PlaybackUnitAt(0)->stopCause |= kStopByEscape;
    ThePlaybackState().stopRequest = 1;
}

FullScreenWindow::FullScreenWindow(QScreen* screen, const FullScreenMode& mode)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle("ORVEL Cantrel");
    // Qt no longer erases the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    QImage::Format const format = SurfaceImageFormat(mode.bitsPerPixel);
    // A 15-bit pixel occupies 16 bits, so the conversion is told 16 and only the green mask
    // separates 5-5-5 from 5-6-5.
    m_format.bitsPerPixel = mode.bitsPerPixel == 15 ? 16 : mode.bitsPerPixel;
    m_format.greenMask = mode.bitsPerPixel == 15 ? kGreenMask555 : kGreenMask565;
    m_format.rgb = format != QImage::Format_Indexed8;
    for (QImage& surface : m_surfaces) {
        surface = QImage(mode.width, mode.height, format);
        if (format == QImage::Format_Indexed8)
            surface.setColorTable({ qRgb(0, 0, 0) });
        // A new QImage holds uninitialised memory; zero makes both surfaces black before the first
        // present.
        surface.fill(0);
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
}

FullScreenWindow::~FullScreenWindow() = default;

void FullScreenWindow::PresentFullScreenFrame(const PackedDIB* frame)
{
    StageTimer timer(VideoStage::PaintVideo);
    QImage& back = m_surfaces[1 - m_shown];
    // A surface that is not RGB keeps its old picture and still flips.
    ConvertFrameToSurface(
        frame, back.bits(), int32_t(back.bytesPerLine()), back.width(), back.height(), m_format);
    // Swapped before the repaint, because paintEvent reads the surface through this index.
    m_shown = 1 - m_shown;
    m_flips += 1;
    // Painted and flushed to the screen now, not when the events are next
    // pumped: the frame is on the screen when this returns.
    repaint();
}

void FullScreenWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& shown = Shown();
    if (shown.isNull() || shown.width() <= 0 || shown.height() <= 0) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    QSize const fitted = shown.size().scaled(size(), Qt::KeepAspectRatio);
    // Centres the picture: 320 x 240 on a 1920 x 1080 window is fitted to 1440 x 1080 and starts
    // at x = 240.
    QRect const target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    // Black around the picture only; the picture covers the rest.
    QRegion const borders = QRegion(rect()).subtracted(QRegion(target));
    for (const QRect& border : borders)
        painter.fillRect(border, Qt::black);
    painter.drawImage(target, shown);
    // Stays behind the flip count when a repaint brings no paint event.
    m_painted = m_flips;
}

void FullScreenWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        RequestFullScreenStop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FullScreenWindow::closeEvent(QCloseEvent* event)
{
    unsetCursor();
    QWidget::closeEvent(event);
}

} // namespace vistrel
