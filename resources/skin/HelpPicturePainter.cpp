/*
 * Paints a set of 320 by 240 help images and saves them as JPEG files in a Help folder below a
 * given root. A table pairs each file name with a glyph function, and the same backdrop code runs
 * for every entry before its glyph is called. Glyphs share one contract: they get a painter whose
 * origin is the centre of the panel and draw around it. That painter still carries the backdrop's
 * pen and brush, so a glyph sets what it needs before drawing. Each picture has its own image and
 * painter, so no state passes from one glyph to the next.
 */
#include "resources/skin/HelpPicturePainter.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace skin {

namespace {

    const QColor kAccent(0x4A, 0x9E, 0xFF);
    const QColor kLight(0xE8, 0xE9, 0xEB);
    const QColor kShade(0x3A, 0x3E, 0x44);

    using HelpGlyph = std::function<void(QPainter&)>;

    // The picture: a dark gradient, a rounded panel behind the glyph (drawn
    // around the point 160, 88) and a band at the bottom for the text.
    QImage HelpPicture(const HelpGlyph& glyph)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient background(0, 0, 0, 240);
        background.setColorAt(0.0, QColor(0x2A, 0x2D, 0x33));
        background.setColorAt(1.0, QColor(0x14, 0x15, 0x18));
        // A new QImage holds undefined pixels, so this fill has to cover the whole image before
        // anything else is drawn.
        p.fillRect(image.rect(), background);
        p.setPen(QPen(kShade, 2));
        p.setBrush(QColor(0x1F, 0x21, 0x25));
        p.drawRoundedRect(QRectF(90, 22, 140, 132), 14, 14);
        // The band runs from 166 to the bottom edge (166 + 74 = 240). Its alpha of 110 darkens the
        // gradient instead of hiding it.
        p.fillRect(QRect(0, 166, 320, 74), QColor(0, 0, 0, 110));
        // This is the panel's centre: 90 + 140 / 2 = 160 and 22 + 132 / 2 = 88. Glyphs therefore
        // have 70 units to each side and 66 up and down before they leave the panel.
        p.translate(160, 88);
        glyph(p);
        return image;
    }

    void Folder(QPainter& p, const QColor& colour)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(colour.darker(130));
        p.drawRoundedRect(QRectF(-44, -34, 40, 16), 4, 4);
        p.setBrush(colour);
        // Drawn after the tab, whose lower 8 units it covers, so only a darker strip from -34 to
        // -26 shows.
        p.drawRoundedRect(QRectF(-44, -26, 88, 60), 6, 6);
    }

    void Wave(QPainter& p)
    {
        QPainterPath path;
        path.moveTo(-48, 0);
        for (int x = -48; x <= 48; x += 2) {
            // Tapers the wave from full height at x = 0 to about 0.14 at x = 48. The divisor must
            // stay above 48 or the ends would reach zero or flip. For x = 4 the factor is 0.93 and
            // y is about 27.
            double const envelope = 1.0 - std::abs(x) / 56.0;
            path.lineTo(x, 30 * envelope * std::sin(x * 0.35));
        }
        p.setPen(QPen(kAccent, 4, Qt::SolidLine, Qt::RoundCap));
        // Without this the panel's brush would fill the open path.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    void Frames(QPainter& p)
    {
        p.setPen(QPen(kLight, 3));
        p.setBrush(kShade);
        p.drawRect(QRectF(-46, -36, 60, 44));
        p.setBrush(kAccent);
        p.drawRect(QRectF(-14, -8, 60, 44));
    }

    void FilmStrip(QPainter& p)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(kLight);
        p.drawRoundedRect(QRectF(-50, -30, 100, 60), 4, 4);
        // Same colour as the panel, so the squares look like holes punched through the strip.
        p.setBrush(QColor(0x1F, 0x21, 0x25));
        for (int x = -44; x < 44; x += 14) {
            p.drawRect(QRectF(x, -26, 8, 8));
            p.drawRect(QRectF(x, 18, 8, 8));
        }
        p.setBrush(kAccent);
        p.drawRect(QRectF(-40, -14, 36, 28));
        p.drawRect(QRectF(4, -14, 36, 28));
    }

    void Title(QPainter& p)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(78);
        p.setFont(font);
        p.setPen(kAccent);
        p.drawText(QRectF(-60, -52, 120, 104), Qt::AlignCenter, QStringLiteral("T"));
    }

    void Star(QPainter& p)
    {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            // Starts straight up, as y grows downwards, and turns 36 degrees per step. Even steps
            // give tips at radius 44, odd ones notches at 18: i = 0 is (0, -44), i = 1 about
            // (10.6, -14.6).
            double const angle = -M_PI / 2 + i * M_PI / 5;
            double const radius = i % 2 ? 18 : 44;
            QPointF const point(radius * std::cos(angle), radius * std::sin(angle));
            i ? star.lineTo(point) : star.moveTo(point);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawPath(star);
    }

    void Record(QPainter& p)
    {
        p.setPen(QPen(kLight, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 44, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x3C, 0x3C));
        p.drawEllipse(QPointF(0, 0), 30, 30);
    }

    void PictureFrame(QPainter& p)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC8, 0x9B, 0x3C));
        p.drawRect(QRectF(-50, -40, 100, 80));
        p.setBrush(kAccent.darker(150));
        p.drawRect(QRectF(-36, -26, 72, 52));
        p.setBrush(QColor(0x6F, 0xB8, 0x5A));
        QPolygonF hill;
        hill << QPointF(-36, 26) << QPointF(-10, -4) << QPointF(10, 14) << QPointF(22, 2) << QPointF(36, 26);
        p.drawPolygon(hill);
    }

    void Bars(QPainter& p)
    {
        p.setPen(Qt::NoPen);
        int const heights[] = { 30, 62, 44, 76, 52, 24 };
        for (int i = 0; i < 6; ++i) {
            // The hue must stay below 360; six bars run from 200 to 325, and the modulo only
            // matters if more are added.
            p.setBrush(QColor::fromHsv((200 + i * 25) % 360, 170, 240));
            // Subtracting the height from 40 stands all bars on one baseline: a height of 76
            // starts at y = -36.
            p.drawRoundedRect(QRectF(-48 + i * 17, 40 - heights[i], 12, heights[i]), 3, 3);
        }
    }

    void Disc(QPainter& p)
    {
        QRadialGradient shine(QPointF(-14, -14), 60);
        shine.setColorAt(0, QColor(0xF4, 0xF6, 0xF8));
        shine.setColorAt(1, QColor(0x9A, 0xA4, 0xB0));
        p.setPen(QPen(kShade, 2));
        p.setBrush(shine);
        p.drawEllipse(QPointF(0, 0), 48, 48);
        p.setBrush(QColor(0x1F, 0x21, 0x25));
        p.drawEllipse(QPointF(0, 0), 10, 10);
    }

    void Notes(QPainter& p, bool crossed)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(-22, 28), 14, 10);
        p.drawEllipse(QPointF(24, 20), 14, 10);
        p.setPen(QPen(kAccent, 5));
        p.drawLine(QPointF(-9, 28), QPointF(-9, -36));
        p.drawLine(QPointF(37, 20), QPointF(37, -44));
        p.drawLine(QPointF(-9, -36), QPointF(37, -44));
        // The stroke comes last so that it lies over the notes.
        if (crossed) {
            p.setPen(QPen(QColor(0xE0, 0x3C, 0x3C), 7, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(-46, -46), QPointF(46, 46));
        }
    }

} // namespace

