// Draws Vistrel's default skin: every picture the program loads from its
// skin, and the layout file "Surface.ini". Usage: vistrel_generate_skin
// <Bitmaps folder>. Writes <folder>/*.bmp (pictures named relative to the
// program folder) and <folder>/Default/ (Surface.ini and the pictures looked
// up by bare name). The output depends on nothing but this code and the
// fonts the build machine has.

#include "resources/skin/MixerPictures.h"
#include "resources/skin/SkinLayout.h"
#include "resources/skin/PalettePainter.h"
#include "resources/skin/SkinPainter.h"
#include "resources/skin/HelpPicturePainter.h"
#include "resources/skin/ToolControlPictures.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainterPath>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace skin;



bool g_ok = true;

void Save(const std::filesystem::path& path, const QImage& image)
{
    if (!WriteBmp24(path, image)) {
        std::fprintf(stderr, "vistrel_generate_skin: cannot write %s\n", path.c_str());
        g_ok = false;
    }
}

// A keyed picture from shapes drawn antialiased on a transparent canvas:
// pixels at least half covered keep their colour at full strength, the
// others become the key colour, so that no edge mixes with magenta.
QImage KeyedFrom(const QImage& drawn)
{
    QImage argb = drawn.convertToFormat(QImage::Format_ARGB32);
    QImage image = Canvas(argb.width(), argb.height(), colors::Key);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (c.alpha() >= 128)
                image.setPixelColor(x, y, QColor(c.red(), c.green(), c.blue()));
        }
    return image;
}

QImage Transparent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Dialog frames: a caption in the accent colour (its title is drawn in
// black), 4-pixel borders in the raised grey with a 1-pixel outline.
void DrawDialogFrame(const std::filesystem::path& root)
{
    const int frame = 4, caption = 24;
    QImage title = Canvas(64, frame + caption, colors::Accent);
    {
        QPainter p(&title);
        p.fillRect(0, 0, 64, frame, colors::Raised);
        p.fillRect(0, 0, frame, frame + caption, colors::Raised);
        p.fillRect(64 - frame, 0, frame, frame + caption, colors::Raised);
        p.setPen(colors::Line);
        p.drawLine(0, 0, 63, 0);
        p.drawLine(0, 0, 0, frame + caption - 1);
        p.drawLine(63, 0, 63, frame + caption - 1);
        // A hint of depth under the caption.
        p.fillRect(frame, frame + caption - 1, 64 - 2 * frame, 1, colors::AccentPressed);
    }
    Save(root / "DefaultDlgTitle.bmp", title);

    for (bool pressed : { false, true }) {
        QImage close = Canvas(32, caption, pressed ? colors::AccentPressed : colors::Accent);
        {
            QPainter p(&close);
            Prepare(p);
            if (pressed) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 40));
                p.drawRoundedRect(QRectF(5, 3, 22, 18), 3, 3);
            }
            DrawGlyph(p, QRectF(0, 0, 32, caption), Glyph::Close, colors::Window, 14);
            // The caption's bottom line runs on under the button.
            p.fillRect(0, caption - 1, 32, 1, colors::AccentPressed);
        }
        Save(root / (pressed ? "DefaultDlgCloseDn.bmp" : "DefaultDlgClose.bmp"), close);
    }

    QImage left = Canvas(frame, 32, colors::Raised);
    QImage right = Canvas(frame, 32, colors::Raised);
    QImage bottom = Canvas(32, frame, colors::Raised);
    {
        QPainter(&left).fillRect(0, 0, 1, 32, colors::Line);
        QPainter(&right).fillRect(frame - 1, 0, 1, 32, colors::Line);
        QPainter(&bottom).fillRect(0, frame - 1, 32, 1, colors::Line);
    }
    Save(root / "DefaultDlgL.bmp", left);
    Save(root / "DefaultDlgR.bmp", right);
    Save(root / "DefaultDlgB.bmp", bottom);
}

void DrawSplash(const std::filesystem::path& root)
{
    const int width = 480, height = 280;
    QImage image = Canvas(width, height, colors::Window);
    QPainter p(&image);
    Prepare(p);
    // A quiet panel with a 1-pixel outline.
    p.setPen(colors::Line);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
    // A filmstrip of four frames over a waveform: what the program edits.
    const QRectF strip(40, 48, 400, 84);
    for (int i = 0; i < 4; ++i) {
        QRectF cell(strip.left() + i * 102, strip.top(), 94, 60);
        p.setPen(QPen(i == 1 ? colors::Accent : colors::Line, i == 1 ? 2.0 : 1.0));
        p.setBrush(colors::Slot);
        p.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // A horizon line and a sun in each frame, in the muted tone.
        p.setPen(QPen(colors::Disabled, 1.5));
        QPainterPath hills;
        hills.moveTo(cell.left() + 8, cell.bottom() - 14);
        hills.quadTo(cell.left() + 30, cell.bottom() - 34 + i * 3, cell.left() + 52, cell.bottom() - 20);
        hills.quadTo(cell.left() + 70, cell.bottom() - 30, cell.right() - 8, cell.bottom() - 16);
        p.drawPath(hills);
        p.drawEllipse(QPointF(cell.right() - 22, cell.top() + 16), 5, 5);
    }
    QRectF wave(40, 116, 400, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::WaveBack);
    p.drawRoundedRect(wave, 2, 2);
    p.setPen(QPen(colors::Wave, 1.0));
    for (int x = 0; x < 396; x += 3) {
        // A fixed envelope: no randomness, the same bytes on every run.
        double h = 2 + 7 * std::abs(std::sin(x * 0.071) * std::cos(x * 0.023));
        p.drawLine(QPointF(wave.left() + 2 + x + 0.5, wave.center().y() - h), QPointF(wave.left() + 2 + x + 0.5, wave.center().y() + h));
    }
    p.setPen(colors::Text);
    p.setFont(Font(34, true));
    p.drawText(QRectF(40, 156, 400, 44), Qt::AlignLeft | Qt::AlignVCenter, "Vistrel");
    p.fillRect(QRectF(42, 204, 32, 2), colors::Accent);
    p.setPen(colors::Muted);
    p.setFont(Font(13));
    p.drawText(QRectF(40, 212, 400, 20), Qt::AlignLeft | Qt::AlignVCenter, "Slideshows, video and sound");
    p.setPen(colors::Disabled);
    p.setFont(Font(11));
    p.drawText(QRectF(40, 244, 400, 16), Qt::AlignLeft | Qt::AlignVCenter, "Starting\u2026");
    p.end();
    Save(root / "SplashScreen.bmp", image);
}

