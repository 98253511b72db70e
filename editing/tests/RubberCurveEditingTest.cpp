/*
 * Tests the editing of an object's rubber curves: adding, finding, moving, deleting and rescaling
 * points, reading interpolated values, and generating whole curves from a beat or from a sound's
 * envelope. Most tests use one hand-made entry whose curves are picked by a key, with points
 * stored at source positions while values are asked for at timeline positions. The envelope test
 * places a real sound file on a slideshow instead. Expected numbers are worked out from the
 * entry's ranges, so changing the fixture's positions changes them as well.
 */
#include "editing/RubberCurveEditing.h"

#include "editing/CurveGenerator.h"
#include "editing/EffectParameters.h"
#include "editing/PlaceSources.h"
#include "editing/DropFiles.h"
#include "editing/tests/CurvePointsSupport.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

using Points = testing::CurvePoints;

// The curve's points, checked against the count the curve keeps of them.
Points CountedPointsOf(PlayListEntry* e, int32_t key)
{
    Points points = testing::PointsOf(e, key);
    // Passing false only looks the curve up. A missing curve therefore stays missing, and the
    // count is compared only when there is one.
    if (RubberCurve* curve = FindRubberCurve(e, key, false)) {
        EXPECT_EQ(int32_t(points.size()), curve->pointCount);
    }
    return points;
}

// The entry lies at 10000 to 12000 on the timeline and shows 0 to 2000 of its source, so a source
// position is the timeline position minus 10000.
class RubberCurveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitEngine(), 1);
        e = CreatePlayListEntry(__FILE__, __LINE__, false);
        ASSERT_NE(e, nullptr);
        source.length = 100000;
        e->sourceProjekt = &source;
        e->start = 10000;
        e->end = e->displayEnd = 12000;
        e->sourceStart = 0;
        e->sourceEnd = 2000;
    }
    void TearDown() override
    {
        // The source project is a member of the fixture and was not created by the engine, so it
        // is detached before the entry is freed.
        e->sourceProjekt = nullptr;
        FreePlayListEntry(e);
        ExitEngine();
    }
    PlayListEntry* e = nullptr;
    ProjektInfo source {};
};

TEST_F(RubberCurveTest, PointsAreSortedAndAThirdAtOnePositionOverwritesTheLater)
{
    AddRubberPoint(e, 6, 500, 1);
    AddRubberPoint(e, 6, 100, 2);
    AddRubberPoint(e, 6, 900, 3);
    AddRubberPoint(e, 6, 500, 4); // a vertical step at 500
    EXPECT_EQ(CountedPointsOf(e, 6), (Points { { 100, 2 }, { 500, 1 }, { 500, 4 }, { 900, 3 } }));
    // Two points at 500 already form a step. The third replaces the value after the step, 4
    // becoming 5, and leaves the value before it at 1.
    AddRubberPoint(e, 6, 500, 5);
    EXPECT_EQ(CountedPointsOf(e, 6), (Points { { 100, 2 }, { 500, 1 }, { 500, 5 }, { 900, 3 } }));
    // The reach is exclusive: from 895 the point at 900 is 5 away and found with a reach of 6,
    // from 894 it is exactly 6 away and missed. Its relative position is 900 / 2000 = 0.45.
    RubberListEntry* p = FindRubberPointNear(e, 6, 895, 6);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->position, 900);
    EXPECT_DOUBLE_EQ(p->relativePosition, 0.45);
    EXPECT_EQ(FindRubberPointNear(e, 6, 894, 6), nullptr);
}

