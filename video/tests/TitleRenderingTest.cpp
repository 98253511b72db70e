/*
 * Draws titles and examines the result pixel by pixel: a picture with the colours and an 8-bit
 * plane that says where the title covers what lies below, 255 for covered and 0 for clear. Most
 * tests set a title's text and let RenderTitleToDIB or RerenderTitles put both images into the
 * title's source project. A new rendering can replace them, so they are fetched again after it.
 * The depth and shadow tests skip the text and give ComposeTitleEffects a small picture and mask
 * made by hand, where the expected pixels can be worked out.
 */
#include "video/tests/TitleFixture.h"

#include "imaging/PictureProjects.h"
#include "video/Titles.h"
#include "video/VideoFields.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/titles/TitleEffects.h"
#include "video/titles/TitleRendering.h"

#include <set>

namespace vistrel::testing {
namespace {

// Null as long as the title has no picture, for instance after rendering blank lines.
const PackedDIB* PictureOf(PlayListEntry* title) { return static_cast<const PackedDIB*>(title->sourceProjekt->picture); }
const PackedDIB* PlaneOf(PlayListEntry* title) { return static_cast<const PackedDIB*>(title->sourceProjekt->alphaPlane); }

// Takes y from the top, while the rows are stored from the bottom up: in a plane 24 rows high, y =
// 10 is stored row 13. The stride comes from DIBRowStride and not from the width, because DIB rows
// are padded to a multiple of four bytes.
int PlaneAt(const PackedDIB* plane, int x, int y)
{
    int64_t const stride = DIBRowStride(DIBWidth(plane), 8);
    return PackedDIBPixels(plane)[(DIBHeight(plane) - 1 - y) * stride + x];
}

class TitleRenderingTest : public TitleFixture {};

TEST_F(TitleRenderingTest, BlankLinesGiveNoPicture)
{
    PlayListEntry* title = AddTitle();
    ASSERT_EQ(CreateTitleRecord(title), 1);
    // Spaces and a tab count as blank too, so no line is left to draw.
    SetText(title, "\n  \n\t\n");
    EXPECT_EQ(RenderTitleToDIB(TitleScratchDocument(), title, 320, 240), 0);
    EXPECT_EQ(PictureOf(title), nullptr);
}

TEST_F(TitleRenderingTest, TextGivesAPictureOverTheKeyBackgroundAndItsPlane)
{
    PlayListEntry* title = AddTitle();
    ASSERT_EQ(CreateTitleRecord(title), 1);
    VideoFlags(*title) = kTitleBlackBackground;
    SetText(title, "\n\nHello\n\n");
    ASSERT_EQ(RenderTitleToDIB(TitleScratchDocument(), title, 320, 240), 1);
    const PackedDIB* picture = PictureOf(title);
    const PackedDIB* plane = PlaneOf(title);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(DIBWidth(picture), 320); // a wrapped title is as wide as the frame
    EXPECT_EQ(DIBWidth(plane), DIBWidth(picture));
    EXPECT_EQ(DIBHeight(plane), DIBHeight(picture));
    EXPECT_LT(DIBHeight(picture), 60); // one line: the blank lines are gone
    // The record keeps the frame size that was asked for, not the picture's: the height is 240
    // although the picture is less than 60 rows high.
    EXPECT_EQ(TitleOf(title)->renderedWidth, 320);
    EXPECT_EQ(TitleOf(title)->renderedHeight, 240);
    int letters = 0;
    for (int y = 0; y < DIBHeight(plane); ++y)
        for (int x = 0; x < DIBWidth(plane); ++x)
            if (PlaneAt(plane, x, y) == 255) {
                ++letters;
                // Text of automatic colour on black is drawn black: the
                // letters' colour is what the text says, the plane says where.
            } else {
                // kTitleSmoothText is not set, and the test accepts no value between 0 and 255.
                EXPECT_EQ(PlaneAt(plane, x, y), 0);
                EXPECT_EQ(PixelAt(picture, x, y), (std::array<int, 3> { 0, 0, 0 }));
            }
    // Without this an empty plane would pass the loop above.
    EXPECT_GT(letters, 50);
}

TEST_F(TitleRenderingTest, OutlineWithoutFillLeavesTheLettersTransparent)
{
    // A single-line title is trimmed to its letters, so the plain and the
    // outlined rendering line up: the outline adds its width plus one pixel
    // at the left and its width at the top.
    PlayListEntry* title = AddTitle();
    ASSERT_EQ(CreateTitleRecord(title), 1);
    VideoFlags(*title) = kTitleBlackBackground;
    title->titleWord = kTitleSingleLine;
    SetText(title, "O");
    ASSERT_EQ(RenderTitleToDIB(TitleScratchDocument(), title, 320, 240), 1);
    std::vector<std::pair<int, int>> letterPixels;
    for (int y = 0; y < DIBHeight(PlaneOf(title)); ++y)
        for (int x = 0; x < DIBWidth(PlaneOf(title)); ++x)
            if (PlaneAt(PlaneOf(title), x, y) == 255)
                letterPixels.push_back({ x, y });
    // Makes sure there are letter pixels to look up later; with none, the loop over them would
    // pass without testing anything.
    ASSERT_GT(letterPixels.size(), 20u);

    TitleRecord& r = *TitleOf(title);
    r.flags |= kTitleOutlineOn;
    r.outlineWidth = 3;
    r.outlineFill = 0;
    r.outlineColour = 0x0000FF; // red
    ASSERT_EQ(RenderTitleToDIB(TitleScratchDocument(), title, 320, 240), 1);
    const PackedDIB* plane = PlaneOf(title);
    const PackedDIB* picture = PictureOf(title);
    // With a width of 3 the letters move 3 + 1 = 4 columns to the right and 3 rows down, so a
    // pixel found at (5, 6) is now looked for at (9, 9). It must be clear, since the fill is off.
    for (auto [x, y] : letterPixels)
        ASSERT_EQ(PlaneAt(plane, x + 4, y + 3), 0) << x << "," << y;
    int ring = 0;
    for (int y = 0; y < DIBHeight(plane); ++y)
        for (int x = 0; x < DIBWidth(plane); ++x)
            if (PlaneAt(plane, x, y) == 255) {
                ++ring;
                // PixelAt gives blue, green, red, while the record's colour has red in its lowest
                // byte: 0x0000FF is expected as 0, 0, 255.
                EXPECT_EQ(PixelAt(picture, x, y), (std::array<int, 3> { 0, 0, 255 }));
            }
    // A transparent letter alone would also come from an empty plane, so the outline itself must
    // be there in some quantity.
    EXPECT_GT(ring, int(letterPixels.size()) / 2);
}

TEST_F(TitleRenderingTest, DepthIsPaintedAtItsRoundedOffsets)
{
    // One letter pixel at column 10, row 10 from the top of a 24 x 24 title
    // on black; depth dx 4, dy -2 paints (4,-1), (3,-1), (2,0), (1,0).
    PlayListEntry object {};
    VideoFlags(object) = kTitleBlackBackground;
    TitleRecord record;
    record.flags = kTitleDepthOn;
    record.depthDx = 4;
    // The rows match i * -2 / 4 plus 0.5, cut towards zero, for steps i of 1 to 4: step 4 gives
    // -1.5 and so -1, step 2 gives -0.5 and so 0. The farthest pixel therefore lies one row up,
    // not two.
    record.depthDy = -2;
    record.depthColour = 0x00FF00;
    PackedDIB* picture = AllocClearedFrameDIB(24, 24, 24);
    // The mask has 24 bits per pixel like the picture, unlike the 8-bit plane of a finished title,
    // so both can be addressed by the same lambda.
    PackedDIB* mask = AllocClearedFrameDIB(24, 24, 24);
    ASSERT_TRUE(picture && mask);
    auto pixel = [](PackedDIB* dib, int x, int y) {
        return PackedDIBPixels(dib) + (DIBHeight(dib) - 1 - y) * DIBRowStride(DIBWidth(dib), 24) + 3 * x;
    };
    std::memset(pixel(mask, 10, 10), 255, 3);
    // Grey 200 differs from the background and from the depth's green, so it shows whether the
    // letter keeps its own colour.
    std::memset(pixel(picture, 10, 10), 200, 3);
    ComposeTitleEffects(object, record, picture, mask);
    // The letter's position plus the four offsets: 10 + 4 and 10 - 1 give (14, 9), and 10 + 1 and
    // 10 + 0 give (11, 10).
    std::set<std::pair<int, int>> const depth { { 14, 9 }, { 13, 9 }, { 12, 10 }, { 11, 10 } };
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            bool const letter = x == 10 && y == 10;
            bool const extruded = depth.count({ x, y }) > 0;
            EXPECT_EQ(pixel(mask, x, y)[0], (letter || extruded) ? 255 : 0) << x << "," << y;
            if (extruded) {
                EXPECT_EQ(PixelAt(picture, x, y), (std::array<int, 3> { 0, 255, 0 })) << x << "," << y;
            }
        }
    // The depth lies behind the letter and must not paint over it.
    EXPECT_EQ(PixelAt(picture, 10, 10), (std::array<int, 3> { 200, 200, 200 }));
    // The test allocated both images, and ComposeTitleEffects changed them in place, so they are
    // freed here.
    FreeFrameDIB(picture);
    FreeFrameDIB(mask);
}

TEST_F(TitleRenderingTest, TheShadowFallsByItsOffsetToTheRightAndDown)
{
    // One letter pixel at column 10, row 10 from the top of a 24 x 24 title
    // on black; a shadow of dx 3, dy 2 lies at column 13, row 12, in the
    // shadow's colour, and nowhere else.
    PlayListEntry object {};
    VideoFlags(object) = kTitleBlackBackground;
    TitleRecord record;
    record.flags = kTitleShadowOn;
    record.shadowDx = 3;
    // A positive dy points down the picture, so the row grows from 10 to 12; the depth test's
    // negative dy goes up.
    record.shadowDy = 2;
    record.shadowColour = 0x00FF00;
    PackedDIB* picture = AllocClearedFrameDIB(24, 24, 24);
    PackedDIB* mask = AllocClearedFrameDIB(24, 24, 24);
    ASSERT_TRUE(picture && mask);
    auto pixel = [](PackedDIB* dib, int x, int y) {
        return PackedDIBPixels(dib) + (DIBHeight(dib) - 1 - y) * DIBRowStride(DIBWidth(dib), 24) + 3 * x;
    };
    std::memset(pixel(mask, 10, 10), 255, 3);
    std::memset(pixel(picture, 10, 10), 200, 3);
    ComposeTitleEffects(object, record, picture, mask);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            bool const letter = x == 10 && y == 10;
            bool const shadow = x == 13 && y == 12;
            // Checking the whole area also catches a shadow drawn upside down, which the bottom-up
            // rows would put at row 8.
            EXPECT_EQ(pixel(mask, x, y)[0], (letter || shadow) ? 255 : 0) << x << "," << y;
            if (shadow) {
                EXPECT_EQ(PixelAt(picture, x, y), (std::array<int, 3> { 0, 255, 0 })) << x << "," << y;
            }
        }
    EXPECT_EQ(PixelAt(picture, 10, 10), (std::array<int, 3> { 200, 200, 200 }));
    FreeFrameDIB(picture);
    FreeFrameDIB(mask);
}

