#include "resources/skin/PalettePainter.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace skin {

namespace {

    /// The brightness a column stands for, 0 (black, column 767) to 1
    /// (white, column 2); the two columns left of that are never looked up
    /// and repeat the white end.
    double Brightness(int column) { return std::clamp((767.0 - column) / 765.0, 0.0, 1.0); }

    QColor PaletteColour(int row, double t)
    {
        double const hue = std::fmod(row * 360.0 / 160.0 + 270.0 * t, 360.0);
        return QColor::fromHsvF(float(hue / 360.0), 0.85f, float(0.08 + 0.92 * t));
    }

    QColor DifferenceColour(int row, double t)
    {
        double const hue = std::fmod((row - 160) * 3.6 + 50.0 * t, 360.0);
        double const value = std::min(1.0, 1.5 * t);
        double const saturation = t < 0.7 ? 1.0 : std::clamp(1.0 - (t - 0.7) / 0.3, 0.0, 1.0);
        return QColor::fromHsvF(float(hue / 360.0), float(saturation), float(value));
    }

} // namespace

QImage DrawPaletteTable()
{
    QImage table(kPaletteColumns, kPaletteRows, QImage::Format_RGB32);
    for (int row = 0; row < kPaletteRows; ++row) {
        auto* line = reinterpret_cast<QRgb*>(table.scanLine(kPaletteRows - 1 - row));
        for (int column = 0; column < kPaletteColumns; ++column) {
            double const t = Brightness(column);
            line[column] = (row < 160 ? PaletteColour(row, t) : DifferenceColour(row, t)).rgb();
        }
    }
    return table;
}

} // namespace skin
