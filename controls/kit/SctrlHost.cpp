/*
 * Connects a control tree to a Qt widget through Windows-style messages. Paint requests gather in
 * the root's updateRegion until WM_PAINT reaches Paint, which lends the root its device contexts
 * for the length of that call. Mouse events pass through WindowProc to Mouse and into the kit's
 * dispatcher; a repeat request the dispatcher leaves in the shared kit state then starts the timer
 * behind RepeatTick. The modifier keys are recorded before a mouse message goes out, so the kit
 * can ask for them while handling it.
 */
#include "controls/kit/SctrlHost.h"

#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlPaint.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace vistrel {

SctrlHost::SctrlHost(SctrlRoot* root, QWidget* parent)
    : ui::MessageWindow<QWidget>(parent)
    , m_root(root)
{
    // The tree covers the whole window, so Qt needn't clear it first; mouse tracking below
    // delivers moves without a pressed button too.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    if (m_root) {
        m_root->window = this;
        // The zoom factors count in mode 3 alone. A root 400 wide with zoomX 1.5 gives a window
        // 600 wide; the lower bound of 1 keeps the size from being empty.
        const double zx = m_root->zoomMode == 3 ? m_root->zoomX : 1.0;
        const double zy = m_root->zoomMode == 3 ? m_root->zoomY : 1.0;
        resize(std::max(1, int(m_root->width * zx)), std::max(1, int(m_root->height * zy)));
    }
    m_repeat.setSingleShot(false);
    connect(&m_repeat, &QTimer::timeout, this, [this] { RepeatTick(); });
}

SctrlHost::~SctrlHost()
{
    m_repeat.stop();
    // The root is read here, so it must outlive the window. The comparison spares the binding of
    // another host that has taken over the same root.
    if (m_root && m_root->window == this)
        m_root->window = nullptr;
}

void SctrlHost::InvalidateRect(const QRect& rect)
{
    if (!m_root || rect.isEmpty())
        return;
    m_root->updateRegion += rect;
    Invalidate();
}

void SctrlHost::InvalidateAll()
{
    // Emptying the region drops rectangles collected so far, so they can't narrow the full
    // repaint.
    if (m_root)
        m_root->updateRegion = QRegion();
    Invalidate();
}

void SctrlHost::WarpCursor(QPoint client)
{
    m_lastWarp = client;
    QCursor::setPos(mapToGlobal(client));
}

void SctrlHost::SetButtonRepeatDelays(int firstMs, int periodMs)
{
    // Both delays apply to the button repeat; the other repeats use fixed 400 and 100 ms. A
    // running timer takes up a new period at its next tick.
    m_buttonFirstMs = firstMs;
    m_buttonPeriodMs = periodMs;
}

void SctrlHost::RepeatTick()
{
    // Repeating goes on only while the hot control is still the one noted at the start. The
    // separate null test is needed because two null pointers would compare equal.
    if (!m_root || !m_repeatMessage || m_root->hot != m_pressed || !m_pressed) {
        m_repeat.stop();
        return;
    }
    // Goes straight to the control and not through the root, with the point already freed from the
    // zoom.
    SctrlDispatchMouse(m_pressed, m_pressPoint.x(), m_pressPoint.y(), m_repeatMessage, 0);
    // Replaces the longer first delay with the period for the ticks that follow.
    m_repeat.setInterval(m_repeatMessage == kSctrlRepeatButton ? m_buttonPeriodMs : 100);
}

void SctrlHost::Paint(gdi::DeviceContext& dc)
{
    SctrlRoot* root = m_root;
    // Lives on this function's stack, so the root's pointers to it and to `dc` must be null again
    // before the return.
    gdi::MemoryDC memory(150, 300);
    root->paintDC = &dc;
    root->memoryDC = &memory;
    // The drawing zoom is shared state; it is put back after painting so that this root's factors
    // don't leak into other drawing.
    const SctrlDrawZoom saved = SctrlZoom();
    if (root->zoomMode == 3) {
        SctrlZoom() = { root->zoomX, root->zoomY };
        dc.SetStretchBltMode(gdi::HALFTONE);
    } else {
        SctrlZoom() = {};
    }
    // Zooms are compared as whole thousandths, 1.25 as 1250, so tiny floating-point differences
    // don't reset the fonts. The fonts follow the vertical zoom.
    if (SctrlKit().fontZoom != int(std::trunc(SctrlZoom().y * 1000 + 0.5)))
        SctrlSetZoom(SctrlZoom().y);
    root->paintBitmaps = 1;
    root->paintFrames = 1;
    dc.SetBkMode(gdi::TRANSPARENT);
    // Mode 1 draws nothing; mode 2 draws this once and then falls back to 1. The update region is
    // emptied below in either case.
    if (root->zoomMode != 1) {
        SctrlPaint(root);
        if (root->zoomMode == 2)
            root->zoomMode = 1;
    }
    SctrlZoom() = saved;
    root->paintDC = nullptr;
    root->memoryDC = nullptr;
    root->updateRegion = QRegion();
}