// Returns false if at least one picture could not be written, but still tries the rest.
bool DrawHelpPictures(const std::filesystem::path& root)
{
    std::filesystem::path const folder = root / "Help";
    std::error_code error;
    // The error_code overload does not throw, and an existing folder is no error. If the folder
    // can't be made, the saves below fail and report it.
    std::filesystem::create_directories(folder, error);
    const std::pair<const char*, HelpGlyph> pictures[] = {
        { "help_afx", Wave },
        { "help_slide", Frames },
        { "help_takes", FilmStrip },
        { "help_title", Title },
        { "help_ifx", Star },
        { "help_myav", [](QPainter& p) { Folder(p, kAccent); } },
        { "help_myrecord", Record },
        { "help_border", PictureFrame },
        { "help_visuals", Bars },
        { "help_cd", Disc },
        { "help_soundpool", [](QPainter& p) { Notes(p, false); } },
        { "help_nosoundpool", [](QPainter& p) { Notes(p, true); } },
    };
    bool ok = true;
    for (const auto& [name, glyph] : pictures) {
        std::filesystem::path const file = folder / (std::string(name) + ".jpg");
        if (!HelpPicture(glyph).save(QString::fromStdString(file.string()), "JPG", 90)) {
            std::fprintf(stderr, "vistrel_generate_skin: cannot write %s\n", file.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace skin
