#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/DibImage.h"

#include <QFontMetrics>
#include <QTextOption>

#include <algorithm>

namespace gdi {

QPainter::CompositionMode CompositionModeOf(win::DWORD rop)
{
    switch (rop) {
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_Source;
    }
}

DeviceContext::DeviceContext(QImage& target, DrawnCallback drawn)
    : m_image(&target)
    , m_drawn(std::move(drawn))
    , m_font(MakeFont(LogFont {}))
{
}

DeviceContext::~DeviceContext() { Finish(); }

void DeviceContext::Flush() const { m_painter.reset(); }

void DeviceContext::Finish()
{
    m_painter.reset();
    if (m_drawn && !m_dirty.isEmpty())
        m_drawn(m_dirty);
    m_dirty = {};
}

QPainter& DeviceContext::Painter()
{
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(m_image);
    return *m_painter;
}

void DeviceContext::MarkDrawn(const QRect& rect) { m_dirty |= rect.intersected(m_image->rect()); }

win::COLORREF DeviceContext::SetTextColor(win::COLORREF color) { return std::exchange(m_textColor, color); }
win::COLORREF DeviceContext::SetBkColor(win::COLORREF color) { return std::exchange(m_bkColor, color); }
int DeviceContext::SetBkMode(int mode) { return std::exchange(m_bkMode, mode); }
int DeviceContext::SetStretchBltMode(int mode) { return std::exchange(m_stretchMode, mode); }
void DeviceContext::SelectPen(const Pen& pen) { m_pen = pen; }
void DeviceContext::SelectFont(const QFont& font) { m_font = font; }

void DeviceContext::MoveTo(int x, int y) { m_position = { x, y }; }

void DeviceContext::LineTo(int x, int y)
{
    QPoint from = m_position;
    m_position = { x, y };
    if (m_pen.style == PS_NULL || from == m_position)
        return;
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, false);
    QColor color = ToQColor(m_pen.color);
    int width = std::max(1, m_pen.width);
    if (width == 1 && m_pen.style == PS_SOLID) {
        // Pixel by pixel along the line, as the end point is not part of it.
        int dx = std::abs(x - from.x()), sx = from.x() < x ? 1 : -1;
        int dy = -std::abs(y - from.y()), sy = from.y() < y ? 1 : -1;
        int err = dx + dy;
        int cx = from.x(), cy = from.y();
        QRect touched;
        while (cx != x || cy != y) {
            if (m_image->rect().contains(cx, cy))
                m_image->setPixelColor(cx, cy, color);
            touched |= QRect(cx, cy, 1, 1);
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; cx += sx; }
            if (e2 <= dx) { err += dx; cy += sy; }
        }
        MarkDrawn(touched);
        return;
    }
    QPen pen(color, width, m_pen.style == PS_DASH ? Qt::DashLine : m_pen.style == PS_DOT ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(from, m_position);
    MarkDrawn(QRect(from, m_position).normalized().adjusted(-width, -width, width, width));
}

void DeviceContext::SetPixel(int x, int y, win::COLORREF color)
{
    if (!m_image->rect().contains(x, y))
        return;
    Flush();
    m_image->setPixelColor(x, y, ToQColor(color));
    MarkDrawn(QRect(x, y, 1, 1));
}

win::COLORREF DeviceContext::GetPixel(int x, int y) const
{
    if (!m_image->rect().contains(x, y))
        return 0xFFFFFFFF;
    Flush();
    return ToColorRef(m_image->pixelColor(x, y));
}

void DeviceContext::FillSolidRect(const win::RECT& rect, win::COLORREF color)
{
    FillSolidRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, color);
}

void DeviceContext::FillSolidRect(int x, int y, int width, int height, win::COLORREF color)
{
    if (width <= 0 || height <= 0)
        return;
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(x, y, width, height), ToQColor(color));
    MarkDrawn(QRect(x, y, width, height));
}

bool DeviceContext::BitBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, win::DWORD rop)
{
    return StretchBlt(x, y, w, h, source, sx, sy, w, h, rop);
}

bool DeviceContext::StretchBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, int sw,
                               int sh, win::DWORD rop)
{
    if (w == 0 || h == 0 || sw == 0 || sh == 0)
        return false;
    source.Flush();
    QImage copy = source.Image().copy(QRect(sx, sy, sw, sh));
    DrawImage(QRect(x, y, w, h), copy, copy.rect(), rop);
    return true;
}

