#include "editing/EffectParameters.h"

#include "engine/core/EngineState.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/PicturesService.h"

#include <gtest/gtest.h>

#include <set>

namespace vistrel {
namespace {

TEST(EffectParameterTables, RowCountsAndGroups)
{
    EXPECT_EQ(RubberParamTable().size(), 48u);
    EXPECT_EQ(StaticParamTable().size(), 69u);
    // Table A's groups: 100 "Audio", 101 "Video" and four under "Video".
    std::set<int32_t> groupsA, groupsB;
    for (const auto& row : RubberParamTable())
        if (row.key >= kFirstParamGroupKey)
            groupsA.insert(row.key);
    for (const auto& row : StaticParamTable())
        if (row.parent == -1)
            groupsB.insert(row.key);
    EXPECT_EQ(groupsA, (std::set<int32_t> { 100, 101, 200, 201, 202, 203 }));
    EXPECT_EQ(groupsB, (std::set<int32_t> { 200, 201, 202, 204, 205, 206, 207 }));
}

struct KeyRow {
    int32_t key;
    int rowA;
    int32_t defaultA;
    int rowB;
    int32_t defaultB;
};
const KeyRow kKeys[] = {
    { 0, 6, 32767, 0, 0 }, // "Volume": a curve only
    { 6, 13, 0, 7, 0 },
    { 8, 15, 0, 9, -26214 }, // "Zoom": factor 1 as a static value
    { 9, 16, 0, 10, -26214 },
    { 10, 17, 0, 11, -26214 },
    { 30, 12, 0, 24, -32768 }, // "Panorama" as a curve, "Quantize weak" as a static effect
    { 47, 30, 32767, 20, -32768 },
    { 73, 46, -32768, 51, 0 },
    { 74, 0, 0, 52, -32768 },
    { 28, 47, 0, 0, 0 },
    { 58, 0, 0, 68, 0 },
    { 60, 0, 0, 0, 0 }, // in neither table
    { 84, 0, 0, 0, 0 },
    { -1, 0, 0, 0, 0 },
};

TEST(EffectParameterTables, KeysRowsAndDefaults)
{
    for (const KeyRow& k : kKeys) {
        EXPECT_EQ(RubberParamIndex(k.key), k.rowA) << k.key;
        EXPECT_EQ(RubberParamDefault(k.key), k.defaultA) << k.key;
        EXPECT_EQ(StaticParamIndex(k.key), k.rowB) << k.key;
        EXPECT_EQ(StaticParamDefault(k.key), k.defaultB) << k.key;
    }
    EXPECT_EQ(RubberParamKey(15), 8);
    EXPECT_EQ(RubberParamKey(48), -1);
    EXPECT_STREQ(StaticParamTable()[67].name, "Douple Speed");
    EXPECT_EQ(RubberParamTable()[20].colour, win::RGB(128, 128, 255));
}

// Object creation gives every value its table B default, and a reset gives
// back the same values: both read the one table, for all 84 keys.
TEST(EffectParameterTables, NewObjectsStartWithTheTableBDefaults)
{
    ASSERT_EQ(InitEngine(), 1);
    PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
    ASSERT_NE(e, nullptr);
    for (int32_t key = 0; key < kEffectParameterCount; ++key)
        EXPECT_EQ(e->effectParameters[key], StaticParamDefault(key)) << key;
    e->effectParameters[8] = 5;
    ResetEffectParameters(e);
    EXPECT_EQ(e->effectParameters[8], -26214);
    FreePlayListEntry(e);
    ExitEngine();
}

class EffectSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitEngine(), 1);
        e = CreatePlayListEntry(__FILE__, __LINE__, false);
        ASSERT_NE(e, nullptr);
        picture.sampleFlags = kSamplePicture;
        e->sourceTrack = &picture;
    }
    void TearDown() override
    {
        e->sourceTrack = nullptr;
        FreePlayListEntry(e);
        ExitEngine();
    }
    PlayListEntry* e = nullptr;
    SampleInfo picture {};
};

