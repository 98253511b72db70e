/*
 * Draws a push button with a colour swatch and turns its clicks into notifications. Single clicks
 * come from Qt's clicked signal and double clicks from the mouse event; both meet in OnClicked,
 * which may run the chooser and then tells the parent, first by message and then by signal.
 * Painting goes through DrawItem into an image, which is then copied to the widget.
 */
#include "controls/tool/TU_ColorButton.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/Requesters.h"

#include <QMouseEvent>
#include <QPainter>

namespace vistrel {

using namespace ui;

namespace {

constexpr win::COLORREF kBlack = 0x000000;
constexpr win::COLORREF kGrey = 0x7F7F7F;
constexpr win::COLORREF kWhite = 0xFFFFFF;

void FrameRect(gdi::DeviceContext& dc, const win::RECT& r, win::COLORREF c)
{
    // Right and bottom are exclusive, so the far edges are drawn at right - 1 and bottom - 1.
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    dc.FillSolidRect(r.left, r.top, w, 1, c);
    dc.FillSolidRect(r.left, r.bottom - 1, w, 1, c);
    dc.FillSolidRect(r.left, r.top, 1, h, c);
    dc.FillSolidRect(r.right - 1, r.top, 1, h, c);
}

}  // namespace

TU_ColorButton::TU_ColorButton(bool chooser, win::COLORREF value, QWidget* parent)
    : QPushButton(parent)
    , colour(value)
    , chooserOnClick(chooser)
{
    // In a QDialog a push button is auto-default and could be triggered by Enter; this prevents
    // it.
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(BN_CLICKED); });
    if (parent)
        update();
}

void TU_ColorButton::SetColor(win::COLORREF value)
{
    colour = value;
    update();
}

int TU_ColorButton::Id() const
{
    if (m_id >= 0)
        return m_id;
    bool ok = false;
    const int id = objectName().toInt(&ok);
    return ok ? id : 0;
}

int64_t TU_ColorButton::ChooseColor(QWidget*)
{
    // The dialog works on a copy, so cancelling leaves the colour as it was.
    win::COLORREF chosen = colour;
    if (!ShowColorDialog(chosen))
        return -1;
    colour = chosen;
    update();
    return int64_t(chosen);
}

void TU_ColorButton::OnClicked(int code)
{
    // The chooser runs before anyone is told, so a parent that reads the colour on the
    // notification gets the new one.
    if (chooserOnClick && ChooseColor(parentWidget()) < 0)
        return;
    // lParam holds the address as a QWidget pointer; a receiver has to cast it back to that type
    // first.
    if (auto* parent = dynamic_cast<MessageTarget*>(parentWidget()))
        parent->sendMessage(WM_COMMAND, MAKEWPARAM(Id(), code), LPARAM(static_cast<QWidget*>(this)));
    emit Clicked(code);
}

void TU_ColorButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Handled here without the base class, which would treat the second press as another press and
    // give a further click on release.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        OnClicked(BN_DOUBLECLICKED);
        return;
    }
    QPushButton::mouseDoubleClickEvent(event);
}

void TU_ColorButton::DrawItem(gdi::DeviceContext& dc, int w, int h) const
{
    const bool selected = isDown();
    const win::RECT c { 0, 0, w, h };
    // The push button's frame: raised, or sunken while held.
    const win::COLORREF face = gdi::ToColorRef(palette().color(QPalette::Button));
    const win::COLORREF light = gdi::ToColorRef(palette().color(QPalette::Light));
    const win::COLORREF dark = gdi::ToColorRef(palette().color(QPalette::Dark));
    dc.FillSolidRect(c, face);
    FrameRect(dc, c, selected ? dark : light);
    if (!selected) {
        dc.FillSolidRect(0, h - 1, w, 1, dark);
        dc.FillSolidRect(w - 1, 0, 1, h, dark);
    }
    if (hasFocus()) {
        // A dotted rectangle, pixels two apart, carried round the corners.
        const win::RECT f { c.left + 2, c.top + 2, c.right - 4, c.bottom - 4 };
        // The counter runs on through all four sides, so the dots keep alternating at the corners.
        // Here right and bottom are inclusive: a 20 by 20 button gives 2 to 16, four runs of 14
        // pixels, 28 of them drawn.
        int step = 0;
        auto dot = [&](int x, int y) {
            if (step++ % 2 == 0)
                dc.SetPixel(x, y, kBlack);
        };
        for (int x = f.right; x > f.left; --x)
            dot(x, f.bottom);
        for (int y = f.bottom; y > f.top; --y)
            dot(f.left, y);
        for (int x = f.left; x < f.right; ++x)
            dot(x, f.top);
        for (int y = f.top; y < f.bottom; ++y)
            dot(f.right, y);
    }
    // For a width of 20 the swatch spans 4 up to, not including, 15. Disabled, it is inset by a
    // further 11 / 4 = 2 on each side, giving 6 to 13 inside the etched frame.
    win::RECT s { c.left + 4, c.top + 4, c.right - 5, c.bottom - 5 };
    if (!isEnabled()) {
        FrameRect(dc, { s.left + 1, s.top + 1, s.right + 1, s.bottom + 1 }, kWhite);
        FrameRect(dc, s, kGrey);
        int d = (s.right - s.left) / 4;
        if (d < 2)
            d = 2;
        s = { s.left + d, s.top + d, s.right - d, s.bottom - d };
    } else if (selected) {
        s = { s.left + 1, s.top + 1, s.right + 1, s.bottom + 1 };
    }
    // On a very small button the insets leave no swatch, and only the frame is drawn.
    if (s.right > s.left && s.bottom > s.top) {
        dc.FillSolidRect(s, colour);
        FrameRect(dc, s, kBlack);
    }
}

void TU_ColorButton::paintEvent(QPaintEvent*)
{
    QImage face(size(), QImage::Format_RGB32);
    {
        gdi::DeviceContext dc(face);
        DrawItem(dc, width(), height());
    }
    QPainter(this).drawImage(0, 0, face);
}

}  // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_TU_ColorButton.cpp"
