/*
 * Draws a hooked window's caption from two cached pictures, one per state, and keeps them current.
 * Settings and title messages empty the cache, and PaintCaption refills the slot of the current
 * state by sending the request message back to the window. Title and activation changes send
 * WM_NCPAINT, which leads through OnNcPaint to PaintCaption.
 */
#include "controls/CaptionPainter.h"

#include "platform/ui/MessageWindow.h"
#include "platform/ui/SystemMetrics.h"

namespace vistrel {

namespace {

ui::MessageTarget* TargetOf(QWidget* window) { return dynamic_cast<ui::MessageTarget*>(window); }

}  // namespace

void CDlgCaptionPainter::Install(QWidget* window, win::UINT requestMessage, bool smallCaption)
{
    m_request = requestMessage;
    m_smallCaption = smallCaption;
    Subclass(window);
}

ui::LRESULT CDlgCaptionPainter::HandleMessage(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_SETTEXT:
        OnSetText();
        return 0;
    case ui::WM_SYSCOLORCHANGE:
    case ui::WM_WININICHANGE:
        m_width = m_height = 0;
        m_pictures[0] = m_pictures[1] = QImage();
        if (auto* target = TargetOf(Window()))
            target->sendMessage(m_request, 0, 0);
        return 0;
    case ui::WM_NCPAINT:
        OnNcPaint(wParam);
        return 0;
    case ui::WM_NCACTIVATE:
        return OnNcActivate(wParam);
    default:
        return CSubclassWnd::HandleMessage(message, wParam, lParam);
    }
}

void CDlgCaptionPainter::OnNcPaint(ui::WPARAM region)
{
    // The window paints its frame; the caption goes over it from the
    // picture.
    PassOn();
    PaintCaption();
}

ui::LRESULT CDlgCaptionPainter::OnNcActivate(ui::WPARAM active)
{
    QWidget* window = Window();
    if (!window)
        return 1;
    // A disabled window counts as inactive: active = 1 still gives state 0.
    int state = !window->isEnabled() ? 0 : (active ? 1 : 0);
    if (state == m_active)
        return 1;
    // PassOn takes no arguments, so the adjusted state has to be in the current message before the
    // call.
    ui::SetCurrentMessageWords(ui::WPARAM(state), ui::GetCurrentMessage().lParam);
    PassOn();
    // Must be set before WM_NCPAINT is sent, since PaintCaption picks the picture by it.
    m_active = state;
    if (auto* target = TargetOf(window))
        target->sendMessage(ui::WM_NCPAINT, 0, 0);
    return 1;
}

void CDlgCaptionPainter::OnSetText()
{
    PassOn();
    m_width = m_height = 0;
    m_pictures[0] = m_pictures[1] = QImage();
    if (auto* target = TargetOf(Window()))
        target->sendMessage(ui::WM_NCPAINT, 0, 0);
}

void CDlgCaptionPainter::PaintCaption()
{
    QWidget* window = Window();
    ui::MessageTarget* target = TargetOf(window);
    // The cast yields null for a null window too, so this test also covers the isMinimized call.
    if (!target || window->isMinimized())
        return;
    win::RECT caption;
    ui::GetCaptionRect(caption, *window, !m_frameWindow && m_smallCaption);
    const int width = caption.right - caption.left;
    const int height = caption.bottom - caption.top;
    if (width <= 0 || height <= 0)
        return;
    // Both pictures share one size, so a resize drops both.
    if (width != m_width || height != m_height) {
        m_pictures[0] = m_pictures[1] = QImage();
        m_width = width;
        m_height = height;
    }
    QImage& picture = m_pictures[m_active];
    if (picture.isNull()) {
        gdi::MemoryDC memory(width, height);
        // The request and its context live on this stack; the window must not keep the address
        // after sendMessage returns.
        CaptionRequest request { width, height, &memory };
        target->sendMessage(m_request, ui::WPARAM(m_active), ui::LPARAM(&request));
        picture = memory.Bitmap();
    }
    auto dc = target->GetDC();
    dc->DrawImage(QRect(caption.left, caption.top, width, height), picture, picture.rect(), gdi::SRCCOPY);
}

}  // namespace vistrel
