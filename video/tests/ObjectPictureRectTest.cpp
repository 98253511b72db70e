// Where a picture or video object's picture goes inside its region, on a
// timeline track and on the storyboard row.

#include "video/FilmStrips.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel {
namespace {

    struct PictureRectCase {
        const char* name;
        win::RECT region;
        double aspect;
        bool storyboard;
        int32_t viewHeight;
        win::RECT want;
    };
    const PictureRectCase kPictureRects[] = {
        // 54 rows high, trunc(54 x 4 / 3) = 72 wide, at the top left even
        // where the region is far wider.
        { "TimelineTakesTheRegionHeight", { 10, 20, 500, 74 }, 4.0 / 3.0, false, 0, { 10, 20, 82, 74 } },
        { "TimelineTakesTheViewHeight", { 10, 20, 500, 74 }, 4.0 / 3.0, false, 30, { 10, 20, 50, 50 } },
        // A timeline picture is never shrunk: 60 x 16 / 9 = 106 > 100.
        { "TimelineLetsAWidePictureOverhang", { 0, 0, 100, 60 }, 16.0 / 9.0, false, 0, { 0, 0, 106, 60 } },
        // 80 columns in 100: centred across.
        { "StoryboardCentresANarrowPicture", { 0, 0, 100, 60 }, 4.0 / 3.0, true, 0, { 10, 0, 90, 60 } },
        // 106 columns do not fit; 56 rows give trunc(99.6) = 99, 57 rows
        // 101: 56 rows centred down.
        { "StoryboardShrinksAWidePicture", { 0, 0, 100, 60 }, 16.0 / 9.0, true, 0, { 0, 2, 99, 58 } },
        { "NoAspectNoPicture", { 0, 0, 100, 60 }, 0.0, true, 0, { 0, 0, 0, 0 } },
        { "NoRoomNoPicture", { 0, 0, 0, 60 }, 4.0 / 3.0, true, 0, { 0, 0, 0, 0 } },
    };
    class ObjectPictureRectTest : public ::testing::TestWithParam<PictureRectCase> { };

    TEST_P(ObjectPictureRectTest, PlacesThePictureInItsRegion)
    {
        const PictureRectCase& c = GetParam();
        win::RECT const got = ObjectPictureRect(c.region, c.aspect, c.storyboard, c.viewHeight);
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
    INSTANTIATE_TEST_SUITE_P(Video, ObjectPictureRectTest, ::testing::ValuesIn(kPictureRects),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel
