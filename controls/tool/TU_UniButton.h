#pragma once
// The push, toggle and spin button of the tool dialogs, drawn from skin
// pictures (up, pressed, hover, disabled) with an optional centred caption.
// Towards its parent it behaves like a button: it posts WM_COMMAND (low
// word the control id, high word the code, lParam the button's widget) with
// the codes 0 (click, and each auto-repeat after the fourth tick), 2 (right
// click) and 5 (double click); it answers BM_GETCHECK and BM_SETCHECK, and
// can show a help text in a sibling item while the mouse is over it. With a
// preview file, hovering plays it.
//
// An owner places it over a dialog item (SubclassDialogItem,
// controls/tool/DialogItem.h) and calls Setup. Picture names are relative
// to the program folder: "Bitmaps\\ZRBtn_75_18_u.bmp" / "_d.bmp", the spin
// buttons "Bitmaps\\SpinUp_U.bmp", "_D", "_H" with options 0x0120.
//
// Thread: the user-interface thread.

#include "platform/ui/MessageWindow.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

/// Notification codes of the button.
constexpr int TU_BN_CLICKED = 0;
constexpr int TU_BN_RIGHTCLICKED = 2;
constexpr int TU_BN_DOUBLECLICKED = 5;

/// Button check messages (Windows values).
constexpr win::UINT TU_BM_GETCHECK = 0x00F0;
constexpr win::UINT TU_BM_SETCHECK = 0x00F1;

/// Options of TU_UniButton::Setup.
constexpr uint32_t kTUButtonToggle = 0x0001; ///< a click flips the checked state
constexpr uint32_t kTUButtonWindowText = 0x0002; ///< no caption given: the window text
constexpr uint32_t kTUButtonShadow = 0x0004; ///< caption first in white, 1 pixel right and down
constexpr uint32_t kTUButtonSizeToPicture = 0x0008; ///< draw and hit-test in the up picture's size
constexpr uint32_t kTUButtonNotifyOnPress = 0x0010; ///< the click goes out on the press
constexpr uint32_t kTUButtonKeyed = 0x0020; ///< keyed picture on the window, no caption
constexpr uint32_t kTUButtonKeyedBottom = 0x0040; ///< keyed picture at the bottom (else top)
constexpr uint32_t kTUButtonKeyedRight = 0x0080; ///< keyed picture at the right (else left)
constexpr uint32_t kTUButtonAutoRepeat = 0x0100; ///< clicks repeat while held
constexpr uint32_t kTUButtonPassive = 0x0200; ///< no pressed look; a toggle does not flip by mouse
constexpr uint32_t kTUButtonStretch = 0x0400; ///< pictures stretched to the drawing rectangle
constexpr uint32_t kTUButtonHelpFormat = 0x0800; ///< each "%s" of the help text takes the next list string

/// The repeat timer's period; the first repeat comes on the fifth tick.
constexpr int kTUButtonRepeatMs = 180;

/// What TU_UniButton::Setup takes besides the id and options.
struct TU_UniButtonPictures {
    std::string up;
    std::string pressed; ///< empty: one picture, pressed shown sunken
    std::string disabled; ///< empty: the up picture in grey
    std::string hover; ///< empty: no hover look
};

class TU_UniButton : public ui::MessageWindow<QWidget> {
public:
    explicit TU_UniButton(QWidget* parent = nullptr);
    ~TU_UniButton() override;

    /// Stores colours, options, id and offsets; checked = false. A preview
    /// file that opens for reading is played while hovering. A help string
    /// id loads its string-table text (with kTUButtonHelpFormat each "%s"
    /// takes the next string of `helpStrings`; when they run out, that "%s"
    /// is dropped and the rest kept as it is). The pictures are loaded (a
    /// missing up or pressed one is reported and draws nothing). A non-empty
    /// caption is taken; else with kTUButtonWindowText the window text.
    /// `reserved` has no effect.
    void Setup(int controlId, const TU_UniButtonPictures& pictures, const std::string& caption, uint32_t options,
               int helpItemId = 0, int helpStringId = 0, win::COLORREF captionColor = 0,
               win::COLORREF pressedCaptionColor = 0, const std::string& previewFile = {},
               const std::vector<std::string>& helpStrings = {}, int reserved = 0, int captionDx = 0,
               int captionDy = 0);

    /// Toggle buttons only: checked = pressed look = state; repaints.
    void SetCheck(bool state);
    /// The checked state of a toggle button; -1 for others.
    int GetCheck() const;
    QString Caption() const { return m_caption; }
    const std::string& HelpText() const { return m_helpText; }
    bool LooksPressed() const { return m_shownPressed; }
    bool IsHoverShown() const { return m_hoverShown; }
    bool IsPreviewPlaying() const { return m_previewPlaying; }
    bool IsRepeating() const { return m_timer.isActive(); }
    int RepeatInterval() const { return m_timer.interval(); }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    bool event(QEvent* event) override;

private:
    win::RECT HitRect() const;
    bool InHit(int x, int y) const;
    void Post(int code);
    void RepaintNow();
    void LeaveHover();
    void ShowHelpText(bool inside);
    void OnButtonDown(int x, int y);
    void OnButtonUp(int x, int y);
    void OnMouseMove(int x, int y);
    void Paint(gdi::DeviceContext& dc);
    void PaintKeyed(gdi::DeviceContext& dc);
    void DrawCaption(gdi::DeviceContext& dc, int x, int y, win::COLORREF color, bool shadow);

    bool m_autoRepeat = false;
    int m_ticks = 0;
    bool m_keyedBottom = false;
    bool m_keyedRight = false;
    bool m_keyed = false;
    bool m_pressed = false;
    bool m_rightPressed = false;
    bool m_shownPressed = false;
    bool m_hasCaption = false;
    bool m_checked = false;
    bool m_singlePicture = false;
    bool m_toggle = false;
    bool m_shadow = false;
    bool m_sizeToPicture = false;
    bool m_passive = false;
    bool m_enabled = true;
    bool m_stretch = false;
    bool m_previewExists = false;
    bool m_previewPlaying = false;
    std::string m_previewPath;
    bool m_hoverLoaded = false;
    bool m_hoverShown = false;
    win::COLORREF m_captionColor = 0;
    win::COLORREF m_pressedCaptionColor = 0;
    int m_dx = 0;
    int m_dy = 0;
    QFont m_font;
    std::shared_ptr<const QImage> m_up;
    std::shared_ptr<const QImage> m_disabled;
    std::shared_ptr<const QImage> m_pressedPicture;
    std::shared_ptr<const QImage> m_hover;
    QString m_caption;
    int m_id = 0;
    int m_helpItem = 0;
    std::string m_helpText;
    bool m_notifyOnPress = false;
    QTimer m_timer;
};

}  // namespace vistrel
