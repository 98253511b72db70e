#pragma once
// The window that hosts one skin control tree: it paints the tree from its
// paint handler (memory DC, drawing zoom, fonts), hands every mouse message
// to SctrlDispatchMouse with its own double-click detection, turns wheel
// turns into steps of the focus control, runs the repeat timer of the kit's
// pseudo-messages, and keeps the keyboard state the kit asks for (Shift
// fine-drags, Alt moves one linked control alone).
//
// Thread: the user-interface thread.

#include "controls/kit/SctrlControl.h"
#include "platform/ui/MessageWindow.h"

#include <QTimer>
#include <QWidget>

namespace vistrel {

class SctrlHost : public ui::MessageWindow<QWidget> {
public:
    /// Binds `root` to the new window (root->window) for the window's life;
    /// the window is sized to the root's zoomed size. The tree stays the
    /// caller's.
    explicit SctrlHost(SctrlRoot* root, QWidget* parent = nullptr);
    ~SctrlHost() override;

    SctrlRoot* Root() const { return m_root; }
    /// Adds a device rectangle to the part the next paint draws.
    void InvalidateRect(const QRect& rect);
    void InvalidateAll();
    /// Puts the mouse cursor on a client point.
    void WarpCursor(QPoint client);
    QPoint LastWarp() const { return m_lastWarp; }
    /// The keys held as the last key and mouse events told.
    Qt::KeyboardModifiers HeldModifiers() const { return m_keys | m_modifiers; }
    /// The delays of the button repeat (pseudo-message 0x212), first and further.
    void SetButtonRepeatDelays(int firstMs, int periodMs);
    /// One tick of the repeat timer (the timer calls it; tests may too).
    void RepeatTick();
    bool RepeatRunning() const { return m_repeat.isActive(); }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Paint(gdi::DeviceContext& dc);
    void Mouse(win::UINT message, ui::WPARAM keys, int x, int y);

    SctrlRoot* m_root;
    QTimer m_repeat;
    uint32_t m_repeatMessage = 0;
    SctrlControl* m_pressed = nullptr;
    QPoint m_pressPoint;
    int m_buttonFirstMs = 400;
    int m_buttonPeriodMs = 100;
    QPoint m_lastWarp;
    ui::LPARAM m_lastSize = -1; ///< the client size of the last WM_SIZE
    Qt::KeyboardModifiers m_keys; ///< from key events
    Qt::KeyboardModifiers m_modifiers; ///< from the last mouse event
};

}  // namespace vistrel
