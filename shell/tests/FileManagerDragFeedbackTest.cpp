// A picture dragged from the file manager's list over a slideshow in the
// running program shows where it will go while the drag passes: over the
// storyboard the red insertion mark at the slot under the pointer, over the
// timeline the drop mark over the track from the drop position for the
// picture's length. The drop lands there; a drag that leaves the view
// leaves it as it was.

#include "controls/tests/SkinTestSupport.h"
#include "editing/Markers.h"
#include "editing/MouseHandler.h"
#include "editing/RangesTrackViews.h"
#include "editing/Snapping.h"
#include "editing/TimeFormats.h"
#include "engine/services/VideoService.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "imaging/PictureDecoding.h"
#include "platform/testing/TestPaths.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/StoryboardLayoutAdapter.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using vistrel::testing::ClickRow;
using vistrel::testing::DoubleClickRow;
using vistrel::testing::ExpectNoMessages;
using vistrel::testing::MakeGradientPhotos;
using vistrel::testing::PressKey;
using vistrel::testing::ProgramHome;
using vistrel::testing::WithFileListAt;
using vistrel::testing::TrackObjects;
using vistrel::testing::ArrangerOf;

// Joins the names with one space between them, each cut at its last dot, so Alder.jpg and
// Birch.jpg give "Alder Birch". A name without a dot stays whole, because rfind then returns npos,
// and an empty track gives an empty string.
std::string ShortNames(const std::vector<vistrel::PlayListEntry*>& objects)
{
    std::string names;
    for (const vistrel::PlayListEntry* object : objects) {
        std::string const name = object->name;
        names += (names.empty() ? "" : " ") + name.substr(0, name.rfind('.'));
    }
    return names;
}

