/*
 * Paints one or more lines of text on a filled or copied background and takes new text through
 * setters or WM_SETTEXT. Setup, the setters and the message handler change the stored state and
 * repaint at once; Draw then works everything out afresh, apart from the parent's pixels, which
 * are kept until the next Setup. Moving the mouse over the control writes its help text into
 * another item of the parent.
 */
#include "controls/tool/TU_Static.h"

#include "controls/tool/DialogItem.h"
#include "controls/tool/SpacePlayback.h"
#include "controls/tool/ToolPictures.h"
#include "engine/core/Messages.h"

#include <QApplication>

namespace vistrel {

using namespace ui;

std::vector<QString> TUStaticLines(const QString& text)
{
    if (!text.contains('\n'))
        return { text };
    std::vector<QString> lines;
    const QStringList parts = text.split('\n');
    // One trailing line break adds no line: "a\nb\n" gives two lines, while "a\n\n" gives "a" and
    // an empty one. Empty text never gets here and yields a single empty line.
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (i < parts.size() - 1 || !parts[i].isEmpty())
            lines.push_back(parts[i]);
    return lines;
}

TU_Static::TU_Static(QWidget* parent)
    : MessageWindow<QWidget>(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

TU_Static::~TU_Static() = default;

void TU_Static::Setup(int, const std::string& text, int fontHeight, win::COLORREF textColor, uint32_t options,
                      int helpItemId, int helpStringId, const std::optional<gdi::LogFont>& font)
{
    m_options = options;
    m_fontHeight = fontHeight;
    m_textColor = textColor;
    // Given text wins over the window title. SubclassDialogItem puts the replaced item's text into
    // that title, so the control must be placed before Setup to pick it up. With neither, the
    // earlier text stays.
    if (!text.empty())
        m_text = QString::fromStdString(text);
    else if (options & kTUStaticWindowText)
        m_text = windowTitle();
    m_helpItem = helpItemId;
    // A zero string id, like a missing font below, keeps what an earlier Setup stored.
    if (helpStringId)
        m_helpText = TableText(helpStringId);
    if (font)
        m_ownFont = gdi::MakeFont(*font);
    m_copied = false;
    RepaintNow();
}

void TU_Static::RepaintNow()
{
    Invalidate();
    repaint();
}

void TU_Static::SetText(const std::string& text)
{
    m_text = QString::fromStdString(text);
    RepaintNow();
}

void TU_Static::SetTextColor(win::COLORREF colour)
{
    m_textColor = colour;
    RepaintNow();
}

void TU_Static::SetBackColor(win::COLORREF colour)
{
    m_backColor = colour;
    RepaintNow();
}

void TU_Static::SetStyle(uint32_t style)
{
    m_style = style;
    RepaintNow();
}

void TU_Static::Draw(gdi::DeviceContext& dc)
{
    const win::RECT r = GetClientRect();
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    // The background options are tested in order and the first one set wins; light grey is used
    // when there is none.
    if (m_options & kTUStaticTransparent) {
        if (!m_copied) {
            m_backgroundCopy = GrabParentBackground(*this);
            m_copied = true;
        }
        dc.FillSolidRect(r, gdi::ToColorRef(palette().color(QPalette::Window)));
        DrawToolPicture(dc, &m_backgroundCopy, QRect(r.left, r.top, m_backgroundCopy.width(), m_backgroundCopy.height()),
                        m_backgroundCopy.rect(), false);
    } else if (m_options & kTUStaticBlack) {
        dc.FillSolidRect(r, 0x000000);
    } else if (m_options & kTUStaticDarkGrey) {
        dc.FillSolidRect(r, win::RGB(48, 48, 48));
    } else if (m_options & kTUStaticCustom) {
        dc.FillSolidRect(r, m_backColor);
    } else {
        dc.FillSolidRect(r, win::RGB(192, 192, 192));
    }
    dc.SetBkMode(gdi::TRANSPARENT);
    gdi::LogFont builtIn;
    builtIn.height = m_fontHeight;
    builtIn.weight = gdi::FW_BOLD;
    builtIn.faceName = "Arial";
    // A font given to Setup comes before the application font, and that before the built-in one,
    // the only one to use the font height.
    if (m_ownFont)
        dc.SelectFont(*m_ownFont);
    else if (m_options & kTUStaticAppFont)
        dc.SelectFont(QApplication::font());
    else
        dc.SelectFont(gdi::MakeFont(builtIn));

    // Style bits count only with the alignment option; the centre bit then wins over the right
    // bit, and neither means left.
    enum class Align { Center, Right, Left } align = Align::Center;
    if (m_options & kTUStaticStyleAlignment)
        align = (m_style & kTUStaticStyleCenter) ? Align::Center
            : (m_style & kTUStaticStyleRight)    ? Align::Right
                                                  : Align::Left;
    const std::vector<QString> lines = TUStaticLines(m_text);
    const int n = int(lines.size());
    m_lineOrigins.clear();
    for (int i = 0; i < n; ++i) {
        const std::string line = lines[size_t(i)].toStdString();
        // An empty line is measured as a space to get its height, but counts as zero wide.
        const win::SIZE extent = dc.GetTextExtent(line.empty() ? std::string(" ") : line);
        const int cx = line.empty() ? 0 : extent.cx;
        const int cy = extent.cy;
        int x = 0, y = 0;
        switch (align) {
        case Align::Center:
            // Centres the block of lines: with a height of 40 and two lines of 16, y is 20 - 16 +
            // 1 = 5 and then 21. After the shift by one below, the text starts at 4 and 20 and
            // leaves 4 pixels above and below.
            y = int(double(h / 2) - (n * 0.5 - i) * cy + r.top + 1.0);
            x = r.left + (w / 2 - cx / 2) + 1;
            break;
        case Align::Right:
            y = r.top + i * cy + 1;
            x = r.left + w - cx + 1;
            break;
        case Align::Left:
            y = r.top + i * cy + 1;
            x = r.left + 1;
            break;
        }
        // The white copy lies one pixel to the right of and below the text and must be drawn
        // first, so that the coloured text covers it.
        if (m_options & kTUStaticEmbossed) {
            dc.SetTextColor(0xFFFFFF);
            dc.TextOut(x, y, line);
        }
        dc.SetTextColor(m_textColor);
        // Takes back the 1 added to x and y above; the origins recorded are those of the coloured
        // text.
        dc.TextOut(x - 1, y - 1, line);
        m_lineOrigins.emplace_back(x - 1, y - 1);
    }
}

LRESULT TU_Static::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            Draw(*dc);
        return 0;
    case WM_SETTEXT:
        // The text is read as UTF-8 and copied, so the sender's buffer need only last for the
        // call. Null clears the text.
        m_text = lParam ? QString::fromUtf8(reinterpret_cast<const char*>(lParam)) : QString();
        RepaintNow();
        return 1;
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        const win::RECT r = GetClientRect();
        // Moves outside the client area and moves over a disabled control leave the help item as
        // it is. The item is looked up below the parent, and a missing one is ignored.
        if (m_helpItem && isEnabled() && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            SetDialogItemText(parentWidget(), m_helpItem, m_helpText);
        return 0;
    }
    case WM_KEYDOWN:
        if (HandleSpacePlayback(wParam, lParam))
            return 0;
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

}  // namespace vistrel
