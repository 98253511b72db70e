/*
 * Draws lines, rectangles, text and pixel blocks into a QImage by two routes: a QPainter that
 * Painter() opens on demand, and direct access to the pixels. The direct route calls Flush()
 * first, so that the painter has ended before the image is touched, and maps rows through Row(),
 * as they may be stored bottom-up. BitBlt, StretchBlt, StretchDIBits and DrawImage work out their
 * rectangles and meet in Transfer, which picks a route. MarkDrawn gathers the touched area into
 * one rectangle, which Finish hands to the owner's callback.
 */
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/DibImage.h"

#include <QFontMetrics>
#include <QTextOption>

#include <algorithm>

namespace gdi {

namespace {

uint32_t ToRgb(win::COLORREF c) { return ToQColor(c).rgb() & 0xFFFFFF; }

// A raster operation on 0x00RRGGBB pixels (destination d, source s).
uint32_t Combine(win::DWORD rop, uint32_t d, uint32_t s)
{
    // The masks clear the unused top byte, which a complement would set; a code not listed acts as
    // a plain copy.
    switch (rop) {
    case SRCPAINT: return d | s;
    case SRCAND: return d & s;
    case SRCINVERT: return d ^ s;
    case NOTSRCCOPY: return ~s & 0xFFFFFF;
    case DSTINVERT: return ~d & 0xFFFFFF;
    default: return s;
    }
}

// The part of the destination rectangle (x, y, w, h) that `cut`, a part of
// the source rectangle (sx, sy, sw, sh), covers; normalized.
QRect Covered(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QRect& cut)
{
    // Both edges scale by one formula, in 64 bits so that the product cannot overflow; right() + 1
    // makes Qt's inclusive edge exclusive. With x = 10, w = 20, sx = 0, sw = 10 and a cut over
    // columns 2 to 5, x0 is 14 and x1 is 22. With w = -20 they are 6 and -2, hence the smaller
    // edge and the absolute width below.
    int64_t const x0 = x + int64_t(cut.left() - sx) * w / sw;
    int64_t const x1 = x + int64_t(cut.right() + 1 - sx) * w / sw;
    int64_t const y0 = y + int64_t(cut.top() - sy) * h / sh;
    int64_t const y1 = y + int64_t(cut.bottom() + 1 - sy) * h / sh;
    return QRect(int(std::min(x0, x1)), int(std::min(y0, y1)), int(std::abs(x1 - x0)), int(std::abs(y1 - y0)));
}

}  // namespace

QPainter::CompositionMode CompositionModeOf(win::DWORD rop)
{
    switch (rop) {
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    // DSTINVERT would end here too, so Transfer keeps it away from the painter.
    default: return QPainter::CompositionMode_Source;
    }
}

DeviceContext::DeviceContext(QImage& target, DrawnCallback drawn)
    : m_image(&target)
    , m_drawn(std::move(drawn))
    , m_font(MakeFont(LogFont {}))
{
}

// In a MemoryDC the bitmap base is destroyed after this one, so the image still exists while
// Finish runs.
DeviceContext::~DeviceContext() { Finish(); }

// Ending the painter loses its font, pen, composition mode and hints, so drawing methods set what
// they need after each call of Painter(). The member is mutable so that const readers can end it
// too.
void DeviceContext::Flush() const { m_painter.reset(); }

void DeviceContext::Retarget(QImage& target, bool monochrome, bool bottomUp)
{
    // The painter is bound to the old image and must end before the pointer moves on.
    Flush();
    m_image = &target;
    m_monochrome = monochrome;
    m_bottomUp = bottomUp;
}

QImage DeviceContext::Pixels(const QRect& rect) const
{
    Flush();
    if (!m_bottomUp)
        return m_image->copy(rect).convertToFormat(QImage::Format_RGB32);
    // Rows 2 to 4 of a 10-row image are stored as rows 5 to 7 when bottom-up: 10 - 1 - 4 = 5. The
    // vertical flip below then puts them back in top-down order.
    QRect stored(rect.x(), m_image->height() - 1 - rect.bottom(), rect.width(), rect.height());
    return m_image->copy(stored).mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

void DeviceContext::Finish()
{
    // The painter ends before the callback, so the owner sees finished pixels. Clearing the
    // rectangle afterwards keeps a second call from reporting it again.
    m_painter.reset();
    if (m_drawn && !m_dirty.isEmpty())
        m_drawn(m_dirty);
    m_dirty = {};
}

// The reference is valid only until the next Flush(), which destroys the painter; fetch it again
// after any direct pixel access.
QPainter& DeviceContext::Painter()
{
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(m_image);
        // Bottom-up rows: the painter's y runs from the last stored row.
        if (m_bottomUp)
            m_painter->setTransform(QTransform(1, 0, 0, -1, 0, m_image->height()));
    }
    return *m_painter;
}

// Keeps one bounding rectangle in top-down coordinates, so two distant marks also cover the area
// between them.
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
    // The position moves even when nothing is drawn, so a chain of calls goes on from the right
    // point.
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
        // Bresenham's error term. From (0, 0) to (3, 1), dx = 3, dy = -1 and err starts at 2; the
        // loop sets (0, 0), (1, 0) and (2, 1), then stops on reaching (3, 1) without drawing it.
        int err = dx + dy;
        int cx = from.x(), cy = from.y();
        if (m_monochrome)
            color = m_pen.color == 0 ? Qt::black : Qt::white;
        // This destroys the painter behind `p`, which must not be used again in this branch.
        Flush();
        QRect touched;
        while (cx != x || cy != y) {
            // Points outside the image are skipped but still walked, so the line re-enters at the
            // right place.
            if (m_image->rect().contains(cx, cy))
                m_image->setPixelColor(cx, Row(cy), color);
            touched |= QRect(cx, cy, 1, 1);
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; cx += sx; }
            if (e2 <= dx) { err += dx; cy += sy; }
        }
        MarkDrawn(touched);
        return;
    }
    QPen pen(color, width, m_pen.style == PS_DASH ? Qt::DashLine : m_pen.style == PS_DOT ? Qt::DotLine : Qt::SolidLine);
    // A flat cap ends the stroke at the end point; a square one would run half the pen width past
    // it.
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
    if (m_monochrome)
        color = color == 0 ? 0 : 0xFFFFFF;
    m_image->setPixelColor(x, Row(y), ToQColor(color));
    MarkDrawn(QRect(x, y, 1, 1));
}

