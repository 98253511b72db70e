// Files of the file manager's list dropped on the arranger, finished as the
// list's rules say: a border picture goes onto the photo under the drop
// instead of becoming an object of its own, and a sound-pool loop with
// numbered variants brings its pool's harmony table. A file that comes into
// the list's folder while a drag goes on fills the list again; the drop
// still places what was dragged.

#include "controls/tests/SkinTestSupport.h"
#include "editing/RangesTrackViews.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "explorer/SoundPoolCatalog.h"
#include "explorer/list/FileListModel.h"
#include "imaging/PictureProjects.h"
#include "platform/testing/Deadline.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>

#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

using shell::CRud4View;
using vistrel::CAppListView;
using vistrel::ProjektInfo;
using vistrel::testing::ArrangerOf;
using vistrel::testing::ProgramHome;
using vistrel::testing::StoryboardRow;
using vistrel::testing::TrackObjects;

// Runs the program with the file list at `folder` and calls `look` with the
// list, the slideshow in front and its arranger view.
void WithArrangerAt(const std::filesystem::path& folder,
    const std::function<void(CAppListView&, ProjektInfo*, CRud4View*)>& look)
{
    // A failed assertion leaves just this lambda, so `look` is called with both pointers set or
    // not at all.
    vistrel::testing::WithFileListAt(folder, [&](vistrel::CMainFrame&, CAppListView& list) {
        ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        CRud4View* arranger = ArrangerOf(project);
        ASSERT_NE(arranger, nullptr);
        look(list, project, arranger);
    });
}