TEST_F(TitleRenderingTest, HalfWidthFormatsRenderAtDoubleWidthAndHalve)
{
    PlayListEntry* title = AddTitle();
    ASSERT_EQ(CreateTitleRecord(title), 1);
    VideoFlags(*title) = kTitleBlackBackground;
    SetText(title, "Hello");
    // Serves as the reference: twice the width of the format tested below, at the same height.
    ASSERT_EQ(RenderTitleToDIB(TitleScratchDocument(), title, 704, 576), 1);
    int32_t const fullWidth = DIBWidth(PictureOf(title));
    int32_t const fullHeight = DIBHeight(PictureOf(title));

    // No title is passed: the call has to find the one made above. 352 is half of 704, so the
    // picture must come out half as wide as the reference, while the height stays the same.
    RerenderTitles(352, 576);
    ASSERT_NE(PictureOf(title), nullptr);
    EXPECT_EQ(DIBWidth(PictureOf(title)), fullWidth / 2);
    EXPECT_EQ(DIBHeight(PictureOf(title)), fullHeight);
    EXPECT_EQ(DIBWidth(PlaneOf(title)), fullWidth / 2);
    // The size asked for is recorded, not the doubled width of 704. The repeated call below asks
    // for these same numbers and must keep the picture.
    EXPECT_EQ(TitleOf(title)->renderedWidth, 352);
    EXPECT_EQ(TitleOf(title)->renderedHeight, 576);

    // The same size again renders nothing.
    const PackedDIB* before = PictureOf(title);
    RerenderTitles(352, 576);
    EXPECT_EQ(PictureOf(title), before);
}

} // namespace
} // namespace vistrel::testing
