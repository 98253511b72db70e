/*
 * Paints small control pictures with QPainter and writes them as 24-bit bitmaps, which carry no
 * alpha. Shapes that need see-through surroundings are painted on a transparent canvas and then
 * reduced to a magenta-keyed picture; the others are painted straight onto an opaque canvas. Each
 * drawing function returns a finished image and keeps no state, so the order of saving does not
 * affect the pictures. The one entry point pairs the images with their file names and gathers the
 * write results into a single flag.
 */
#include "resources/skin/ToolControlPictures.h"

#include "resources/skin/SkinPainter.h"

#include <QFont>
#include <QPainterPath>

#include <cmath>
#include <numbers>
#include <string>

namespace skin {

namespace {


// Shapes drawn antialiased on a transparent canvas become a keyed picture:
// pixels at least half covered keep their colour, the others are magenta.
QImage Keyed(const QImage& drawn)
{
    // The canvas starts out as pure key colour, so the loop has to write just the pixels that
    // belong to the shape.
    QImage image = Canvas(drawn.width(), drawn.height(), colors::Key);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            // ARGB32 stores colours not multiplied by alpha, so a half-covered edge pixel gives
            // back the shape's own colour. Painting directly on magenta would instead leave a pink
            // fringe that no longer equals the key. An alpha of 128 keeps its pixel, 127 leaves it
            // magenta.
            const QColor c = drawn.pixelColor(x, y);
            if (c.alpha() >= 128)
                image.setPixelColor(x, y, QColor(c.red(), c.green(), c.blue()));
        }
    return image;
}

QImage Transparent(int width, int height)
{
    // A new QImage has undefined contents, so the fill is needed before anything is painted. The
    // alpha channel is what Keyed later reads as coverage.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A fader track: the panel with a 4-pixel groove along the middle.
QImage FaderTrack(int width, int height)
{
    QImage image = Canvas(width, height, colors::Panel);
    QPainter p(&image);
    Prepare(p);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::Line);
    // The longer side decides the direction of the groove, which stops 4 pixels short of both
    // ends. For 150 x 18 it is the rectangle at (4, 7) sized 142 x 4; for 18 x 73 it is at (7, 4)
    // sized 4 x 65.
    if (width >= height)
        p.drawRoundedRect(QRectF(4, height / 2.0 - 2, width - 8, 4), 2, 2);
    else
        p.drawRoundedRect(QRectF(width / 2.0 - 2, 4, 4, height - 8), 2, 2);
    return image;
}

// A round-cornered 14 x 14 knob in a 20 x 18 keyed picture: light, or in
// the accent at the default value.
QImage FaderThumb(bool atDefault)
{
    QImage drawn = Transparent(20, 18);
    QPainter p(&drawn);
    Prepare(p);
    p.setPen(QPen(atDefault ? colors::AccentPressed : colors::Line, 1.0));
    p.setBrush(atDefault ? colors::Accent : colors::Text);
    // The outline runs along half-pixel positions so that its 1-pixel pen fills whole pixels: from
    // 3.5 to 16.5 across, it covers columns 3 to 16, which makes the 14 pixels.
    p.drawRoundedRect(QRectF(3.5, 2.5, 13, 13), 3, 3);
    p.setPen(QPen(atDefault ? colors::Text : colors::Muted, 1.0));
    p.drawLine(QPointF(10, 6), QPointF(10, 12));
    // Painting is ended before Keyed reads the pixels.
    p.end();
    return Keyed(drawn);
}

// A button picture on the opaque panel tone, without a key colour. Base is the unavailable look:
// an outline with no raised face, and the glyph in the disabled colour.
QImage ToolButton(int width, int height, ButtonState state, Glyph glyph)
{
    QImage image = Canvas(width, height, colors::Panel);
    QPainter p(&image);
    Prepare(p);
    const QRectF face(0, 0, width, height);
    // DrawButtonFace draws nothing for Base, so the outline is made here. The half-pixel inset
    // keeps the 1-pixel line sharp and inside the picture.
    if (state == ButtonState::Base) {
        p.setPen(QPen(colors::Line, 1.0));
        p.setBrush(colors::Panel);
        p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    } else {
        DrawButtonFace(p, face, state);
    }
    if (glyph != Glyph::None)
        DrawGlyph(p, face, glyph, state == ButtonState::Base ? colors::Disabled : colors::Text, 12);
    return image;
}

// A spin arrow, keyed: a small raised tile with a solid triangle.
QImage SpinArrow(bool up, ButtonState state)
{
    QImage drawn = Transparent(14, 10);
    QPainter p(&drawn);
    Prepare(p);
    p.setPen(QPen(colors::Line, 1.0));
    // States other than Pressed and Hover fall through to the raised tone.
    p.setBrush(state == ButtonState::Pressed ? colors::AccentPressed
                   : state == ButtonState::Hover ? colors::Hover
                                                 : colors::Raised);
    p.drawRoundedRect(QRectF(0.5, 0.5, 13, 9), 2, 2);
    QPainterPath t;
    if (up) {
        // Both triangles are 6 wide and 3.5 high around x = 7, the middle of the 14-pixel tile.
        t.moveTo(4, 6.5);
        t.lineTo(10, 6.5);
        t.lineTo(7, 3);
    } else {
        t.moveTo(4, 3.5);
        t.lineTo(10, 3.5);
        t.lineTo(7, 7);
    }
    t.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colors::Text);
    p.drawPath(t);
    p.end();
    return Keyed(drawn);
}

