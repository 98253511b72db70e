/*
 * Lays out and paints a short text over a skin cut, a copy of the parent's background or a plain
 * fill, and reports mouse presses to another window. Create stores the settings and cuts the skin;
 * the drawing waits for WM_PAINT, which refreshes m_textRect, takes the background copy if one is
 * needed and lets DrawContent compose everything off screen. DrawContent splits the text with
 * StaticLines, shortens a single line with FitStaticText and places each line with
 * StaticLineOrigin. Mouse moves are tested against the m_textRect of the last paint.
 */
#include "controls/QV_Static.h"

#include "controls/SkinFiles.h"

#include <QApplication>
#include <QPainter>

namespace vistrel {

using namespace ui;

namespace {

constexpr int kMaxText = 255;

QString Limited(const QString& text) { return text.left(kMaxText); }

}  // namespace

QPoint StaticLineOrigin(StaticAlign align, const win::RECT& r, int count, int index, int cx, int cy, int leftMargin)
{
    switch (align) {
    case StaticAlign::Center: {
        int y = int((r.bottom - r.top) / 2 - (count * 0.5 - index) * cy + r.top + 1);
        int x = (r.right - r.left) / 2 - cx / 2 + r.left + 1;
        return { x, y };
    }
    case StaticAlign::Right:
        return { r.right - cx + 1, r.top + index * cy + 1 };
    case StaticAlign::Left:
    default:
        return { r.left + leftMargin, r.top + index * cy + 1 };
    }
}

QString FitStaticText(const QString& text, int width, const std::function<int(const QString&)>& measure)
{
    // A text of exactly `width` is kept here, whereas the loop below goes on until the shortened
    // text is strictly narrower.
    if (measure(text) <= width || text.size() < 3)
        return text;
    QString body = text.left(text.size() - 3);
    QString fitted = body + "...";
    int w = measure(fitted);
    // At 10 pixels per character and width 50, "ABCDEFGH" first becomes "ABCDE..." (80) and ends
    // as "A..." (40), since "AB..." at 50 still counts as too wide. The size limit keeps one
    // character before the dots; a measured width of 0 also ends the loop.
    while (w >= width && w != 0 && fitted.size() > 4) {
        body.chop(1);
        fitted = body + "...";
        w = measure(fitted);
    }
    return fitted;
}

std::vector<QString> StaticLines(const QString& text)
{
    std::vector<QString> lines;
    if (!text.contains('\n')) {
        lines.push_back(text);
        return lines;
    }
    const QStringList parts = text.split('\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Only the empty piece after a final line feed is dropped: "a\n" gives one line, while
        // "a\n\nb" keeps its blank middle line.
        if (i == parts.size() - 1 && parts[i].isEmpty())
            break;
        lines.push_back(parts[i]);
    }
    return lines;
}

QV_Static::QV_Static(QWidget* parent)
    : MessageWindow<QWidget>(parent)
{
}

QV_Static::~QV_Static() = default;

void QV_Static::Create(const QV_StaticParams& params)
{
    // The cast gives null when the parent is no MessageTarget; a click is then not reported.
    m_notifyWindow = params.notifyWindow ? params.notifyWindow : dynamic_cast<MessageTarget*>(parentWidget());
    m_notificationId = params.notificationId;
    m_fontHeight = params.fontHeight;
    m_textColor = params.textColor;
    m_transparent = (params.flags & kStaticTransparent) != 0;
    m_alignFromStyle = (params.flags & kStaticStyleAlignment) != 0;
    if (params.skin) {
        m_skin = SkinPicture();
        ExtractDibRect(&m_skin, params.skin, params.skinLeft, params.skinTop, params.skinRight, params.skinBottom);
        m_skinBackground = true;
    }
    // The given text wins over the window title; with neither, the text set earlier stays.
    if (!params.text.empty())
        m_text = Limited(QString::fromStdString(params.text));
    else if (params.flags & kStaticWindowText)
        m_text = Limited(windowTitle());
    // Replaces any font chosen through SetFont before Create, so a caller's own font has to be set
    // afterwards.
    gdi::LogFont font;
    font.height = m_fontHeight;
    font.weight = gdi::FW_BOLD;
    font.faceName = "Arial";
    SetFont(font);
}

void QV_Static::SetText(const std::string& text)
{
    m_text = Limited(QString::fromStdString(text));
    Invalidate();
}

void QV_Static::SetFont(const gdi::LogFont& font)
{
    m_font = gdi::MakeFont(font);
    Invalidate();
}

StaticAlign QV_Static::Alignment() const
{
    // Without kStaticStyleAlignment the style bits are ignored and the text is centred. With it,
    // SS_CENTER wins over SS_RIGHT, and neither bit means left.
    if (!m_alignFromStyle || (m_style & SS_CENTER))
        return StaticAlign::Center;
    return (m_style & SS_RIGHT) ? StaticAlign::Right : StaticAlign::Left;
}

void QV_Static::CopyBackground()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    QRect under = geometry();
    if (auto* window = dynamic_cast<MessageTarget*>(parent); window && !window->BackingImage().isNull()) {
        // geometry() is relative to the parent's client area but the backing image covers its
        // whole window, so the rectangle is shifted by the client origin before the cut.
        m_backgroundCopy = window->BackingImage().copy(under.translated(window->ClientToWindow(QPoint(0, 0))));
    } else {
        // The parent's own background only: its children (this one among
        // them) are left out.
        m_backgroundCopy = QImage(under.size(), QImage::Format_RGB32);
        // A new QImage has undefined pixels; the fill gives a defined colour wherever the parent's
        // background painting leaves gaps.
        m_backgroundCopy.fill(parent->palette().color(QPalette::Window));
        parent->render(&m_backgroundCopy, QPoint(), QRegion(under), QWidget::DrawWindowBackground);
    }
    m_copied = true;
}

void QV_Static::DrawContent(gdi::DeviceContext& dc)
{
    const win::RECT& r = m_textRect;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (m_transparent)
        dc.DrawImage(QRect(r.left, r.top, width, height), m_backgroundCopy, m_backgroundCopy.rect());
    else if (m_skinBackground && !m_skin.IsEmpty()) {
        dc.SetStretchBltMode(gdi::HALFTONE);
        m_skin.StretchDraw(dc, r.left, r.top, width, height, 0, 0, m_skin.GetWidth(), m_skin.GetHeight());
    } else if (!m_skinBackground)
        dc.FillSolidRect(r, win::RGB(192, 192, 192));
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SelectFont(m_font);
    dc.SetTextColor(m_textColor);
    std::vector<QString> lines = StaticLines(m_text);
    // Only a text without a line feed is shortened. "a\n" also yields a single line but keeps its
    // full width.
    if (lines.size() == 1 && !m_text.contains('\n'))
        lines[0] = FitStaticText(lines[0], width, [&dc](const QString& t) { return dc.GetTextExtent(t.toStdString()).cx; });
    const StaticAlign align = Alignment();
    const int count = int(lines.size());
    for (int i = 0; i < count; ++i) {
        std::string line = lines[size_t(i)].toStdString();
        win::SIZE extent = dc.GetTextExtent(line);
        QPoint at = StaticLineOrigin(align, r, count, i, extent.cx, extent.cy, m_leftMargin);
        // Takes back the one pixel that StaticLineOrigin adds, so right-aligned text ends exactly
        // at the right edge of the rectangle.
        dc.TextOut(at.x() - 1, at.y() - 1, line);
    }
}

LRESULT QV_Static::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        auto* paint = reinterpret_cast<gdi::DeviceContext*>(wParam);
        m_textRect = GetClientRect();
        if (!paint || m_textRect.right <= 0 || m_textRect.bottom <= 0)
            return 0;
        // Has to run before DrawContent, which draws m_backgroundCopy in transparent mode. Without
        // a parent m_copied stays false, and the next paint tries again.
        if (m_transparent && !m_copied)
            CopyBackground();
        // Background and text are composed in memory and reach the window in one copy, so the bare
        // background never shows between the two steps.
        gdi::MemoryDC dc(m_textRect.right, m_textRect.bottom);
        DrawContent(dc);
        paint->BitBlt(0, 0, m_textRect.right, m_textRect.bottom, dc, 0, 0, gdi::SRCCOPY);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (m_notifyWindow)
            m_notifyWindow->sendMessage(UM_STATIC_CLICKED, WPARAM(m_notificationId), 0);
        return 0;
    case WM_SETTEXT:
        SetText(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 1;
    case WM_MOUSEMOVE: {
        int x = GET_X_LPARAM(lParam);
        int y = GET_Y_LPARAM(lParam);
        // This rectangle is empty until the first paint with a non-empty client area, so no help
        // appears before then.
        const win::RECT& r = m_textRect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            // The mouse position can belong to another widget lying over this one; help is shown
            // only if the widget found is this one, its parent or none.
            QWidget* under = QApplication::widgetAt(mapToGlobal(QPoint(x, y)));
            if (!under || under == this || under == parentWidget())
                ShowHelp();
        }
        return 0;
    }
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

}  // namespace vistrel
