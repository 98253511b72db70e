// The picture correction side file: side files written as an outside editor
// writes them, read when a picture object is made, and a damaged file.

#include "video/effects/PictureCorrection.h"

#include "imaging/tests/PictureTestSupport.h"
#include "video/PictureClipping.h"
#include "video/VideoFields.h"
#include "video/effects/ObjectPictureEffects.h"
#include "video/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace vistrel {
namespace {

using namespace vistrel::testing;

// Writes small side files next to a generated picture, has LoadVideoRestorationSettings read them,
// and checks which parameters, switches and picture flags of the playlist entry move.
// PictureObject puts the picture, the side file and the entry in place in that order; a test then
// calls the loader and looks at single values or compares two State snapshots taken around the
// call. The snapshots serve the bad files above all, where nothing at all may change.
class PictureCorrection : public RenderFixture {
protected:
    PlayListEntry* PictureObject(const std::string& sideFile)
    {
        ProjektInfo* picture = PictureProject("xc:grey", 8, 6);
        std::filesystem::path side = std::filesystem::path(picture->folder) / picture->name;
        side.replace_extension("jpx");
        // An empty text writes no file, which gives a test an entry without a side file. Binary
        // mode keeps CR LF pairs and raw bytes as given, and the temporary stream closes at the
        // end of the statement, so the text is written before the entry is added.
        if (!sideFile.empty())
            std::ofstream(side, std::ios::binary) << sideFile;
        return AddPicture(0, picture, 0, 44100);
    }
    // Every parameter and switch of the object, for "changes nothing".
    static std::vector<int32_t> State(const PlayListEntry* object)
    {
        // The parameter of key k lands at k, its switch at kEffectParameterCount + k, and the
        // picture flags come last. A test that patches a snapshot depends on this order.
        std::vector<int32_t> state(object->effectParameters, object->effectParameters + kEffectParameterCount);
        for (int k = 0; k < kEffectParameterCount; ++k)
            state.push_back(SwitchOn(*object, k));
        state.push_back(object->pictureFlags);
        return state;
    }
};

TEST_F(PictureCorrection, BrightnessAloneTurnsOnBrightnessAndNothingElse)
{
    PlayListEntry* object = PictureObject("[BrightnessTrafos]\r\nBrightness=1500\r\n");
    std::vector<int32_t> before = State(object);
    LoadVideoRestorationSettings(object);
    std::vector<int32_t> after = State(object);
    EXPECT_EQ(object->effectParameters[kParamBrightness], 1500);
    EXPECT_TRUE(SwitchOn(*object, kParamBrightness));
    // Patching the earlier snapshot in just these two places lets the whole-vector comparison
    // prove that no other parameter, switch or flag moved.
    before[kParamBrightness] = 1500;
    before[kEffectParameterCount + kParamBrightness] = 1;
    EXPECT_EQ(after, before);
}

TEST_F(PictureCorrection, GammaZeroLeavesTheCurveTypeUnset)
{
    PlayListEntry* object = PictureObject("[BrightnessTrafos]\nGamma=0\n[SelBrightness]\nType=32\n");
    LoadVideoRestorationSettings(object);
    EXPECT_FALSE(SwitchOn(*object, kParamBrightnessCurveType));
    EXPECT_FALSE(SwitchOn(*object, kParamGamma));

    // The same Type=32 counts once gamma is not zero. -1234.9 is cut towards zero to -1234;
    // rounding or flooring would give -1235.
    PlayListEntry* withGamma = PictureObject("[BrightnessTrafos]\nGamma=-1234.9\n[SelBrightness]\nType=32\n");
    LoadVideoRestorationSettings(withGamma);
    EXPECT_EQ(withGamma->effectParameters[kParamGamma], -1234);
    EXPECT_EQ(withGamma->effectParameters[kParamBrightnessCurveType], 32);
    EXPECT_TRUE(SwitchOn(*withGamma, kParamBrightnessCurveType));
}

TEST_F(PictureCorrection, ColourCorrectionNeedsAPositiveStrength)
{
    PlayListEntry* off = PictureObject("[ColorCorrection]\nStrength=0\nAngle=900\n");
    LoadVideoRestorationSettings(off);
    EXPECT_FALSE(SwitchOn(*off, kParamCorrectionStrength));
    // With strength 0 the angle is passed over too, although the section names one.
    EXPECT_NE(off->effectParameters[kParamCorrectionAngle], 900);

    PlayListEntry* on = PictureObject("[ColorCorrection]\nStrength=700\nAngle=-40000\n");
    LoadVideoRestorationSettings(on);
    EXPECT_TRUE(SwitchOn(*on, kParamCorrectionStrength));
    EXPECT_EQ(on->effectParameters[kParamCorrectionStrength], 700);
    EXPECT_EQ(on->effectParameters[kParamCorrectionAngle], -40000); // not clamped
}

TEST_F(PictureCorrection, DetailClipsByTheFractionsOfThePicture)
{
    // w = 0.5, h = 0 taken as 1: x = -0.2, width 2, y = 0, height 1.
    PlayListEntry* object = PictureObject("[Detail]\nLeft=0.1\nRight=0.6\nTop=0\nBottom=0\n");
    LoadVideoRestorationSettings(object);
    // The expected values come from a second entry that is clipped directly. Left and Right give
    // the width 1 / (0.6 - 0.1) = 2 and x = -0.1 x 2 = -0.2.
    PlayListEntry* expected = PictureObject("");
    SetObjectClippingExact(expected, -0.2f, 0.0f, 2.0f, 1.0f, 1.0f, 1.0f);
    for (int key : { kParamXPos, kParamYPos, kParamWidth, kParamHeight, kParamZoom }) {
        EXPECT_EQ(object->effectParameters[key], expected->effectParameters[key]) << key;
        EXPECT_EQ(SwitchOn(*object, key), SwitchOn(*expected, key)) << key;
    }
    EXPECT_TRUE(SwitchOn(*object, kParamWidth));
    EXPECT_TRUE(SwitchOn(*object, kParamXPos));
    EXPECT_FALSE(SwitchOn(*object, kParamHeight));
    // width 2 on the fitted 1.0: 2 x 65535 / 10 - 32768.
    EXPECT_EQ(object->effectParameters[kParamWidth], int32_t(2 * 65535.0 / 10 - 32768));
}

TEST_F(PictureCorrection, RotationTurnsByQuartersOnly)
{
    struct Case {
        const char* text;
        int quarters;
    };
    for (Case c : { Case { "90", 1 }, Case { "180", 2 }, Case { "270", 3 }, Case { "45", 0 }, Case { "360", 0 } }) {
        PlayListEntry* object = PictureObject(std::string("[Detail]\nRotation=") + c.text + "\n");
        std::vector<int32_t> const before = State(object);
        LoadVideoRestorationSettings(object);
        // The masked bits hold the number of quarter turns itself, so 270 degrees reads as 3.
        EXPECT_EQ(object->pictureFlags & kEntryPictureRotationMask, c.quarters) << c.text;
        if (!c.quarters) {
            EXPECT_EQ(State(object), before) << c.text;
        }
    }
}

TEST_F(PictureCorrection, ADamagedOrMissingFileChangesNothing)
{
    struct Case {
        const char* name;
        std::string text;
    };
    std::string binary(300, '\0');
    // 37 is odd, so the first 256 bytes run through every byte value once, zero, brackets and line
    // breaks included, and the content is the same in each run.
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 37 + 11);
    // The C library's number parsing accepts nan and inf, so these two test more than a plain word
    // such as bright does.
    for (const Case& c : { Case { "missing", "" }, Case { "binary", binary },
             Case { "not numbers", "[BrightnessTrafos]\nBrightness=bright\nContrast=nan\nGamma=inf\n[Detail]\nRotation=ninety\n" },
             Case { "cut", "[BrightnessTra" }, Case { "no sections", "Brightness=1500\n" } }) {
        PlayListEntry* object = PictureObject(c.text);
        std::vector<int32_t> const before = State(object);
        LoadVideoRestorationSettings(object);
        EXPECT_EQ(State(object), before) << c.name;
    }
}

TEST_F(PictureCorrection, OnlyPictureObjectsReadTheirSideFile)
{
    ProjektInfo* video = PictureProject("xc:grey", 8, 6, 0);
    std::filesystem::path side = std::filesystem::path(video->folder) / video->name;
    side.replace_extension("jpx");
    // The text is valid and would turn brightness on for a picture object, so the switch staying
    // off comes from the kind of entry.
    std::ofstream(side) << "[BrightnessTrafos]\nBrightness=1500\n";
    PlayListEntry* object = AddPicture(0, video, 0, 44100);
    LoadVideoRestorationSettings(object);
    EXPECT_FALSE(SwitchOn(*object, kParamBrightness));
}

} // namespace
} // namespace vistrel
