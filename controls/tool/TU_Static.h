#pragma once
// The label of the tool dialogs: one or more lines (separated by line
// feeds) of bold Arial over a background of choice (the parent's pixels,
// black, dark grey, light grey or a colour of the owner's), optionally
// embossed. While the mouse is over it, it can show a help text in a
// sibling item. Space toggles playback.
//
// An owner places it over a dialog item (SubclassDialogItem,
// controls/tool/DialogItem.h) and calls Setup.
//
// Thread: the user-interface thread.

#include "platform/gdi/GdiObjects.h"
#include "platform/ui/MessageWindow.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

/// Options of TU_Static::Setup.
constexpr uint32_t kTUStaticWindowText = 0x01; ///< no text given: the window text
constexpr uint32_t kTUStaticEmbossed = 0x02; ///< each line first in white, 1 pixel right and down
constexpr uint32_t kTUStaticTransparent = 0x04; ///< the parent's pixels, copied once, as background
constexpr uint32_t kTUStaticBlack = 0x08;
constexpr uint32_t kTUStaticDarkGrey = 0x10; ///< RGB(48, 48, 48)
constexpr uint32_t kTUStaticCustom = 0x20; ///< the custom background colour
constexpr uint32_t kTUStaticAppFont = 0x40; ///< the program's text font instead of bold Arial
constexpr uint32_t kTUStaticStyleAlignment = 0x80; ///< alignment from the style (else centred)

/// Alignment bits of the window style (Windows values).
constexpr uint32_t kTUStaticStyleCenter = 0x1; ///< SS_CENTER
constexpr uint32_t kTUStaticStyleRight = 0x2; ///< SS_RIGHT

/// The lines of a static's text: without a line feed the whole text; else
/// every piece before a line feed (empty ones too), and the rest after the
/// last line feed only when it is not empty.
std::vector<QString> TUStaticLines(const QString& text);

class TU_Static : public ui::MessageWindow<QWidget> {
public:
    explicit TU_Static(QWidget* parent = nullptr);
    ~TU_Static() override;

    /// Stores options, font height (a cell height, as CreateFont takes it)
    /// and text colour; a non-empty text is taken, else with
    /// kTUStaticWindowText the window text; the help item and the
    /// string-table help text; `font`, when given, becomes the static's own
    /// font. `reserved` has no effect.
    void Setup(int reserved, const std::string& text, int fontHeight, win::COLORREF textColor, uint32_t options,
               int helpItemId = 0, int helpStringId = 0, const std::optional<gdi::LogFont>& font = std::nullopt);
    void SetText(const std::string& text);
    void SetTextColor(win::COLORREF colour);
    void SetBackColor(win::COLORREF colour);
    /// The window style word (kTUStaticStyleCenter / kTUStaticStyleRight
    /// choose the alignment with kTUStaticStyleAlignment).
    void SetStyle(uint32_t style);
    QString Text() const { return m_text; }

    /// The place of each line as last drawn (top-left of the text colour's
    /// pass); for tests and layouts.
    const std::vector<QPoint>& LineOrigins() const { return m_lineOrigins; }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void Draw(gdi::DeviceContext& dc);
    void RepaintNow();

    uint32_t m_options = 0;
    QImage m_backgroundCopy;
    bool m_copied = false;
    QString m_text;
    win::COLORREF m_textColor = 0;
    win::COLORREF m_backColor = 0;
    int m_fontHeight = 0;
    int m_helpItem = 0;
    std::string m_helpText;
    std::optional<QFont> m_ownFont;
    uint32_t m_style = 0;
    std::vector<QPoint> m_lineOrigins;
};

}  // namespace vistrel
