// The storyboard's drag image: built from a picture in three parts at the
// size of its rectangle, and kept inside the storyboard's area.

#include "shell/arranger/BigCursor.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace vistrel;

// Each edge keeps four columns at whatever width is asked for; only the middle is stretched or
// squeezed to fill the rest.
TEST(BigCursor, EdgesKeepTheirFourColumnsAndTheMiddleStretches)
{
    // 20 x 10: four red columns, twelve green, four blue.
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::green);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 4; ++x) {
            picture.setPixel(x, y, qRgb(255, 0, 0));
            picture.setPixel(19 - x, y, qRgb(0, 0, 255));
        }
    struct Case {
        int width, height;
    };
    // The widths cover enlarging, copying at the same size and shrinking. At 11 the edges take 4 +
    // 4 columns, so the twelve green ones are squeezed into columns 4 to 6, and the sampled column
    // 11 / 2 = 5 lies among them.
    for (const Case c : { Case { 60, 30 }, Case { 20, 10 }, Case { 11, 4 } }) {
        const QImage image = BuildDragImage(picture, c.width, c.height);
        // This has to stop the test on failure, since the loops below read pixels by the requested
        // size and would leave a smaller image.
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(image.pixel(x, y), qRgb(255, 0, 0)) << c.width << " at " << x << "," << y;
                EXPECT_EQ(image.pixel(c.width - 1 - x, y), qRgb(0, 0, 255)) << c.width << " at " << x << "," << y;
            }
            EXPECT_EQ(image.pixel(c.width / 2, y), qRgb(0, 255, 0)) << c.width;
        }
    }
    // A null picture or a target without width gives a null image, so callers have to be ready for
    // one.
    EXPECT_TRUE(BuildDragImage(QImage(), 10, 10).isNull());
    EXPECT_TRUE(BuildDragImage(picture, 0, 10).isNull());
}

TEST(BigCursor, KeyColouredPixelsLetTheBackgroundShow)
{
    // RGB32 holds no transparency of its own, so a clear pixel in the result can only come from
    // the key.
    QImage picture(12, 6, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 255));
    picture.setPixel(0, 0, qRgb(10, 20, 30));
    const QImage keyed = BuildDragImage(picture, 12, 6, kDragImageKey);
    EXPECT_EQ(qAlpha(keyed.pixel(6, 3)), 0);
    EXPECT_EQ(keyed.pixel(0, 0), qRgb(10, 20, 30));
    const QImage opaque = BuildDragImage(picture, 12, 6);
    EXPECT_EQ(opaque.pixel(6, 3), qRgb(255, 0, 255));
}

TEST(BigCursor, AStretchedKeyedPictureBlendsItsEdgesWithNothingNotWithTheKey)
{
    // A grey frame around a key-coloured middle, stretched to six times
    // its width: the smooth stretch leaves no pinkish pixel.
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 6 || x >= 14 || y < 2 || y >= 8)
                picture.setPixel(x, y, qRgb(90, 90, 90));
    // ARGB32 keeps colours unmultiplied by alpha, so faint edge pixels are judged by their real
    // colour.
    const QImage keyed = BuildDragImage(picture, 120, 30, kDragImageKey).convertToFormat(QImage::Format_ARGB32);
    int pink = 0, clear = 0;
    for (int y = 0; y < keyed.height(); ++y)
        for (int x = 0; x < keyed.width(); ++x) {
            const QRgb p = keyed.pixel(x, y);
            clear += qAlpha(p) == 0 ? 1 : 0;
            // The frame's grey has equal red and green. Mixed half and half with the key it would
            // be about 172 red and 45 green, well over the margin of 40.
            pink += qAlpha(p) > 0 && qRed(p) > qGreen(p) + 40 ? 1 : 0;
        }
    EXPECT_GT(clear, 0) << "the middle lets the background show";
    EXPECT_EQ(pink, 0) << "no pixel mixes the frame with the key colour";
}

TEST(BigCursor, TheImageIsMovedIntoTheStoryboardArea)
{
    // The size of the rectangle is kept and only its position changes: 950 lies 50 past the right
    // edge 900, so both left and right go back by 50.
    const win::RECT area { 100, 50, 900, 400 };
    struct Case {
        const char* what;
        win::RECT rect, want;
    };
    const Case cases[] = {
        { "inside", { 200, 100, 300, 180 }, { 200, 100, 300, 180 } },
        { "partly above: down, left unchanged", { 200, 20, 300, 100 }, { 200, 50, 300, 130 } },
        { "left of it", { 60, 100, 160, 180 }, { 100, 100, 200, 180 } },
        { "right of it", { 850, 100, 950, 180 }, { 800, 100, 900, 180 } },
        { "below it", { 200, 350, 300, 430 }, { 200, 320, 300, 400 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveIntoArea(c.rect, area), c.want) << c.what;
    EXPECT_EQ(StoryboardArea(nullptr), (win::RECT { 0, 0, 1024, 768 })) << "outside any slideshow";
}

} // namespace
