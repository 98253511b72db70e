#pragma once
// The notifying picture button of the main surfaces: one of four pictures
// cut from skins (normal, pressed, mouse-over, disabled), an optional
// caption, working as a push, toggle or auto-repeating button. The parent
// window learns of press, release, click, double-click and right click
// through WM_COMMAND (low word the control id, high word the code, lParam
// the button's widget).
//
// Usable after `Create`. Thread: the user-interface thread.

#include "controls/NotifyCtrl.h"
#include "controls/SkinPicture.h"
#include "platform/ui/MessageWindow.h"

#include <QFont>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace vistrel {

/// Notification codes of the picture button (fixed numbers).
constexpr int QVN_CLICKED = 0;
constexpr int QVN_RIGHTCLICK = 2;
constexpr int QVN_DOUBLECLICK = 5;
constexpr int QVN_PRESS = 1241;
constexpr int QVN_RELEASE = 1242;

constexpr uint32_t kUniButtonToggle = 0x1;
constexpr uint32_t kUniButtonAutoRepeat = 0x4000;

constexpr win::UINT BM_GETCHECK = 0x00F0;
constexpr win::UINT BM_SETCHECK = 0x00F1;

/// The caption shortened to fit 95 % of `faceWidth`: while wider, its end is
/// replaced by "..." one character further in each round, the first round
/// keeping all but the last two characters; never below four characters.
QString FitCaption(const QString& caption, int faceWidth, const std::function<int(const QString&)>& measure);

class QV_UniButton : public ui::MessageWindow<QWidget>, public CNotifyCtrl {
public:
    explicit QV_UniButton(QWidget* parent = nullptr);
    ~QV_UniButton() override;

    /// Cuts the source rectangle out of each given skin: normal; pressed (a
    /// sunken edge stands in when none is given); disabled (from the normal
    /// skin when none is given). `skinSix` and `skinSeven` are not used. A
    /// non-empty caption is kept (at most 63 characters).
    void Create(int id, const SkinPicture* normal, const SkinPicture* pressed, const QString& caption, uint32_t flags,
                const SkinPicture* skinSix, const SkinPicture* skinSeven, const SkinPicture* disabled, int left,
                int top, int right, int bottom);
    /// With a skin, cuts the hover picture and turns hover display on.
    void SetHoverBitmap(const SkinPicture* skin, int left, int top, int right, int bottom);
    /// Toggle buttons only: pressed look = checked = state.
    void SetCheck(bool state);
    bool IsChecked() const { return m_checked; }
    void Press();
    void Release();
    void SetCaption(const QString& text);
    QString Caption() const { return m_caption; }
    /// Returns the previous colour.
    win::COLORREF SetTextColor(win::COLORREF colour);
    void SetCaptionOffset(int dx, int dy);
    void SetRepeatInterval(int milliseconds) { m_repeatInterval = milliseconds; }
    int RepeatInterval() const { return m_repeatInterval; }
    /// Returns the previous height.
    int SetFontHeight(int height);

    bool LooksPressed() const { return m_pressedLook; }
    bool IsHovering() const { return m_hovering; }
    bool IsRepeating() const { return m_timer.isActive(); }
    /// The caption as it is drawn for the current width.
    QString FittedCaption() const;

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    bool event(QEvent* event) override;
    virtual void DrawFace(gdi::DeviceContext& dc, const win::RECT& client, const win::RECT& face);
    virtual void DrawCaption(gdi::DeviceContext& dc, const win::RECT& client, const win::RECT& face);

private:
    bool IsOver(int x, int y) const;
    void Notify(int code, bool post);
    void StopRepeat();
    void OnButtonDown(int x, int y);
    void OnButtonUp(int x, int y);
    void OnMouseMove(ui::WPARAM keys, int x, int y);
    void OnTimer(ui::WPARAM id);
    void RepaintNow();

    int m_captionDx = 0;
    int m_captionDy = 0;
    bool m_tracking = false;
    bool m_rightTracking = false;
    bool m_pressedLook = false;
    bool m_hasCaption = false;
    bool m_checked = false;
    bool m_noPressedPicture = false;
    bool m_toggle = false;
    bool m_autoRepeat = false;
    bool m_enabled = true;
    bool m_hovering = false;
    bool m_hoverDisplay = false;
    int m_repeatInterval = 160;
    SkinPicture m_normal;
    SkinPicture m_disabled;
    SkinPicture m_pressed;
    SkinPicture m_hover;
    QString m_caption;
    int m_id = 0;
    int m_fontHeight = 14;
    QFont m_font;
    win::COLORREF m_textColor = 0;
    QTimer m_timer;
    QPoint m_lastPointer { -1, -1 };
};

}  // namespace vistrel
