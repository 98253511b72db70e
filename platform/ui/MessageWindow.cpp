/*
 * Turns the Qt events of one widget into numbered messages and supplies their default answers.
 * Input, paint and resize enter through the Handle methods, go out with sendMessage as a
 * MessageEvent to the same widget, come back through HandleEvent and end in WindowProc, whose base
 * version calls DefWindowProc. Drawing lands in m_backing; the two dirty flags decide which
 * messages the next paint sends before it copies that image to the screen.
 */
#include "platform/ui/MessageWindow.h"

#include "platform/ui/KeyTracker.h"
#include "platform/ui/VirtualKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

namespace ui {

MessageTarget::MessageTarget(QWidget& self)
    : m_self(self)
{
    m_self.setMouseTracking(true);
    m_self.setAttribute(Qt::WA_OpaquePaintEvent);
}

MessageTarget::~MessageTarget() = default;

LRESULT MessageTarget::sendMessage(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageEvent event(message, wParam, lParam);
    // sendEvent returns only after the receiver has run, so the event can live on the stack and
    // its result be read afterwards. The result stays 0 when an event filter takes the event
    // without setting one. Qt requires the caller to be on the widget's own thread.
    QCoreApplication::sendEvent(&m_self, &event);
    return event.result;
}

void MessageTarget::postMessage(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    // Qt's queue owns the event and deletes it after delivery, so it must come from the heap and
    // its result reaches nobody.
    QCoreApplication::postEvent(&m_self, new MessageEvent(message, wParam, lParam));
}

std::unique_ptr<gdi::DeviceContext> MessageTarget::GetDC()
{
    if (m_backing.size() != m_self.size()) {
        // A QImage without area is null and cannot be painted on, hence at least 1 by 1. The old
        // picture is copied to the top left, so earlier drawing survives a resize and only the new
        // area shows the window colour.
        QImage resized(m_self.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        resized.fill(m_self.palette().color(QPalette::Window));
        QPainter(&resized).drawImage(0, 0, m_backing);
        m_backing = resized;
    }
    // The callback captures this, so a device context must not outlive its window.
    return std::make_unique<gdi::DeviceContext>(m_backing, [this](const QRect& rect) {
        // Drawing done inside a paint is shown by that paint.
        if (!m_painting)
            m_self.update(rect);
    });
}

win::RECT MessageTarget::GetWindowRect() const
{
    QPoint topLeft = m_self.isWindow() ? m_self.pos() : m_self.mapToGlobal(QPoint(0, 0));
    return { topLeft.x(), topLeft.y(), topLeft.x() + m_self.width(), topLeft.y() + m_self.height() };
}

win::RECT MessageTarget::GetClientRect() const
{
    // Margins wider than the window give 0 rather than a negative size: width 6 with 4 on either
    // side yields 0.
    return { 0, 0, std::max(0, m_self.width() - m_nonClient.left() - m_nonClient.right()),
             std::max(0, m_self.height() - m_nonClient.top() - m_nonClient.bottom()) };
}

void MessageTarget::SetNonClientMargins(const QMargins& margins)
{
    m_nonClient = margins;
    m_self.setContentsMargins(margins);
    InvalidateNonClient();
}

void MessageTarget::DestroyWindow()
{
    if (m_destroyed)
        return;
    // Set before the messages go out, so a handler that calls DestroyWindow again returns at once.
    m_destroyed = true;
    sendMessage(WM_DESTROY);
    sendMessage(WM_NCDESTROY);
}

void MessageTarget::ReleaseCapture()
{
    if (!m_captured)
        return;
    // Cleared first, so that a WM_CAPTURECHANGED handler already sees the capture gone and may
    // call ReleaseCapture without recursion.
    m_captured = false;
    sendMessage(WM_CAPTURECHANGED);
}

void MessageTarget::InvalidateNonClient()
{
    m_nonClientDirty = true;
    m_self.update();
}

void MessageTarget::Invalidate()
{
    m_clientDirty = true;
    m_self.update();
}

int MessageTarget::HitTest(QPoint windowPoint) const
{
    QRect client = m_self.rect().marginsRemoved(m_nonClient);
    if (client.contains(windowPoint))
        return HTCLIENT;
    if (!m_self.rect().contains(windowPoint))
        return HTNOWHERE;
    // The topmost strip, as high as the left margin is wide, counts as border. With left 4 and top
    // 24, y = 2 gives HTBORDER and y = 10 gives HTCAPTION; x plays no part, so the ends of the
    // caption belong to it too.
    if (windowPoint.y() < m_nonClient.top() && windowPoint.y() >= m_nonClient.left())
        return HTCAPTION;
    return HTBORDER;
}

LRESULT MessageTarget::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(message, wParam, lParam);
}

LRESULT MessageTarget::DefWindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        m_self.close();
        return 0;
    case WM_SETTEXT:
        // Only the pointer travels in lParam, so the text of a posted WM_SETTEXT must live until
        // delivery. Null clears the title.
        m_self.setWindowTitle(lParam ? QString::fromUtf8(reinterpret_cast<const char*>(lParam)) : QString());
        return 1;
    case WM_NCACTIVATE:
        return 1;
    case WM_ERASEBKGND: {
        std::unique_ptr<gdi::DeviceContext> own;
        auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam);
        // A sender without a device context passes 0; `own` then keeps a fresh one alive until the
        // fill is done.
        if (!dc)
            dc = (own = GetDC()).get();
        win::RECT client = GetClientRect();
        // The context counts from the window's corner but the client rectangle from 0, so the
        // margins supply the origin, and right and bottom serve as width and height.
        dc->FillSolidRect(m_nonClient.left(), m_nonClient.top(), client.right, client.bottom,
                          gdi::ToColorRef(m_self.palette().color(QPalette::Window)));
        return 1;
    }
    case WM_NCHITTEST: {
        QPoint local = m_self.mapFromGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        // A top-level window measures from pos(), as GetWindowRect does: at (100, 50) the screen
        // point (110, 70) becomes (10, 20).
        if (m_self.isWindow())
            local = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) - m_self.pos();
        return HitTest(local);
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == WPARAM(HTCAPTION) && m_self.isWindow()) {
            // The window system moves the window where it can; elsewhere
            // (the offscreen platform, some X window managers) we drag it.
            QWindow* window = m_self.windowHandle();
            if (!window || !window->startSystemMove()) {
                // HandleMouse carries on the drag. The offset keeps the grabbed point under the
                // pointer: window at (100, 50), press at (110, 60), offset (10, 10); a pointer at
                // (210, 90) moves the window to (200, 80).
                m_ownDrag = true;
                m_dragOffset = QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) - m_self.pos();
            }
        }
        return 0;
    case WM_COMMAND:
        return RouteCommand(this, win::UINT(LOWORD(wParam)), HIWORD(wParam)) ? 1 : 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Tells HandleKey that the window did not take the key; the result cannot, being 0 either
        // way. A WindowProc that uses a key must therefore not pass it on to here.
        m_keyLeft = true;
        return 0;
    default:
        return 0;
    }
}

