// The restoration controls and the effect parameters they set: every control
// value reads back as itself, the sharpness fine tuning follows its pieces,
// presets match their keys, the tint point and the preview size.

#include "imaging/RestorationValues.h"

#include "editing/EffectParameters.h"
#include "engine/projects/PlayListEntry.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel {
namespace {

    // One run of consecutive control values, both ends included. Smoothing covers 0 to 50 and
    // sharpening 50 to 100, so the two halves meet at 50, where each has to read back on its own.
    struct RoundTripCase {
        const char* name;
        int effect;
        int32_t first;
        int32_t last;
    };
    const RoundTripCase kRoundTrips[] = {
        { "Brightness", kRestoreBrightness, 0, 100 },
        { "SelectiveBrightness", kRestoreSelectiveBrightness, 0, 100 },
        { "Contrast", kRestoreContrast, 0, 100 },
        { "Saturation", kRestoreSaturation, 0, 100 },
        { "Red", kRestoreRed, 0, 100 },
        { "Green", kRestoreGreen, 0, 100 },
        { "Blue", kRestoreBlue, 0, 100 },
        { "Smoothing", kRestoreSmoothing, 0, 50 },
        { "Sharpening", kRestoreSharpening, 50, 100 },
    };
    class RestorationRoundTrip : public ::testing::TestWithParam<RoundTripCase> { };