win::COLORREF DeviceContext::GetPixel(int x, int y) const
{
    if (!m_image->rect().contains(x, y))
        return 0xFFFFFFFF;
    Flush();
    return ToColorRef(m_image->pixelColor(x, Row(y)));
}

void DeviceContext::FillSolidRect(const win::RECT& rect, win::COLORREF color)
{
    FillSolidRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, color);
}

void DeviceContext::FillSolidRect(int x, int y, int width, int height, win::COLORREF color)
{
    // Negative sizes draw nothing here, whereas StretchBlt takes them as mirroring.
    if (width <= 0 || height <= 0)
        return;
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(x, y, width, height), ToQColor(color));
    MarkDrawn(QRect(x, y, width, height));
}

bool DeviceContext::BitBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, win::DWORD rop)
{
    // Equal source and destination sizes give a scale of 1. A negative w or h is therefore
    // refused, as StretchBlt wants a positive source size.
    return StretchBlt(x, y, w, h, source, sx, sy, w, h, rop);
}

bool DeviceContext::StretchBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, int sw,
                               int sh, win::DWORD rop)
{
    if (w == 0 || h == 0 || sw <= 0 || sh <= 0)
        return false;
    const DeviceContext& from = rop == DSTINVERT ? *this : source;
    QRect const cut = QRect(sx, sy, sw, sh) & from.Image().rect();
    // A source rectangle wholly outside the image counts as success with nothing drawn.
    if (cut.isEmpty())
        return true;
    // Pixels() returns a separate copy, so a context can be copied onto an overlapping part of
    // itself.
    Transfer(Covered(x, y, w, h, sx, sy, sw, sh, cut), from.Pixels(cut), w < 0, h < 0, rop, from.m_monochrome,
             from.m_bkColor);
    return true;
}

bool DeviceContext::TransparentBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, int sw,
                                   int sh, win::COLORREF key)
{
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return false;
    // The alpha channel carries the mask: pixels matching the key become 0, fully transparent, and
    // SourceOver then leaves the destination unchanged there.
    QImage part = source.Pixels(QRect(sx, sy, sw, sh)).convertToFormat(QImage::Format_ARGB32);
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
    if (image.isNull() || w == 0 || h == 0 || sw <= 0 || sh <= 0)
        return 0;
    // The source y counts from the picture's bottom row; what lies outside
    // the picture is left out.
    int const top = image.height() - sy - sh;
    // In a picture 100 rows high, sy = 10 and sh = 20 give top = 70: rows 70 to 89, with the 10
    // lowest rows left below them.
    QRect const cut = QRect(sx, top, sw, sh) & image.rect();
    if (cut.isEmpty())
        return 0;
    Transfer(Covered(x, y, w, h, sx, top, sw, sh, cut), image.copy(cut), w < 0, h < 0, rop, false, m_bkColor);
    return cut.height();
}

void DeviceContext::DrawImage(const QRect& destination, const QImage& image, const QRect& source, win::DWORD rop)
{
    // The signs of the destination size are read from the original rectangle, since normalizing
    // removes them.
    Transfer(destination.normalized(), image.copy(source), destination.width() < 0, destination.height() < 0, rop,
             false, m_bkColor);
}