TEST_F(EffectSwitchesTest, DescribingNamesStaticEffectsBeforeCurves)
{
    EXPECT_EQ(DescribeObjectEffects(e), "");
    SetObjectEffectOn(e, 30);
    SetRubberCurveOn(e, 0);
    SetRubberCurveOn(e, 30); // the static switch wins
    EXPECT_EQ(DescribeObjectEffects(e), "  Volume  Quantize weak");
    ClearObjectEffectOn(e, 30);
    EXPECT_EQ(DescribeObjectEffects(e), "  Volume  Panorama");
    // An absent key names row 0 of its table.
    ClearRubberCurveOn(e, 0);
    ClearRubberCurveOn(e, 30);
    SetObjectEffectOn(e, 60);
    SetRubberCurveOn(e, 61);
    EXPECT_EQ(DescribeObjectEffects(e), "  Size/Position  Audio");
    EXPECT_EQ(DescribeObjectEffects(nullptr), "");
}

TEST(TrackCurveKey, NeedsTheStateBitAndTheSameKey)
{
    SampleInfo track {};
    track.effectId = 12;
    EXPECT_FALSE(IsTrackCurveKey(&track, 12)) << "without state bit 0x4000";
    track.state = 0x4000;
    EXPECT_TRUE(IsTrackCurveKey(&track, 12));
    EXPECT_FALSE(IsTrackCurveKey(&track, 13));
    track.effectId = -1;
    EXPECT_FALSE(IsTrackCurveKey(&track, -1)) << "-1 is no key";
    EXPECT_FALSE(IsTrackCurveKey(nullptr, 12));
}

TEST_F(EffectSwitchesTest, CurveSwitchNeedsACurveAndOutOfRangeKeysAreIgnored)
{
    e->curveSwitches.SetBit(6); // a switch without any curve
    EXPECT_FALSE(IsRubberCurveOn(e, 6));
    SetRubberCurveOn(e, 6);
    EXPECT_TRUE(IsRubberCurveOn(e, 6));
    EXPECT_NE(FindRubberCurve(e, 6, false), nullptr);
    ClearRubberCurveOn(e, 6);
    EXPECT_FALSE(IsRubberCurveOn(e, 6));
    EXPECT_NE(FindRubberCurve(e, 6, false), nullptr) << "switching off keeps the curve";
    SetObjectEffectOn(e, 84);
    SetObjectEffectOn(e, -1);
    EXPECT_EQ(e->effectSwitches.Equals(CFlagSet {}), 1);
    EXPECT_FALSE(IsObjectEffectOn(nullptr, 3));
    e->activeCurve = 8;
    EXPECT_TRUE(IsActiveRubberCurve(e, 8));
    EXPECT_FALSE(IsActiveRubberCurve(e, -1));
}

// The picture is decoded again when the first size curve goes on and when
// the last goes off, not in between.
class CountingPictures : public PicturesService {
public:
    void ReloadObjectPicture(PlayListEntry&) override { ++reloads; }
    int reloads = 0;
};

TEST_F(EffectSwitchesTest, SizeCurvesOfAPictureDecodeItAgain)
{
    CountingPictures pictures;
    RegisterPicturesService(&pictures);
    SetRubberCurveOn(e, 6);
    EXPECT_EQ(pictures.reloads, 0);
    SetRubberCurveOn(e, 8);
    EXPECT_EQ(pictures.reloads, 1);
    SetRubberCurveOn(e, 9);
    ClearRubberCurveOn(e, 8);
    EXPECT_EQ(pictures.reloads, 1);
    ClearRubberCurveOn(e, 9);
    EXPECT_EQ(pictures.reloads, 2);
    picture.sampleFlags = kSampleVideo;
    SetRubberCurveOn(e, 10);
    EXPECT_EQ(pictures.reloads, 2);
    RegisterPicturesService(nullptr);
    // Without the picture subsystem the object asks for it.
    picture.sampleFlags = kSamplePicture;
    ClearRubberCurveOn(e, 10);
    EXPECT_TRUE(e->stateByte & kEntryStateReloadPicture);
}

} // namespace
} // namespace vistrel