TEST_F(RubberCurveTest, ValueAtIsLinearTruncatedTowardZeroAndHeldAtTheEnds)
{
    // Without points: 0 (no curve) and then the default of table A.
    EXPECT_EQ(GetRubberValueAt(e, 10500, 0), 0);
    // Passing true creates the curve without points, which is enough to change the answer from 0
    // to the default.
    FindRubberCurve(e, 0, true);
    EXPECT_EQ(GetRubberValueAt(e, 10500, 0), 32767);
    AddRubberPoint(e, 8, 0, -32768);
    AddRubberPoint(e, 8, 1000, 32767);
    EXPECT_EQ(GetRubberValueAt(e, 10500, 8), 0); // -0.5 truncated toward zero
    EXPECT_EQ(GetRubberValueAt(e, 10000, 8), -32768);
    EXPECT_EQ(GetRubberValueAt(e, 10250, 8), -16384); // -32768 + 65535 / 4 = -16384.25
    EXPECT_EQ(GetRubberValueAt(e, 11000, 8), 32767);
    EXPECT_EQ(GetRubberValueAt(e, 12000, 8), 32767);
    // Holding the end values stops at the object's edges: one sample outside 10000 to 12000 gives
    // 0, whereas 12000 itself still gives the last point's value.
    EXPECT_EQ(GetRubberValueAt(e, 9999, 8), 0);
    EXPECT_EQ(GetRubberValueAt(e, 12001, 8), 0);
    // Before the first point its value; a step holds the later value after it.
    DeleteRubberCurve(e, 8);
    AddRubberPoint(e, 8, 200, 100);
    AddRubberPoint(e, 8, 600, 100);
    AddRubberPoint(e, 8, 600, -100);
    EXPECT_EQ(GetRubberValueAt(e, 10100, 8), 100);
    EXPECT_EQ(GetRubberValueAt(e, 10601, 8), -100);
    EXPECT_EQ(GetRubberValueAt(e, 11999, 8), -100);
}

TEST_F(RubberCurveTest, MovingAValueStopsShortOfTheBottom)
{
    RubberListEntry* p = AddRubberPoint(e, 7, 10, 32760);
    // 32760 + 10 would be 32770 and is held at 32767.
    MoveRubberPointValue(e, p, 10);
    EXPECT_EQ(p->value, 32767);
    p->value = 0;
    // The lower limit for a move is -32767, so that inverting the value gives 32767 and stays in
    // range. AddRubberPoint itself does store -32768.
    MoveRubberPointValue(e, p, -40000);
    EXPECT_EQ(p->value, -32767);
    InvertRubberCurve(e, 7);
    EXPECT_EQ(p->value, 32767);
}

TEST_F(RubberCurveTest, DeletingARangeTakesTheFirstPositionButNotTheSecond)
{
    for (int32_t position : { 100, 200, 300, 400 })
        AddRubberPoint(e, 6, position, position);
    DeleteRubberPointsInRange(e, 6, 200, 400);
    EXPECT_EQ(CountedPointsOf(e, 6), (Points { { 100, 100 }, { 400, 400 } }));
    // The order of the arguments decides which end is spared, not their size: going from 400 down
    // to 100 deletes 400 and keeps 100.
    DeleteRubberPointsInRange(e, 6, 400, 100);
    EXPECT_EQ(CountedPointsOf(e, 6), (Points { { 100, 100 } }));
}

TEST_F(RubberCurveTest, RescalingFollowsTheRelativePositions)
{
    AddRubberPoint(e, 6, 500, 1); // a quarter of 0..2000
    AddRubberPoint(e, 7, 2000, 1);
    e->sourceStart = 1000;
    e->sourceEnd = 5000;
    // Each point keeps its share of the source range: 500 of 0 to 2000 is 0.25, which in 1000 to
    // 5000 becomes 1000 + 0.25 x 4000 = 2000. Points on both curves move, and the one at the old
    // end lands on the new end.
    RescaleRubberPoints(e);
    EXPECT_EQ(CountedPointsOf(e, 6), (Points { { 2000, 1 } }));
    EXPECT_EQ(CountedPointsOf(e, 7), (Points { { 5000, 1 } }));
}

TEST_F(RubberCurveTest, SelectionIsFoundAndClearedOnTheActiveCurve)
{
    RubberListEntry* p = AddRubberPoint(e, 6, 100, 0, kRubberPointSelected);
    EXPECT_EQ(GetSelectedRubberPoint(e, 6), p);
    // Clearing reaches only the curve named by activeCurve, so the selection on curve 6 survives
    // until that curve is made active.
    ClearRubberSelection(e); // no active curve
    EXPECT_EQ(GetSelectedRubberPoint(e, 6), p);
    e->activeCurve = 6;
    ClearRubberSelection(e);
    EXPECT_EQ(GetSelectedRubberPoint(e, 6), nullptr);
}