// The capture meter: 3-pixel segments with 1-pixel gaps on the window
// tone; lit, the first 70 % green, then amber, the last 10 % red.
QImage PeakMeter(bool lit)
{
    const int width = 209, height = 10;
    QImage image = Canvas(width, height, colors::WaveBack);
    QPainter p(&image);
    // The condition admits whole segments alone: the last starts at x = 204 and ends before 207,
    // since one at 208 would need 211 of the 209 columns. That makes 52 segments, at the same
    // places in the lit and unlit pictures.
    for (int x = 0; x + 3 <= width; x += 4) {
        QColor c = colors::Raised;
        if (lit)
            c = x < width * 0.7 ? QColor("#3FB950") : x < width * 0.9 ? QColor("#E3B341") : QColor("#E5484D");
        p.fillRect(QRect(x, 1, 3, height - 2), c);
    }
    return image;
}

// The colour chart: hue round the centre, strength growing outward, calm
// at the centre; a faint cross marks the neutral point.
QImage ColourChart()
{
    const int width = 220, height = 124;
    QImage image = Canvas(width, height, colors::Panel);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Both axes are scaled to -1 to 1 from the exact middle, with y turned so that up is
            // positive. The corners lie about 1.41 from the centre and are held at 1, so strength
            // stays within range.
            const double sx = (x - (width - 1) / 2.0) / ((width - 1) / 2.0);
            const double sy = ((height - 1) / 2.0 - y) / ((height - 1) / 2.0);
            const double r = std::min(1.0, std::hypot(sx, sy));
            // atan2 gives -0.5 to 0.5 of a turn, while fromHsvF takes hues from 0 to 1. Straight
            // down is -0.25 and becomes 0.75.
            double hue = std::atan2(sy, sx) / (2 * std::numbers::pi);
            if (hue < 0)
                hue += 1;
            image.setPixelColor(x, y, QColor::fromHsvF(float(hue), float(r * 0.75), 0.32f + float(r) * 0.5f));
        }
    QPainter p(&image);
    p.setPen(QColor(255, 255, 255, 40));
    p.drawLine(width / 2, 4, width / 2, height - 5);
    p.drawLine(4, height / 2, width - 5, height / 2);
    p.setPen(colors::Line);
    p.setBrush(Qt::NoBrush);
    // drawRect with a 1-pixel pen covers one pixel more than the given size, hence the - 1 to keep
    // the right and bottom edges inside.
    p.drawRect(0, 0, width - 1, height - 1);
    return image;
}

}  // namespace

