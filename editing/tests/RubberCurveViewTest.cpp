#include "editing/RubberCurveView.h"

#include "editing/DropFiles.h"
#include "editing/EffectParameters.h"
#include "editing/ObjectMouse.h"
#include "editing/PlaceSources.h"
#include "editing/RubberCurveEditing.h"
#include "editing/tests/CurvePointsSupport.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/projects/Undo.h"
#include "platform/gdi/DeviceContext.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vistrel {
namespace {

using Points = testing::CurvePoints;
using testing::PointsOf;

RubberListEntry* PointAt(PlayListEntry* e, int32_t key, size_t index)
{
    RubberCurve* curve = FindRubberCurve(e, key, false);
    ListNode* n = curve ? FirstNode(&curve->points) : nullptr;
    for (size_t i = 0; n && i < index; ++i)
        n = NextNode(n);
    return reinterpret_cast<RubberListEntry*>(n);
}

// A one-second sound (sox) placed at the slideshow's start, shown in a view
// of 1000 pixels over its 44100 samples, 114 pixels high: the curve lane is
// the 100 rows from y 21 to 121.
class RubberCurveViewTest : public testing::SlideshowPlacingTest {
protected:
    void SetUp() override
    {
        SlideshowPlacingTest::SetUp();
        show = NewShow(2);
        std::string const wav = testing::SoxSine(dir, "tone.wav", 44100, 1, 1.0);
        sound = InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(sound->start, 0);
        ASSERT_EQ(sound->end, 44100);
        CreateUndoProjekt(show);
        // The user picks the volume curve of the sound for editing.
        sound->flags |= kEntrySelected;
        SetFocusObject(show, sound, false);
        ToggleVolumeCurve(show);
        ASSERT_EQ(sound->activeCurve, 0);
    }

    /// The pixel of a timeline position in the view.
    int32_t X(int32_t time) const { return SampleToX(view, time); }

    ProjektInfo* show = nullptr;
    PlayListEntry* sound = nullptr;
    TrackView view { 10, 20, 1000, 114, 32767, -32768, 0, 44100 };
};

struct LaneCase {
    const char* name;
    int32_t y;
    int32_t value;
};

TEST_F(RubberCurveViewTest, TheLaneMapsRowsToValuesWithinTheViewsRange)
{
    // Lane top 21, height 100: value = 32767 - trunc(65535 x (y - 21) / 100).
    const LaneCase cases[] = {
        { "LaneTop", 21, 32767 },
        { "Middle", 71, 32767 - 32767 },
        { "LaneBottom", 121, -32768 },
        { "AboveTheLane", 5, 32767 },
        { "BelowTheLane", 130, -32768 },
    };
    for (const LaneCase& c : cases)
        EXPECT_EQ(CurveYToValue(view, c.y), c.value) << c.name;
    EXPECT_EQ(CurveValueToY(view, 32767), 21);
    EXPECT_EQ(CurveValueToY(view, -32768), 121);
    EXPECT_EQ(CurveValueToY(view, 0), 21 + 32767 * 100 / 65535);
}

TEST_F(RubberCurveViewTest, AClickAddsAPointAndAClickOnItRemovesIt)
{
    int32_t const undo = show->undoCount;
    EditRubberPointAt(show, view, sound, 510, 71, 0);
    Points const one = PointsOf(sound, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].first, sound->sourceStart + XToSample(view, 510));
    EXPECT_EQ(one[0].second, CurveYToValue(view, 71));
    EXPECT_EQ(show->undoCount, undo) << "adding leaves the undo copy to the caller";

    int32_t const px = X(SourceToTimeline(sound, one[0].first));
    int32_t const py = CurveValueToY(view, one[0].second);
    // Four pixels right of the point is a new point ...
    EditRubberPointAt(show, view, sound, px + 4, py, 0);
    EXPECT_EQ(PointsOf(sound, 0).size(), 2u);
    // ... four pixels left of it grabs and removes it, with an undo copy.
    EditRubberPointAt(show, view, sound, px - 4, py + 3, 0);
    Points const left = PointsOf(sound, 0);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_GT(left[0].first, one[0].first);
    EXPECT_EQ(show->undoCount, undo + 1);
}

TEST_F(RubberCurveViewTest, AClickOutsideASlideshowDoesNothing)
{
    int32_t const kind = show->kind;
    show->kind = kProjektWave;
    EditRubberPointAt(show, view, sound, 510, 71, 0);
    show->kind = kind;
    EXPECT_TRUE(PointsOf(sound, 0).empty());
}

TEST_F(RubberCurveViewTest, TheLineIsHitWithinThreePixels)
{
    // A ramp from the bottom at 0.25 s to the top at 0.75 s.
    EditRubberPointAt(show, view, sound, X(11025), CurveValueToY(view, -32768), 0);
    EditRubberPointAt(show, view, sound, X(33075), CurveValueToY(view, 32767), 0);
    ASSERT_EQ(PointsOf(sound, 0).size(), 2u);
    int32_t const x = X(22050);
    int32_t const y = (CurveValueToY(view, -32768) + CurveValueToY(view, 32767)) / 2;
    EXPECT_TRUE(HitRubberLine(sound, view, x, y));
    EXPECT_TRUE(HitRubberLine(sound, view, x, y + 3));
    EXPECT_FALSE(HitRubberLine(sound, view, x, y + 5));
    // The flat parts before the first and after the last point.
    EXPECT_TRUE(HitRubberLine(sound, view, X(5000), CurveValueToY(view, -32768) - 2));
    EXPECT_TRUE(HitRubberLine(sound, view, X(40000), CurveValueToY(view, 32767) + 2));
    EXPECT_FALSE(HitRubberLine(sound, view, X(40000), CurveValueToY(view, -32768)));
    ToggleVolumeCurve(show); // on and active: off, none active
    ASSERT_EQ(sound->activeCurve, -1);
    EXPECT_FALSE(HitRubberLine(sound, view, x, y)) << "only the active curve is hit";
}

