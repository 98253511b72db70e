#include "shell/arranger/DrawingHelpers.h"

#include "platform/gdi/DeviceContext.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// The rightmost column with ink of `text` drawn at x 0 in the ruler font.
int InkRight(const std::string& text)
{
    QImage image(400, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    gdi::DeviceContext dc(image);
    dc.SelectFont(RulerTextFont());
    dc.SetTextColor(0);
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.TextOut(0, 5, text);
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != QColor(Qt::white).rgb())
                right = std::max(right, x);
    return right;
}

TEST(ProjektTextWidth, MeasuresTheTextAsDrawnInTheArrangerFont)
{
    struct Case { const char* text; };
    const Case cases[] = { { "1:01" }, { "WWWW" }, { "iiii" }, { "Ölé 12.000" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int width = GetProjektTextWidth(nullptr, c.text);
        EXPECT_EQ(width, GetAppFontTextWidth(c.text));
        // The ink ends inside the measured width, and not far before it.
        const int ink = InkRight(c.text);
        EXPECT_LT(ink, width);
        EXPECT_GE(ink, width - 4);
    }
    EXPECT_GT(GetProjektTextWidth(nullptr, "WWWW"), GetProjektTextWidth(nullptr, "iiii"));
    EXPECT_EQ(GetProjektTextWidth(nullptr, ""), 0);
}

}  // namespace
}  // namespace vistrel