// Files go directly into `root` under the fixed names below; an existing result of false survives
// later successes.
bool DrawToolControlPictures(const std::filesystem::path& root)
{
    bool ok = true;
    // The write stands before `&& ok` so that it still runs after an earlier failure; the other
    // way round, the first failure would skip the remaining pictures.
    auto save = [&](const std::string& name, const QImage& image) { ok = WriteBmp24(root / name, image) && ok; };
    save("ZRFadeBK_150_18.bmp", FaderTrack(150, 18));
    save("ZRFadeBK_18_73.bmp", FaderTrack(18, 73));
    save("ZRFadeBK_18_150.bmp", FaderTrack(18, 150));
    save("ZRFader_Thumb.bmp", FaderThumb(false));
    save("ZRFader_ThumbV.bmp", FaderThumb(true));
    const std::pair<const char*, ButtonState> states[] = {
        { "_u", ButtonState::Normal }, { "_d", ButtonState::Pressed }, { "_h", ButtonState::Hover },
        { "_g", ButtonState::Base } };
    // The suffix is part of the file name, and every button is written in all four states.
    for (const auto& [suffix, state] : states) {
        save(std::string("ZRBtn_75_18") + suffix + ".bmp", ToolButton(75, 18, state, Glyph::None));
        save(std::string("ZRBtnToStart") + suffix + ".bmp", ToolButton(24, 18, state, Glyph::ToStart));
        // The tempo dialogs' buttons.
        save(std::string("ZRBtn_150_30") + suffix + ".bmp", ToolButton(150, 30, state, Glyph::None));
        save(std::string("ZRBtn_100_18") + suffix + ".bmp", ToolButton(100, 18, state, Glyph::None));
        save(std::string("ZRBtn_60_18") + suffix + ".bmp", ToolButton(60, 18, state, Glyph::None));
        save(std::string("ZRBtnToEnd") + suffix + ".bmp", ToolButton(16, 16, state, Glyph::ToEnd));
        for (const char* name : { "ZRBtnBPMMinus", "ZRBtnBeatMinus", "ZRBtnOffBeatMinus" })
            save(std::string(name) + suffix + ".bmp", ToolButton(24, 16, state, Glyph::Left));
        for (const char* name : { "ZRBtnBPMPlus", "ZRBtnBeatPlus", "ZRBtnOffBeatPlus" })
            save(std::string(name) + suffix + ".bmp", ToolButton(24, 16, state, Glyph::Right));
        for (const char* name : { "ZRBtnSCLeft", "ZRBtnECLeft", "ZRBtnRangeLeft" })
            save(std::string(name) + suffix + ".bmp", ToolButton(20, 12, state, Glyph::Left));
        for (const char* name : { "ZRBtnSCRight", "ZRBtnECRight", "ZRBtnRangeRight" })
            save(std::string(name) + suffix + ".bmp", ToolButton(20, 12, state, Glyph::Right));
    }
    // Spin arrows have no Base picture, and their suffixes are upper case, which matters where
    // file names are case-sensitive.
    const std::pair<const char*, ButtonState> spins[] = {
        { "_U", ButtonState::Normal }, { "_D", ButtonState::Pressed }, { "_H", ButtonState::Hover } };
    for (const auto& [suffix, state] : spins) {
        save(std::string("SpinUp") + suffix + ".bmp", SpinArrow(true, state));
        save(std::string("SpinDown") + suffix + ".bmp", SpinArrow(false, state));
    }
    save("CapturePeakMeterOff.bmp", PeakMeter(false));
    save("CapturePeakMeterOn.bmp", PeakMeter(true));
    save("FarbTafel.bmp", ColourChart());
    return ok;
}

}  // namespace skin