/// What the view shows now, painted anew.
QImage Grab(QWidget* view)
{
    // Pending layout and paint work runs first, so the shot shows the state after the last event
    // sent. The fixed format lets shots be compared with == and pixel by pixel.
    QApplication::processEvents();
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The picture is written for people to look at; the check covers only the saving, not what the
// picture shows.
void SaveShot(const QImage& shot, const char* name)
{
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/" + name)) << name;
}

/// A drag of the list's selection as the list's view starts it, carrying
/// the list's data, delivered to `target` step by step (offscreen Qt runs
/// no real drag).
class ListDrag {
public:
    // The data is taken from the selection as it is at this moment, so the row must be selected
    // before the drag is made. Later clicks in the list do not change what the drag carries. The
    // model hands the new QMimeData to its caller, hence the owning pointer.
    ListDrag(vistrel::CAppListView& list, QWidget* target)
        : m_target(target)
    {
        QAbstractItemView* view = list.ActiveView();
        m_data.reset(view->model()->mimeData(view->selectionModel()->selectedIndexes()));
    }
    // Enter has to come before Move, Leave or Drop, because Qt passes those on to the widget that
    // accepted the enter event. A drag event starts out ignored, so the result is true only when
    // the view accepted it.
    bool Enter(QPoint at)
    {
        QDragEnterEvent enter(at, Qt::CopyAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_target, &enter);
        return enter.isAccepted();
    }
    bool Move(QPoint at)
    {
        QDragMoveEvent move(at, Qt::CopyAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_target, &move);
        return move.isAccepted();
    }
    // Ends the drag without a drop. A further drag over the view begins with Enter again.
    void Leave()
    {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(m_target, &leave);
    }
    bool Drop(QPoint at)
    {
        QDropEvent drop(QPointF(at), Qt::CopyAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_target, &drop);
        return drop.isAccepted();
    }

private:
    // Not owned: the view must outlive the drag.
    QWidget* m_target;
    // Owned here, because the events carry only the bare pointer and every step of one drag shares
    // the same data.
    std::unique_ptr<QMimeData> m_data;
};

// A plain click replaces an earlier selection, which the count of one confirms. The assertions
// return from this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void SelectRow(vistrel::CAppListView& list, const std::filesystem::path& file)
{
    QModelIndex const row = list.Model().IndexOfPath(file.string());
    ASSERT_TRUE(row.isValid()) << file;
    ClickRow(list.ActiveView(), row);
    ASSERT_EQ(list.SelectedPaths().size(), 1u);
}

/// The red insertion mark of `mark` in `shot`: the triangle pointing down
/// at the top, the one pointing up at the bottom, and the line between
/// them outside the band [gapTop, gapBottom).
void ExpectRedMark(const QImage& shot, const win::RECT& mark, int gapTop, int gapBottom)
{
    // Only pure red counts; a blended or smoothed edge pixel would not match.
    auto const isRed = [&](int x, int y) { return shot.pixel(x, y) == qRgb(255, 0, 0); };
    // Three points tell a triangle pointing down from a plain bar: two near the corners of its
    // wide upper edge and one near its tip. For a mark with left 100 and top 20 they are (97,21),
    // (103,21) and (100,24).
    EXPECT_TRUE(isRed(mark.left - 3, mark.top + 1) && isRed(mark.left + 3, mark.top + 1)
        && isRed(mark.left, mark.top + 4))
        << "the triangle at the top";
    // The same shape upside down. The bottom is exclusive, so with bottom 200 the wide edge is
    // probed in row 199 and the tip in row 195.
    EXPECT_TRUE(isRed(mark.left - 3, mark.bottom - 1) && isRed(mark.left + 3, mark.bottom - 1)
        && isRed(mark.left, mark.bottom - 5))
        << "the triangle at the bottom";
    int line = 0, outside = 0;
    // Three rows at either end belong to the triangles, and the rows of the gap are left out. With
    // a mark from 0 to 100 and a gap from 40 to 60, rows 3 to 96 without the 20 gap rows leave 74
    // that must be red.
    for (int y = mark.top + 3; y < mark.bottom - 3; ++y)
        if (y < gapTop || y >= gapBottom) {
            ++outside;
            line += isRed(mark.left, y) ? 1 : 0;
        }
    // Without this check a gap as tall as the mark would leave no rows to look at, and the
    // comparison of 0 with 0 would pass.
    EXPECT_GT(outside, 0) << "mark " << mark.top << ".." << mark.bottom << " gap " << gapTop << ".." << gapBottom;
    EXPECT_EQ(line, outside) << "the line between the triangles";
}

TEST(FileManagerDragFeedback, APictureDraggedOverStoryboardSlotTwoShowsTheMarkThereAndLandsInCellTwo)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Alder.jpg", "Birch.jpg", "Cedar.jpg", "Dune.jpg" }));
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(vistrel::IsStoryboardDisplay(project));
        vistrel::SampleInfo* row = vistrel::TrackAt(project, 0);
        for (const char* name : { "Alder.jpg", "Birch.jpg", "Cedar.jpg" })
            DoubleClickRow(list.ActiveView(), list.Model().IndexOfPath((photos / name).string()));
        ASSERT_EQ(ShortNames(TrackObjects(row)), "Alder Birch Cedar");
        ASSERT_EQ(vistrel::GetCursorEntryPos(project, "E"), vistrel::GetProjektLength(project))
            << "the end marker stands at the end";
        shell::CRud4View* view = ArrangerOf(project);
        // Taken with three slides and no drag; the shot after the drop must differ from it.
        QImage const before = Grab(view);

        // Slot 2: between Birch and Cedar.
        vistrel::ViewRegion const region = vistrel::TrackViewRegion(row, 0);
        // The slot's place is searched pixel by pixel with the view's own hit function, so no cell
        // width is assumed here. If slot 2 is not found, x stops at the region's right edge and
        // the assertion after the loop fails.
        int x = region.left;
        while (x < region.left + region.width && vistrel::SlotIndexAtX(project, row, nullptr, x) != 2)
            ++x;
        ASSERT_LT(x, region.left + region.width) << "no place for slot 2";
        // Four pixels inside the slot, so that the pointer does not stand on its very first pixel;
        // the next line makes sure that this is still slot 2.
        x += 4;
        ASSERT_EQ(vistrel::SlotIndexAtX(project, row, nullptr, x), 2);
        QPoint const at(x, region.top + region.height / 2);

        ASSERT_NO_FATAL_FAILURE(SelectRow(list, photos / "Dune.jpg"));
        // The passing drag is measured against this shot and not against `before`, so anything the
        // click on the row may change in the view does not count as a trace of the drag.
        QImage const selected = Grab(view);
        {
            // A drag that passes and leaves changes nothing.
            ListDrag passing(list, view);
            ASSERT_TRUE(passing.Enter(at));
            ASSERT_TRUE(passing.Move(at));
            EXPECT_TRUE(vistrel::HasStoryboardDragFeedback(project));
            passing.Leave();
            EXPECT_FALSE(vistrel::HasStoryboardDragFeedback(project)) << "leaving takes the image away";
            EXPECT_EQ(Grab(view), selected) << "the view shows what it showed";
            EXPECT_EQ(ShortNames(TrackObjects(row)), "Alder Birch Cedar");
        }
        ListDrag drag(list, view);
        // The drag enters two pixels short of the slot's first pixel (4 - 6 = -2), so the mark can
        // stand at slot 2 only if the move is followed too.
        ASSERT_TRUE(drag.Enter(at - QPoint(6, 0)));
        ASSERT_TRUE(drag.Move(at));
        EXPECT_TRUE(vistrel::HasStoryboardDragFeedback(project)) << "the drag shows its image";
        QImage const during = Grab(view);
        SaveShot(during, "storyboard-file-drag.png");
        win::RECT mark {};
        ASSERT_TRUE(vistrel::InsertionMarkRect(mark, project, row, nullptr, 2));
        // Before the drop, index 2 in the track is still Cedar, the slide that the new picture
        // will push to the right.
        EXPECT_EQ(mark.left, vistrel::SampleToViewX(TrackObjects(row)[2]->start, region, project))
            << "the mark stands at Cedar's left edge";
        // The line is interrupted where the storyboard has its transition field. The field's top
        // is measured from the top of the mark, so it is added to mark.top to get a row of the
        // view.
        vistrel::StoryboardDragMetrics const m = vistrel::StoryboardLayout().DragMetrics();
        int const gapTop = mark.top + m.transitionTop;
        ExpectRedMark(during, mark, gapTop, gapTop + m.transitionHeight);

        ASSERT_TRUE(drag.Drop(at));
        EXPECT_FALSE(vistrel::HasStoryboardDragFeedback(project)) << "the drop takes the image away";
        std::vector<vistrel::PlayListEntry*> const slides = TrackObjects(row);
        EXPECT_EQ(ShortNames(slides), "Alder Birch Dune Cedar");
        // Each slide must begin exactly where the one before it ends: the insertion leaves neither
        // a hole nor an overlap.
        for (size_t i = 1; i < slides.size(); ++i)
            EXPECT_EQ(slides[i]->start, slides[i - 1]->end) << slides[i]->name;
        EXPECT_EQ(vistrel::GetCursorEntryPos(project, "E"), slides.back()->end)
            << "the end marker moved to the new end";
        EXPECT_EQ(vistrel::GetCursorEntryPos(project, "E"), vistrel::GetProjektLength(project));
        QImage const after = Grab(view);
        EXPECT_NE(after, before);
        // With no changes counted, the program's end has nothing to ask about; a question would be
        // noticed by ExpectNoMessages.
        project->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerDragFeedback, OverTheTimelineTheDropMarkCoversThePicturesPlaceAndTheDropLandsThere)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Alder.jpg", "Dune.jpg" }));
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        DoubleClickRow(list.ActiveView(), list.Model().IndexOfPath((photos / "Alder.jpg").string()));
        shell::CRud4View* view = ArrangerOf(project);
        view->setFocus();
        // Tab switches between the two displays, so the check after it also tells that the
        // storyboard was showing before.
        PressKey(view, Qt::Key_Tab);
        ASSERT_FALSE(vistrel::IsStoryboardDisplay(project)) << "Tab shows the timeline";
        // Taken after the switch to the timeline and before any drag; both the drag that leaves
        // and the pixel comparison further down are measured against it.
        QImage const before = Grab(view);
        vistrel::SampleInfo* pictures = vistrel::TrackAt(project, 0);
        ASSERT_EQ(TrackObjects(pictures).size(), 1u);

        // Three fifths across the picture track.
        const int32_t* record = pictures->views[0];
        // The same record is read in two ways, by index as int32_t fields and as a TrackView for
        // the conversion functions. It is a reference into the view, not a copy.
        const vistrel::TrackView& trackView = *reinterpret_cast<const vistrel::TrackView*>(record);
        QPoint const at(record[vistrel::kViewLeft] + record[vistrel::kViewWidth] * 3 / 5,
            record[vistrel::kViewTop] + record[vistrel::kViewHeight] / 2);
        vistrel::SampleInfo* under = nullptr;
        // The record must be the very one found under the point, or the numbers worked out below
        // would belong to another view.
        ASSERT_EQ(vistrel::ViewAtPoint(project, at.x(), at.y(), &under), record);
        int32_t const pointed = vistrel::XToSample(trackView, at.x());
        int32_t const length = vistrel::DefaultPictureLength(project);
        int32_t const span = record[vistrel::kViewRightSample] - record[vistrel::kViewFirstSample];
        // The drop position lies before the pointer by a tenth of the picture's length, but by no
        // more than a twentieth of the visible span. A length of 308700 and a span of 2646000 give
        // min(30870, 132300) = 30870; with a span of 441000 the limit of 22050 applies.
        int32_t const back = std::min(length / 10, span / 20);
        ASSERT_GT(back, 0);
        // The timeline counts in frames (its ruler reads hours:minutes:
        // seconds:frames at 25 frames a second): the drop lands on the frame
        // nearest a little before the pointer.
        ASSERT_EQ(project->timeFormat, vistrel::kTimeFormatSmpte);
        ASSERT_EQ(project->rate, 44100);
        ASSERT_EQ(vistrel::Video().ProgramFrameRate(), 25.0);
        // 1764 samples, without a remainder. The three checks above guard this number: another
        // rate or time format would make the expected position wrong.
        int32_t const frame = 44100 / 25;
        // Adding half a frame before the whole-number division rounds to the nearest frame. For a
        // pointer at 1000000 and 30870 back, 969130 + 882 = 970012, which holds 549 whole frames,
        // so 968436 is expected.
        int32_t const expected = (pointed - back + frame / 2) / frame * frame;
        EXPECT_LT(expected, pointed) << "the drop position lies a little before the pointer";
        // Were the position on a frame already, a drop that did no rounding would land there just
        // as well and the check would prove nothing.
        EXPECT_NE(pointed - back, expected) << "the pointer should not stand on a frame already";

        // A drag that passes and leaves changes nothing.
        ASSERT_NO_FATAL_FAILURE(SelectRow(list, photos / "Dune.jpg"));
        {
            ListDrag drag(list, view);
            ASSERT_TRUE(drag.Enter(at));
            ASSERT_TRUE(drag.Move(at));
            int32_t track = -1;
            win::RECT rect {};
            EXPECT_TRUE(vistrel::DropMarkOf(project, track, rect)) << "the drop mark shows";
            drag.Leave();
            EXPECT_FALSE(vistrel::DropMarkOf(project, track, rect)) << "leaving takes the mark away";
            // `before` was taken before Dune was selected, so neither the selection nor the
            // passing drag may leave a trace in the view.
            EXPECT_EQ(Grab(view), before) << "the view shows what it showed";
            EXPECT_EQ(TrackObjects(pictures).size(), 1u);
        }

        ListDrag drag(list, view);
        // The drag enters ten pixels to the left, so a mark that stayed where the drag came in
        // would fail the check of its left edge.
        ASSERT_TRUE(drag.Enter(at - QPoint(10, 0)));
        ASSERT_TRUE(drag.Move(at));
        int32_t track = -1;
        win::RECT rect {};
        ASSERT_TRUE(vistrel::DropMarkOf(project, track, rect)) << "the drop mark shows";
        EXPECT_EQ(track, 0);
        EXPECT_EQ(rect.left, vistrel::SampleToX(trackView, expected)) << "from the drop position";
        // The right edge is exclusive and the mark covers one column more than the length in
        // pixels: a length of 120 pixels makes a rectangle 121 wide.
        EXPECT_EQ(rect.right - rect.left, vistrel::SamplesToPixels(trackView, length) + 1)
            << "for the picture's length";
        EXPECT_EQ(rect.top, record[vistrel::kViewTop]);
        EXPECT_EQ(rect.bottom - rect.top, record[vistrel::kViewHeight]) << "over the track's height";
        QImage const during = Grab(view);
        SaveShot(during, "timeline-file-drag.png");
        // The mark's frame stands at the start of its place, over the
        // track's height; nothing outside it changes.
        int framed = 0, changedOutside = 0;
        for (int y = 0; y < during.height(); ++y)
            for (int x = 0; x < during.width(); ++x) {
                // Right and bottom are exclusive, as in the width and height checks above.
                bool const in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                bool const changed = during.pixel(x, y) != before.pixel(x, y);
                changedOutside += !in && changed ? 1 : 0;
                // Only the column next to the mark's left edge is counted, so the sum can be at
                // most the mark's height. For a mark 80 high, more than 60 of these pixels must
                // have changed.
                framed += in && changed && x == rect.left + 1 ? 1 : 0;
            }
        EXPECT_GT(framed, int(rect.bottom - rect.top) * 3 / 4) << "the mark's edge over the track's height";
        EXPECT_EQ(changedOutside, 0);

        ASSERT_TRUE(drag.Drop(at));
        int32_t leftTrack = -1;
        EXPECT_FALSE(vistrel::DropMarkOf(project, leftTrack, rect)) << "the drop takes the mark away";
        std::vector<vistrel::PlayListEntry*> const placed = TrackObjects(pictures);
        ASSERT_EQ(placed.size(), 2u);
        // Dune may lie before or after Alder in the track, so it is found by its name. rfind with
        // position 0 matches only at the beginning; when the first object is not Dune the second
        // is taken, and the next line checks that one.
        vistrel::PlayListEntry* dune = std::string(placed[0]->name).rfind("Dune", 0) == 0 ? placed[0] : placed[1];
        ASSERT_EQ(std::string(dune->name).rfind("Dune", 0), 0u) << dune->name;
        EXPECT_EQ(dune->start, expected) << "the drop lands at the drop position";
        EXPECT_LT(dune->start, pointed);
        project->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

} // namespace