bool MessageTarget::HandleEvent(QEvent* event)
{
    if (event->type() == MessageEvent::EventType()) {
        auto* message = static_cast<MessageEvent*>(event);
        message->result = WindowProc(message->message, message->wParam, message->lParam);
        return true;
    }
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
        bool active = event->type() == QEvent::WindowActivate;
        // WM_NCACTIVATE goes out only on a change, so repeated activation events do not repeat it.
        if (active != m_active) {
            m_active = active;
            sendMessage(WM_NCACTIVATE, active ? 1 : 0);
        }
        break;
    }
    case QEvent::FocusIn:
        sendMessage(WM_SETFOCUS);
        break;
    case QEvent::FocusOut:
        sendMessage(WM_KILLFOCUS);
        break;
    case QEvent::EnabledChange:
        // A disabled window is shown as inactive at once. With m_active cleared, a
        // WindowDeactivate that follows sends no second message.
        if (!m_self.isEnabled() && m_active) {
            m_active = false;
            sendMessage(WM_NCACTIVATE, 0);
        }
        break;
    default:
        break;
    }
    return false;
}

void MessageTarget::HandlePaint(QPaintEvent* event)
{
    m_painting = true;
    // This comparison must precede the messages: a GetDC call in a handler resizes the image and
    // would hide that its content is out of date.
    if (m_backing.size() != m_self.size()) {
        m_nonClientDirty = true;
        m_clientDirty = true;
    }
    if (m_nonClientDirty) {
        // Cleared before sending, so an InvalidateNonClient call from the handler stays in force
        // for the next paint.
        m_nonClientDirty = false;
        if (!m_nonClient.isNull())
            sendMessage(WM_NCPAINT, 1);
    }
    if (m_clientDirty) {
        m_clientDirty = false;
        // The context ends with this block, while m_painting is still set, so its drawing does not
        // schedule another paint.
        auto dc = GetDC();
        sendMessage(WM_ERASEBKGND, WPARAM(dc.get()));
        sendMessage(WM_PAINT, WPARAM(dc.get()));
    }
    if (m_backing.isNull())
        GetDC();
    m_painting = false;
    QPainter painter(&m_self);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Image and widget share window coordinates, so the exposed rectangle is both target and
    // source.
    painter.drawImage(event->rect(), m_backing, event->rect());
}