bool DeviceContext::TransparentBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, int sw,
                                   int sh, win::COLORREF key)
{
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return false;
    source.Flush();
    QImage part = source.Image().copy(QRect(sx, sy, sw, sh)).convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = ToQColor(key).rgb() & 0xFFFFFF;
    for (int row = 0; row < part.height(); ++row) {
        QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(row));
        for (int col = 0; col < part.width(); ++col)
            if ((line[col] & 0xFFFFFF) == keyRgb)
                line[col] = 0;
    }
    // Stretching a keyed picture must not blend the key into its
    // neighbours: nearest pixel always.
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(x, y, w, h), part);
    MarkDrawn(QRect(x, y, w, h));
    return true;
}

int DeviceContext::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const uint8_t* bits,
                                 size_t bitsBytes, const uint8_t* info, win::DWORD rop)
{
    QImage image = DibToImage(info, bits, bitsBytes);
    if (image.isNull() || w == 0 || h == 0 || sw == 0 || sh == 0)
        return 0;
    // The source y counts from the picture's bottom row.
    QRect source(sx, image.height() - sy - sh, sw, sh);
    DrawImage(QRect(x, y, w, h), image, source, rop);
    return sh;
}

void DeviceContext::DrawImage(const QRect& destination, const QImage& image, const QRect& source, win::DWORD rop)
{
    QPainter& p = Painter();
    QRect dst = destination.normalized();
    if (rop == BLACKNESS || rop == WHITENESS) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(dst, rop == BLACKNESS ? Qt::black : Qt::white);
        MarkDrawn(dst);
        return;
    }
    QImage src = image.copy(source);
    if (destination.width() < 0 || destination.height() < 0)
        src = src.mirrored(destination.width() < 0, destination.height() < 0);
    if (src.size() != dst.size()) {
        src = src.scaled(dst.size(), Qt::IgnoreAspectRatio,
                         m_stretchMode == HALFTONE ? Qt::SmoothTransformation : Qt::FastTransformation);
    }
    p.setCompositionMode(CompositionModeOf(rop));
    p.drawImage(dst.topLeft(), src.convertToFormat(QImage::Format_RGB32));
    MarkDrawn(dst);
}

int DeviceContext::DrawText(const std::string& text, const win::RECT& rect, win::UINT format)
{
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(m_font);
    p.setPen(ToQColor(m_textColor));
    QRect box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QString qtext = QString::fromStdString(text);
    QFontMetrics metrics(m_font);
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
        flags |= Qt::TextSingleLine;
        if (format & DT_END_ELLIPSIS)
            qtext = metrics.elidedText(qtext, Qt::ElideRight, std::max(0, box.width()));
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    if (!(format & DT_NOPREFIX)) {
        // "&x" underlines x on Windows; the letter is kept, the marker dropped.
        qtext.replace("&&", QChar(0xE000));
        qtext.remove('&');
        qtext.replace(QChar(0xE000), "&");
    }
    QRect bounds = metrics.boundingRect(box, flags, qtext);
    if (m_bkMode == OPAQUE)
        p.fillRect(bounds, ToQColor(m_bkColor));
    if (!(format & DT_NOCLIP)) {
        p.save();
        p.setClipRect(box);
        p.drawText(box, flags, qtext);
        p.restore();
        MarkDrawn(box);
    } else {
        p.drawText(box, flags, qtext);
        MarkDrawn(bounds | box);
    }
    return bounds.height();
}

void DeviceContext::TextOut(int x, int y, const std::string& text)
{
    win::SIZE size = GetTextExtent(text);
    DrawText(text, win::RECT { x, y, x + size.cx + 1, y + size.cy }, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

win::SIZE DeviceContext::GetTextExtent(const std::string& text) const
{
    QFontMetrics metrics(m_font);
    return win::SIZE { metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height() };
}

MemoryDC::MemoryDC(int width, int height)
    : MemoryBitmap { QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) }
    , DeviceContext(MemoryBitmap::bitmap)
{
    MemoryBitmap::bitmap.fill(Qt::black);
}

MemoryDC::MemoryDC(QImage image)
    : MemoryBitmap { image.convertToFormat(QImage::Format_RGB32) }
    , DeviceContext(MemoryBitmap::bitmap)
{
}

const QImage& MemoryDC::Bitmap() const
{
    Flush();
    return MemoryBitmap::bitmap;
}

}  // namespace gdi
