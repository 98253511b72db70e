#pragma once
// The notifying text static of the skinned surfaces: one or more lines of
// bold Arial text over a background cut from a skin picture (or over a copy
// of what lies behind it), telling a window when it is clicked
// (UM_STATIC_CLICKED, a fixed number) and showing its help text while the
// mouse is over it. A line feed separates lines.
//
// Usable after `Create`. Thread: the user-interface thread.

#include "controls/NotifyCtrl.h"
#include "controls/SkinPicture.h"
#include "platform/ui/MessageWindow.h"

#include <QFont>
#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

namespace vistrel {

constexpr win::UINT UM_STATIC_CLICKED = ui::WM_USER + 230;

constexpr uint32_t kStaticWindowText = 0x1;
constexpr uint32_t kStaticTransparent = 0x4;
constexpr uint32_t kStaticStyleAlignment = 0x20;

// Alignment bits of the window style.
constexpr uint32_t SS_CENTER = 0x1;
constexpr uint32_t SS_RIGHT = 0x2;

/// What `QV_Static::Create` takes.
struct QV_StaticParams {
    int notificationId = -1;
    std::string text; ///< UTF-8
    int fontHeight = 12;
    win::COLORREF textColor = 0;
    uint32_t flags = 0;
    const SkinPicture* skin = nullptr;
    int skinLeft = 0;
    int skinTop = 0;
    int skinRight = 0;
    int skinBottom = 0;
    ui::MessageTarget* notifyWindow = nullptr; ///< the parent when null
};

enum class StaticAlign { Center, Right, Left };

/// The top-left corner where line `index` of `count` (its extent `cx` x `cy`)
/// is drawn in `r`, before the one-pixel shift up and left of the drawing.
QPoint StaticLineOrigin(StaticAlign align, const win::RECT& r, int count, int index, int cx, int cy, int leftMargin);

/// A single line shortened to fit `width`: when wider, its last three
/// characters become "...", then one more character goes before the "..."
/// while it is still at least as wide, down to four characters.
QString FitStaticText(const QString& text, int width, const std::function<int(const QString&)>& measure);

/// The lines of a text: split at line feeds, the text after the last one
/// being the last line; an empty tail gives no line.
std::vector<QString> StaticLines(const QString& text);

class QV_Static : public ui::MessageWindow<QWidget>, public CNotifyCtrl {
public:
    explicit QV_Static(QWidget* parent = nullptr);
    ~QV_Static() override;

    void Create(const QV_StaticParams& params);
    /// At most 255 characters; repaints.
    void SetText(const std::string& text);
    QString Text() const { return m_text; }
    void SetFont(const gdi::LogFont& font);
    /// The window style word (SS_CENTER / SS_RIGHT choose the alignment with
    /// kStaticStyleAlignment).
    void SetStyle(uint32_t style) { m_style = style; }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void DrawContent(gdi::DeviceContext& dc);
    void CopyBackground();
    StaticAlign Alignment() const;

    bool m_transparent = false;
    bool m_skinBackground = false;
    bool m_alignFromStyle = false;
    win::RECT m_textRect {};
    QImage m_backgroundCopy;
    QString m_text;
    bool m_copied = false;
    win::COLORREF m_textColor = 0;
    SkinPicture m_skin;
    int m_notificationId = -1;
    int m_fontHeight = 12;
    QFont m_font;
    ui::MessageTarget* m_notifyWindow = nullptr;
    int m_leftMargin = 1;
    uint32_t m_style = 0;
};

}  // namespace vistrel
