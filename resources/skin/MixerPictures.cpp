/*
 * Paints a fixed set of bitmaps in memory with QPainter and passes each to WriteBmp24 under a
 * fixed name. DrawMixerPictures is the entry point: it calls one function per kind of picture, and
 * for most of them a bool picks between two states of the same layout. Those functions start from
 * a filled Canvas and build the picture from small helpers for button faces, knobs, meters and
 * fader grooves. Positions are hard-coded pixels shared by both states, so moving an element moves
 * it in both. Some helpers leave their pen on the painter, so the pen has to be set again before
 * lines are drawn after them.
 */
#include "resources/skin/MixerPictures.h"

#include "resources/skin/SkinPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace skin {

namespace {

    const QColor kGreen("#3FB950");
    // Amber and red each serve twice: they light the S and M buttons of a strip and colour the
    // upper meter segments.
    const QColor kAmber("#E3B341");
    const QColor kRed("#E5484D");
    const QColor kMeterOff("#16171A");



    // Leaves `colour` and the font set on the painter, unlike MenuArrow or Knob, which restore it;
    // whoever draws lines next must set a pen first.
    void Label(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, int pixels = 9,
               int flags = Qt::AlignCenter)
    {
        p.setPen(colour);
        p.setFont(Font(pixels));
        p.drawText(r, flags, text);
    }