// The main window's other pictures: the file manager's folder and list
// backgrounds and headers, the effect flags of objects, the object picture,
// the storyboard's drag picture and cursor, and the marker cursors.
void DrawMainFramePictures(const std::filesystem::path& root)
{
    QImage folderBack = Canvas(200, 300, colors::Panel);
    QPainter(&folderBack).fillRect(199, 0, 1, 300, colors::Line);
    Save(root / "DirViewBkg.bmp", folderBack);
    for (bool special : { false, true }) {
        QImage list = Canvas(400, 300, special ? colors::Slot : colors::Window);
        Save(root / (special ? "ListViewBkgSP.bmp" : "ListViewBkgStd.bmp"), list);
        QImage header = Canvas(400, 20, special ? colors::Raised : colors::Panel);
        {
            QPainter p(&header);
            p.fillRect(0, 19, 400, 1, colors::Line);
            if (special)
                p.fillRect(0, 0, 400, 2, colors::Accent);
        }
        Save(root / (special ? "ListViewHeaderSP.bmp" : "ListViewHeaderStd.bmp"), header);
    }
    // Effect flags: a small rounded tab with "fx", accent when selected; the
    // "down" faces are the pressed ones.
    for (bool selected : { false, true }) {
        for (bool down : { false, true }) {
            QImage flag = Canvas(20, 14, colors::Key);
            {
                QPainter p(&flag);
                Prepare(p);
                p.setPen(Qt::NoPen);
                p.setBrush(selected ? (down ? colors::AccentPressed : colors::Accent) : (down ? colors::Pressed : colors::Raised));
                p.drawRoundedRect(QRectF(0, 0, 20, 14), 2, 2);
                p.setPen(selected ? colors::Window : colors::Muted);
                p.setFont(Font(10, true));
                p.drawText(QRectF(0, 0, 20, 14), Qt::AlignCenter, "fx");
            }
            std::string name = std::string("FL_") + (selected ? "SELECTED" : "UNSELECTED") + "_VFX_" + (down ? "DOWN" : "UP") + ".bmp";
            Save(root / name, flag);
        }
    }
    QImage drag = Canvas(64, 48, colors::Slot);
    {
        QPainter p(&drag);
        Prepare(p);
        p.setPen(QPen(colors::Accent, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1, 1, 62, 46), 4, 4);
    }
    Save(root / "DragObject.bmp", drag);
    QImage cursor = Canvas(32, 32, colors::Key);
    {
        QPainter p(&cursor);
        Prepare(p);
        QPainterPath arrow;
        arrow.moveTo(2, 2);
        arrow.lineTo(2, 22);
        arrow.lineTo(7, 17);
        arrow.lineTo(11, 26);
        arrow.lineTo(14, 25);
        arrow.lineTo(10, 16);
        arrow.lineTo(17, 16);
        arrow.closeSubpath();
        p.setPen(QPen(colors::Window, 1.0));
        p.setBrush(colors::Text);
        p.drawPath(arrow);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::Accent);
        p.drawRoundedRect(QRectF(16, 20, 14, 10), 2, 2);
    }
    Save(root / "DragCursor.bmp", cursor);
    // Marker cursors: a flag on a 1-pixel staff, pointing into the range.
    // The start marker is drawn at its position, the end marker 10 pixels
    // left of it: both staffs stand on the position. The flag sits low, by
    // the track, so that the ruler's labels above it stay readable.
    for (bool end : { false, true }) {
        QImage drawn = Transparent(12, 16);
        {
            QPainter p(&drawn);
            Prepare(p);
            int staff = end ? 10 : 0;
            p.fillRect(staff, 0, 1, 16, colors::Accent);
            QPainterPath flag;
            flag.moveTo(staff + (end ? 0 : 1), 8);
            flag.lineTo(end ? 2 : 9, 12);
            flag.lineTo(staff + (end ? 0 : 1), 16);
            flag.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(colors::Accent);
            p.drawPath(flag);
        }
        Save(root / (end ? "EndCursor.bmp" : "StartCursor.bmp"), KeyedFrom(drawn));
    }
}

QRectF Rect(const char* section, const char* key) { return LayoutRect(section, key); }

QRectF Inside(const QRectF& piece, const QRectF& local) { return local.translated(piece.topLeft()); }

