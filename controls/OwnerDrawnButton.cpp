/*
 * Paints a push button by hand: paintEvent renders the face into an off-screen image through
 * DrawItem and then copies it to the widget. The style bits decide whether DrawItem adds the icon
 * and the border over the plain face. SetStyle has to come before SetIcon, which ignores the icon
 * while the icon bit is clear.
 */
#include "controls/OwnerDrawnButton.h"

#include "platform/gdi/DeviceContext.h"

#include <QPainter>

namespace vistrel {

namespace {

void ButtonEdgeLine(gdi::DeviceContext& dc, win::COLORREF c, int x0, int y0, int x1, int y1)
{
    dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, c });
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

}  // namespace

// The three colours are read from the palette once, here; a later palette change does not reach
// them.
COwnerDrawnButton::COwnerDrawnButton(QWidget* parent)
    : QPushButton(parent)
    , m_face(gdi::ToColorRef(palette().color(QPalette::Button)))
    , m_shadow(gdi::ToColorRef(palette().color(QPalette::Dark)))
    , m_highlight(gdi::ToColorRef(palette().color(QPalette::Light)))
{
    setAutoDefault(false);
}

void COwnerDrawnButton::SetIcon(const QIcon& icon)
{
    if (!(m_style & kOwnerDrawnIcon))
        return;
    m_icon = icon;
    update();
}

QPoint COwnerDrawnButton::IconOrigin(QSize size)
{
    // Truncation drops the half: width 24 gives 4.5 and so 4, width 25 gives 5.
    return { int((size.width() - 16 + 1) / 2.0), int((size.height() - 16 + 1) / 2.0) };
}

void COwnerDrawnButton::DrawItem(gdi::DeviceContext& dc, int w, int h) const
{
    dc.FillSolidRect(0, 0, w, h, m_face);
    if ((m_style & kOwnerDrawnIcon) && !m_icon.isNull()) {
        const QPoint at = IconOrigin({ w, h });
        QPainter& p = dc.Painter();
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_icon.paint(&p, QRect(at, QSize(16, 16)));
        dc.MarkDrawn(QRect(at, QSize(16, 16)));
    }
    if (m_style & kOwnerDrawnBorder) {
        const int L = 0, T = 0, R = w, B = h;
        // While the button is held, the shadow moves to the top and left edges and the highlight
        // goes, which makes it look sunken.
        if (!isDown()) {
            ButtonEdgeLine(dc, m_shadow, L, B - 1, R, B - 1);
            ButtonEdgeLine(dc, m_shadow, R - 1, T, R - 1, B);
            ButtonEdgeLine(dc, m_highlight, L, T, R - 1, T);
            ButtonEdgeLine(dc, m_highlight, L, T, L, B - 1);
        } else {
            ButtonEdgeLine(dc, m_shadow, L, T, R - 1, T);
            ButtonEdgeLine(dc, m_shadow, L, T, L, B - 1);
        }
    }
}

void COwnerDrawnButton::paintEvent(QPaintEvent*)
{
    QImage face(size(), QImage::Format_RGB32);
    {
        // The inner scope destroys the context before the image is copied. The image starts
        // uninitialised and relies on DrawItem filling all of it first.
        gdi::DeviceContext dc(face);
        DrawItem(dc, width(), height());
    }
    QPainter(this).drawImage(0, 0, face);
}

}  // namespace vistrel