    // A button face with its caption; `on` lights it in `lit`.
    void Button(QPainter& p, const QRectF& r, const QString& text, bool on, const QColor& lit)
    {
        p.save();
        // The half-pixel inset puts the 1-pixel outline on pixel centres, so it stays sharp under
        // antialiasing: a face at x = 3, 48 wide, is outlined from 3.5 to 50.5 and covers columns
        // 3 to 50.
        QRectF const f = r.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(on ? lit : colors::Line, 1.0));
        p.setBrush(on ? lit.darker(on ? 130 : 100) : colors::Raised);
        p.drawRoundedRect(f, 2, 2);
        p.restore();
        // Drawn after the restore, so a captioned button leaves Label's pen and font behind, while
        // one with an empty text leaves the painter as it was.
        if (!text.isEmpty())
            Label(p, r, text, on ? QColor(Qt::white) : colors::Text, 9);
    }

    void MenuArrow(QPainter& p, const QRectF& r)
    {
        p.save();
        p.setPen(QPen(colors::Line, 1.0));
        p.setBrush(colors::Raised);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        QPainterPath path;
        QPointF const c = r.center();
        path.moveTo(c.x() - 3, c.y() - 1.5);
        path.lineTo(c.x() + 3, c.y() - 1.5);
        path.lineTo(c.x(), c.y() + 2);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colors::Muted);
        p.drawPath(path);
        p.restore();
    }

    // A knob body centred where the kit draws the pointer (15, 16 from the
    // knob's corner).
    void Knob(QPainter& p, QPointF corner)
    {
        // The extra half pixel aims at the middle of pixel (15, 16), which keeps the circle
        // symmetrical around it.
        QPointF const c = corner + QPointF(15.5, 16.5);
        p.save();
        p.setPen(QPen(colors::Line, 1.0));
        p.setBrush(colors::Raised);
        p.drawEllipse(c, 11, 11);
        p.setPen(QPen(QColor(255, 255, 255, 24), 1.0));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock, so this
        // highlight runs from 30 to 150 degrees, across the top of the knob.
        p.drawArc(QRectF(c.x() - 9, c.y() - 9, 18, 18), 30 * 16, 120 * 16);
        // The travel marks: 300 degrees centred on straight up.
        p.setPen(QPen(colors::Muted, 1.0));
        for (double a : { -150.0, 0.0, 150.0 }) {
            QLineF line(c, c + QPointF(0, -14));
            // setAngle keeps the length and turns the line about the knob's centre. As `a` is
            // measured clockwise from straight up, 90 - a converts it: -150 gives 240 degrees, at
            // the lower left, and 150 gives -60, at the lower right.
            line.setAngle(90 - a);
            QPointF const tip = line.p2();
            // A shorter line at the same angle supplies the mark's inner end, so the mark spans
            // radius 12.5 to 14, clear of the body's radius of 11.
            QLineF inner(c, c + QPointF(0, -12.5));
            inner.setAngle(90 - a);
            p.drawLine(inner.p2(), tip);
        }
        p.restore();
    }

    void ReadoutBox(QPainter& p, const QRectF& r)
    {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(colors::WaveBack);
        p.drawRoundedRect(r, 2, 2);
        p.restore();
    }

    // A 3-pixel meter of 160 pixels: 20 segments of 9 pixels, lit or dark.
    void Meter(QPainter& p, int x, int y, bool lit)
    {
        for (int i = 0; i < 20; ++i) {
            // Segment 0 is the lowest. The pitch is 8 rows, of which 7 are painted and the top one
            // stays free as a gap: segment 0 fills y + 153 to y + 159, segment 19 fills y + 1 to y
            // + 7.
            const int top = y + 160 - (i + 1) * 8;
            QColor c = i < 11 ? kGreen : i < 18 ? kAmber : kRed;
            // From the bottom, 11 segments are green, 7 amber and 2 red; a dark segment keeps its
            // hue at a much lower brightness.
            p.fillRect(QRect(x, top + 1, 3, 7), lit ? c : (i < 11 ? kGreen : i < 18 ? kAmber : kRed).darker(420));
        }
    }

    // The fader's groove and scale behind a fader at `x`, 199 high from `y`.
    void FaderGroove(QPainter& p, int x, int y, bool scaleLeft)
    {
        const int cx = x + 8;
        p.fillRect(QRect(cx - 1, y + 10, 3, 179), colors::WaveBack);
        p.setPen(QPen(colors::Line, 1.0));
        p.drawRect(QRect(cx - 2, y + 9, 4, 180));
        // Ticks at -70, -40, -20, -10, -6, -3, 0, +3, +6 dB (the taper's points).
        const double positions[] = { 0.0, 0.1739, 0.3665, 0.4658, 0.5714, 0.6646, 0.7826, 0.9, 1.0 };
        for (double pos : positions) {
            // The 26 equals the height of Handle's picture, so half a handle stays free at either
            // end and a tick marks where the handle's middle line rests. Position 1.0 lands on y +
            // 13, 0.0 on y + 186, and 0.7826 on y + 50 (0.2174 * 173 = 37.6, cut to 37).
            const int ty = y + 13 + int((1 - pos) * (199 - 26));
            // The exact comparison works because the table holds the same literal; changing one
            // means changing the other, or the accented 0 dB tick disappears.
            p.setPen(QPen(pos == 0.7826 ? colors::Accent : colors::Muted, 1.0));
            if (scaleLeft)
                p.drawLine(cx - 7, ty, cx - 4, ty);
            else
                p.drawLine(cx + 4, ty, cx + 7, ty);
        }
    }

    // Holds two complete strips side by side, each 66 wide. `lit` changes the buttons, meters and
    // name plate; knobs, read-outs and fader grooves look the same in both pictures.
    QImage Slot(bool lit)
    {
        QImage image = Canvas(132, 419, colors::Panel);
        QPainter p(&image);
        Prepare(p);
        for (int half = 0; half < 2; ++half) {
            const int h = half * 66;
            // Shifts only the fader groove of the second strip, one pixel to the right: it is
            // drawn at 97 instead of 30 + 66 = 96.
            const int odd = half;
            // Effect slot and its menu.
            Button(p, QRectF(h + 3, 2, 48, 13), QString(), lit, colors::Accent);
            MenuArrow(p, QRectF(h + 51, 2, 11, 13));
            // Aux sends and pan with their read-outs and names.
            const std::pair<int, const char*> knobs[] = { { 28, "Aux 1" }, { 75, "Aux 2" }, { 122, "Pan" } };
            for (const auto& [y, name] : knobs) {
                Knob(p, QPointF(h + 4, y));
                ReadoutBox(p, QRectF(h + 38, y, 24, 13));
                Label(p, QRectF(h + 36, y + 15, 28, 11), name, colors::Muted, 8);
            }
            // The last knob label left its muted colour as the pen, so the divider needs its own.
            p.setPen(QPen(colors::Line, 1.0));
            p.drawLine(h + 4, 160, h + 61, 160);
            // Solo and mute.
            Button(p, QRectF(h + 3, 165, 30, 19), "S", lit, kAmber);
            Button(p, QRectF(h + 33, 165, 30, 19), "M", lit, kRed);
            // Volume read-out, meters and fader.
            ReadoutBox(p, QRectF(h + 4, 194, 27, 14));
            Meter(p, h + 6, 213, lit);
            Meter(p, h + 10, 213, lit);
            FaderGroove(p, 30 + h + odd, 194, false);
            // Track name plate.
            p.save();
            p.setPen(QPen(colors::Line, 1.0));
            p.setBrush(lit ? colors::Hover : colors::Raised);
            p.drawRoundedRect(QRectF(h + 36.5, 398.5, 26, 13), 2, 2);
            p.restore();
            // The strip's right edge.
            p.setPen(QPen(colors::Line, 1.0));
            p.drawLine(h + 65, 0, h + 65, 418);
        }
        return image;
    }

    // Uses the same helpers as Slot on one wider panel; `lit` reaches only the effect buttons and
    // the meters.
    QImage Master(bool lit)
    {
        QImage image = Canvas(107, 435, colors::Raised.darker(115));
        QPainter p(&image);
        Prepare(p);
        p.setPen(QPen(colors::Line, 1.0));
        p.drawLine(0, 0, 0, 434);
        Button(p, QRectF(2, 2, 48, 13), QString(), lit, colors::Accent);
        MenuArrow(p, QRectF(50, 2, 11, 13));
        Label(p, QRectF(4, 16, 100, 11), "Aux returns", colors::Muted, 8, Qt::AlignLeft | Qt::AlignVCenter);
        for (int bus = 0; bus < 2; ++bus) {
            // The two rows are not laid out alike: the first knob starts at 28 with its button and
            // menu at 31, while in the second row all three start at 76.
            const int y = bus ? 76 : 28;
            Knob(p, QPointF(5, y));
            Button(p, QRectF(45, bus ? 76 : 31, 45, 13), QString(), lit, colors::Accent);
            MenuArrow(p, QRectF(90, bus ? 76 : 31, 14, 13));
            Label(p, QRectF(45, (bus ? 76 : 31) + 15, 58, 11), bus ? "Aux 2" : "Aux 1", colors::Muted, 8,
                  Qt::AlignLeft | Qt::AlignVCenter);
        }
        // The effect page panel.
        p.save();
        p.setPen(QPen(colors::Line, 1.0));
        p.setBrush(colors::Panel);
        p.drawRoundedRect(QRectF(1.5, 117.5, 102, 44), 4, 4);
        p.restore();
        Label(p, QRectF(1, 117, 103, 45), "Master", colors::Text, 11);
        ReadoutBox(p, QRectF(5, 170, 30, 12));
        ReadoutBox(p, QRectF(73, 170, 30, 12));
        Label(p, QRectF(36, 170, 36, 12), "peak", colors::Muted, 8);
        ReadoutBox(p, QRectF(4, 194, 27, 14));
        ReadoutBox(p, QRectF(74, 194, 27, 14));
        // The scales face outwards, left of the first groove and right of the second, which leaves
        // the space between them to the two meters.
        FaderGroove(p, 30, 194, true);
        FaderGroove(p, 64, 194, false);
        Meter(p, 52, 213, lit);
        Meter(p, 56, 213, lit);
        Label(p, QRectF(0, 400, 107, 14), "L   Master   R", colors::Muted, 9);
        return image;
    }

    QImage Handle(bool atDefault)
    {
        QImage image = Canvas(13, 26, colors::Key);
        QPainter p(&image);
        Prepare(p);
        p.setPen(QPen(colors::Line.darker(130), 1.0));
        p.setBrush(colors::Hover);
        p.drawRoundedRect(QRectF(0.5, 0.5, 12, 25), 2, 2);
        p.setPen(QPen(atDefault ? colors::Accent : colors::Text, 2.0));
        p.drawLine(QPointF(2, 13), QPointF(11, 13));
        p.setPen(QPen(colors::Muted, 1.0));
        p.drawLine(QPointF(3, 8.5), QPointF(10, 8.5));
        p.drawLine(QPointF(3, 17.5), QPointF(10, 17.5));
        return image;
    }

    QImage Link(bool down)
    {
        QImage image = Canvas(16, 16, colors::Raised.darker(115));
        QPainter p(&image);
        Prepare(p);
        p.setPen(QPen(down ? colors::Accent : colors::Line, 1.0));
        p.setBrush(down ? colors::AccentPressed : colors::Raised);
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
        p.setPen(QPen(down ? QColor(Qt::white) : colors::Muted, 1.5));
        p.setBrush(Qt::NoBrush);
        // Two links of a chain, overlapping by 2 pixels between x = 7 and x = 9.
        p.drawRoundedRect(QRectF(3, 5.5, 6, 5), 2.5, 2.5);
        p.drawRoundedRect(QRectF(7, 5.5, 6, 5), 2.5, 2.5);
        return image;
    }

    QImage Close(bool down)
    {
        QImage image = Canvas(31, 14, colors::Raised.darker(115));
        QPainter p(&image);
        Prepare(p);
        DrawButtonFace(p, QRectF(0, 0, 31, 14), down ? ButtonState::Pressed : ButtonState::Normal, true);
        DrawGlyph(p, QRectF(0, 0, 31, 14), Glyph::Close, colors::Text, 8);
        return image;
    }

    QImage ScrollTrack()
    {
        // Prepare is left out here: without antialiasing the line fills row 0 fully, whereas a
        // smoothed line at y = 0 would straddle the picture's edge and come out faint.
        QImage image = Canvas(496, 17, colors::Window);
        QPainter p(&image);
        p.setPen(colors::Line);
        p.drawLine(0, 0, 495, 0);
        return image;
    }

    // Has the size and fill of ScrollTrack, with the bar itself on rows 3 to 13 only.
    QImage ScrollThumb()
    {
        QImage image = Canvas(496, 17, colors::Window);
        QPainter p(&image);
        Prepare(p);
        p.setPen(QPen(colors::Line, 1.0));
        p.setBrush(colors::Hover);
        p.drawRoundedRect(QRectF(0.5, 3.5, 495, 10), 4, 4);
        return image;
    }

    QImage ScrollButton(bool right, bool down)
    {
        // The face starts one row down, so the top row keeps the colors::Key fill.
        QImage image = Canvas(16, 17, colors::Key);
        QPainter p(&image);
        Prepare(p);
        DrawButtonFace(p, QRectF(0, 1, 16, 16), down ? ButtonState::Pressed : ButtonState::Normal, true);
        DrawGlyph(p, QRectF(0, 1, 16, 16), right ? Glyph::Right : Glyph::Left, colors::Text, 9);
        return image;
    }

} // namespace

