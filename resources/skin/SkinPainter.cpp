/*
 * Supplies the drawing basics for the skin's pictures: fonts, filled canvases, button faces, line
 * glyphs and a writer for 24-bit BMP files. A picture usually starts with Canvas and a QPainter
 * set up by Prepare, receives faces and glyphs, and ends in WriteBmp24. DrawButtonFace and
 * DrawGlyph save and restore the painter, so a caller's pen, brush and transform survive them,
 * whereas Prepare changes it for good. Nothing is kept between calls; all state lives in the
 * painter or image passed in.
 */
#include "resources/skin/SkinPainter.h"

#include <QPainterPath>

#include <cstdint>
#include <fstream>
#include <vector>

namespace skin {

// Sizes are in pixels, not points, so text takes the same room whatever the resolution of the
// paint device. Without hinting, glyph shapes are not bent to the pixel grid. Where the family is
// not installed, Qt substitutes another one and the text widths may differ.
QFont Font(int pixels, bool bold)
{
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Every pixel starts out as `fill`, so whatever a painter leaves untouched, such as the corners
// around a rounded face, shows that colour.
QImage Canvas(int width, int height, const QColor& fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// With antialiasing on, a 1-pixel line is sharp only along half-pixel coordinates, which is why
// callers use values such as 0.5.
void Prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// Base draws nothing at all and leaves the background visible. `accentWhenPressed` matters only in
// the pressed state, where it changes both the fill and the outline.
void DrawButtonFace(QPainter& p, const QRectF& rect, ButtonState state, bool accentWhenPressed)
{
    if (state == ButtonState::Base)
        return;
    // The last branch takes whatever is neither Base, Normal nor Hover, so a state added to the
    // enum would look pressed until it gets a branch here.
    QColor fill = state == ButtonState::Normal ? colors::Raised
        : state == ButtonState::Hover         ? colors::Hover
                                              : (accentWhenPressed ? colors::AccentPressed : colors::Pressed);
    QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    p.save();
    p.setPen(QPen(state == ButtonState::Pressed && accentWhenPressed ? colors::Accent : colors::Line, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(r, 4, 4);
    if (state == ButtonState::Normal) {
        // A hint of light on the top edge.
        p.setPen(QPen(QColor(255, 255, 255, 18), 1.0));
        // The 4-pixel inset at both ends equals the corner radius, which keeps the highlight on
        // the straight part of the edge.
        p.drawLine(QPointF(r.left() + 4, r.top() + 1), QPointF(r.right() - 4, r.top() + 1));
    }
    p.restore();
}

// Moves the origin to the middle of `rect` and expresses shapes as fractions of `s`, half the
// glyph size, with y growing downwards. `size` alone sets the scale; `rect` only gives the centre,
// so a glyph larger than it is not clipped.
void DrawGlyph(QPainter& p, const QRectF& rect, Glyph glyph, const QColor& color, double size)
{
    p.save();
    p.translate(rect.center());
    double s = size / 2.0;
    // The stroke has two fixed widths rather than growing with the glyph, so small glyphs keep a
    // readable line.
    QPen pen(color, size >= 20 ? 2.0 : 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Fills without a stroke, which would fatten the shape by half the pen width, then puts the
    // pen back because several glyphs go on to draw lines.
    auto solid = [&](const QPainterPath& path) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    // The upright side stands at x0 and the tip at x1, so the order of the two gives the
    // direction. Play at size 20 has s = 10: side at -5.5, tip at 7.5, 15 high. With x1 below x0
    // it points left, as in Rewind.
    auto triangle = [&](double x0, double x1, double h) {
        QPainterPath t;
        t.moveTo(x0, -h);
        t.lineTo(x1, 0);
        t.lineTo(x0, h);
        t.closeSubpath();
        solid(t);
    };
    // Cases must leave with break, not return, so that the restore at the end runs. There is no
    // default, so a value without a case draws nothing.
    switch (glyph) {
    case Glyph::None: break;
    case Glyph::Play: triangle(-s * 0.55, s * 0.75, s * 0.75); break;
    case Glyph::Stop: {
        QPainterPath r;
        r.addRoundedRect(QRectF(-s * 0.6, -s * 0.6, s * 1.2, s * 1.2), 1.5, 1.5);
        solid(r);
        break;
    }
    case Glyph::Record: {
        QPainterPath c;
        c.addEllipse(QPointF(0, 0), s * 0.6, s * 0.6);
        solid(c);
        break;
    }
    case Glyph::ToStart:
        p.drawLine(QPointF(-s * 0.7, -s * 0.6), QPointF(-s * 0.7, s * 0.6));
        triangle(s * 0.6, -s * 0.45, s * 0.6);
        break;
    case Glyph::ToEnd:
        p.drawLine(QPointF(s * 0.7, -s * 0.6), QPointF(s * 0.7, s * 0.6));
        triangle(-s * 0.6, s * 0.45, s * 0.6);
        break;
    case Glyph::Forward:
        triangle(-s * 0.8, 0, s * 0.55);
        triangle(0, s * 0.8, s * 0.55);
        break;
    case Glyph::Rewind:
        triangle(s * 0.8, 0, s * 0.55);
        triangle(0, -s * 0.8, s * 0.55);
        break;
    case Glyph::Loop: {
        QPainterPath path;
        path.moveTo(-s * 0.3, -s * 0.45);
        path.lineTo(s * 0.35, -s * 0.45);
        // Angles run anticlockwise from three o'clock, so starting at 90 with a sweep of -180 goes
        // clockwise from the top to the bottom of the right-hand end. arcTo first adds a line to
        // the arc's start, which closes the step from 0.35 to 0.45.
        path.arcTo(QRectF(s * 0.05, -s * 0.45, s * 0.8, s * 0.9), 90, -180);
        path.lineTo(-s * 0.35, s * 0.45);
        path.arcTo(QRectF(-s * 0.85, -s * 0.45, s * 0.8, s * 0.9), 270, -180);
        p.drawPath(path);
        triangle(-s * 0.2, s * 0.1, s * 0.22);
        break;
    }
    case Glyph::Cut:
        p.drawEllipse(QPointF(-s * 0.4, s * 0.5), s * 0.25, s * 0.25);
        p.drawEllipse(QPointF(s * 0.4, s * 0.5), s * 0.25, s * 0.25);
        // Each blade begins on the rim of its ring: from (-0.4, 0.5) to (-0.25, 0.3) is 0.15
        // across and 0.2 up, a distance of 0.25, the ring's radius.
        p.drawLine(QPointF(-s * 0.25, s * 0.3), QPointF(s * 0.35, -s * 0.7));
        p.drawLine(QPointF(s * 0.25, s * 0.3), QPointF(-s * 0.35, -s * 0.7));
        break;
    case Glyph::Copy:
        // Both sheets are outlines without a fill, so the rear one shows through the front one.
        p.drawRoundedRect(QRectF(-s * 0.65, -s * 0.65, s * 0.9, s * 1.0), 1.5, 1.5);
        p.drawRoundedRect(QRectF(-s * 0.25, -s * 0.3, s * 0.9, s * 1.0), 1.5, 1.5);
        break;
    case Glyph::Paste:
        p.drawRoundedRect(QRectF(-s * 0.6, -s * 0.55, s * 1.2, s * 1.3), 1.5, 1.5);
        p.drawLine(QPointF(-s * 0.25, -s * 0.7), QPointF(s * 0.25, -s * 0.7));
        p.drawLine(QPointF(-s * 0.3, 0), QPointF(s * 0.3, 0));
        p.drawLine(QPointF(-s * 0.3, s * 0.35), QPointF(s * 0.15, s * 0.35));
        break;
    case Glyph::Delete:
        p.drawLine(QPointF(-s * 0.65, -s * 0.5), QPointF(s * 0.65, -s * 0.5));
        p.drawLine(QPointF(-s * 0.2, -s * 0.7), QPointF(s * 0.2, -s * 0.7));
        p.drawRoundedRect(QRectF(-s * 0.45, -s * 0.5, s * 0.9, s * 1.2), 1.5, 1.5);
        break;
    case Glyph::Undo:
    case Glyph::Redo: {
        // Redo is Undo mirrored about the vertical axis; the restore at the end takes the flip
        // back.
        if (glyph == Glyph::Redo)
            p.scale(-1, 1);
        QPainterPath path;
        path.moveTo(-s * 0.6, -s * 0.15);
        path.lineTo(s * 0.2, -s * 0.15);
        path.arcTo(QRectF(-s * 0.2, -s * 0.15, s * 0.8, s * 0.8), 90, -180);
        path.lineTo(-s * 0.1, s * 0.65);
        p.drawPath(path);
        p.drawLine(QPointF(-s * 0.6, -s * 0.15), QPointF(-s * 0.25, -s * 0.5));
        p.drawLine(QPointF(-s * 0.6, -s * 0.15), QPointF(-s * 0.25, s * 0.2));
        break;
    }
    case Glyph::Storyboard:
    case Glyph::Slides:
        // Frames start at -0.85, -0.25 and 0.35 and are 0.5 wide, so the row ends at 0.85 and is
        // centred, with gaps of 0.1.
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(-s * 0.85 + i * s * 0.6, -s * 0.35, s * 0.5, s * 0.7), 1, 1);
        break;
    case Glyph::Optimize:
        p.drawLine(QPointF(-s * 0.6, s * 0.6), QPointF(s * 0.3, -s * 0.3));
        p.drawLine(QPointF(s * 0.3, -s * 0.75), QPointF(s * 0.3, -s * 0.45));
        p.drawLine(QPointF(s * 0.6, -s * 0.3), QPointF(s * 0.75, -s * 0.3));
        p.drawLine(QPointF(s * 0.55, -s * 0.6), QPointF(s * 0.7, -s * 0.72));
        break;
    case Glyph::Sound:
    case Glyph::Audio: {
        QPainterPath path;
        path.moveTo(-s * 0.7, -s * 0.2);
        path.lineTo(-s * 0.35, -s * 0.2);
        path.lineTo(s * 0.05, -s * 0.6);
        path.lineTo(s * 0.05, s * 0.6);
        path.lineTo(-s * 0.35, s * 0.2);
        path.lineTo(-s * 0.7, s * 0.2);
        path.closeSubpath();
        solid(path);
        // Needs the pen that `solid` has put back; it spans 50 degrees either side of three
        // o'clock, opening to the right of the cone.
        p.drawArc(QRectF(-s * 0.15, -s * 0.45, s * 0.8, s * 0.9), -50 * 16, 100 * 16);
        break;
    }
    case Glyph::List:
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(-s * 0.6, i * s * 0.45), QPointF(s * 0.6, i * s * 0.45));
        break;
    case Glyph::ZoomIn:
    case Glyph::ZoomOut:
        p.drawEllipse(QPointF(-s * 0.15, -s * 0.15), s * 0.5, s * 0.5);
        // The handle starts about 0.52 from the lens centre, just outside its radius of 0.5.
        p.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.7, s * 0.7));
        p.drawLine(QPointF(-s * 0.4, -s * 0.15), QPointF(s * 0.1, -s * 0.15));
        if (glyph == Glyph::ZoomIn)
            p.drawLine(QPointF(-s * 0.15, -s * 0.4), QPointF(-s * 0.15, s * 0.1));
        break;
    case Glyph::Left: triangle(s * 0.35, -s * 0.35, s * 0.5); break;
    case Glyph::Right: triangle(-s * 0.35, s * 0.35, s * 0.5); break;
    case Glyph::Fullscreen:
        for (int sx : { -1, 1 })
            for (int sy : { -1, 1 }) {
                // The signs mirror one corner bracket into all four corners, each with arms
                // pointing towards the middle.
                p.drawLine(QPointF(sx * s * 0.7, sy * s * 0.7), QPointF(sx * s * 0.25, sy * s * 0.7));
                p.drawLine(QPointF(sx * s * 0.7, sy * s * 0.7), QPointF(sx * s * 0.7, sy * s * 0.25));
            }
        break;
    case Glyph::Close:
        p.drawLine(QPointF(-s * 0.5, -s * 0.5), QPointF(s * 0.5, s * 0.5));
        p.drawLine(QPointF(-s * 0.5, s * 0.5), QPointF(s * 0.5, -s * 0.5));
        break;
    case Glyph::Minimize:
        p.drawLine(QPointF(-s * 0.5, s * 0.35), QPointF(s * 0.5, s * 0.35));
        break;
    case Glyph::Disc:
        p.drawEllipse(QPointF(0, 0), s * 0.75, s * 0.75);
        p.drawEllipse(QPointF(0, 0), s * 0.2, s * 0.2);
        break;
    case Glyph::Monitor:
        p.drawRoundedRect(QRectF(-s * 0.8, -s * 0.6, s * 1.6, s * 1.05), 1.5, 1.5);
        p.drawLine(QPointF(-s * 0.35, s * 0.75), QPointF(s * 0.35, s * 0.75));
        break;
    case Glyph::Folder: {
        QPainterPath path;
        path.moveTo(-s * 0.8, s * 0.6);
        path.lineTo(-s * 0.8, -s * 0.55);
        path.lineTo(-s * 0.3, -s * 0.55);
        path.lineTo(-s * 0.15, -s * 0.35);
        path.lineTo(s * 0.8, -s * 0.35);
        path.lineTo(s * 0.8, s * 0.6);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Glyph::Rotate:
        // Runs anticlockwise from 30 to 310 degrees; the arrowhead sits in the 80-degree gap
        // around three o'clock.
        p.drawArc(QRectF(-s * 0.6, -s * 0.6, s * 1.2, s * 1.2), 30 * 16, 280 * 16);
        triangle(s * 0.3, s * 0.75, s * 0.0 + s * 0.25);
        break;
    case Glyph::Title:
        p.drawLine(QPointF(-s * 0.6, -s * 0.6), QPointF(s * 0.6, -s * 0.6));
        p.drawLine(QPointF(0, -s * 0.6), QPointF(0, s * 0.65));
        break;
    case Glyph::Effects:
        p.drawLine(QPointF(0, -s * 0.7), QPointF(0, s * 0.7));
        p.drawLine(QPointF(-s * 0.7, 0), QPointF(s * 0.7, 0));
        p.drawLine(QPointF(-s * 0.45, -s * 0.45), QPointF(s * 0.45, s * 0.45));
        p.drawLine(QPointF(-s * 0.45, s * 0.45), QPointF(s * 0.45, -s * 0.45));
        break;
    }
    p.restore();
}

// Builds the whole file in memory and only then writes it. Returns false when the temporary file
// cannot be written or renamed. A null image yields a file of just the 54 header bytes.
bool WriteBmp24(const std::filesystem::path& path, const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const uint32_t width = uint32_t(image.width());
    const uint32_t height = uint32_t(image.height());
    // BMP rows are padded to a multiple of 4 bytes: a picture 13 wide needs 39 bytes and gets 40,
    // one 132 wide needs 396 and gets no padding.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    const uint32_t imageSize = stride * height;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Filling with zeros
    // takes care of the row padding and of header fields not set below, such as compression, where
    // 0 means none.
    std::vector<uint8_t> out(54 + size_t(imageSize), 0);
    // Storing byte by byte gives the little-endian order BMP requires on any host.
    auto put16 = [&](size_t at, uint32_t v) { out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    // A positive height declares the rows as stored bottom-up, which the loop below must match.
    put32(22, height);
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    put32(38, 2835);
    put32(42, 2835);
    for (uint32_t row = 0; row < height; ++row) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(height - 1 - row)));
        uint8_t* dst = &out[54 + size_t(row) * stride];
        for (uint32_t x = 0; x < width; ++x) {
            dst[3 * x] = uint8_t(qBlue(line[x]));
            dst[3 * x + 1] = uint8_t(qGreen(line[x]));
            dst[3 * x + 2] = uint8_t(qRed(line[x]));
        }
    }
    // Writing beside the target and renaming keeps an existing picture intact when the write
    // fails, though a partial ".part" file can stay behind.
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        // The inner scope closes the file, and so flushes it, before the rename. A failed open
        // needs no test of its own, because write then fails too.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size())))
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

}  // namespace skin