    TEST_P(RestorationRoundTrip, EveryControlValueReadsBackAsItself)
    {
        const RoundTripCase& c = GetParam();
        for (int32_t s = c.first; s <= c.last; ++s) {
            int32_t const v = RestorationParameter(c.effect, s);
            // Controls within their range must give parameters that fit a signed 16-bit number.
            // Nothing clamps a control outside it: -5 gives -36044 in the ends test below.
            EXPECT_GE(v, -32768) << s;
            EXPECT_LE(v, 32767) << s;
            // The parameter was truncated toward 0, so the way back has to round. Brightness 51
            // gives 33422.85 - 32768 = 654.85, stored as 654; (654 + 32768) / 655.35 is 50.9987,
            // which plain truncation would turn into 50.
            EXPECT_EQ(RestorationControl(c.effect, v), s) << "control " << s << " parameter " << v;
        }
    }
    // The case name becomes part of the test name, so it has to be unique in the table and hold no
    // spaces or punctuation.
    INSTANTIATE_TEST_SUITE_P(Restoration, RestorationRoundTrip, ::testing::ValuesIn(kRoundTrips),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(RestorationValues, EndsAndCentreOfTheColourControls)
    {
        // 0 x 655.35 - 32768, 100 x 655.35 - 32768 = 32767, 50: -0.5 toward 0.
        EXPECT_EQ(RestorationParameter(kRestoreBrightness, 0), -32768);
        EXPECT_EQ(RestorationParameter(kRestoreBrightness, 100), 32767);
        EXPECT_EQ(RestorationParameter(kRestoreBrightness, 50), 0);
        // A negative number typed into the selective brightness box.
        EXPECT_EQ(RestorationParameter(kRestoreSelectiveBrightness, -5), -36044);
        // (50 - 0) x 1310.7 - 32767.5 = 32767.5, truncated.
        EXPECT_EQ(RestorationParameter(kRestoreSmoothing, 0), 32767);
        // Sharpening rises from 50 where smoothing falls toward it: (100 - 50) x 1310.7 - 32767.5
        // = 32767.5, and at 50 the -32767.5 truncates to -32767, not -32768.
        EXPECT_EQ(RestorationParameter(kRestoreSharpening, 100), 32767);
        EXPECT_EQ(RestorationParameter(kRestoreSharpening, 50), -32767);
    }

    TEST(RestorationValues, MapLinearRefusesOutsideItsRange)
    {
        // The arguments are the input range, the output range and then the value. One step past
        // either input end gives -1 instead of extrapolating.
        EXPECT_EQ(MapLinear(0, 40, -32768, -7068, 41), -1);
        EXPECT_EQ(MapLinear(0, 40, -32768, -7068, -1), -1);
        // The value 5 lies inside the range 5 to 5, so it is the empty span that is refused here;
        // dividing by it would be a division by zero.
        EXPECT_EQ(MapLinear(5, 5, 0, 10, 5), -1);
        // 40 x 25700 / 40 + 0.5 - 32768 = -7067.5, toward 0.
        EXPECT_EQ(MapLinear(0, 40, -32768, -7068, 40), -7067);
    }

    struct FineCase {
        const char* name;
        bool smoothing;
        bool sharpening;
        int32_t first; // the control values that read back as themselves
        int32_t last;
        // Both flat parts meet the sloping ones at control 50, so a smoothing control of 70 and a
        // sharpening control of 30 both come back as 50.
        int32_t beyond; // what the others read back as
    };
    const FineCase kFineCases[] = {
        { "Smoothing", true, false, 0, 50, 50 },
        { "Sharpening", false, true, 50, 100, 50 },
    };
    class FineTuningRoundTrip : public ::testing::TestWithParam<FineCase> { };

    TEST_P(FineTuningRoundTrip, ControlValuesOfItsPiecesReadBack)
    {
        const FineCase& c = GetParam();
        for (int32_t s = 0; s <= 100; ++s) {
            // The sharpening case passes kRestoreSmoothing as the current effect too: a switch
            // that is on decides, not that last argument.
            int32_t const v = FineTuningParameter(s, c.smoothing, c.sharpening, kRestoreSmoothing);
            int32_t const back = FineTuningControl(v, c.smoothing, c.sharpening);
            if (s >= c.first && s <= c.last) {
                EXPECT_EQ(back, s) << "control " << s << " parameter " << v;
            } else {
                EXPECT_EQ(back, c.beyond) << "control " << s << " parameter " << v;
            }
        }
    }
    INSTANTIATE_TEST_SUITE_P(Restoration, FineTuningRoundTrip, ::testing::ValuesIn(kFineCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(RestorationValues, FineTuningPieces)
    {
        // Smoothing: 0..40 runs -32768..-7068, 40..50 on to 32767, above 50
        // flat; the half added before truncating toward 0 makes the start
        // -32767.5 -> -32767.
        EXPECT_EQ(FineTuningParameter(0, true, false, 19), -32767);
        // Control 40 ends the gentle piece, 642.5 per step, and starts the steep one, 3983.5 per
        // step. Both give -7068 + 0.5 there, truncated to -7067, so the join has no jump.
        EXPECT_EQ(FineTuningParameter(40, true, false, 19), -7067);
        EXPECT_EQ(FineTuningParameter(50, true, false, 19), 32767);
        EXPECT_EQ(FineTuningParameter(70, true, false, 19), 32767);
        // Sharpening: up to 50 flat at -32768, 50..90 to -7068, 90..100 to 32767.
        EXPECT_EQ(FineTuningParameter(30, false, true, 26), -32768);
        EXPECT_EQ(FineTuningParameter(90, false, true, 26), -7067);
        EXPECT_EQ(FineTuningParameter(100, false, true, 26), 32767);
        // Neither switch: by the dialog's current sharpness effect.
        EXPECT_EQ(FineTuningParameter(10, false, false, 19), 32767);
        // This is -32767, one above the -32768 that the flat part gives with the sharpening switch
        // on.
        EXPECT_EQ(FineTuningParameter(10, false, false, 26), -32767);
        // With smoothing on, 1234 would lie near control 42, as 40 + (1234 + 7068) / 3983.5 =
        // 42.08. With both switches off the parameter is not consulted and the centre is shown.
        EXPECT_EQ(FineTuningControl(1234, false, false), 50);
        // Both on: smoothing wins.
        EXPECT_EQ(FineTuningParameter(50, true, true, 26), 32767);
    }

    TEST(RestorationValues, PresetsMatchTheirKeys)
    {
        // Red 70, green and blue 50: "Add red"; green at 51: "User".
        EXPECT_STREQ(RestorationPresets(
                         kPresetColours)[MatchingRestorationPreset(kPresetColours, 70 | 50 << 8 | 50 << 16)]
                         .text,
            "Add red");
        // Entry 0 is the answer when no key matches, so "User" has to stay first in the table.
        EXPECT_EQ(MatchingRestorationPreset(kPresetColours, 70 | 51 << 8 | 50 << 16), 0);
        EXPECT_EQ(MatchingRestorationPreset(kPresetSaturation, 0), 1) << "black and white";
        EXPECT_EQ(MatchingRestorationPreset(kPresetSharpness, 90 | 60 << 8), 8);
        EXPECT_EQ(MatchingRestorationPreset(kPresetBrightness, 50), 0);
        // "Selective: bright colors" sets 55 and range 18.
        const RestorationPreset bright = RestorationPresets(kPresetSelectiveBrightness)[3];
        // The lowest byte of the key holds the control value and the next one the range. The shift
        // binds tighter than the mask, so the second byte is moved down before it is cut out.
        EXPECT_EQ(bright.packed & 0xFF, 55u);
        EXPECT_EQ(bright.packed >> 8 & 0xFF, 18u);
        // The entries run against the ranges, in steps of 16: 50, 34 and 18 are entries 1, 2 and
        // 3. The next step down, 2, gives 0 and not 4.
        EXPECT_EQ(BrightnessRangeEntry(18), 3);
        EXPECT_EQ(BrightnessRangeEntry(34), 2);
        EXPECT_EQ(BrightnessRangeEntry(50), 1);
        EXPECT_EQ(BrightnessRangeEntry(2), 0);
        // An unknown kind yields an empty list, without even an entry 0, so check before indexing.
        EXPECT_TRUE(RestorationPresets(4711).empty());
    }

    TEST(RestorationValues, TintPointAndItsSwitch)
    {
        // (0, 2): strength 2 x 128 = 256, still off; (0, 3): 384, on.
        EXPECT_EQ(TintFromPoint(0, 2).strength, 256);
        EXPECT_FALSE(TintIsOn(TintFromPoint(0, 2).strength));
        EXPECT_TRUE(TintIsOn(TintFromPoint(0, 3).strength));
        // A quarter turn: atan2(100, 0) = pi / 2 gives 16384.
        EXPECT_EQ(TintFromPoint(100, 0).hue, 16384);
        // The way back: strength 100 x 128 is a distance of 100 from the centre, and the quarter
        // turn puts it wholly on the first coordinate, since hue is measured from the second axis.
        TintPoint const p = PointFromTint(16384, 100 * 128);
        EXPECT_EQ(p.first, 100);
        EXPECT_EQ(p.second, 0);
    }

    TEST(RestorationValues, PreviewKeepsTheSourceAspect)
    {
        struct Size {
            int w, h, width, height;
        };
        // The pictures fit a box of 360 x 288. Wide ones fill the width and the tall one the
        // height, 288 x 0.75 = 216. For 1024 x 576 the height 360 / 1.7778 = 202.5 becomes the
        // even 204.
        const Size sizes[] = { { 720, 576, 360, 288 }, { 640, 480, 360, 270 }, { 1024, 576, 360, 204 },
            { 480, 640, 216, 288 } };
        for (const Size& s : sizes) {
            // Without the conversion to double, 720 / 576 would be the integer 1 and the aspect
            // would be lost.
            win::RECT const r = RestorationPreviewRect(500, 300, double(s.w) / s.h);
            EXPECT_EQ(r.right - r.left, s.width) << s.w << "x" << s.h;
            EXPECT_EQ(r.bottom - r.top, s.height) << s.w << "x" << s.h;
            // The widths are even, so left + right is even too and the halving loses nothing.
            EXPECT_EQ((r.left + r.right) / 2, 500);
        }
    }

    TEST(RestorationValues, CopyTakesTheRestorationSettingsOnly)
    {
        PlayListEntry source {};
        PlayListEntry destination {};
        for (int k = 0; k < kEffectParameterCount; ++k) {
            // Source values are positive and destination values zero or negative, and both depend
            // on the index, so a parameter copied by mistake or from the wrong place shows.
            source.effectParameters[k] = 1000 + k;
            destination.effectParameters[k] = -k;
        }
        // The two entries have no switch in common, so the copy has to turn some on and others
        // off: 13 and 74 go out, while 20 stays on.
        for (int k : { 12, 19, 77, 79 })
            SetObjectEffectOn(&source, k);
        for (int k : { 13, 20, 74 })
            SetObjectEffectOn(&destination, k);
        // The lowest bit goes along with the deinterlace flag because the whole flag word is
        // expected to be copied.
        source.pictureFlags = kEntryPictureDeinterlace | 1;
        CopyRestorationValues(destination, source);
        for (int k : { 12, 13, 15, 19, 26, 65, 66, 67, 74, 75, 76, 78, 79 })
            EXPECT_EQ(destination.effectParameters[k], 1000 + k) << k;
        // Effect 77 appears here and among the copied switches below: its switch is taken over,
        // its parameter is not.
        for (int k : { 0, 14, 20, 77, 83 })
            EXPECT_EQ(destination.effectParameters[k], -k) << "not a restoration parameter: " << k;
        for (int k : { 12, 19, 77, 79 })
            EXPECT_TRUE(IsObjectEffectOn(&destination, k)) << k;
        EXPECT_FALSE(IsObjectEffectOn(&destination, 13));
        EXPECT_FALSE(IsObjectEffectOn(&destination, 74));
        EXPECT_TRUE(IsObjectEffectOn(&destination, 20)) << "not a restoration switch";
        EXPECT_EQ(destination.pictureFlags, source.pictureFlags);
    }

} // namespace
} // namespace vistrel