// One of the four main background pictures.
QImage DrawBackground(ButtonState state)
{
    QImage image = Canvas(kBackgroundWidth, kBackgroundHeight, colors::Window);
    QPainter p(&image);
    Prepare(p);

    // Tool bar.
    QRectF bar = Rect("MAINFRAME", "TOOLBAR_BKG");
    p.fillRect(bar, colors::Panel);
    p.fillRect(QRectF(bar.left(), bar.bottom(), bar.width(), 1), colors::Line);
    // Buttons 4 and 5 minimize and close the main window.
    const Glyph toolGlyphs[9] = { Glyph::None, Glyph::None, Glyph::Slides, Glyph::Disc, Glyph::Minimize,
                                  Glyph::Close, Glyph::None, Glyph::None, Glyph::None };
    for (int i = 0; i < 9; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "TOOLBUTTON_%02d", i);
        QRectF r = Rect("MAINFRAME", key);
        bool toggle = i == 2 || i == 3;
        DrawButtonFace(p, r, state, toggle);
        if (toolGlyphs[i] != Glyph::None && state != ButtonState::Base)
            DrawGlyph(p, r, toolGlyphs[i], state == ButtonState::Pressed && toggle ? colors::Text : colors::Text, 16);
    }
    // Separators between the button groups.
    p.setPen(colors::Line);
    for (double x : { 140.5, 228.5, 320.5, 812.5 })
        p.drawLine(QPointF(x, bar.top() + 12), QPointF(x, bar.bottom() - 12));
    for (const char* key : { "PROJECT_NAME", "STATUSBAR" }) {
        QRectF r = Rect("MAINFRAME", key);
        p.setPen(Qt::NoPen);
        p.setBrush(key[0] == 'S' ? colors::Pressed : colors::Panel);
        p.drawRoundedRect(r, 4, 4);
    }

    // Video monitor: the screen area and the full-screen button.
    QRectF monitor = Rect("VIDEO_MONITOR", "VIDEO_MONITOR_BKG");
    p.fillRect(monitor, colors::Panel);
    p.fillRect(QRectF(monitor.right(), monitor.top(), 1, monitor.height()), colors::Line);
    QRectF screen = Inside(monitor, Rect("VIDEO_MONITOR", "MONITOR_SCREEN"));
    p.setPen(colors::Line);
    p.setBrush(Qt::black);
    p.drawRect(screen.adjusted(-0.5, -0.5, 0.5, 0.5));
    QRectF full = Inside(monitor, Rect("VIDEO_MONITOR", "BUTTON_FULLSCREEN"));
    DrawButtonFace(p, full, state);
    if (state != ButtonState::Base)
        DrawGlyph(p, full, Glyph::Fullscreen, colors::Text, 16);

    // Transport.
    QRectF transport = Rect("TRANSPORT_CONTROL", "TRANSPORT_CONTROL_BKG");
    p.fillRect(transport, colors::Panel);
    p.fillRect(QRectF(transport.left(), transport.bottom(), transport.width(), 1), colors::Line);
    // 33310..33315: start marker to the beginning, forward, rewind, play
    // (looped between the markers), stop, record audio. Play is the accent.
    const Glyph transportGlyphs[6] = { Glyph::ToStart, Glyph::Forward, Glyph::Rewind, Glyph::Play, Glyph::Stop,
                                       Glyph::Record };
    constexpr int kPlayButton = 3;
    for (int i = 0; i < 6; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "TRANSP_BUTTON_%d", i);
        QRectF r = Inside(transport, Rect("TRANSPORT_CONTROL", key));
        DrawButtonFace(p, r, state, i == kPlayButton);
        if (state != ButtonState::Base)
            DrawGlyph(p, r, transportGlyphs[i],
                      i == kPlayButton && state != ButtonState::Pressed ? colors::Accent : colors::Text, 20);
    }
    QRectF cut = Inside(transport, Rect("TRANSPORT_CONTROL", "CUT_BUTTON"));
    DrawButtonFace(p, cut, state);
    if (state != ButtonState::Base)
        DrawGlyph(p, cut, Glyph::Cut, colors::Text, 20);
    for (const char* key : { "TRANSPORT_POSITION_TEXT", "TRANSPORT_POSITION_SMPTE" }) {
        QRectF r = Inside(transport, Rect("TRANSPORT_CONTROL", key));
        p.fillRect(r, key[19] == 'S' ? colors::Pressed : colors::Panel);
    }
    // The slider: a 4-pixel track (its thumb is drawn by the control from
    // the pressed picture's same rectangle).
    QRectF slider = Inside(transport, Rect("TRANSPORT_CONTROL", "TRANSPORT_SLIDER"));
    p.fillRect(slider, colors::Panel);
    p.setPen(Qt::NoPen);
    p.setBrush(state == ButtonState::Pressed ? colors::Accent : colors::Line);
    p.drawRoundedRect(QRectF(slider.left(), slider.center().y() - 2, slider.width(), 4), 2, 2);

    // Arranger frame.
    QRectF top = Rect("ARRANGER", "TOPEDGE");
    QRectF frameRect(Rect("ARRANGER", "LEFTTOPEDGE").topLeft(), Rect("ARRANGER", "RIGHTBOTTOMEDGE").bottomRight());
    p.fillRect(frameRect, colors::Panel);
    p.setPen(colors::Line);
    p.setBrush(Qt::NoBrush);
    p.drawRect(frameRect.adjusted(0.5, 0.5, -0.5, -0.5));
    QRectF inner = frameRect.adjusted(8, 8, -8, -8);
    p.fillRect(inner, colors::Window);
    (void)top;

    QRectF header = Rect("ARRANGER", "TOPEDGE_CONTROLS_BKG");
    p.fillRect(header, colors::Panel);
    p.fillRect(QRectF(header.left(), header.bottom(), header.width(), 1), colors::Line);
    struct HeaderButton { const char* key; Glyph glyph; };
    const HeaderButton headerButtons[] = {
        { "EXPERT_BUTTON", Glyph::None }, { "MOVIE_COMBO_BUTTON", Glyph::Right }, { "NEW_MOVIE_BUTTON", Glyph::None },
        { "TOOLS_BUTTON", Glyph::None }, { "SOUND_BUTTON", Glyph::Sound }, { "OPTIMIZE_BUTTON", Glyph::Optimize },
        { "DELETE_BUTTON", Glyph::Delete }, { "PASTE_BUTTON", Glyph::Paste }, { "COPY_BUTTON", Glyph::Copy },
        { "CUT_BUTTON", Glyph::Cut }, { "REDO_BUTTON", Glyph::Redo }, { "UNDO_BUTTON", Glyph::Undo },
        { "STORYBOARD_BUTTON", Glyph::Storyboard },
    };
    for (const auto& button : headerButtons) {
        QRectF r = Inside(header, Rect("ARRANGER", button.key));
        DrawButtonFace(p, r, state, button.key[0] == 'E');
        if (button.glyph != Glyph::None && state != ButtonState::Base) {
            p.save();
            if (button.glyph == Glyph::Right)
                p.translate(r.center()), p.rotate(90), p.translate(-r.center());
            DrawGlyph(p, r, button.glyph, colors::Text, 16);
            p.restore();
        }
    }
    QRectF title = Inside(header, Rect("ARRANGER", "MOVIE_TITLE_COMBO"));
    p.setPen(colors::Line);
    p.setBrush(colors::Pressed);
    p.drawRoundedRect(title.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    // Track backgrounds: light from the normal picture, dark from the
    // pressed one; 1-pixel separators between the lanes.
    for (const char* key : { "LIGHTTRACKS", "DARKTRACKS" }) {
        QRectF r = Rect("ARRANGER", key);
        p.fillRect(r, state == ButtonState::Pressed ? colors::Pressed : colors::Panel);
        p.fillRect(QRectF(r.left(), r.bottom(), r.width(), 1), colors::Line);
    }
    QRectF arrangerTransport = Rect("ARRANGER", "TRANSPORTBKG");
    p.fillRect(arrangerTransport, colors::Panel);
    p.fillRect(QRectF(arrangerTransport.left(), arrangerTransport.top(), arrangerTransport.width(), 1), colors::Line);

    struct ScrollPart { const char* key; Glyph glyph; };
    const ScrollPart scrollParts[] = { { "SCROLL_LEFT", Glyph::Left }, { "SCROLL_RIGHT", Glyph::Right },
                                       { "HORIZONTAL_ZOOMOUT", Glyph::ZoomOut }, { "HORIZONTAL_ZOOMIN", Glyph::ZoomIn } };
    for (const auto& part : scrollParts) {
        QRectF r = Rect("ARRANGER", part.key);
        p.fillRect(r, state == ButtonState::Pressed ? colors::Pressed : colors::Raised);
        DrawGlyph(p, r, part.glyph, colors::Muted, 12);
    }
    QRectF scrollBar = Rect("ARRANGER", "HORIZONTAL_SCROLLBAR");
    p.fillRect(scrollBar, colors::Pressed);
    p.setPen(Qt::NoPen);
    p.setBrush(state == ButtonState::Pressed ? colors::Accent : colors::Hover);
    p.drawRoundedRect(QRectF(scrollBar.left() + 2, scrollBar.top() + 4, scrollBar.width() - 4, 8), 4, 4);
    p.end();
    return image;
}