bool DrawMixerPictures(const std::filesystem::path& folder)
{
    bool ok = true;
    // The write stands before `&& ok` so that it still runs after an earlier failure; swapped, the
    // first failure would skip all later pictures. The folder has to exist, since writing a file
    // does not create it.
    auto save = [&](const char* name, const QImage& image) { ok = WriteBmp24(folder / name, image) && ok; };
    save("ms_track.bmp", Slot(false));
    save("ms_track1.bmp", Slot(true));
    save("ms_master.bmp", Master(false));
    save("ms_master1.bmp", Master(true));
    save("ms_faderhandle.bmp", Handle(false));
    save("ms_faderhandle_def.bmp", Handle(true));
    save("ms_link.bmp", Link(false));
    save("ms_link_down.bmp", Link(true));
    save("ms_close_down.bmp", Close(true));
    save("ms_scroll.bmp", ScrollTrack());
    save("ms_scroll0.bmp", ScrollTrack());
    save("ms_scroll1.bmp", ScrollThumb());
    save("ms_scroll_left.bmp", ScrollButton(false, false));
    save("ms_scroll_left_down.bmp", ScrollButton(false, true));
    save("ms_scroll_right.bmp", ScrollButton(true, false));
    save("ms_scroll_right_down.bmp", ScrollButton(true, true));
    return ok;
}

}  // namespace skin