// The user selects the rows of `paths` in the list and drags them onto the
// arranger at `at`.
void DragRowsOnto(vistrel::CAppListView& list, const std::vector<std::filesystem::path>& paths, QWidget* arranger,
    QPoint at)
{
    QAbstractItemView* view = list.ActiveView();
    // What an earlier drag or click left selected would otherwise travel along with the new rows.
    view->selectionModel()->clearSelection();
    for (const std::filesystem::path& path : paths) {
        // The paths must lie in the folder the list shows at this moment, so callers change the
        // folder first. A missing row is a fatal failure that ends this helper alone; callers wrap
        // it in ASSERT_NO_FATAL_FAILURE to stop as well.
        QModelIndex const row = list.Model().IndexOfPath(path.string());
        ASSERT_TRUE(row.isValid()) << path;
        // Select adds to the selection. With ClearAndSelect, just the last path would be left.
        view->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The caller owns what mimeData returns, and the events below keep a bare pointer to it. It
    // therefore has to live until the drop has been handled.
    std::unique_ptr<QMimeData> data(list.Model().mimeData(view->selectionModel()->selectedIndexes()));
    ASSERT_NE(data, nullptr);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(arranger, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(arranger, &drop);
    // Accepted means that the arranger took the drop, not that an object was placed. What came of
    // it is for the caller to check.
    ASSERT_TRUE(drop.isAccepted());
}

// A point in the middle of the storyboard row's slot `slot`.
QPoint SlotPoint(vistrel::ProjektInfo* project, vistrel::SampleInfo* row, int slot)
{
    // The slot's extent is found by asking for the slot index at each pixel column of the row, and
    // noting the first and last column that answer with `slot`. This follows the layout the
    // arranger uses at the time of the call, so the point must be worked out again after objects
    // were placed or the display has changed.
    vistrel::ViewRegion const region = vistrel::TrackViewRegion(row, 0);
    int first = -1, last = -1;
    for (int x = region.left; x < region.left + region.width; ++x)
        if (vistrel::SlotIndexAtX(project, row, nullptr, x) == slot) {
            if (first < 0)
                first = x;
            last = x;
        }
    // A slot from 120 to 199 gives x = 159. If no column belongs to the slot, both ends are still
    // -1 and x is -1 too.
    return QPoint((first + last) / 2, region.top + region.height / 2);
}

TEST(FileManagerPlacedObjects, ABorderDroppedOnASlotGoesOntoThatPhotoOnly)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(vistrel::testing::MakeGradientPhotos(photos, { "A.jpg", "B.jpg", "C.jpg" }));
    ui::ScriptedRequesters requesters;
    WithArrangerAt(photos, [&](CAppListView& list, ProjektInfo* project, CRud4View* arranger) {
        std::filesystem::path const borders = vistrel::Settings().BorderDirectory;
        ASSERT_NO_FATAL_FAILURE(vistrel::testing::MakeGoldBorder(borders));
        vistrel::SampleInfo* row = StoryboardRow(project);
        // The storyboard row is track 0 here, and the test looks for the border on the track after
        // it.
        ASSERT_EQ(row, vistrel::TrackAt(project, 0));
        ASSERT_NO_FATAL_FAILURE(
            DragRowsOnto(list, { photos / "A.jpg", photos / "B.jpg", photos / "C.jpg" }, arranger, SlotPoint(project, row, 0)));
        std::vector<vistrel::PlayListEntry*> const slides = TrackObjects(row);
        ASSERT_EQ(slides.size(), 3u);
        vistrel::SampleInfo* borderTrack = vistrel::TrackAt(project, 1);
        // The border track must start empty, or the single object found there later would prove
        // nothing.
        ASSERT_TRUE(TrackObjects(borderTrack).empty());

        // The border dropped on the second slide, "Selected photo only".
        vistrel::ShowFolderInFileManager(0, borders.string());
        // The count is taken after the photos were dropped, so the difference of one below belongs
        // to the border alone: its drop is undone in one step.
        int const undoBefore = project->undoCount;
        // The drop asks its question while it is being handled, so the answer has to be waiting
        // beforehand.
        requesters.QueueChoiceAnswer(1);
        ASSERT_NO_FATAL_FAILURE(DragRowsOnto(list, { borders / "Gold.jpg" }, arranger, SlotPoint(project, row, 1)));
        std::vector<vistrel::PlayListEntry*> const framed = TrackObjects(borderTrack);
        ASSERT_EQ(framed.size(), 1u);
        // The border takes over the start and end of the slide under the drop, so it stands for
        // exactly as long as that photo.
        EXPECT_EQ(framed[0]->start, slides[1]->start);
        EXPECT_EQ(framed[0]->end, slides[1]->end);
        EXPECT_TRUE(vistrel::IsPictureProjekt(framed[0]->sourceProjekt));
        EXPECT_EQ(TrackObjects(row).size(), 3u) << "no slide of its own";
        EXPECT_EQ(project->undoCount, undoBefore + 1);
        // The three photos were dropped without a question; the one request on record comes from
        // the border.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Do you want to apply this border to all photos");
        // With the change count at zero the slideshow counts as unchanged, and the exit does not
        // ask about saving it.
        project->changeCounter = 0;
    });
}

TEST(FileManagerPlacedObjects, AFileComingIntoTheFolderDuringTheDragLeavesTheDropWhole)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(vistrel::testing::MakeGradientPhotos(photos, { "A.jpg", "B.jpg" }));
    ui::ScriptedRequesters requesters;
    WithArrangerAt(photos, [&](CAppListView& list, ProjektInfo* project, CRud4View* arranger) {
        vistrel::SampleInfo* row = StoryboardRow(project);
        ASSERT_NE(row, nullptr);
        QAbstractItemView* view = list.ActiveView();
        QModelIndex const a = list.Model().IndexOfPath((photos / "A.jpg").string());
        ASSERT_TRUE(a.isValid());
        vistrel::testing::ClickRow(view, a);
        // The data is made before the list is filled again and is the very same object at the
        // drop. The index `a` is not used after this point, because a refill may leave it invalid.
        std::unique_ptr<QMimeData> data(list.Model().mimeData(view->selectionModel()->selectedIndexes()));
        ASSERT_NE(data, nullptr);
        QPoint const at = SlotPoint(project, row, 0);
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(arranger, &enter);
        ASSERT_TRUE(enter.isAccepted());

        // While the drag goes on, a photo arrives in the folder and the
        // list is filled again.
        ASSERT_NO_FATAL_FAILURE(vistrel::testing::MakeGradientPhotos(photos, { "C.jpg" }));
        // The refill needs the event loop, so the wait keeps handling events until C.jpg has a row
        // or the time is up. The assertion after the loop tells the two endings apart.
        QDeadlineTimer const limit(vistrel::testing::kStateDeadlineMs);
        while (!list.Model().IndexOfPath((photos / "C.jpg").string()).isValid() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(list.Model().IndexOfPath((photos / "C.jpg").string()).isValid()) << "the list was not filled again";

        // The move comes after the refill, as it would in a drag that is still going on, so the
        // arranger handles the old data against the new list.
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(arranger, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(arranger, &drop);
        ASSERT_TRUE(drop.isAccepted());
        std::vector<vistrel::PlayListEntry*> const slides = TrackObjects(row);
        // One object and no more: the photo that arrived during the drag must not be placed along
        // with the one dragged.
        ASSERT_EQ(slides.size(), 1u) << "the drop placed nothing";
        ASSERT_NE(slides[0]->sourceProjekt, nullptr);
        // The count alone would also fit if C.jpg had taken the place of the dragged photo, so the
        // name is checked too.
        EXPECT_NE(std::string(slides[0]->sourceProjekt->name).find("A.jpg"), std::string::npos)
            << slides[0]->sourceProjekt->name;
        project->changeCounter = 0;
    });
}

TEST(FileManagerPlacedObjects, OnTheTimelineABorderGoesOntoTheFirstPhotoFromTheDropTime)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(vistrel::testing::MakeGradientPhotos(photos, { "A.jpg", "B.jpg" }));
    ui::ScriptedRequesters requesters;
    WithArrangerAt(photos, [&](CAppListView& list, ProjektInfo* project, CRud4View* arranger) {
        std::filesystem::path const borders = vistrel::Settings().BorderDirectory;
        ASSERT_NO_FATAL_FAILURE(vistrel::testing::MakeGoldBorder(borders));
        vistrel::SampleInfo* photoTrack = vistrel::TrackAt(project, 0);
        // The photos are dropped while the storyboard is still on show, because SlotPoint needs
        // slots to find its point.
        ASSERT_NO_FATAL_FAILURE(DragRowsOnto(
            list, { photos / "A.jpg", photos / "B.jpg" }, arranger, SlotPoint(project, StoryboardRow(project), 0)));
        std::vector<vistrel::PlayListEntry*> const slides = TrackObjects(photoTrack);
        ASSERT_EQ(slides.size(), 2u);
        // The expert interface brings the timeline. The views are reset and redrawn and the
        // waiting events handled before the track's region is read; a region read earlier would
        // belong to the storyboard's layout.
        shell::SetExpertInterface();
        vistrel::ResetRangeAndViews(project);
        vistrel::RedrawProjekt(project);
        QCoreApplication::processEvents();
        ASSERT_FALSE(vistrel::IsStoryboardDisplay(project));
        vistrel::ViewRegion const region = vistrel::TrackViewRegion(photoTrack, 0);
        ASSERT_GT(region.width, 10);
        vistrel::SampleInfo* borderTrack = vistrel::TrackAt(project, 1);
        vistrel::ShowFolderInFileManager(0, borders.string());

        // Dropped behind the start of the last photo: taken, but no photo
        // starts from there.
        requesters.QueueChoiceAnswer(1);
        // With left = 20 and width = 100 the row covers the columns 20 to 119, and this point is
        // at 118, one short of the last. Both photos have started before it.
        QPoint const late(region.left + region.width - 2, region.top + region.height / 2);
        ASSERT_NO_FATAL_FAILURE(DragRowsOnto(list, { borders / "Gold.jpg" }, arranger, late));
        // DragRowsOnto has already made sure that the drop was accepted, so an empty track means
        // that it was taken without effect.
        EXPECT_TRUE(TrackObjects(borderTrack).empty());
        EXPECT_EQ(TrackObjects(photoTrack).size(), 2u) << "no object of its own";

        // Dropped at the timeline's first pixel (time 0): onto the first photo.
        requesters.QueueChoiceAnswer(1);
        QPoint const early(region.left, region.top + region.height / 2);
        ASSERT_NO_FATAL_FAILURE(DragRowsOnto(list, { borders / "Gold.jpg" }, arranger, early));
        std::vector<vistrel::PlayListEntry*> const framed = TrackObjects(borderTrack);
        ASSERT_EQ(framed.size(), 1u);
        // The second photo starts later than time 0 as well, so comparing with the first slide
        // shows that the nearest one was chosen.
        EXPECT_EQ(framed[0]->start, slides[0]->start);
        EXPECT_EQ(framed[0]->end, slides[0]->end);
        EXPECT_EQ(TrackObjects(photoTrack).size(), 2u);
        // The drop that placed nothing asked its question too. That is why an answer was queued
        // for both drops.
        EXPECT_EQ(requesters.Shown().size(), 2u) << "two photos: the question each time";
        project->changeCounter = 0;
        // Puts back the interface that was switched for this test.
        shell::SetSimpleInterface();
    });
}

// A pool "Groove" with three instruments: Bass with the variants 1 to 3,
// Keys with them and a loop KeysX that is no variant, and Pads, which the pool's
// description names as an instrument without harmonies.
struct SoundPool {
    // The folder that holds the pools; the test enters this one in the ini file, not the pool
    // itself.
    std::filesystem::path pools;
    // The one pool inside it, with a folder for each instrument and the description BPM.inf.
    std::filesystem::path groove;
};

// Failures in here are reported with EXPECT, since ASSERT cannot be used in a function that
// returns a value. The test goes on with the paths even if a loop could not be made.
SoundPool MakeSoundPool(const std::filesystem::path& home)
{
    SoundPool pool { home / "SoundPools", home / "SoundPools" / "Groove" };
    // The three sets differ in one point each: Bass has nothing but numbered loops, Keys has one
    // file that breaks the numbering, and Pads is numbered properly but ruled out by the
    // description.
    const std::pair<const char*, std::vector<const char*>> instruments[] = {
        { "Bass", { "Bass1.wav", "Bass2.wav", "Bass3.wav" } },
        { "Keys", { "Keys1.wav", "Keys2.wav", "Keys3.wav", "KeysX.wav" } },
        { "Pads", { "Pad1.wav", "Pad2.wav", "Pad3.wav" } },
    };
    for (const auto& [instrument, loops] : instruments) {
        std::filesystem::create_directories(pool.groove / instrument);
        for (const char* loop : loops)
            EXPECT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                          (pool.groove / instrument / loop).string(), "synth", "0.5", "sine", "220" }),
                0);
    }
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the program reads it. The entry Pad* with its wildcard is what covers the Pads
    // folder.
    std::ofstream(pool.groove / "BPM.inf") << "[HarmonyTable]\nSample1=Cmaj\nSample2=Dmin\nSample3=Emin\n"
                                              "Sample4=Fmaj\nSample5=Gmaj\nSample6=Amin\nSample7=Bdim\n"
                                              "Scale=C major\nInstrumentsWithoutHarmonies=Drums;Pad*\n";
    return pool;
}