void SctrlHost::Mouse(win::UINT message, ui::WPARAM keys, int x, int y)
{
    if (!m_root)
        return;
    // Every mouse message ends a running repeat. Clearing the kit's request as well ensures that
    // one found after the dispatch comes from this message.
    m_repeat.stop();
    m_repeatMessage = 0;
    SctrlKitState& kit = SctrlKit();
    kit.repeatMessage = 0;
    SctrlDispatchMouse(m_root, x, y, message, uint32_t(keys));
    if (m_root->linkAssign)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
    if (kit.repeatMessage >= kSctrlRepeatDown && kit.repeatMessage <= kSctrlRepeatButton) {
        m_repeatMessage = kit.repeatMessage;
        kit.repeatMessage = 0;
        // Read after the dispatch, which may have changed the hot control.
        m_pressed = m_root->hot;
        const double zx = m_root->zoomMode == 3 && m_root->zoomX > 0 ? m_root->zoomX : 1.0;
        const double zy = m_root->zoomMode == 3 && m_root->zoomY > 0 ? m_root->zoomY : 1.0;
        // Converts device pixels to unzoomed ones: at zoom 2, x = 301 becomes 150. The tests above
        // rule out a division by zero.
        m_pressPoint = QPoint(int(std::trunc(x / zx)), int(std::trunc(y / zy)));
        m_repeat.start(m_repeatMessage == kSctrlRepeatButton ? m_buttonFirstMs : 400);
    }
}

ui::LRESULT SctrlHost::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_PAINT:
        // For this message wParam carries a pointer to the device context; without it nothing is
        // drawn.
        if (m_root && wParam)
            Paint(*reinterpret_cast<gdi::DeviceContext*>(wParam));
        return 0;
    case ui::WM_ERASEBKGND:
        // The tree paints its own background; a paint nobody asked for is a
        // full one by itself.
        return 1;
    case ui::WM_SIZE:
        // A new size shows window parts nothing has drawn yet.
        if (m_root && lParam != m_lastSize)
            m_root->fullRequest = 1;
        m_lastSize = lParam;
        return 0;
    case ui::WM_CAPTURECHANGED:
        // The flag in the control and the root's pointer are cleared together, so neither still
        // claims a capture the window has lost.
        if (m_root && m_root->captured) {
            m_root->captured->state &= ~kSctrlStateCaptured;
            m_root->captured = nullptr;
        }
        return 0;
    case ui::WM_MOUSEMOVE:
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONUP:
    case ui::WM_LBUTTONDBLCLK:
    case ui::WM_RBUTTONDOWN:
    case 0x206:
        Mouse(message, wParam, ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam));
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

void SctrlHost::wheelEvent(QWheelEvent* event)
{
    m_modifiers = event->modifiers();
    if (!m_root || event->angleDelta().y() == 0)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Bit 0 means downwards and bit 1 Shift, so turning down with Shift gives 3. One event is one
    // step, whatever its angle.
    const int flags = (event->angleDelta().y() > 0 ? 0 : 1) | (shift ? 2 : 0);
    SctrlStepValue(m_root->focus, flags);
    event->accept();
}

void SctrlHost::keyPressEvent(QKeyEvent* event)
{
    m_keys = event->modifiers();
    // The event's own modifiers may not yet include the key being pressed, so its bit is set by
    // hand; keyReleaseEvent removes it likewise.
    if (event->key() == Qt::Key_Shift)
        m_keys |= Qt::ShiftModifier;
    if (event->key() == Qt::Key_Alt)
        m_keys |= Qt::AltModifier;
    QWidget::keyPressEvent(event);
}

void SctrlHost::keyReleaseEvent(QKeyEvent* event)
{
    m_keys = event->modifiers();
    if (event->key() == Qt::Key_Shift)
        m_keys &= ~Qt::ShiftModifier;
    if (event->key() == Qt::Key_Alt)
        m_keys &= ~Qt::AltModifier;
    QWidget::keyReleaseEvent(event);
}

void SctrlHost::mousePressEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    ui::MessageWindow<QWidget>::mousePressEvent(event);
}

void SctrlHost::mouseReleaseEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    ui::MessageWindow<QWidget>::mouseReleaseEvent(event);
}

void SctrlHost::mouseMoveEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    ui::MessageWindow<QWidget>::mouseMoveEvent(event);
}

void SctrlHost::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    // A right double click is sent on as message 0x206, which WindowProc hands to Mouse; its key
    // word reports Shift alone.
    if (event->button() == Qt::RightButton) {
        ui::WPARAM keys = (event->modifiers() & Qt::ShiftModifier) ? ui::MK_SHIFT : 0;
        QPoint p = event->position().toPoint();
        sendMessage(0x206, keys, ui::MAKELPARAM(p.x(), p.y()));
        return;
    }
    ui::MessageWindow<QWidget>::mouseDoubleClickEvent(event);
}

}  // namespace vistrel