TEST_F(RubberCurveTest, AFullBarAt120BeatsPerMinuteIs88200Samples)
{
    using Settings = CurveGeneratorSettings;
    // A beat is 44100 x 60 / 120 = 22050 samples; a full bar is four of them and an eighth is half
    // of one.
    EXPECT_EQ(CurveCycleLength(44100, 120, Settings::Cycle::FullBar), 88200);
    EXPECT_EQ(CurveCycleLength(44100, 120, Settings::Cycle::Eighth), 11025);
    EXPECT_EQ(CurveCycleLength(44100, 125, Settings::Cycle::Quarter), 21168); // 2646000 / 125
    // The cycles cover the source's length, not the 2000 samples the object shows. Those starting
    // at 0, 88200 and 176400 begin before 200000, and the last one runs to its full length, past
    // the source's end.
    source.length = 200000;
    Settings settings;
    settings.form = Settings::Form::SawtoothDecreasing;
    GenerateBeatCurve(e, 6, settings, 44100, 120);
    // Max = 64535 - 32768; each cycle falls from Max to Min over 88199 samples.
    EXPECT_EQ(CountedPointsOf(e, 6),
        (Points { { 0, 31767 }, { 88199, -32768 }, { 88200, 31767 }, { 176399, -32768 }, { 176400, 31767 },
            { 264599, -32768 } }));
    settings.form = Settings::Form::Square;
    // The extra time at the maximum lengthens the high part: it lasts 39690 + 8819 = 48509
    // samples, from -4410 to 44099, against 39690 for the low part.
    settings.atMaximum = 10; // m = 8819
    settings.shift = -50;
    // Generating again replaces the sawtooth's points. With the shift, cycles start at -44100,
    // 44100 and 132300, and four points each make the 12.
    GenerateBeatCurve(e, 6, settings, 44100, 120);
    Points const square = CountedPointsOf(e, 6);
    ASSERT_EQ(square.size(), 12u);
    // u = -44100; r = 79380, half = 39690: the step at -44100 + 39690.
    EXPECT_EQ(square[0], (std::pair<int32_t, int32_t> { -44100, -32768 }));
    EXPECT_EQ(square[1], (std::pair<int32_t, int32_t> { -4411, -32768 }));
    EXPECT_EQ(square[2], (std::pair<int32_t, int32_t> { -4410, 31767 }));
    EXPECT_EQ(square[3], (std::pair<int32_t, int32_t> { 44099, 31767 }));
}

// The envelope of a real sound placed on a slideshow. A square wave of
// +-16384 (written by Python's wave module, so that its peak is exact)
// normalised makes every fiftieth 2 x 2 x 16384 - 32768 = 32768, one beyond
// the level range: kept at 32767.
class EnvelopeTest : public testing::SlideshowPlacingTest {};

TEST_F(EnvelopeTest, NormalisedEnvelopeIsClampedToTheLevelRange)
{
    ProjektInfo* show = NewShow(2);
    std::string const path = dir.string() + "/square.wav";
    std::string const cmd = "python3 -c \"import wave, struct; w = wave.open('" + path
        + "', 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100); "
          "w.writeframes(b''.join(struct.pack('<h', 16384 if (i // 220) % 2 == 0 else -16384) "
          "for i in range(22050))); w.close()\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    PlayListEntry* sound = InsertFileAtPosition(path, nullptr, 0, 0, show, kInsertAll, true, 0, 0);
    ASSERT_NE(sound, nullptr);
    // GenerateRubberCurve takes no key; the points arrive on the curve that is active here.
    sound->activeCurve = 0;
    CurveGeneratorSettings settings;
    settings.mode = CurveGeneratorSettings::Mode::ScanEnvelope;
    GenerateRubberCurve(show, sound, settings);
    Points const plain = CountedPointsOf(sound, 0);
    // The file has 22050 samples and a point stands for 44100 / 50 = 882 of them, giving 25. Each
    // point sits at the end of its stretch, so the first is at 882 and not at 0.
    ASSERT_EQ(plain.size(), 25u); // 50 points per second
    EXPECT_EQ(plain[0], (std::pair<int32_t, int32_t> { sound->sourceStart + 882, 0 })); // 2 x 16384 - 32768
    EXPECT_EQ(plain[24].first, sound->sourceStart + 25 * 882);
    settings.normalizeFirst = true;
    GenerateRubberCurve(show, sound, settings);
    Points const normalised = CountedPointsOf(sound, 0);
    ASSERT_EQ(normalised.size(), 25u);
    for (auto const& [position, value] : normalised)
        EXPECT_EQ(value, 32767) << position;
}

} // namespace
} // namespace vistrel
