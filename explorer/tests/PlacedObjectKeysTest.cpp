// The keying a placed object gets from its file name.

#include "explorer/PlacedObjectKeys.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// A row's `typeFlags` and `typeId` count as much as its name. `a_green.b_white.avi` carries two
// colour endings and gets white, while `sky_green.alpha.avi` as a video stays green although
// `logo.alpha.bmp` as a picture gets the alpha matte.
TEST(PlacedObjectKeys, TheLastMatchingNameRuleWins)
{
    constexpr uint32_t kVideo = 0x10, kPicture = 0x2000;
    constexpr uint32_t kOther = 0x8000; // greyscale: no keying bit, kept
    struct Case {
        const char* name;
        uint32_t typeFlags;
        int typeId;
        uint32_t keying;
    };
    const Case cases[] = {
        { "loop_green.avi", kVideo, 45, kKeyGreen },
        { "LOOP_GB.AVI", kVideo, 45, kKeyGreen },
        { "logo.alpha.bmp", kPicture, 51, kKeyAlphaMatte },
        { "river_bb.mpg", kVideo, 45, kKeyBlue },
        { "sky_blue.jpg", kPicture, 51, kKeyBlue },
        { "stars_black.png", kPicture, 51, kKeyBlack },
        { "a_green.b_white.avi", kVideo, 45, kKeyWhite },
        { "sky_green.alpha.avi", kVideo, 45, kKeyGreen },
        { "sky_white.avi", kVideo, 119, kKeyBlack },
        { "green.avi", kVideo, 45, 0 },
        // The program's green-screen dance clips, as videos only.
        { "Dancer02.AVI", kVideo, 45, kKeyGreen },
        { "dancer02.avi", kPicture, 51, 0 },
        { "beach.jpg", kPicture, 51, 0 },
        { "opening_green.ttl", kTitleSourceFlags, 111, 0 },
    };
    // Non-title rows start with black keying already set, so a row that expects green also proves
    // that the old key was cleared.
    for (const Case& c : cases) {
        // Bits of an earlier keying go; other bits stay.
        uint32_t const before = kOther | (c.typeFlags == kTitleSourceFlags ? 0u : kKeyBlack | 0x400);
        uint32_t const after = ApplyNameKeyFlags(before, c.name, c.typeFlags, c.typeId);
        EXPECT_EQ(after & kOther, kOther) << c.name;
        // The title row starts without keying bits; its `_green` ending must not add one.
        if (c.typeFlags == kTitleSourceFlags) {
            EXPECT_EQ(after, before) << c.name << ": a title keeps its word";
        } else if (c.keying != 0) {
            EXPECT_EQ(after & kKeyingMask, c.keying) << c.name;
        } else {
            // Comparing the whole word shows that an unmatched name keeps its earlier keying:
            // `beach.jpg` ends with the black key, 0x400 and 0x8000 it began with.
            EXPECT_EQ(after, before) << c.name << ": no rule, nothing changes";
        }
    }
}

} // namespace
} // namespace vistrel
