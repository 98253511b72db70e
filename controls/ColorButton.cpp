/*
 * Paints a coloured push button off screen and reports its clicks to the parent. Attach puts the
 * button in a dialog item's place and SetColors stores its look. Each paintEvent then has DrawItem
 * layer fill, frame, caption and focus mark into an image, which is copied to the widget in one
 * step.
 */
#include "controls/ColorButton.h"

#include "controls/tool/DialogItem.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/MessageWindow.h"

#include <QMouseEvent>
#include <QPainter>

namespace vistrel {

using namespace ui;

namespace {

void Line(gdi::DeviceContext& dc, win::COLORREF c, int x0, int y0, int x1, int y1)
{
    dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, c });
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

// A dotted focus rectangle: every other pixel inverted.
void DrawFocusRect(gdi::DeviceContext& dc, const win::RECT& f)
{
    auto invert = [&](int x, int y) {
        const win::COLORREF c = dc.GetPixel(x, y);
        // GDI answers -1 for a pixel it cannot read; such pixels are left alone.
        if (c != win::COLORREF(-1))
            dc.SetPixel(x, y, c ^ 0xFFFFFF);
    };
    for (int x = f.left; x < f.right; x += 2) {
        invert(x, f.top);
        invert(x, f.bottom - 1);
    }
    // The columns skip the corners the rows have already inverted, because a second inversion
    // would restore the old colour.
    for (int y = f.top + 2; y < f.bottom - 1; y += 2) {
        invert(f.left, y);
        invert(f.right - 1, y);
    }
}

}  // namespace

CColorButton::CColorButton(QWidget* parent)
    : QPushButton(parent)
{
    // Keeps Qt from making this the dialog's default button, which would take the Enter key.
    setAutoDefault(false);
    // The parent is looked up at each click, so the one given by Attach counts. The receiver must
    // read lParam as a QWidget pointer, the type it is cast from here.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (auto* owner = dynamic_cast<MessageTarget*>(parentWidget()))
            owner->sendMessage(WM_COMMAND, MAKEWPARAM(m_id, 0), LPARAM(static_cast<QWidget*>(this)));
    });
}

bool CColorButton::Attach(int id, QWidget* parent, win::COLORREF face, win::COLORREF text, win::COLORREF, int thickness,
                          bool)
{
    // Read first, while the item still holds its place.
    const QString caption = DialogItemText(FindDialogItem(parent, id));
    if (!SubclassDialogItem(this, parent, id))
        return false;
    setText(caption);
    m_id = id;
    SetColors(face, text, thickness);
    return true;
}

void CColorButton::SetColors(win::COLORREF face, win::COLORREF text, int thickness)
{
    m_face = face;
    m_text = text;
    m_thickness = thickness;
    update();
}

void CColorButton::DrawFrame(gdi::DeviceContext& dc, win::RECT r, int thickness)
{
    const int n = thickness < 0 ? -thickness : thickness;
    for (int c = 0; c < n; ++c) {
        win::COLORREF light, dark;
        if (n == 1) {
            light = 0xFFFFFF;
            dark = 0x808080;
        } else {
            // The shades darken inward: with three rings, light runs 255, 223, 213 and dark 127,
            // 85, 63. A thickness of 0 draws no ring.
            const int l = 192 + 63 / (c + 1);
            const int d = 255 / (c + 2);
            light = win::RGB(win::BYTE(l), win::BYTE(l), win::BYTE(l));
            dark = win::RGB(win::BYTE(d), win::BYTE(d), win::BYTE(d));
        }
        win::COLORREF topLeft = light, bottomRight = dark;
        // Sunken swaps the two sides; with two or more rings the innermost gets a near-black
        // bottom right, so -2 has it at c = 1.
        if (thickness < 0) {
            topLeft = dark;
            bottomRight = (n > 1 && c == n - 1) ? win::RGB(1, 1, 1) : light;
        }
        Line(dc, topLeft, r.left, r.top, r.right, r.top);
        Line(dc, topLeft, r.left, r.top, r.left, r.bottom);
        Line(dc, bottomRight, r.left + 1, r.bottom - 1, r.right, r.bottom - 1);
        Line(dc, bottomRight, r.right - 1, r.top + 1, r.right - 1, r.bottom);
        r = { r.left + 1, r.top + 1, r.right - 1, r.bottom - 1 };
    }
}

void CColorButton::DrawCenteredText(gdi::DeviceContext& dc, const win::RECT& r, win::COLORREF colour) const
{
    QPainter& p = dc.Painter();
    p.setFont(font());
    p.setPen(gdi::ToQColor(colour));
    const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text());
    dc.MarkDrawn(box);
}

void CColorButton::DrawItem(gdi::DeviceContext& dc, int w, int h) const
{
    const win::RECT r { 0, 0, w, h };
    const win::RECT f { 4, 4, w - 4, h - 4 };
    const bool focus = hasFocus();
    const bool selected = isDown();
    dc.FillSolidRect(r, m_face);
    DrawFrame(dc, r, m_thickness);
    if (isEnabled())
        DrawCenteredText(dc, r, m_text);
    if (focus) {
        DrawFocusRect(dc, f);
        if (selected) {
            // Filling again also wipes the first focus rectangle; otherwise the second
            // DrawFocusRect would cancel it.
            dc.FillSolidRect(r, m_face);
            DrawFrame(dc, r, -1);
            DrawCenteredText(dc, { r.left + 1, r.top + 1, r.right + 1, r.bottom + 1 }, m_text);
            DrawFocusRect(dc, f);
        }
    } else if (!isEnabled()) {
        // The white copy, one pixel down and right, goes first so that the grey text lies over it
        // and looks engraved.
        DrawCenteredText(dc, { r.left + 1, r.top + 1, r.right + 1, r.bottom + 1 }, 0xFFFFFF);
        DrawCenteredText(dc, r, 0x808080);
    }
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QImage face(size(), QImage::Format_RGB32);
    {
        // The inner scope ends the context before the image is read.
        gdi::DeviceContext dc(face);
        DrawItem(dc, width(), height());
    }
    QPainter(this).drawImage(0, 0, face);
}

void CColorButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // One more click.
        emit clicked();
        // The base class would treat this as a press, and its release would click once more.
        return;
    }
    QPushButton::mouseDoubleClickEvent(event);
}

}  // namespace vistrel