void MessageTarget::HandleResize(QResizeEvent* event)
{
    m_nonClientDirty = true;
    m_clientDirty = true;
    // The message carries the client size: 640 by 480 with margins 4, 24, 4, 4 gives 632 by 452.
    QSize client = m_self.size().shrunkBy(m_nonClient);
    sendMessage(WM_SIZE, 0, MAKELPARAM(client.width(), client.height()));
}

bool MessageTarget::HandleMouse(QMouseEvent* event)
{
    QPoint window = event->position().toPoint();
    QPoint screen = event->globalPosition().toPoint();
    if (m_ownDrag) {
        if (event->type() == QEvent::MouseMove && (event->buttons() & Qt::LeftButton))
            m_self.move(screen - m_dragOffset);
        else if (event->type() == QEvent::MouseButtonRelease)
            m_ownDrag = false;
        // During our own drag the window gets no mouse messages; the release of a button ends it.
        return true;
    }
    WPARAM keys = 0;
    if (event->buttons() & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        keys |= MK_CONTROL;
    // With capture a point outside the client area still counts as client, so its coordinates can
    // be negative: window point (2, 10) with left 4 and top 24 becomes (-2, -14).
    int hit = m_captured ? HTCLIENT : HitTest(window);
    bool client = hit == HTCLIENT;
    QPoint clientPoint = window - QPoint(m_nonClient.left(), m_nonClient.top());
    LPARAM clientWord = MAKELPARAM(clientPoint.x(), clientPoint.y());
    LPARAM screenWord = MAKELPARAM(screen.x(), screen.y());
    bool left = event->button() == Qt::LeftButton;
    bool right = event->button() == Qt::RightButton;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (left)
            client ? sendMessage(WM_LBUTTONDOWN, keys, clientWord) : sendMessage(WM_NCLBUTTONDOWN, WPARAM(hit), screenWord);
        else if (right && client)
            sendMessage(WM_RBUTTONDOWN, keys, clientWord);
        // True even where no message was sent, such as a right press on the border, so that Base
        // does not handle it.
        return true;
    case QEvent::MouseButtonDblClick:
        if (left && client)
            sendMessage(WM_LBUTTONDBLCLK, keys, clientWord);
        return true;
    case QEvent::MouseButtonRelease:
        if (left)
            client ? sendMessage(WM_LBUTTONUP, keys, clientWord) : sendMessage(WM_NCLBUTTONUP, WPARAM(hit), screenWord);
        else if (right && client)
            sendMessage(WM_RBUTTONUP, keys, clientWord);
        return true;
    case QEvent::MouseMove:
        client ? sendMessage(WM_MOUSEMOVE, keys, clientWord) : sendMessage(WM_NCMOUSEMOVE, WPARAM(hit), screenWord);
        return true;
    default:
        return false;
    }
}

bool MessageTarget::HandleKey(QKeyEvent* event)
{
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    const int32_t vk = VirtualKeyFromQt(event->key(), keypad);
    if (vk < 0)
        return false;
    const bool down = event->type() == QEvent::KeyPress;
    const LPARAM flags = KeyMessageLParam(event, down);
    // Reset before each key, since only DefWindowProc sets it and an earlier key may have left it
    // true.
    m_keyLeft = false;
    sendMessage(down ? WM_KEYDOWN : WM_KEYUP, WPARAM(vk), LPARAM(flags));
    if (m_keyLeft)
        return false;
    event->accept();
    return true;
}

}  // namespace ui
