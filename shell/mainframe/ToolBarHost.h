#pragma once
// Where the main window's tool bar plugs in: the bar along the top of the
// window with the tool buttons, the project-name label and the status area.
// The main window asks only for what it needs through this interface; the
// skinned control bar (MainToolBar) answers it with its picture buttons, its
// project-name static and its status area.
//
// Coordinates are the bar's own, in pixels; skin rectangles are in the
// coordinates of the skin's background picture and are scaled by the bar.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <QFont>
#include <QRect>

#include <functional>
#include <string>

class QWidget;

namespace vistrel {

class SkinPicture;

/// How one tool button is made.
struct ToolButtonSetup {
    win::UINT command = 0;
    std::string caption;
    bool toggle = false;
    win::RECT skinRect {};
    const SkinPicture* up = nullptr;       ///< tool bar background U
    const SkinPicture* pressed = nullptr;  ///< S
    const SkinPicture* hover = nullptr;    ///< H
    win::COLORREF textColor = 0xEBE9E8;    ///< the skin's text colour
    int captionOffsetX = 0, captionOffsetY = 0;
    int fontHeight = 0;  ///< 0: the bar's own
};

class ToolBarHost {
public:
    virtual ~ToolBarHost() = default;
    virtual QWidget* Window() = 0;
    /// The background picture, the bar's height and its margins.
    virtual void SetSkin(const SkinPicture* background, int height, int marginX, int marginY) = 0;
    /// A skin rectangle in bar coordinates (scaled by `scaleX`, `scaleY`).
    virtual QRect MapSkinRect(const win::RECT& skinRect, double scaleX, double scaleY) const = 0;
    /// Adds tool button `index` at `barRect`; a click sends its command to
    /// the command handler.
    virtual bool AddButton(int index, const ToolButtonSetup& setup, const QRect& barRect) = 0;
    virtual int ButtonCount() const = 0;
    virtual void SetButtonCheck(int index, bool checked) = 0;
    /// Shows or hides button `index`.
    virtual void ShowButton(int index, bool shown) = 0;
    virtual bool ButtonChecked(int index) const = 0;
    /// Shows the button pressed while a menu it opened is up.
    virtual void PressButton(int index) = 0;
    virtual void ReleaseButton(int index) = 0;
    /// The button's rectangle on the screen; empty for a missing button.
    virtual QRect ButtonScreenRect(int index) const = 0;
    /// The project-name label at `barRect` with its font and colour; its
    /// background is cut from `background` at `skinRect`.
    virtual bool AddProjectName(const QRect& barRect, const win::RECT& skinRect, const QFont& font,
                                win::COLORREF color, const SkinPicture* background) = 0;
    virtual void SetProjectName(const std::string& text) = 0;
    virtual std::string ProjectName() const = 0;
    /// The status area in bar coordinates (the skin's STATUSBAR, scaled);
    /// empty when the skin has none.
    virtual QRect StatusRect() const = 0;
    /// Redraws the status area's background; this also clears any progress
    /// columns and puts the progress start back at its left edge.
    virtual void DrawStatusBackground() = 0;
    virtual void ShowStatusText(const std::string& text) = 0;
    /// Inverts the status area's column `x` between `top` and `bottom`
    /// (exclusive): the progress mark.
    virtual void InvertColumn(int x, int top, int bottom) = 0;
    /// The command a button click sends.
    virtual void SetCommandHandler(std::function<void(win::UINT)> handler) = 0;
};

}  // namespace vistrel