// A storyboard slide: the slot, the picture frame, four small buttons and
// the time field.
QImage DrawSlide(bool small, int look)
{
    const char* section = small ? "ARRANGEMENT_OBJECT_800x600" : "ARRANGEMENT_OBJECT";
    // Keyed: the corners and the picture frame let the track and the slide's
    // picture show through. Shapes are drawn without antialiasing so that no
    // edge pixel mixes with the key colour.
    QImage image = Canvas(small ? 104 : 136, small ? 100 : 128, colors::Key);
    QPainter p(&image);
    Prepare(p);
    p.setRenderHint(QPainter::Antialiasing, false);
    QRect slot(0, 0, image.width() - 1, image.height() - 1);
    p.setPen(QPen(look == 1 ? colors::Accent : look == 2 ? colors::Muted : colors::Line, 1.0));
    p.setBrush(colors::Slot);
    p.drawRoundedRect(slot, 4, 4);
    if (look != 0) {
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(slot.adjusted(1, 1, -1, -1), 3, 3);
    }
    QRect frame = LayoutRect(section, "SLIDE_FRAME");
    p.setPen(colors::Line);
    p.setBrush(colors::Key);
    p.drawRect(frame.adjusted(-1, -1, 0, 0));
    p.setRenderHint(QPainter::Antialiasing, true);
    const std::pair<const char*, Glyph> buttons[] = { { "AUDIO_BTN", Glyph::Audio }, { "ROTATE_BTN", Glyph::Rotate },
                                                      { "TITLE_BTN", Glyph::Title }, { "FX_BTN", Glyph::Effects } };
    for (const auto& [key, glyph] : buttons)
        DrawGlyph(p, LayoutRect(section, key), glyph, colors::Muted, small ? 10 : 12);
    p.end();
    return image;
}