void DeviceContext::Transfer(const QRect& destination, QImage part, bool mirrorX, bool mirrorY, win::DWORD rop,
                             bool sourceMonochrome, win::COLORREF sourceBkColor)
{
    if (destination.isEmpty())
        return;
    // These two fill with a constant, so the source is neither scaled nor converted.
    if (rop == BLACKNESS || rop == WHITENESS) {
        QPainter& p = Painter();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(destination, rop == BLACKNESS ? Qt::black : Qt::white);
        MarkDrawn(destination);
        return;
    }
    if (mirrorX || mirrorY)
        part = part.mirrored(mirrorX, mirrorY);
    if (part.size() != destination.size()) {
        // A monochrome source is never smoothed: it must stay black and white.
        bool const smooth = m_stretchMode == HALFTONE && !sourceMonochrome;
        part = part.scaled(destination.size(), Qt::IgnoreAspectRatio,
                           smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    }
    part = part.convertToFormat(QImage::Format_RGB32);
    // Only colour-to-colour copies can use the painter. Monochrome rules need each pixel
    // translated, and DSTINVERT has no composition mode here, so both go through the loop below.
    if (!m_monochrome && !sourceMonochrome && rop != DSTINVERT) {
        QPainter& p = Painter();
        p.setCompositionMode(CompositionModeOf(rop));
        p.drawImage(destination.topLeft(), part);
        MarkDrawn(destination);
        return;
    }
    Flush();
    // Clipping to the image keeps the row and column indexes valid on both sides, as `part` now
    // has exactly the size of `destination`.
    QRect const on = destination & m_image->rect();
    uint32_t const background = ToRgb(m_bkColor);
    uint32_t const text = ToRgb(m_textColor);
    uint32_t const sourceBackground = ToRgb(sourceBkColor);
    for (int y = on.top(); y <= on.bottom(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(part.constScanLine(y - destination.y()));
        int const row = Row(y);
        for (int x = on.left(); x <= on.right(); ++x) {
            uint32_t s = from[x - destination.x()] & 0xFFFFFF;
            // The source is translated before the raster operation, so the operation combines the
            // translated colours. Between two monochrome images the pixels pass unchanged.
            if (sourceMonochrome && !m_monochrome)
                s = s ? background : text;
            else if (!sourceMonochrome && m_monochrome)
                s = s == sourceBackground ? 0xFFFFFF : 0;
            uint32_t value = Combine(rop, m_image->pixel(x, row) & 0xFFFFFF, s);
            // A combined value may be any colour; only 0 stays black in a monochrome image.
            if (m_monochrome)
                value = value ? 0xFFFFFF : 0;
            m_image->setPixel(x, row, 0xFF000000u | value);
        }
    }
    MarkDrawn(on);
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
        // Vertical alignment counts only for a single line; other text starts at the top.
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
        // Doubled markers were parked as a private-use character, so this removal spares them:
        // "Save && E&xit" becomes "Save & Exit".
        qtext.remove('&');
        qtext.replace(QChar(0xE000), "&");
    }
    QRect bounds = metrics.boundingRect(box, flags, qtext);
    if (m_bkMode == OPAQUE)
        p.fillRect(bounds, ToQColor(m_bkColor));
    if (!(format & DT_NOCLIP)) {
        // The painter stays open for later calls, so the clip must be undone after the text.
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
    // DT_NOPREFIX draws each "&" as it stands, matching the measured text. An extent of 30 by 12
    // at (5, 5) gives the rectangle 5 to 36 by 5 to 17.
    DrawText(text, win::RECT { x, y, x + size.cx + 1, y + size.cy }, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

win::SIZE DeviceContext::GetTextExtent(const std::string& text) const
{
    // Measuring needs no painter. The height comes from the font alone, so empty text has width 0
    // but a full line height.
    QFontMetrics metrics(m_font);
    return win::SIZE { metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height() };
}

// Sides below 1 become 1, because a QImage without area is null. MemoryBitmap is the first base,
// so the image exists before DeviceContext takes its address.
MemoryDC::MemoryDC(int width, int height)
    : MemoryBitmap { QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) }
    , DeviceContext(MemoryBitmap::bitmap)
{
    // A new QImage has uninitialised pixels.
    MemoryBitmap::bitmap.fill(Qt::black);
}

// Takes the image's size as it is, without the one-pixel minimum of the other constructor.
MemoryDC::MemoryDC(QImage image)
    : MemoryBitmap { image.convertToFormat(QImage::Format_RGB32) }
    , DeviceContext(MemoryBitmap::bitmap)
{
}

const QImage& MemoryDC::Bitmap() const
{
    // Pending painter work must reach the bitmap first. The caller gets a reference to the live
    // image, so later drawing changes what it sees.
    Flush();
    return MemoryBitmap::bitmap;
}

}  // namespace gdi