TEST(FileManagerPlacedObjects, ADroppedPoolLoopWithNumberedVariantsBringsItsPoolsHarmonyTable)
{
    ProgramHome home;
    SoundPool const pool = MakeSoundPool(home.Path());
    // The entry is made before the program runs, so that it finds the pool's folder in its ini
    // file.
    win::WritePrivateProfileString(
        "Paths", "SoundPoolHDDirectory", pool.pools.string().c_str(), vistrel::ProgramIniPath().string().c_str());
    ui::ScriptedRequesters requesters;
    WithArrangerAt(pool.groove / "Keys", [&](CAppListView& list, ProjektInfo* project, CRud4View* arranger) {
        vistrel::SampleInfo* row = StoryboardRow(project);
        ASSERT_NE(row, nullptr);
        QPoint const at = SlotPoint(project, row, 0);
        // Counts the objects on all tracks, so the test does not depend on which track a loop
        // lands on.
        auto placedCount = [&] {
            size_t count = 0;
            for (int t = 0; t < project->trackCount; ++t)
                count += TrackObjects(vistrel::TrackAt(project, t)).size();
            return count;
        };
        struct Case {
            const char* instrument;
            const char* loop;
            // Whether the drop is expected to fill the harmony table; the loop itself is placed in
            // either case.
            bool loaded;
        };
        const Case cases[] = {
            { "Keys", "Keys2.wav", false }, // KeysX.wav is no variant
            { "Pads", "Pad2.wav", false }, // an instrument without harmonies
            { "Bass", "Bass2.wav", true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.loop);
            // The table outlives a drop. Emptied before each case, it shows what this drop
            // brought: a leftover would fail the cases that expect nothing and could hide that
            // Bass loaded nothing.
            vistrel::HarmonyTable() = {};
            vistrel::ShowFolderInFileManager(0, (pool.groove / c.instrument).string());
            size_t const before = placedCount();
            ASSERT_NO_FATAL_FAILURE(DragRowsOnto(list, { pool.groove / c.instrument / c.loop }, arranger, at));
            // A loop that brings no table is still an ordinary drop, so one object more is
            // expected in all three cases.
            EXPECT_EQ(placedCount(), before + 1) << "the loop is placed";
            const vistrel::HarmonyTableSlots& table = vistrel::HarmonyTable();
            if (c.loaded) {
                // The slots count from 0 and the file's keys from 1: Sample1=Cmaj is in slot 0 and
                // Sample7=Bdim in slot 6. Checking both ends shows that the whole row was read
                // without a shift.
                EXPECT_EQ(table.samples[0], "Cmaj");
                EXPECT_EQ(table.samples[6], "Bdim");
                EXPECT_EQ(table.scale, "C major");
            } else {
                EXPECT_EQ(table.scale, "");
                EXPECT_EQ(table.samples[0], "");
            }
        }
        project->changeCounter = 0;
    });
    vistrel::testing::ExpectNoMessages(requesters);
}

} // namespace
