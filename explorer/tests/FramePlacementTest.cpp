/*
 * Checks the arithmetic that places and scales the explorer's frame beside the monitor, with
 * rectangles small enough to work out by hand. ComputeFramePlacement takes the main window, the
 * monitor, the layout and the skin's sizes and gives a rectangle with two scales, or nothing;
 * ScaleSkinRect and its centred form apply such scales to parts of the skin. A table at the end
 * covers two helpers for trailing separators and last path components.
 */
#include "explorer/frame/FramePlacement.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    // The height is the sum 28 + 12 + 260 = 300.
    const FrameSkinSizes kSkin { 28, 864, 12, 260 };  // 300 high, 864 wide as drawn

    TEST(FramePlacement, StandardLayoutCoversTheMainWindowRightOfTheMonitor)
    {
        win::RECT const main { 0, 0, 1280, 700 };
        win::RECT const monitor { 0, 40, 400, 340 };
        std::optional<FramePlacement> placed = ComputeFramePlacement(main, monitor, kStandardWindowLayout, 3, 24, kSkin);
        ASSERT_TRUE(placed);
        // The left edge is the monitor's right edge, the right edge that of the main window, and
        // top and bottom are the monitor's. So the width is 1280 - 400 = 880 and the height 300,
        // which leaves yScale at 1.
        EXPECT_EQ(placed->rect, (win::RECT { 400, 40, 1280, 340 }));
        EXPECT_FLOAT_EQ(placed->yScale, 1.0f);
        EXPECT_FLOAT_EQ(placed->xScale, 880.0f / 864.0f);
    }

    TEST(FramePlacement, FreeLayoutIsShiftedAndGrownByCaptionAndFrame)
    {
        win::RECT const main { 0, 0, 1280, 700 };
        win::RECT const monitor { 0, 40, 400, 340 };
        std::optional<FramePlacement> placed = ComputeFramePlacement(main, monitor, 6, 3, 24, kSkin);
        ASSERT_TRUE(placed);
        // The size is the standard 880 by 300 plus a frame of 3 on both sides (6) and, in height,
        // the caption as well (24 + 6 = 30).
        EXPECT_EQ(placed->rect, (win::RECT { 290, 134, 290 + 880 + 6, 134 + 300 + 30 }));
    }

    TEST(FramePlacement, AMonitorAsWideAsTheMainWindowLeavesNoWidth)
    {
        win::RECT const main { 0, 0, 800, 600 };
        std::optional<FramePlacement> placed = ComputeFramePlacement(main, main, kStandardWindowLayout, 3, 24, kSkin);
        // A width of zero is still a placement, so callers have to cope with an xScale of 0.
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->rect.right - placed->rect.left, 0);
        EXPECT_FLOAT_EQ(placed->xScale, 0.0f);
    }

    TEST(FramePlacement, MissingPictureSizesGiveNoPlacement)
    {
        // Without picture sizes there is nothing to divide by for the scales, so no placement is
        // returned.
        EXPECT_FALSE(ComputeFramePlacement({ 0, 0, 800, 600 }, { 0, 0, 400, 300 }, 7, 3, 24, FrameSkinSizes {}));
    }

    TEST(ScaleSkinRect, RoundsEachCornerAndCentredKeepsTheSize)
    {
        win::RECT out {};
        ScaleSkinRect(10, 10, 21, 31, &out, 1.5f, 0.5f);
        // Corners are rounded one by one: 21 * 1.5 = 31.5 becomes 32 and 31 * 0.5 = 15.5 becomes
        // 16.
        EXPECT_EQ(out, (win::RECT { 15, 5, 32, 16 }));
        ScaleSkinRectCentred(10, 10, 21, 31, &out, 1.5f, 0.5f, true);
        // The size stays 21 - 10 = 11 by 31 - 10 = 21 whatever the scales.
        EXPECT_EQ(out.right - out.left, 11);
        EXPECT_EQ(out.bottom - out.top, 21);
        ScaleSkinRect(1, 2, 3, 4, nullptr, 2.0f, 2.0f);  // does nothing
    }

    struct PathCase {
        const char* name;
        const char* path;
        const char* stripped;
        const char* last;
    };
    // A root keeps its separator, as "C:" alone would mean another place. The last component is
    // found only in front of a closing separator, so "Pics" alone gives an empty string.
    const PathCase kPathCases[] = {
        { "DriveRoot", "C:\\", "C:\\", "" },
        { "FolderWithSlash", "C:\\Pics\\", "C:\\Pics", "Pics" },
        { "NestedFolder", "C:\\Pics\\Summer\\", "C:\\Pics\\Summer", "Summer" },
        { "NoSeparator", "Pics", "Pics", "" },
        { "NativeFolder", "/home/anna/Photos/", "/home/anna/Photos", "Photos" },
        { "NativeRoot", "/", "/", "" },
    };
    class PathHelperTable : public ::testing::TestWithParam<PathCase> { };

    TEST_P(PathHelperTable, StripsTheSeparatorAndFindsTheLastComponent)
    {
        const PathCase& c = GetParam();
        EXPECT_EQ(StripTrailingBackslash(c.path), c.stripped);
        EXPECT_EQ(GetLastPathComponent(c.path), c.last);
    }
    // The name field becomes part of the test's name, so it has to be unique and free of blanks
    // and punctuation.
    INSTANTIATE_TEST_SUITE_P(Frame, PathHelperTable, ::testing::ValuesIn(kPathCases),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel
