#include "platform/gdi/GdiObjects.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace gdi {

FaceMapping MapFaceName(const std::string& faceName)
{
    QString face = QString::fromStdString(faceName).trimmed().toLower();
    if (face == "arial black")
        return { "Liberation Sans", true };
    if (face == "small fonts")
        return { "DejaVu Sans", false };
    if (face == "courier" || face == "courier new")
        return { "Liberation Mono", false };
    if (face == "times new roman" || face == "times")
        return { "Liberation Serif", false };
    // Arial, MS Sans Serif, the system faces and an empty name.
    return { "Liberation Sans", false };
}

QFont MakeFont(const LogFont& font)
{
    FaceMapping face = MapFaceName(font.faceName);
    QFont qfont(face.family);
    qfont.setStyleStrategy(QFont::PreferAntialias);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    int weight = face.bold ? std::max(font.weight, FW_BOLD) : font.weight;
    // Qt's weights are the same scale (100..900).
    qfont.setWeight(QFont::Weight(std::clamp(weight == 0 ? FW_NORMAL : weight, 100, 900)));
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    qfont.setStrikeOut(font.strikeOut);
    int height = font.height == 0 ? -12 : font.height;
    if (height < 0) {
        qfont.setPixelSize(-height);
    } else {
        // A cell height: the character height is the part the face's em
        // takes of its ascent plus descent.
        qfont.setPixelSize(100);
        QFontMetricsF metrics(qfont);
        double cell = metrics.ascent() + metrics.descent();
        qfont.setPixelSize(std::max(1, int(std::lround(height * 100.0 / cell))));
    }
    if (font.width > 0) {
        QFontMetricsF metrics(qfont);
        double average = metrics.averageCharWidth();
        if (average > 0)
            qfont.setStretch(std::clamp(int(std::lround(font.width * 100.0 / average)), 1, 4000));
    }
    return qfont;
}

int PointsToHeight(int points) { return -int(std::lround(points * 96.0 / 72.0)); }

}  // namespace gdi
