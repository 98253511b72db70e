/*
 * Checks the time code that is painted into a frame: its place at the bottom or top edge, its
 * size, the glyph used for characters that are not digits, and when it is left out. The tests draw
 * into a CGraphicBuffers and then read the frame's pixels back. Colours and switches come from the
 * global settings, so they are set before each test and the time code is switched off after it.
 * The frame buffer's own rule, that an unchanged size keeps the picture, is tested at the end.
 */
#include "video/GraphicBuffers.h"

#include "editing/TimeFormats.h"
#include "engine/core/ProgramSettings.h"
#include "video/tests/RenderFixture.h"

namespace vistrel {
namespace {

using testing::PixelAt;

// Background (255, 0, 255) as blue, green, red bytes: a colour the digits
// never take, so painted glyph cells are easy to find.
constexpr int32_t kBack = 0x00FF00FF;

class TimeCodeTest : public testing::RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        Settings().TimeWindowFont = 0x00FFFFFF;
        Settings().TimeWindowBack = kBack;
        Settings().TimeWindowFlags = kTimeCodeOn;
        project = Slideshow().Project();
        // Positions count in samples unless a test chooses another format.
        project->timeFormat = kTimeFormatSamples;
    }
    void TearDown() override
    {
        Settings().TimeWindowFlags = 0;
        RenderFixture::TearDown();
    }

    // Columns of the bottom or top row whose pixel is the glyph background.
    int BackgroundColumns(const CGraphicBuffers& b, int row)
    {
        int n = 0;
        // Each matching pixel adds 1, so the result is 0 exactly when no glyph background lies in
        // that row.
        for (int x = 0; x < DIBWidth(b.Buffers().frame); ++x)
            n += PixelAt(b.Buffers().frame, x, row) == std::array<int, 3> { 255, 0, 255 };
        return n;
    }

    ProjektInfo* project = nullptr;
};

TEST_F(TimeCodeTest, DigitsTouchTheBottomEdgeOrTheTop)
{
    CGraphicBuffers b;
    b.Resize(640, 480);
    win::RECT const target { 0, 0, 640, 480 };
    b.DrawTimeCode(project, &target, 1234);
    EXPECT_GT(BackgroundColumns(b, 479), 0);
    EXPECT_EQ(BackgroundColumns(b, 0), 0);
    Settings().TimeWindowFlags = kTimeCodeOn | kTimeCodeAtTop;
    // Resizing clears the frame even when the size stays the same. Without it the digits drawn
    // before would still be in row 479 and the last check would fail.
    b.Resize(640, 480);
    b.DrawTimeCode(project, &target, 1234);
    EXPECT_GT(BackgroundColumns(b, 0), 0);
    EXPECT_EQ(BackgroundColumns(b, 479), 0);
}

TEST_F(TimeCodeTest, ATextWiderThanTheTargetIsNotDrawnAtAll)
{
    CGraphicBuffers b;
    b.Resize(160, 120);
    // Six digits do not fit into 20 pixels. The text has to be dropped as a whole, not cut off at
    // the edge.
    win::RECT const narrow { 0, 0, 20, 120 };
    b.DrawTimeCode(project, &narrow, 123456);
    EXPECT_EQ(BackgroundColumns(b, 119), 0);
    // The second reason for drawing nothing: the target is now wide enough, but the time code is
    // switched off.
    Settings().TimeWindowFlags = 0;
    win::RECT const wide { 0, 0, 160, 120 };
    b.DrawTimeCode(project, &wide, 1);
    EXPECT_EQ(BackgroundColumns(b, 119), 0);
}

TEST_F(TimeCodeTest, GlyphsFollowTheFrameSize)
{
    CGraphicBuffers b;
    b.Resize(320, 240);
    win::RECT target { 0, 0, 320, 240 };
    b.DrawTimeCode(project, &target, 5);
    // The glyphs take three tenths of the frame's height: 72 of 240 here, 144 of 480 below.
    EXPECT_EQ(b.GlyphHeight(), 72);
    b.Resize(640, 480);
    target = { 0, 0, 640, 480 };
    b.DrawTimeCode(project, &target, 5);
    EXPECT_EQ(b.GlyphHeight(), 144);
}

TEST_F(TimeCodeTest, AnyOtherCharacterIsDrawnWithTheColonGlyph)
{
    // Milliseconds with their unit: "0 ms" holds a space and letters.
    project->timeFormat = kTimeFormatMilliseconds;
    std::string const text = FormatPosition(*project, 0, 0, true);
    ASSERT_EQ(text, "0 ms");
    CGraphicBuffers one;
    one.Resize(640, 480);
    win::RECT const target { 0, 0, 640, 480 };
    one.DrawTimeCode(project, &target, 0);
    const FrameBuffers& f = one.Buffers();
    int const cell = one.GlyphWidth();
    // The text is centred, so its first cell starts at half of what four cells leave free of the
    // 640 columns.
    int const x0 = (640 - int(text.size()) * cell) / 2;
    int64_t const stride = DIBRowStride(640, 24);
    // Gives the first byte of character k in stored row y, at 3 bytes a pixel. Rows are stored
    // from the bottom up and the digits touch the bottom edge, so the first GlyphHeight() rows of
    // the buffer are those of the text.
    auto cellBytes = [&](int k, int y) { return PackedDIBPixels(f.frame) + y * stride + (x0 + k * cell) * 3; };
    bool digitDiffers = false;
    for (int y = 0; y < one.GlyphHeight(); ++y) {
        // Cell 1 is the space, cells 2 and 3 are "m" and "s"; all three must match byte for byte.
        for (int k = 2; k < 4; ++k)
            ASSERT_EQ(0, std::memcmp(cellBytes(1, y), cellBytes(k, y), size_t(cell) * 3)) << k << " " << y;
        // The "0" has to differ from the space somewhere; otherwise equal cells could just mean
        // that nothing was drawn.
        digitDiffers |= std::memcmp(cellBytes(0, y), cellBytes(1, y), size_t(cell) * 3) != 0;
    }
    EXPECT_TRUE(digitDiffers);
}

TEST_F(TimeCodeTest, EnsureSizeWithTheSameSizeKeepsThePicture)
{
    CGraphicBuffers b;
    b.EnsureSize(64, 48);
    PackedDIB* frame = b.Buffers().frame;
    // A mark in the first byte shows whether the pixels survive, besides the buffer's address.
    PackedDIBPixels(frame)[0] = 77;
    b.EnsureSize(64, 48);
    EXPECT_EQ(b.Buffers().frame, frame);
    EXPECT_EQ(PackedDIBPixels(b.Buffers().frame)[0], 77);
    b.EnsureSize(32, 48);
    EXPECT_EQ(DIBWidth(b.Buffers().frame), 32);
    // A new size brings a zeroed frame, so the mark is gone.
    EXPECT_EQ(PackedDIBPixels(b.Buffers().frame)[0], 0);
}

} // namespace
} // namespace vistrel
