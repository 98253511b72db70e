#include "shell/arranger/DrawingHelpers.h"

#include "platform/gdi/GdiObjects.h"

namespace vistrel {

win::COLORREF MixColors(win::COLORREF a, win::COLORREF b, int percent)
{
    auto mix = [&](int shift) {
        const int ca = int((a >> shift) & 0xFF);
        const int cb = int((b >> shift) & 0xFF);
        return win::COLORREF((ca * percent + cb * (100 - percent)) / 100) << shift;
    };
    return mix(0) | mix(8) | mix(16);
}

void DrawTextFitted(gdi::DeviceContext& dc, const std::string& text, const win::RECT& rect, win::UINT format)
{
    const int width = rect.right - rect.left;
    if (width <= 0)
        return;
    std::string shown = text;
    while (!shown.empty() && dc.GetTextExtent(shown).cx > width) {
        shown.pop_back();
        // Never leave half a UTF-8 character.
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back();
        if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0)
            shown.pop_back();
    }
    if (shown.empty())
        return;
    dc.DrawText(shown, rect, format | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
}

void DrawKeyedPicture(gdi::DeviceContext& dc, int x, int y, const QImage& picture, win::COLORREF key)
{
    if (picture.isNull())
        return;
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = gdi::ToQColor(key).rgb() & 0xFFFFFF;
    for (int row = 0; row < keyed.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(row));
        for (int col = 0; col < keyed.width(); ++col)
            if ((line[col] & 0xFFFFFF) == keyRgb)
                line[col] = 0;
    }
    // Earlier copies may have left the painter replacing pixels; keyed
    // pixels must leave the target as it is.
    QPainter& painter = dc.Painter();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(x, y, keyed);
    dc.MarkDrawn(QRect(x, y, keyed.width(), keyed.height()));
}

const QFont& ObjectLabelFont()
{
    static const QFont font = [] {
        gdi::LogFont lf;
        lf.height = -10;
        lf.faceName = "Arial";
        return gdi::MakeFont(lf);
    }();
    return font;
}

} // namespace vistrel
