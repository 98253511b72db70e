/*
 * Shows a picture under a crosshair and keeps the crosshair and a pair of values in step. Dragging
 * moves the crosshair and goes through ValuesFromCross; SetValues, a double click and a resize
 * start from the pair and go through CrossFromValues. Set the ranges before the values, because
 * setting a range leaves the crosshair where it is.
 */
#include "controls/FarbTafelCtrl.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace vistrel {

using namespace ui;

CFarbTafelCtrl::CFarbTafelCtrl(QWidget* parent)
    : MessageWindow<QWidget>(parent)
{
    setWindowTitle(QStringLiteral("FarbTafelCtrl"));
    setCursor(Qt::CrossCursor);
}

CFarbTafelCtrl::~CFarbTafelCtrl() = default;

void CFarbTafelCtrl::SetPicture(const SkinPicture& source)
{
    m_picture = SkinPicture();
    m_image = QImage();
    if (source.IsEmpty())
        return;
    if (source.GetBitCount() == 24) {
        if (!m_picture.Create(source.GetWidth(), source.GetHeight(), 24, 0))
            return;
        // The smaller of the two sizes bounds the copy, so neither buffer is overrun.
        std::memcpy(m_picture.Bits(), source.Bits(), std::min(m_picture.BitsBytes(), source.BitsBytes()));
        m_image = m_picture.ToImage();
    } else {
        m_image = source.ToImage().convertToFormat(QImage::Format_RGB32);
    }
    Invalidate();
}

void CFarbTafelCtrl::SetRangeX(int minimum, int maximum, int defaultValue)
{
    m_xMin = minimum;
    m_xMax = maximum;
    m_xDefault = defaultValue;
}

void CFarbTafelCtrl::SetRangeY(int minimum, int maximum, int defaultValue)
{
    m_yMin = minimum;
    m_yMax = maximum;
    m_yDefault = defaultValue;
}

void CFarbTafelCtrl::SetValues(int x, int y)
{
    m_x = x;
    m_y = y;
    CrossFromValues();
}

void CFarbTafelCtrl::GetValues(int& x, int& y) const
{
    x = m_x;
    y = m_y;
}

void CFarbTafelCtrl::PostChanged()
{
    // Without a parent the change goes unreported; otherwise Qt takes ownership of the event and
    // deletes it after delivery.
    if (QWidget* parent = parentWidget())
        QCoreApplication::postEvent(parent, new MessageEvent(UM_COLORCHART_CHANGED, WPARAM(this), 0));
}

void CFarbTafelCtrl::ValuesFromCross()
{
    const win::RECT r = GetClientRect();
    // An empty range or a control of no size keeps the pair.
    int x = m_x, y = m_y;
    // Multiplying before dividing keeps the fraction in integer arithmetic: 200 pixels wide with a
    // range of 0 to 100, a crosshair at 50 gives 100 * 50 / 200 = 25.
    if (r.right > r.left)
        x = m_xMin + (m_xMax - m_xMin) * (m_cross.x() - r.left) / (r.right - r.left);
    if (r.bottom > r.top)
        y = m_yMin + (r.bottom - m_cross.y()) * (m_yMax - m_yMin) / (r.bottom - r.top);
    Invalidate();
    // The event is only queued here, so the parent handles it after the new pair has been stored
    // below.
    if (x != m_x || y != m_y)
        PostChanged();
    m_x = x;
    m_y = y;
}

void CFarbTafelCtrl::CrossFromValues()
{
    const win::RECT r = GetClientRect();
    int cx = r.left, cy = r.bottom;
    // An equal minimum and maximum would divide by zero; the crosshair then goes to the left edge,
    // or to the bottom for y.
    if (m_xMax != m_xMin)
        cx = r.left + int(double(m_x - m_xMin) / (m_xMax - m_xMin) * (r.right - r.left));
    if (m_yMax != m_yMin)
        cy = r.bottom - int(double(m_y - m_yMin) / (m_yMax - m_yMin) * (r.bottom - r.top));
    m_cross = QPoint(cx, cy);
    Invalidate();
}

void CFarbTafelCtrl::Paint(gdi::DeviceContext& dc)
{
    const win::RECT r = GetClientRect();
    dc.FillSolidRect(r, gdi::ToColorRef(palette().color(QPalette::Window)));
    if (!m_image.isNull())
        dc.DrawImage(QRect(QPoint(0, 0), m_image.size()), m_image, m_image.rect());
    const int cx = m_cross.x();
    const int cy = m_cross.y();
    dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, 0x000000 });
    dc.MoveTo(std::max(int(r.left), cx - 2), cy);
    dc.LineTo(std::min(cx + 2, int(r.right) - 1), cy);
    dc.MoveTo(cx, std::max(int(r.top), cy - 2));
    dc.LineTo(cx, std::min(cy + 2, int(r.bottom) - 1));
}

LRESULT CFarbTafelCtrl::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    const QPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    // Paint fills the whole client area itself, so there is nothing to erase first.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            Paint(*dc);
        return 0;
    case WM_LBUTTONDOWN:
        SetCapture();
        m_dragging = true;
        m_cross = at;
        ValuesFromCross();
        return 0;
    case WM_MOUSEMOVE: {
        if (!m_dragging)
            return 0;
        const win::RECT r = GetClientRect();
        // Capture delivers points outside the control too, so they are held to its pixels. The
        // inner max keeps the upper bound from falling below the lower one in a control of no
        // size, which std::clamp does not allow.
        const QPoint clamped(std::clamp(at.x(), int(r.left), std::max(int(r.left), int(r.right) - 1)),
                             std::clamp(at.y(), int(r.top), std::max(int(r.top), int(r.bottom) - 1)));
        if (clamped == m_cross)
            return 0;
        m_cross = clamped;
        ValuesFromCross();
        return 0;
    }
    case WM_LBUTTONUP:
        m_dragging = false;
        ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK:
        // Unlike a drag, this posts even when the pair already held the defaults.
        m_x = m_xDefault;
        m_y = m_yDefault;
        CrossFromValues();
        PostChanged();
        return 0;
    case WM_SIZE:
        // Only the crosshair is recomputed, so resizing posts nothing and adds no rounding error
        // to the pair.
        CrossFromValues();
        return 0;
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

}  // namespace vistrel