// The icon of a visual-effect object on the timeline: a small raised tile
// with the effects glyph, accent when selected, filled for the second kind.
QImage DrawEffectIcon(bool secondKind, bool selected)
{
    QImage image = Canvas(10, 20, colors::Key);
    QPainter p(&image);
    Prepare(p);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(selected ? colors::Accent : colors::Line);
    p.setBrush(secondKind ? colors::Pressed : colors::Raised);
    p.drawRect(QRect(0, 0, 9, 19));
    p.setRenderHint(QPainter::Antialiasing, true);
    DrawGlyph(p, QRectF(0, 5, 10, 10), Glyph::Effects, selected ? colors::Accent : colors::Text, 8);
    p.end();
    return image;
}

// Behind the storyboard row: the panel tone, with a hairline at the bottom.
QImage DrawStoryboardRow(bool odd)
{
    QImage image = Canvas(1008, 200, odd ? colors::Panel : colors::Window);
    QPainter p(&image);
    p.fillRect(QRect(0, 199, 1008, 1), colors::Line);
    p.end();
    return image;
}

// The transition between two slides: a small raised tile with an arrow,
// centred on the gap; the rest lets the storyboard row show. With a picture
// the tile shows it inside its outline instead of the arrow.
QImage DrawTransition(bool small, const QImage& picture = {})
{
    QImage drawn = Transparent(small ? 20 : 28, small ? 100 : 128);
    QPainter p(&drawn);
    Prepare(p);
    QRectF cell(2, drawn.height() / 2.0 - 10, drawn.width() - 4, 20);
    p.setPen(colors::Line);
    p.setBrush(colors::Raised);
    p.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    if (picture.isNull())
        DrawGlyph(p, cell, Glyph::Right, colors::Muted, 10);
    p.end();
    QImage tile = KeyedFrom(drawn);
    if (!picture.isNull()) {
        // Square corners inside the outline: no pixel mixes with the key.
        QPainter q(&tile);
        q.setRenderHint(QPainter::SmoothPixmapTransform, true);
        q.drawImage(cell.toRect().adjusted(1, 1, -1, -1), picture);
    }
    return tile;
}

// The two pictures a transition's icon shows it between (the plug-ins mix
// them for their icons), and the black one: calm fields in two clearly
// different tones with one simple shape each, so that a mix, a wipe or a
// fade between them reads at icon size.
constexpr int kDummyWidth = 160, kDummyHeight = 120;
const QColor kDummyAmber("#E3B341");

QImage DrawDummy(bool second)
{
    QImage image = Canvas(kDummyWidth, kDummyHeight, second ? kDummyAmber : colors::Accent);
    QPainter p(&image);
    Prepare(p);
    p.setPen(Qt::NoPen);
    if (second) {
        // A low hill across the bottom.
        p.setBrush(kDummyAmber.darker(140));
        QPainterPath hill;
        hill.moveTo(0, kDummyHeight);
        hill.lineTo(0, 84);
        hill.quadTo(80, 40, kDummyWidth, 84);
        hill.lineTo(kDummyWidth, kDummyHeight);
        hill.closeSubpath();
        p.drawPath(hill);
    } else {
        // A pale sun, upper left.
        p.setBrush(colors::Wave.lighter(115));
        p.drawEllipse(QPointF(56, 48), 28, 28);
    }
    p.end();
    return image;
}

// What a built-in transition shows halfway: the mix of the two pictures,
// black (through black), or one picture half faded from or to black.
QImage HalfwayPicture(const char* name, const QImage& a, const QImage& b)
{
    QImage image = Canvas(kDummyWidth, kDummyHeight, Qt::black);
    QPainter p(&image);
    const std::string kind = name;
    if (kind == "crossfade") {
        p.drawImage(0, 0, a);
        p.setOpacity(0.5);
        p.drawImage(0, 0, b);
    } else if (kind == "fadein" || kind == "fadeout") {
        p.setOpacity(0.5);
        p.drawImage(0, 0, kind == "fadein" ? b : a);
    }
    p.end();
    return image;
}

// The ruler band behind a slideshow's time scale: a recessed dark face
// that the light ticks and labels read on, under a hairline. The band
// starts 2 pixels left of the window; the time scale meets the left piece
// from its sixth column and the right piece up to its eleventh.
QImage DrawRulerBand(int piece)
{
    const QColor face = colors::Pressed;
    const int width = piece == 1 ? 991 : (piece == 0 ? 16 : 15);
    QImage image = Canvas(width, 51, colors::Window);
    const QRect body = piece == 0 ? QRect(5, 0, width - 5, 51) : (piece == 1 ? QRect(0, 0, width, 51) : QRect(0, 0, 11, 51));
    QPainter p(&image);
    p.fillRect(body, face);
    p.fillRect(QRect(body.left(), 0, body.width(), 1), colors::Line);
    p.end();
    return image;
}

