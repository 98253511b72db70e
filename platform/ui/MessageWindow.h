#pragma once
// The base of every window of ours: numbered messages and a backing image.
//
// Messages. `sendMessage` runs a message at once and returns its result;
// `postMessage` queues it as one event type that carries the message and its
// two words, delivered later by the event loop in posting order. Both travel
// as Qt events, so the window hooks (SubclassWnd.h) see them first. A window
// answers them in `WindowProc`; what it leaves goes to `DefWindowProc`.
// Qt's own input, paint, activation and close events are turned into the
// numbered messages (WM_LBUTTONDOWN, WM_NCPAINT, WM_NCACTIVATE, ...), with
// mouse positions in client coordinates. Key presses and releases come as
// WM_KEYDOWN and WM_KEYUP (the virtual key in wParam; in lParam the repeat
// count 1, bit 24 for the extended keys, bit 30 when the key was already
// down, bit 31 on release); a key the window leaves to DefWindowProc takes
// Qt's own course (a dialog's Escape, the parent's turn). Getting and
// losing the keyboard focus come as WM_SETFOCUS and WM_KILLFOCUS.
//
// Client area. A window may keep a non-client border of its own (a frameless
// skinned dialog draws caption and borders itself): `SetNonClientMargins`
// reserves it, children and layouts stay inside the client area, and a press
// outside it arrives as WM_NCLBUTTONDOWN with the hit-test code and the
// screen point.
//
// Drawing. Each window keeps a backing image of its whole size. `GetDC`
// gives a device context on it at any time; what it draws is shown by the
// next paint, which is scheduled for the touched part. A paint first sends
// WM_NCPAINT when the border needs it, WM_ERASEBKGND and WM_PAINT (both with
// the paint's device context in wParam), then shows the image.
//
// Commands. WM_COMMAND goes to the window's `OnCmdMsg` and, unhandled, along
// its command route (CommandTarget.h).
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/MessageEvent.h"
#include "platform/ui/WinMessages.h"

#include <QEvent>
#include <QImage>
#include <QMargins>
#include <QWidget>

#include <memory>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

namespace ui {

/// What every message window does, apart from the widget class it is.
class MessageTarget : public CommandTarget {
public:
    explicit MessageTarget(QWidget& self);
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    LRESULT sendMessage(win::UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void postMessage(win::UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    QWidget& Widget() { return m_self; }
    /// A device context on the backing image; what it draws is shown at the
    /// next paint, which it schedules when it ends.
    std::unique_ptr<gdi::DeviceContext> GetDC();
    const QImage& BackingImage() const { return m_backing; }

    /// The window rectangle on the screen and the client rectangle (origin 0).
    win::RECT GetWindowRect() const;
    win::RECT GetClientRect() const;
    QMargins NonClientMargins() const { return m_nonClient; }
    void SetNonClientMargins(const QMargins& margins);
    /// Window coordinates (origin at the window's top-left) of a client point.
    QPoint ClientToWindow(QPoint client) const { return client + QPoint(m_nonClient.left(), m_nonClient.top()); }

    /// Mouse capture: while set, every mouse message of the window comes as
    /// a client message, wherever the pointer is.
    void SetCapture() { m_captured = true; }
    void ReleaseCapture();
    bool HasCapture() const { return m_captured; }

    /// Requests a new WM_NCPAINT with the next paint.
    void InvalidateNonClient();
    /// Requests WM_ERASEBKGND and WM_PAINT for the client area.
    void Invalidate();
    bool IsActive() const { return m_active; }

    /// Sends WM_DESTROY and WM_NCDESTROY while the whole window object still
    /// exists (once); the window's hooks are gone before its own
    /// WM_NCDESTROY handling. A window deleted without it still unhooks, but
    /// its derived classes no longer see the two messages.
    void DestroyWindow();
    bool IsDestroyed() const { return m_destroyed; }

    /// The message entry of the window.
    virtual LRESULT WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam);
    /// The default handling of every message.
    LRESULT DefWindowProc(win::UINT message, WPARAM wParam, LPARAM lParam);
    /// The hit-test code of a window point (non-client area: HTCAPTION when
    /// it is in the top margin, else HTBORDER).
    virtual int HitTest(QPoint windowPoint) const;

    // For the widget template below.
    bool HandleEvent(QEvent* event);
    void HandlePaint(QPaintEvent* event);
    void HandleResize(QResizeEvent* event);
    bool HandleMouse(QMouseEvent* event);
    /// True when the window took the key (did not leave it to DefWindowProc).
    bool HandleKey(QKeyEvent* event);

private:
    QWidget& m_self;
    QImage m_backing;
    QMargins m_nonClient;
    bool m_nonClientDirty = true;
    bool m_clientDirty = true;
    bool m_captured = false;
    bool m_active = false;
    bool m_painting = false;
    bool m_destroyed = false;
    bool m_keyLeft = false;
    QPoint m_dragOffset;
    bool m_ownDrag = false;
};

/// A widget class `Base` (QWidget, QDialog, ...) as a message window.
template <class Base>
class MessageWindow : public Base, public MessageTarget {
public:
    template <class... Args>
    explicit MessageWindow(Args&&... args)
        : Base(std::forward<Args>(args)...)
        , MessageTarget(static_cast<QWidget&>(*this))
    {
    }
    ~MessageWindow() override
    {
        if (!IsDestroyed())
            DestroyWindow();
    }

protected:
    bool event(QEvent* event) override { return HandleEvent(event) || Base::event(event); }
    void paintEvent(QPaintEvent* event) override { HandlePaint(event); }
    void resizeEvent(QResizeEvent* event) override
    {
        Base::resizeEvent(event);
        HandleResize(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!HandleMouse(event))
            Base::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!HandleMouse(event))
            Base::mouseReleaseEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!HandleMouse(event))
            Base::mouseMoveEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (!HandleMouse(event))
            Base::mouseDoubleClickEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!HandleKey(event))
            Base::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (!HandleKey(event))
            Base::keyReleaseEvent(event);
    }
};

}  // namespace ui
