// The storyboard's insertion mark drawn on a plain picture: two red
// triangles and a line broken over the transition band.

#include "controls/InsertionMarkDrawing.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    TEST(InsertionMarkDrawing, HasTwoTrianglesAndABrokenLine)
    {
        QImage image(60, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            gdi::DeviceContext dc(image);
            InsertionMark mark;
            mark.x = 30;
            mark.top = 10;
            mark.bottom = 110;
            mark.gapTop = 50;
            mark.gapBottom = 70;
            DrawInsertionMark(dc, mark);
        }
        const auto red = [&](int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); };
        // The top triangle points down, 6 pixels deep; the bottom one up, 7.
        EXPECT_TRUE(red(26, 11) && red(34, 11) && red(30, 15));
        EXPECT_FALSE(red(30, 17) && red(27, 16)) << "the top triangle ends at its tip";
        EXPECT_TRUE(red(25, 109) && red(35, 109) && red(30, 104));
        for (int y = 13; y < 107; ++y)
            EXPECT_EQ(red(30, y), y < 50 || y >= 70) << y;
        EXPECT_FALSE(red(31, 30)) << "the line is one pixel wide";
        EXPECT_FALSE(red(10, 60));
    }

} // namespace
} // namespace vistrel