// The overview bar of a slideshow: a sunken groove, and its thumb, a raised
// pill with an accent line. Both are stretched between their end caps.
QImage DrawOverviewPiece(bool thumb)
{
    QImage image = Canvas(64, 16, colors::Panel);
    QPainter p(&image);
    Prepare(p);
    p.setPen(QPen(colors::Line, 1.0));
    p.setBrush(colors::Pressed);
    p.drawRoundedRect(QRectF(0.5, 0.5, 63, 15), 4, 4);
    if (thumb) {
        p.setBrush(colors::Hover);
        p.drawRoundedRect(QRectF(1.5, 2.5, 61, 11), 4, 4);
        p.fillRect(QRectF(8, 7, 48, 2), colors::Accent);
    }
    p.end();
    return image;
}

// The file manager's frame: the top bar with the parent-folder button (its
// normal, hover and pressed faces in three pictures of the whole bar) and
// the recessed path display, the bottom and side edges, and the track and
// thumb pictures of its scroll bars. The frame is 864 x 300 as drawn (its
// size beside the monitor of a 1280 x 800 main window): the top (28), side
// (258) and bottom (14) heights add up to it.
//
// A scroll bar is cut from two pictures of its edge: the track picture
// holds the groove and the page buttons as they rest, the thumb picture the
// thumb (stretched between its 4-pixel ends along the bar) and the pressed
// buttons. Both are the edge picture elsewhere.
enum class Arrow { Left, Right, Up, Down };

void DrawPageButton(QPainter& p, const QRectF& rect, Arrow arrow, bool pressed)
{
    p.save();
    p.setPen(QPen(pressed ? colors::Accent : colors::Line, 1.0));
    p.setBrush(pressed ? colors::Pressed : colors::Raised);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    // A small solid triangle, optically centred.
    QPointF const c = rect.center();
    double const s = 2.5;
    QPolygonF triangle;
    switch (arrow) {
    case Arrow::Left: triangle << c + QPointF(-s + 0.5, 0) << c + QPointF(s * 0.6 + 0.5, -s) << c + QPointF(s * 0.6 + 0.5, s); break;
    case Arrow::Right: triangle << c + QPointF(s - 0.5, 0) << c + QPointF(-s * 0.6 - 0.5, -s) << c + QPointF(-s * 0.6 - 0.5, s); break;
    case Arrow::Up: triangle << c + QPointF(0, -s + 0.5) << c + QPointF(-s, s * 0.6 + 0.5) << c + QPointF(s, s * 0.6 + 0.5); break;
    case Arrow::Down: triangle << c + QPointF(0, s - 0.5) << c + QPointF(-s, -s * 0.6 - 0.5) << c + QPointF(s, -s * 0.6 - 0.5); break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? colors::Accent : colors::Text);
    p.drawPolygon(triangle);
    p.restore();
}

// The groove of a bar: recessed, with round ends.
void DrawScrollGroove(QPainter& p, const QRectF& bar)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colors::Window);
    p.drawRoundedRect(bar, 3, 3);
    p.restore();
}

// The thumb over its groove: a raised pill inset 2 pixels across the bar,
// its round ends inside the 4 pixels that are never stretched.
void DrawScrollThumb(QPainter& p, const QRectF& bar, bool horizontal)
{
    DrawScrollGroove(p, bar);
    p.save();
    QRectF const pill = horizontal ? bar.adjusted(0.5, 2.5, -0.5, -2.5) : bar.adjusted(2.5, 0.5, -2.5, -0.5);
    p.setPen(QPen(colors::Disabled, 1.0));
    p.setBrush(colors::Hover);
    p.drawRoundedRect(pill, 3, 3);
    p.restore();
}

struct ScrollParts {
    const char* bar;
    const char* back;
    const char* forward;
    Arrow backArrow;
    Arrow forwardArrow;
    bool horizontal;
};

// The edge picture `edge` with one scroll bar and its two page buttons.
QImage ScrollPicture(const QImage& edge, const ScrollParts& parts, bool thumb)
{
    QImage image = edge.copy();
    QPainter p(&image);
    Prepare(p);
    QRectF const bar = Rect("INPUT_SECTION", parts.bar);
    if (thumb)
        DrawScrollThumb(p, bar, parts.horizontal);
    else
        DrawScrollGroove(p, bar);
    DrawPageButton(p, Rect("INPUT_SECTION", parts.back), parts.backArrow, thumb);
    DrawPageButton(p, Rect("INPUT_SECTION", parts.forward), parts.forwardArrow, thumb);
    p.end();
    return image;
}

