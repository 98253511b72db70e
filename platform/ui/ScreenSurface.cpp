/*
 * Keeps one window over the primary screen, with an image that holds what was drawn. GetScreenDC
 * makes the window on demand and builds a context on its image; the context's callback asks for a
 * repaint of a rectangle, and paintEvent copies that part of the image to the window.
 */
#include "platform/ui/ScreenSurface.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {

    class ScreenWindow final : public QWidget {
    public:
        explicit ScreenWindow(const QRect& geometry)
            : QWidget(nullptr,
                Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowTransparentForInput)
            , m_image(geometry.size(), QImage::Format_ARGB32_Premultiplied)
        {
            setAttribute(Qt::WA_TranslucentBackground);
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_ShowWithoutActivating);
            m_image.fill(Qt::transparent);
            setGeometry(geometry);
        }
        QImage& Image() { return m_image; }

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            QPainter painter(this);
            // Source mode replaces pixels instead of blending, so parts that are transparent in
            // the image become transparent in the window too.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(event->rect(), m_image, event->rect());
        }

    private:
        QImage m_image;
    };

    QPointer<ScreenWindow>& Surface()
    {
        // A QPointer turns null when the window is destroyed, so the next GetScreenDC makes a new
        // one instead of using a dead pointer.
        static QPointer<ScreenWindow> surface;
        return surface;
    }

} // namespace

std::unique_ptr<gdi::DeviceContext> GetScreenDC()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;
    QPointer<ScreenWindow>& surface = Surface();
    if (!surface) {
        surface = new ScreenWindow(screen->geometry());
        surface->show();
    }
    // The callback holds its own guarded pointer, so a call after the window is gone does nothing.
    QPointer<ScreenWindow> shown = surface;
    return std::make_unique<gdi::DeviceContext>(surface->Image(), [shown](const QRect& rect) {
        if (shown)
            shown->update(rect);
    });
}

QImage ScreenImage()
{
    QPointer<ScreenWindow>& surface = Surface();
    // The copy keeps later drawing out of the caller's image.
    return surface ? surface->Image().copy() : QImage();
}

void ReleaseScreenSurface()
{
    QPointer<ScreenWindow>& surface = Surface();
    delete surface.data();
    surface = nullptr;
}

} // namespace ui
