#pragma once
// The skinned control bar of the frame windows. The main window uses one as
// its top bar: its skin picture fills the bar, the status text is drawn in
// the area the skin calls STATUSBAR (white text with a grey outline), and,
// in drag-window mode, dragging the bar moves the main window. The file
// explorer's frames use further bars as stretched skin strips.
//
// Texts of tools with a status line and a tooltip are string-table entries
// under the tool's id: the status text, a line break, the tooltip text; a
// tooltip part "%s" means no tooltip.
//
// Thread: the user-interface thread.

#include "controls/SkinPicture.h"
#include "platform/ui/MessageWindow.h"

#include <QHash>

#include <string>

namespace vistrel {

/// The left edge of the status text rectangle at the last status draw.
extern int StatusTextLeft;

constexpr win::COLORREF kStatusTextColor = 0xFFFFFF;
constexpr win::COLORREF kStatusOutlineColor = 0x717171;
constexpr int kStatusInset = 5;

/// A tool's string split at its first line break: the first part is the
/// status text, the second the tooltip; no line break gives the whole text
/// as status text and no tooltip, and a second part "%s" (any case) no tooltip.
struct ToolText {
    std::string status;
    std::string tooltip;
};
ToolText SplitToolText(const std::string& text);

/// One-pixel rectangle outline in `colour`, nothing filled.
void DrawOutlineRect(gdi::DeviceContext& dc, int left, int top, int right, int bottom, win::COLORREF colour);

class CToolDialogBar : public ui::MessageWindow<QWidget> {
public:
    /// `scaleX`, `scaleY`: the screen scale factors of the skin.
    explicit CToolDialogBar(QWidget* parent = nullptr, float scaleX = 1.0f, float scaleY = 1.0f);
    ~CToolDialogBar() override;

    /// When set before SetSkin, the bar shows the status text.
    void SetStatusDisplay(bool on) { m_statusDisplay = on; }
    /// Stores the fixed size and the picture (not owned); flag 4 stretches
    /// the picture, flag 8 turns on drag-window mode. With the status display
    /// it reads MAINFRAME/STATUSBAR of the skin layout. `value`, `marginX`
    /// and `marginY` are not used.
    void SetSkin(QWidget* owner, int value, int fixedWidth, int fixedHeight, int flags, const SkinPicture* picture,
                 int marginX, int marginY);
    /// Picture coordinates to bar coordinates: left and top scaled and
    /// rounded; right and bottom scaled too, or with `keepSize` at the
    /// original width and height from the new corner.
    static void MapSkinRect(int left, int top, int right, int bottom, win::RECT& out, float scaleX, float scaleY,
                            bool keepSize);

    /// Keeps `text` as the status text and draws it; the same text again is
    /// not drawn again.
    void ShowStatusText(const std::string& text, bool outline);
    void DrawStatusText(bool outline);
    void DrawStatusBackground(gdi::DeviceContext& dc, bool outline);
    const std::string& StatusText() const { return m_statusText; }
    /// How many times the status text has been drawn.
    int StatusDraws() const { return m_statusDraws; }
    win::RECT StatusRect() const { return m_statusRect; }
    /// The face name the status text is drawn in.
    std::string StatusFaceName() const;

    /// The size with the fixed width and height put in where not 0.
    QSize CalcFixedLayout(bool stretch, bool horizontal) const;
    QSize sizeHint() const override { return CalcFixedLayout(false, true); }

    /// Makes `child` a tool of the bar answered from the string table under `id`.
    void AddTool(QWidget* child, int id);
    /// The tooltip of tool `id` (at most 79 characters); its status part goes
    /// to the status line. Empty for id 0.
    std::string OnNeedText(int id);

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawStatusTextOn(gdi::DeviceContext& dc, bool outline);

    int m_fixedWidth = 0;
    int m_fixedHeight = 0;
    win::RECT m_statusArea {};
    win::RECT m_statusAreaPicture {};
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_statusDisplay = false;
    win::RECT m_statusRect {};
    const SkinPicture* m_picture = nullptr;
    bool m_stretch = false;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    bool m_dragMode = false;
    bool m_dragging = false;
    int m_grabX = 0;
    int m_grabY = 0;
    QWidget* m_owner = nullptr;
    std::string m_statusText;
    bool m_statusDrawn = false;
    int m_statusDraws = 0;
    QHash<QObject*, int> m_tools;
};

}  // namespace vistrel