void DrawFileManagerFrame(const std::filesystem::path& root)
{
    constexpr int kWidth = 864, kTop = 28, kSide = 258, kBottom = 14, kEdge = 14;
    const QRectF button(8, 4, 24, 20);
    const QRectF path(36, 4, 820, 20);
    const struct { const char* name; ButtonState state; } tops[] = {
        { "InputTop.bmp", ButtonState::Normal },
        { "FilemanagerTopH.bmp", ButtonState::Hover },
        { "FilemanagerTopD.bmp", ButtonState::Pressed },
    };
    for (const auto& top : tops) {
        QImage image = Canvas(kWidth, kTop, colors::Panel);
        {
            QPainter p(&image);
            Prepare(p);
            p.fillRect(QRectF(0, kTop - 1, kWidth, 1), colors::Line);
            DrawButtonFace(p, button, top.state);
            DrawGlyph(p, button, Glyph::Folder, colors::Text, 14);
            // An up arrow on the folder: the parent folder.
            QPen pen(colors::Accent, 1.5);
            p.setPen(pen);
            QPointF const c = button.center() + QPointF(4, -2);
            p.drawLine(c + QPointF(0, 4), c + QPointF(0, -3));
            p.drawLine(c + QPointF(-2.5, -0.5), c + QPointF(0, -3));
            p.drawLine(c + QPointF(2.5, -0.5), c + QPointF(0, -3));
            p.setPen(colors::Line);
            p.setBrush(colors::Pressed);
            p.drawRoundedRect(path.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        }
        Save(root / top.name, image);
    }
    // The bottom edge: its line towards the panes on top.
    QImage bottom = Canvas(kWidth, kBottom, colors::Panel);
    QPainter(&bottom).fillRect(QRectF(0, 0, kWidth, 1), colors::Line);
    Save(root / "InputBottomU.bmp", bottom);
    ScrollParts const horizontal { "INPUT_SCROLLBAR_0", "SCROLLBTN_0", "SCROLLBTN_1", Arrow::Left, Arrow::Right, true };
    Save(root / "InputBottomH.bmp", ScrollPicture(bottom, horizontal, false));
    Save(root / "InputBottomD.bmp", ScrollPicture(bottom, horizontal, true));
    // The side edges: the line on the side of the panes. The bars count
    // upwards, so the forward button is the upper one.
    for (bool const left : { true, false }) {
        QImage edge = Canvas(kEdge, kSide, colors::Panel);
        QPainter(&edge).fillRect(QRectF(left ? kEdge - 1 : 0, 0, 1, kSide), colors::Line);
        Save(root / (left ? "filemanagerleftu.bmp" : "InputRightU.bmp"), edge);
        ScrollParts const vertical = left
            ? ScrollParts { "INPUT_SCROLLBAR_3", "SCROLLBTN_7", "SCROLLBTN_6", Arrow::Down, Arrow::Up, false }
            : ScrollParts { "INPUT_SCROLLBAR_1", "SCROLLBTN_3", "SCROLLBTN_2", Arrow::Down, Arrow::Up, false };
        Save(root / (left ? "FilemanagerLeftH.bmp" : "InputRightH.bmp"), ScrollPicture(edge, vertical, false));
        Save(root / (left ? "filemanagerLeftD.bmp" : "InputRightD.bmp"), ScrollPicture(edge, vertical, true));
    }
}

// Fader tracks (a 4-pixel line in the separator colour on the panel) and
// their thumbs (round-cornered, the accent one marking the default
// position; the magenta corners are left out when drawn).
void DrawFaders(const std::filesystem::path& folder)
{
    QImage tracks = Canvas(160, 136, colors::Panel);
    {
        QPainter p(&tracks);
        Prepare(p);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::Line);
        QRectF h = Rect("FADERS", "TRACK_H");
        p.drawRoundedRect(QRectF(h.left() + 4, h.center().y() - 2, h.width() - 8, 4), 2, 2);
        QRectF v = Rect("FADERS", "TRACK_V");
        p.drawRoundedRect(QRectF(v.center().x() - 2, v.top() + 4, 4, v.height() - 8), 2, 2);
    }
    Save(folder / "Faders.bmp", tracks);

    QImage thumbs = Canvas(160, 136, colors::Key);
    {
        QPainter p(&thumbs);
        Prepare(p);
        QRectF h = Rect("FADERS", "THUMB_H");
        QRectF v = Rect("FADERS", "THUMB_V");
        v.translate(0, Rect("FADERS", "TRACK_V").top());
        const QRectF pieces[4] = { h, h.translated(h.width(), 0), v, v.translated(0, v.height()) };
        for (int i = 0; i < 4; ++i) {
            bool atDefault = i % 2 == 1;
            p.setPen(QPen(atDefault ? colors::AccentPressed : colors::Line, 1.0));
            p.setBrush(atDefault ? colors::Accent : colors::Text);
            p.drawRoundedRect(pieces[i].adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
        }
    }
    // Antialiased edges against magenta would leave pink fringes; only
    // pure key pixels or pure thumb colours stay.
    for (int y = 0; y < thumbs.height(); ++y)
        for (int x = 0; x < thumbs.width(); ++x) {
            QColor c = thumbs.pixelColor(x, y);
            if (c != colors::Key && c.red() > 200 && c.blue() > 200 && c.green() < 200)
                thumbs.setPixelColor(x, y, colors::Key);
        }
    Save(folder / "FaderThumbs.bmp", thumbs);
}

void DrawButtons(const std::filesystem::path& folder)
{
    const std::pair<const char*, ButtonState> states[] = { { "Buttons.bmp", ButtonState::Normal },
                                                           { "ButtonsS.bmp", ButtonState::Pressed },
                                                           { "ButtonsH.bmp", ButtonState::Hover },
                                                           { "ButtonsD.bmp", ButtonState::Base } };
    for (const auto& [name, state] : states) {
        QImage image = Canvas(160, 52, colors::Panel);
        QPainter p(&image);
        Prepare(p);
        QRectF button = Rect("BUTTONS", "BUTTON");
        QRectF icon = Rect("BUTTONS", "ICON_BUTTON");
        if (state == ButtonState::Base) {
            // Disabled: a flat face with a muted outline and glyph.
            p.setPen(QPen(colors::Line, 1.0));
            p.setBrush(colors::Panel);
            p.drawRoundedRect(button.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            p.drawRoundedRect(icon.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            p.setPen(colors::Disabled);
            p.setFont(Font(12));
            p.drawText(button, Qt::AlignCenter, "Disabled");
            DrawGlyph(p, icon, Glyph::Play, colors::Disabled, 16);
        } else {
            DrawButtonFace(p, button, state, true);
            DrawButtonFace(p, icon, state, true);
            DrawGlyph(p, icon, Glyph::Play, state == ButtonState::Pressed ? colors::Text : colors::Accent, 16);
        }
        QRectF text = Rect("BUTTONS", "STATIC_BKG");
        p.setPen(QPen(colors::Line, 1.0));
        p.setBrush(colors::Pressed);
        p.drawRoundedRect(text.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        p.end();
        Save(folder / name, image);
    }
}

bool WriteSurfaceIni(const std::filesystem::path& path)
{
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "; Vistrel's default skin: named rectangles (left,top,right,bottom) of the\n"
               "; skinned windows. Drawn and written by vistrel_generate_skin.\n";
        std::string section;
        for (const Entry& entry : SurfaceEntries()) {
            if (entry.section != section) {
                section = entry.section;
                out << "\n[" << section << "]\n";
            }
            out << entry.key << "=" << entry.value << "\n";
        }
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

}  // namespace

// The object picture: the arranger cuts its three 12 x 8 object handles
// (left, right, centre) from the bottom 8 rows; the rest is key colour.
QImage DrawObjectPicture()
{
    QImage image(64, 24, QImage::Format_RGB32);
    image.fill(colors::Key);
    QPainter p(&image);
    Prepare(p);
    p.setPen(Qt::NoPen);
    const int lefts[3] = { 0, 64 - 12, 64 / 2 - 5 };
    for (int left : lefts) {
        p.fillRect(QRect(left, 16, 12, 8), colors::Key);
        p.setBrush(colors::Accent);
        p.drawRoundedRect(QRectF(left + 2, 17, 8, 6), 2, 2);
    }
    return image;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vistrel_generate_skin <Bitmaps folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    std::filesystem::path root = argv[1];
    std::filesystem::path folder = root / "Default";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "vistrel_generate_skin: cannot create %s\n", folder.c_str());
        return 1;
    }
    DrawDialogFrame(root);
    DrawSplash(root);
    DrawMainFramePictures(root);
    DrawFileManagerFrame(root);
    Save(root / "object.bmp", DrawObjectPicture());
    Save(root / "Palette.bmp", skin::DrawPaletteTable());
    const std::pair<const char*, ButtonState> backgrounds[] = { { "MainFrameBkg.bmp", ButtonState::Base },
                                                                { "MainFrameBkgU.bmp", ButtonState::Normal },
                                                                { "MainFrameBkgS.bmp", ButtonState::Pressed },
                                                                { "MainFrameBkgH.bmp", ButtonState::Hover } };
    for (const auto& [name, state] : backgrounds)
        Save(root / name, DrawBackground(state));
    for (bool small : { false, true }) {
        std::string suffix = small ? "800" : "";
        Save(folder / ("sb_slide" + suffix + ".bmp"), DrawSlide(small, 0));
        Save(folder / ("sb_slide_selected" + suffix + ".bmp"), DrawSlide(small, 1));
        Save(folder / ("sb_slide_dragdrop" + suffix + ".bmp"), DrawSlide(small, 2));
        Save(folder / ("sb_transition_default" + suffix + ".bmp"), DrawTransition(small));
    }
    const QImage dummyA = DrawDummy(false), dummyB = DrawDummy(true);
    Save(root / "Dummy_A.bmp", dummyA);
    Save(root / "Dummy_B.bmp", dummyB);
    Save(root / "Black.bmp", Canvas(kDummyWidth, kDummyHeight, Qt::black));
    for (const char* name : { "crossfade", "thrublack", "fadein", "fadeout" })
        for (bool small : { false, true })
            Save(folder / ("sb_transition_" + std::string(name) + (small ? "800" : "") + ".bmp"),
                DrawTransition(small, HalfwayPicture(name, dummyA, dummyB)));
    DrawFaders(folder);
    DrawButtons(folder);
    Save(folder / "fx_icon.bmp", DrawEffectIcon(false, false));
    Save(folder / "fx_icon_selected.bmp", DrawEffectIcon(false, true));
    Save(folder / "fx_icon2.bmp", DrawEffectIcon(true, false));
    Save(folder / "fx_icon2_selected.bmp", DrawEffectIcon(true, true));
    Save(folder / "sb_row_odd.bmp", DrawStoryboardRow(true));
    Save(folder / "sb_row_even.bmp", DrawStoryboardRow(false));
    const char* bands[] = { "ruler_bkg_left.bmp", "ruler_bkg_middle.bmp", "ruler_bkg_right.bmp" };
    for (int piece = 0; piece < 3; ++piece)
        Save(folder / bands[piece], DrawRulerBand(piece));
    Save(folder / "overview_bar.bmp", DrawOverviewPiece(false));
    Save(folder / "overview_thumb.bmp", DrawOverviewPiece(true));
    if (!skin::DrawToolControlPictures(root))
        g_ok = false;
    if (!skin::DrawMixerPictures(root))
        g_ok = false;
    if (!skin::DrawHelpPictures(root))
        g_ok = false;
    if (!WriteSurfaceIni(folder / "Surface.ini")) {
        std::fprintf(stderr, "vistrel_generate_skin: cannot write Surface.ini\n");
        return 1;
    }
    return g_ok ? 0 : 1;
}
