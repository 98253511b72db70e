/*
 * Checks a volume effect whose decibels, linear gains, balance and level are linked views of the
 * same left and right setting. Writing one of them updates the others, within each one's limits.
 * Only the two decibel values count as parameters and go into a state block; the rest are worked
 * out again from them on loading.
 */
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/Volume.h"

#include <gtest/gtest.h>

using namespace vistrel;

TEST(VolumeEffect, NewVolumeIsNeutral)
{
    CVolume v(1.0f, 1.0f);
    EXPECT_EQ(v.GetParameterValue(kVolumeLeftDb), 0.0f);
    EXPECT_EQ(v.GetParameterValue(kVolumeRightDb), 0.0f);
    EXPECT_EQ(v.GetParameterValue(kVolumeBalance), 0.0f);
    EXPECT_EQ(v.GetParameterValue(kVolumeLevel), 65535.0f);
    EXPECT_EQ(v.GetParameterCount(), 2);
    EXPECT_STREQ(v.GetParameterName(0), "vol left dB");
    EXPECT_STREQ(v.GetParameterName(1), "vol right dB");
    EXPECT_TRUE(v.IsOn(false));
}

// The expected rows follow two relations: level is the louder gain times 65535, and balance is 1
// minus the quieter gain over the louder, negative when the left is louder. A left gain of 2
// against 1 gives level 131070 and balance -(1 - 1/2) = -0.5. In the last row 20 dB is cut to 12
// dB, a gain of about 3.98.
TEST(VolumeEffect, DecibelsGainsBalanceAndLevelFollowEachOther)
{
    struct Row {
        int32_t id;
        float value;
        float leftDb, rightDb, leftGain, rightGain, balance, level;
    };
    // -6.0206 dB is 20 log10(0.5); a balance of 1 leaves the right side at
    // the level's gain and puts the left at the floor of -50 dB.
    for (Row r : { Row { kVolumeLeftDb, -6.0206f, -6.0206f, 0.0f, 0.5f, 1.0f, 0.5f, 65535 },
             { kVolumeRightDb, -6.0206f, 0.0f, -6.0206f, 1.0f, 0.5f, -0.5f, 65535 },
             { kVolumeLeftGain, 2.0f, 6.0206f, 0.0f, 2.0f, 1.0f, -0.5f, 131070 },
             { kVolumeBalance, 1.0f, -50.0f, 0.0f, 0.0031623f, 1.0f, 1.0f, 65535 },
             { kVolumeBalance, -0.5f, 0.0f, -6.0206f, 1.0f, 0.5f, -0.5f, 65535 },
             { kVolumeLevel, 0.0f, -50.0f, -50.0f, 0.0031623f, 0.0031623f, 0.0f, 0 },
             { kVolumeLeftDb, 20.0f, 12.0f, 0.0f, 3.9810717f, 1.0f, -0.7488104f, 260898 } }) {
        // A fresh neutral effect for each row keeps one row's setting out of the next.
        CVolume v(1.0f, 1.0f);
        v.SetParameterValue(r.id, r.value, true);
        EXPECT_NEAR(v.GetParameterValue(kVolumeLeftDb), r.leftDb, 1e-4) << r.id << " = " << r.value;
        EXPECT_NEAR(v.GetParameterValue(kVolumeRightDb), r.rightDb, 1e-4);
        EXPECT_NEAR(v.GetParameterValue(kVolumeLeftGain), r.leftGain, 1e-5);
        EXPECT_NEAR(v.GetParameterValue(kVolumeRightGain), r.rightGain, 1e-5);
        EXPECT_NEAR(v.GetParameterValue(kVolumeBalance), r.balance, 1e-5);
        EXPECT_NEAR(v.GetParameterValue(kVolumeLevel), r.level, 1.0);
    }
}

TEST(VolumeEffect, LinkedIdsAreClampedAndStoredInTheirOwnForm)
{
    CVolume v(1.0f, 1.0f);
    v.SetParameterValue(kVolumeLevel, 70000.7f, false);
    // 70000.7 lies inside the range, so it only loses its fraction: the level is kept as a whole
    // number.
    EXPECT_EQ(v.level, 70000);
    v.SetParameterValue(kVolumeLeftGain, 5.0f, false);
    EXPECT_EQ(v.leftGain, 4.0f);
    v.SetParameterValue(kVolumeBalance, -3.0f, false);
    EXPECT_EQ(v.balance, -1.0f);
    v.SetParameterValueByIndex(kVolumeRightGain, 0.25f, true);
    // 20 log10(0.25) is -12.0412, so setting by index updates the linked decibels too.
    EXPECT_NEAR(v.GetParameterValue(kVolumeRightDb), -12.0412f, 1e-4);
    float lo = 0, hi = 0, def = 0;
    EXPECT_EQ(v.GetParameterInfo(kVolumeLevel, &lo, &hi, &def), 1);
    // The top level is 4 x 65535, matching the gain limit of 4.
    EXPECT_EQ(hi, 262140.0f);
    EXPECT_EQ(def, 65535.0f);
    // A missing output pointer gives 0, as does the unknown id 6 below.
    EXPECT_EQ(v.GetParameterInfo(kVolumeLevel, &lo, nullptr, &def), 0);
    EXPECT_EQ(v.GetParameterInfo(6, &lo, &hi, &def), 0);
}

TEST(VolumeEffect, StateBlocksHoldOnlyTheDecibels)
{
    CAudioEffect* v = CreateAudioEffect(192);
    v->SetParameterValue(kVolumeBalance, 0.5f);
    int32_t words = 0;
    const uint32_t* block = v->GetStateBlock(&words);
    EXPECT_EQ(words, 9);
    EXPECT_EQ(block[1], 192u);
    EXPECT_EQ(block[3], 2u);
    CAudioEffect* w = CreateAudioEffect(192);
    ASSERT_EQ(w->SetStateBlock(block, words), 0);
    EXPECT_NEAR(w->GetParameterValue(kVolumeBalance), 0.5f, 1e-5);
    // Balance 0.5 lowers the left gain to 1 - 0.5 = 0.5, which the second effect recovers from the
    // stored decibels.
    EXPECT_NEAR(w->GetParameterValue(kVolumeLeftGain), 0.5f, 1e-5);
    v->Release();
    w->Release();
}