TEST_F(RubberCurveViewTest, DrawingPlacesHandlesThatThePointHitTestFinds)
{
    EditRubberPointAt(show, view, sound, X(22050), CurveValueToY(view, 0), 0);
    ASSERT_EQ(PointsOf(sound, 0).size(), 1u);
    gdi::MemoryDC dc(1100, 200);
    DrawRubberCurves(show, sound, view, dc);
    dc.Flush();
    const QImage& image = dc.Bitmap();
    RubberListEntry* point = PointAt(sound, 0, 0);
    int32_t const cx = X(22050);
    int32_t const cy = CurveValueToY(view, point->value);
    int32_t const half = kRubberHandleSize / 2;
    EXPECT_EQ(point->handleLeft, cx - half - view[kViewLeft]);
    EXPECT_EQ(point->handleTop, cy - half - view[kViewTop]);
    EXPECT_EQ(point->handleRight - point->handleLeft, kRubberHandleSize);
    QRgb const red = qRgb(255, 0, 0);
    EXPECT_EQ(image.pixel(cx - half, cy - half), red) << "handle corner";
    EXPECT_EQ(image.pixel(cx - half + kRubberHandleSize - 1, cy), red) << "handle right side";
    // The line is drawn twice, one pixel apart, here flat at the point's value.
    EXPECT_EQ(image.pixel(cx - 100, cy), red);
    EXPECT_EQ(image.pixel(cx - 100, cy + 1), red);
    EXPECT_EQ(image.pixel(cx - 100, cy + 2), qRgb(0, 0, 0));

    // A press 4 pixels beyond the handle's corner misses; inside the grown
    // handle selects the point and inverts its mark.
    EXPECT_EQ(HitRubberPoint(&dc, show, sound, view, cx - half - 5, cy), nullptr);
    EXPECT_EQ(HitRubberPoint(&dc, show, sound, view, cx - half - 4, cy - half - 4), point);
    EXPECT_TRUE(point->state & kRubberPointSelected);
    EXPECT_TRUE(point->state & kRubberPointMarkDrawn);
    dc.Flush();
    EXPECT_EQ(dc.Bitmap().pixel(cx - half, cy - half), qRgb(0, 255, 255)) << "the mark inverts the outline";

    // Deselected, the next update takes the mark away again.
    ClearRubberSelection(sound);
    UpdateRubberSelectionMarks(&dc, sound, view);
    EXPECT_FALSE(point->state & kRubberPointMarkDrawn);
    dc.Flush();
    EXPECT_EQ(dc.Bitmap().pixel(cx - half, cy - half), red);
}

// The arranger draws an object's curves into the object's own picture with
// a view whose left edge is the object's start; a press in the track view
// finds the handle relative to the object's start there.
TEST_F(RubberCurveViewTest, HandlesDrawnInTheObjectsPictureAreHitFromTheTrackView)
{
    EditRubberPointAt(show, view, sound, X(22050), CurveValueToY(view, 0), 0);
    // The track view shows the sound from 10000 samples before its start.
    TrackView track { 10, 20, 1000, 114, 32767, -32768, -10000, 50000 };
    int32_t const objectLeft = SampleToX(track, sound->start);
    ASSERT_GT(objectLeft, track[kViewLeft] + 100);
    // The object's picture: its own pixels from 0, over the object's times.
    TrackView own { 0, 20, SampleToX(track, sound->end) - objectLeft, 114, 32767, -32768, sound->start, sound->end };
    gdi::MemoryDC picture(own[kViewWidth] + 1, 200);
    DrawRubberCurves(show, sound, own, picture);
    RubberListEntry* point = PointAt(sound, 0, 0);
    int32_t const x = SampleToX(track, SourceToTimeline(sound, point->position));
    int32_t const y = CurveValueToY(track, point->value);
    EXPECT_EQ(HitRubberPoint(nullptr, show, sound, track, x + 2, y - 1), point);
    EXPECT_EQ(HitRubberPoint(nullptr, show, sound, track, x + 9, y), nullptr);
}

TEST_F(RubberCurveViewTest, OnlyTheActiveCurveIsDrawn)
{
    EditRubberPointAt(show, view, sound, X(22050), CurveValueToY(view, 0), 0);
    ToggleVolumeCurve(show); // on and active: off, none active
    ASSERT_EQ(sound->activeCurve, -1);
    gdi::MemoryDC dc(1100, 200);
    DrawRubberCurves(show, sound, view, dc);
    dc.Flush();
    for (int x = 0; x < 1100; x += 7)
        for (int y = 0; y < 200; y += 3)
            ASSERT_EQ(dc.Bitmap().pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
}

} // namespace
} // namespace vistrel
