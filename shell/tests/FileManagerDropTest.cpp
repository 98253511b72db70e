// Rows of the file manager's list selected with the mouse and dragged onto a
// slideshow in the running program: pictures dropped on a timeline track
// follow one another as one new group with one undo copy, on the storyboard
// they take the slots from the one under the pointer, a slideshow file
// opens instead of being placed, and a folder brings its pictures sorted by
// name, and remote pictures keep their remote names.

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "editing/StoryboardLayout.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/core/EngineState.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "explorer/tests/FtpServer.h"
#include "imaging/PictureProjects.h"
#include "editing/Snapping.h"
#include "platform/testing/Deadline.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/NothingToSave.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using vistrel::testing::ArrangerOf;
using vistrel::testing::ClickRow;
using vistrel::testing::DoubleClickRow;
using vistrel::testing::DoubleClickRows;
using vistrel::testing::DropListSelection;
using vistrel::testing::ExpectNoMessages;
using vistrel::testing::MakeGoldBorder;
using vistrel::testing::MakeGradientPhotos;
using vistrel::testing::PressKey;
using vistrel::testing::ProgramHome;
using vistrel::testing::MouseOnRow;
using vistrel::testing::StoryboardRow;
using vistrel::testing::TrackObjects;
using vistrel::testing::WithFileListAt;

/// The objects' names without their extensions, in track order.
std::string Names(const std::vector<vistrel::PlayListEntry*>& objects)
{
    // Gives a whole track as one string, so one comparison covers the count, the names and their
    // order. Bay.jpg and Cliff.jpg become "Bay Cliff"; a name without a dot is kept whole.
    std::string names;
    for (const vistrel::PlayListEntry* object : objects) {
        std::string const name = object->name;
        names += (names.empty() ? "" : " ") + name.substr(0, name.rfind('.'));
    }
    return names;
}

/// The objects among `objects` named `names` (without extensions), in
/// track order.
std::vector<vistrel::PlayListEntry*> Named(
    const std::vector<vistrel::PlayListEntry*>& objects, const std::set<std::string>& names)
{
    // A name in the set that no object bears is passed over silently, and two objects of the same
    // name are both returned. Callers therefore check the size of the result.
    std::vector<vistrel::PlayListEntry*> found;
    for (vistrel::PlayListEntry* object : objects) {
        std::string const name = object->name;
        if (names.count(name.substr(0, name.rfind('.'))))
            found.push_back(object);
    }
    return found;
}

using vistrel::testing::NothingToSave;

/// Runs the program with the file list at `folder` and calls `look` with the
/// list and the slideshow in front; the open slideshows' changes are
/// forgotten after `look`.
void WithSlideshowAt(const std::filesystem::path& folder,
    const std::function<void(vistrel::CAppListView&, vistrel::ProjektInfo*)>& look)
{
    WithFileListAt(folder, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        // Made before `look` is called, so it is destroyed after it, also when an assertion in
        // `look` returns early.
        NothingToSave forget;
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        look(list, project);
    });
}

/// The user selects `names` in the list: a click on the first, a Ctrl+click
/// on each other.
void SelectNamedRows(vistrel::CAppListView& list, const std::filesystem::path& folder, std::vector<std::string> names)
{
    for (size_t i = 0; i < names.size(); ++i) {
        QModelIndex const row = list.Model().IndexOfPath((folder / names[i]).string());
        ASSERT_TRUE(row.isValid()) << names[i];
        // The plain click drops whatever was selected before, and the Ctrl+clicks add to it. A
        // Ctrl+click on a selected row takes it out again, so a name given twice would make the
        // count below fail.
        ClickRow(list.ActiveView(), row, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    }
    ASSERT_EQ(list.SelectedPaths().size(), names.size());
}

/// The middle of track `track`'s view in the arranger.
QPoint MiddleOfTrack(vistrel::ProjektInfo* project, int track)
{
    // The region is read anew at each call, so call this after the display has been switched; a
    // point from the storyboard need not fit the timeline.
    vistrel::ViewRegion const region = vistrel::TrackViewRegion(vistrel::TrackAt(project, track), 0);
    return { region.left + region.width / 2, region.top + region.height / 2 };
}

/// The slideshow in front shown as a timeline (Tab on its view switches).
void ShowAsTimeline(vistrel::ProjektInfo* project)
{
    shell::CRud4View* view = ArrangerOf(project);
    ASSERT_NE(view, nullptr);
    // Tab switches back and forth, so it is pressed only when the storyboard is showing. The call
    // is harmless on a slideshow that is a timeline already.
    if (vistrel::IsStoryboardDisplay(project)) {
        view->setFocus();
        PressKey(view, Qt::Key_Tab);
    }
    ASSERT_FALSE(vistrel::IsStoryboardDisplay(project));
    // Lets the view finish its layout before callers read track positions from it.
    QApplication::processEvents();
}

/// The point on the storyboard row `row` at the first pixel of its slot
/// `slot`, half-way down.
void StartOfSlot(vistrel::ProjektInfo* project, vistrel::SampleInfo* row, int slot, QPoint& at)
{
    // Slot n lies before slide n, counted from 0, so slot 1 is between the first and the second
    // slide. The point comes back through `at` because gtest's fatal assertions need a function
    // returning void. If the slot is not found, `at` stays as it was and the caller has to stop.
    vistrel::ViewRegion const region = vistrel::TrackViewRegion(row, 0);
    int x = region.left;
    while (x < region.left + region.width && vistrel::SlotIndexAtX(project, row, nullptr, x) != slot)
        ++x;
    ASSERT_LT(x, region.left + region.width) << "no place for slot " << slot;
    at = { x, region.top + region.height / 2 };
}

// The pictures must adjoin exactly, each starting at the sample where the one before it ends, and
// all must carry the first one's group id. That id must not be 0 either, since objects that all
// had 0 would otherwise pass as one group. An empty list stops the check before placed[0] is read.
// The order of `placed` counts, so pass the objects in track order.
void ExpectOneGroupFollowingEachOther(const std::vector<vistrel::PlayListEntry*>& placed)
{
    ASSERT_FALSE(placed.empty());
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(vistrel::IsPictureProjekt(placed[i]->sourceProjekt)) << placed[i]->name;
        EXPECT_GT(placed[i]->end, placed[i]->start) << placed[i]->name;
        EXPECT_EQ(placed[i]->groupId, placed[0]->groupId) << placed[i]->name;
        if (i > 0) {
            EXPECT_EQ(placed[i]->start, placed[i - 1]->end) << placed[i]->name << " follows " << placed[i - 1]->name;
        }
    }
    EXPECT_NE(placed[0]->groupId, 0) << "the pictures are one group";
}

TEST(FileManagerDrop, FivePicturesOnATimelineTrackFollowAsOneNewGroupWithOneUndoCopy)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(
        photos, { "Bay.jpg", "Cliff.jpg", "Dune.jpg", "Elm.jpg", "Fjord.jpg", "Glen.jpg", "Heath.jpg" }));
    ui::ScriptedRequesters requesters;
    WithSlideshowAt(photos, [&](vistrel::CAppListView& list, vistrel::ProjektInfo* project) {
        ASSERT_NO_FATAL_FAILURE(ShowAsTimeline(project));
        shell::CRud4View* arranger = ArrangerOf(project);
        ASSERT_GE(project->trackCount, 3);

        // Two pictures on the first track first: a group of their own.
        ASSERT_NO_FATAL_FAILURE(SelectNamedRows(list, photos, { "Bay.jpg", "Cliff.jpg" }));
        ASSERT_TRUE(DropListSelection(list, arranger, MiddleOfTrack(project, 0)));
        std::vector<vistrel::PlayListEntry*> const first = TrackObjects(vistrel::TrackAt(project, 0));
        ASSERT_EQ(first.size(), 2u) << Names(first);
        ExpectOneGroupFollowingEachOther(first);
        // Kept as a number, to be compared with the id of the second drop.
        int32_t const firstGroup = first[0]->groupId;

        // Five more over the second track: pictures lie on the picture
        // track whatever track they are dropped over.
        vistrel::SampleInfo* pictures = vistrel::TrackAt(project, 0);
        // Counted after the first drop, so that only the second one shows in the difference.
        int const undoBefore = project->undoCount;
        ASSERT_NO_FATAL_FAILURE(
            SelectNamedRows(list, photos, { "Dune.jpg", "Elm.jpg", "Fjord.jpg", "Glen.jpg", "Heath.jpg" }));
        QPoint const over = MiddleOfTrack(project, 1);
        ASSERT_TRUE(DropListSelection(list, arranger, over));
        // Nothing may stay on the track under the pointer; the pictures are looked for on track 0
        // instead.
        EXPECT_TRUE(TrackObjects(vistrel::TrackAt(project, 1)).empty());
        // Track 0 holds the two earlier pictures as well. Only the five new ones are picked out,
        // because Bay and Cliff are a group of their own and would break the check for a single
        // group.
        std::vector<vistrel::PlayListEntry*> const placed
            = Named(TrackObjects(pictures), { "Dune", "Elm", "Fjord", "Glen", "Heath" });
        ASSERT_EQ(placed.size(), 5u) << Names(TrackObjects(pictures));
        EXPECT_EQ(Names(placed), "Dune Elm Fjord Glen Heath");
        ExpectOneGroupFollowingEachOther(placed);
        EXPECT_NE(placed[0]->groupId, firstGroup) << "a new group";
        // The new id must also differ from the ids the earlier pictures keep in previousGroupId,
        // not only from the one they bear now.
        for (const vistrel::PlayListEntry* earlier : first)
            EXPECT_NE(placed[0]->groupId, earlier->previousGroupId);
        EXPECT_EQ(Named(TrackObjects(pictures), { "Bay", "Cliff" }).size(), 2u);
        // Five pictures, but one step to undo; a copy for each picture would give undoBefore + 5.
        EXPECT_EQ(project->undoCount, undoBefore + 1) << "one undo copy for the drop";

        // Ctrl+Z takes all five back at once.
        arranger->setFocus();
        // One keystroke has to be enough: if the undo copy had been taken after the first picture
        // went in, some of the five would still be there.
        QTest::keyClick(arranger, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        // The track is looked up again, so the check does not lean on pointers taken before the
        // undo.
        EXPECT_EQ(Names(TrackObjects(vistrel::TrackAt(project, 0))), "Bay Cliff");
        project->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerDrop, WithUnsnappedGroupsSetTheGroupStillEndsOnFramesAndTheGridSwitchStays)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Bay.jpg", "Cliff.jpg", "Dune.jpg" }));
    // "Flags2" bit 0x2000000 in the ini file: no grid snapping while grouped
    // pictures go in.
    std::filesystem::create_directories(vistrel::ProgramIniPath().parent_path());
    // The value in the file stands for the whole set of flags, so the default bits are written
    // along with the extra one. It must be in the file before the program starts.
    int32_t const flags2 = vistrel::kDefaultFlags2Bits | 0x2000000;
    win::WritePrivateProfileString(
        "Factors", "Flags2", std::to_string(flags2).c_str(), vistrel::ProgramIniPath().string().c_str());
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        // Confirms that the running program took the flag from the file; without it the rest would
        // only repeat the ordinary drop.
        ASSERT_TRUE(vistrel::Settings().Flags2 & 0x2000000);
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ASSERT_NO_FATAL_FAILURE(ShowAsTimeline(project));
        // Remembered before the drop, so that a switch turned off during the insertion and not
        // given back is noticed.
        int32_t const gridSwitch = project->gridSwitch;
        ASSERT_NO_FATAL_FAILURE(SelectNamedRows(list, photos, { "Bay.jpg", "Cliff.jpg", "Dune.jpg" }));
        ASSERT_TRUE(DropListSelection(list, ArrangerOf(project), MiddleOfTrack(project, 1)));
        // The drop went over track 1, but the pictures are read from track 0, the picture track.
        std::vector<vistrel::PlayListEntry*> const placed = TrackObjects(vistrel::TrackAt(project, 0));
        ASSERT_EQ(placed.size(), 3u) << Names(placed);
        ExpectOneGroupFollowingEachOther(placed);
        EXPECT_EQ(project->gridSwitch, gridSwitch) << "the grid switch is given back";
        for (const vistrel::PlayListEntry* object : placed) {
            // A position on the grid snaps to itself, so an unchanged result means that the end
            // lies on a frame. This holds even though the flag turns off snapping for groups.
            EXPECT_EQ(vistrel::SnapToTimeGrid(*project, object->end, 0.5), object->end) << object->name;
            EXPECT_EQ(object->displayEnd, object->end) << object->name;
        }
        project->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerDrop, PicturesDroppedAtAStoryboardSlotFillTheSlotsFromThereOn)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos,
        { "Alder.jpg", "Birch.jpg", "Cedar.jpg", "Dune.jpg", "Elm.jpg", "Fjord.jpg", "Glen.jpg", "Heath.jpg" }));
    ui::ScriptedRequesters requesters;
    WithSlideshowAt(photos, [&](vistrel::CAppListView& list, vistrel::ProjektInfo* project) {
        ASSERT_TRUE(vistrel::IsStoryboardDisplay(project)) << "a new slideshow shows its storyboard";
        vistrel::SampleInfo* row = vistrel::TrackAt(project, 0);
        // The slot functions used below apply to a storyboard track, so this has to hold before a
        // slot is looked for.
        ASSERT_TRUE(vistrel::IsStoryboardTrack(row, project));
        // Three slides, double-clicked in.
        DoubleClickRows(list, photos, { "Alder.jpg", "Birch.jpg", "Cedar.jpg" });
        ASSERT_EQ(Names(TrackObjects(row)), "Alder Birch Cedar");
        QApplication::processEvents();

        // Slot 1 (between the first and the second slide) under the pointer.
        QPoint slotStart;
        // The slides must be in and laid out by now, because the search runs over the slots as
        // they are at this moment.
        ASSERT_NO_FATAL_FAILURE(StartOfSlot(project, row, 1, slotStart));
        // Taken after the three double clicks, whose own changes are not to be counted.
        int const undoBefore = project->undoCount;
        ASSERT_NO_FATAL_FAILURE(
            SelectNamedRows(list, photos, { "Dune.jpg", "Elm.jpg", "Fjord.jpg", "Glen.jpg", "Heath.jpg" }));
        ASSERT_TRUE(DropListSelection(list, ArrangerOf(project), slotStart));
        std::vector<vistrel::PlayListEntry*> const slides = TrackObjects(row);
        // Alder keeps slot 0, the five new pictures take slots 1 to 5 in their order, and Birch
        // moves from slot 1 to slot 6 with Cedar after it.
        EXPECT_EQ(Names(slides), "Alder Dune Elm Fjord Glen Heath Birch Cedar");
        for (size_t i = 1; i < slides.size(); ++i)
            EXPECT_EQ(slides[i]->start, slides[i - 1]->end) << slides[i]->name;
        // The insertion and the moving of the later slides together make one undo step.
        EXPECT_EQ(project->undoCount, undoBefore + 1);
        project->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerDrop, AFileClickedAndQuicklyDraggedOntoTheStoryboardIsAddedOnce)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Bay.jpg", "Cliff.jpg" }));
    ui::ScriptedRequesters requesters;
    WithSlideshowAt(photos, [&](vistrel::CAppListView& list, vistrel::ProjektInfo* project) {
        vistrel::SampleInfo* row = StoryboardRow(project);
        ASSERT_NE(row, nullptr);
        QAbstractItemView* view = list.ActiveView();
        QModelIndex const bay = list.Model().IndexOfPath((photos / "Bay.jpg").string());
        ASSERT_TRUE(bay.isValid());
        // A click, and a press on the same file soon after: the window system
        // reports the second press as a double click. The pointer moves off
        // with the button held: a drag, no double click.
        ClickRow(view, bay);
        // ClickRow has already pressed and released the button. This second press and the double
        // click event follow without a release, so the button counts as held from here on.
        MouseOnRow(view, bay, QEvent::MouseButtonPress);
        MouseOnRow(view, bay, QEvent::MouseButtonDblClick);
        // Three times the start distance is well past the point where a press becomes a drag: with
        // a distance of 10 the pointer moves 30 pixels. The row's rectangle is in viewport
        // coordinates, so the event goes to the viewport.
        QPoint const away = view->visualRect(bay).center() + QPoint(3 * QApplication::startDragDistance(), 0);
        // A move has no button of its own, hence NoButton; the left button in the set of held
        // buttons makes it a drag.
        QMouseEvent move(QEvent::MouseMove, away, view->viewport()->mapToGlobal(away), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        // Checked before the drop, because a picture added by the double click would later look
        // like the dropped one.
        EXPECT_TRUE(TrackObjects(row).empty()) << "the drag's press added " << Names(TrackObjects(row));
        ASSERT_TRUE(DropListSelection(list, ArrangerOf(project), MiddleOfTrack(project, 0)));
        // The release comes after the drop and must not add the file a second time as a finished
        // double click.
        MouseOnRow(view, bay, QEvent::MouseButtonRelease);
        EXPECT_EQ(Names(TrackObjects(row)), "Bay");

        // A double click without a move adds the file once, when the button
        // is let go.
        QModelIndex const cliff = list.Model().IndexOfPath((photos / "Cliff.jpg").string());
        ClickRow(view, cliff);
        MouseOnRow(view, cliff, QEvent::MouseButtonPress);
        MouseOnRow(view, cliff, QEvent::MouseButtonDblClick);
        // The same events as for Bay but without the move between them, so this release completes
        // the double click and adds the file.
        MouseOnRow(view, cliff, QEvent::MouseButtonRelease);
        EXPECT_EQ(Names(TrackObjects(row)), "Bay Cliff");
        project->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerDrop, ADroppedSlideshowFileOpensAndNothingIsPlaced)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Alder.jpg", "Zebra.jpg" }));
    std::string const holiday = (photos / "Holiday.DSQ").string();
    ui::ScriptedRequesters requesters;
    // A slideshow of one slide saved by the program in an earlier run.
    WithSlideshowAt(photos, [&](vistrel::CAppListView& list, vistrel::ProjektInfo* project) {
        DoubleClickRow(list.ActiveView(), list.Model().IndexOfPath((photos / "Zebra.jpg").string()));
        // Saved into the listed folder, so that the second run finds the file as a row it can
        // select.
        ASSERT_EQ(vistrel::SaveProjektFile(project, holiday, 1, 0), 1);
    });
    // An assertion that fails inside the first run leaves only its callback, so the file is
    // checked here before the second run depends on it.
    ASSERT_TRUE(std::filesystem::exists(holiday));

    WithSlideshowAt(photos, [&](vistrel::CAppListView& list, vistrel::ProjektInfo* project) {
        vistrel::SampleInfo* row = vistrel::TrackAt(project, 0);
        DoubleClickRow(list.ActiveView(), list.Model().IndexOfPath((photos / "Alder.jpg").string()));
        // The slideshow in front holds Alder and the saved one Zebra, so the two can be told apart
        // by their slides.
        ASSERT_EQ(Names(TrackObjects(row)), "Alder");
        int const undoBefore = project->undoCount;
        // Counted before the drop; the number may rise by one only, although two rows are dropped.
        int const open = vistrel::Engine()->slideshowCount;
        // The slideshow file first in the list, a picture with it.
        ASSERT_NO_FATAL_FAILURE(SelectNamedRows(list, photos, { "Holiday.DSQ", "Zebra.jpg" }));
        ASSERT_TRUE(DropListSelection(list, ArrangerOf(project), MiddleOfTrack(project, 0)));
        // Zebra.jpg was dropped along with the slideshow file and must not be placed either. The
        // unchanged undo count below shows that the old slideshow was not touched for a moment and
        // then restored.
        EXPECT_EQ(Names(TrackObjects(row)), "Alder") << "nothing placed";
        EXPECT_EQ(project->undoCount, undoBefore);
        EXPECT_EQ(vistrel::Engine()->slideshowCount, open + 1) << "the slideshow opened";
        vistrel::ProjektInfo* opened = vistrel::GetActiveProjekt();
        // The opened slideshow has to be the active one now, a different object from the one the
        // files were dropped on.
        ASSERT_NE(opened, project);
        ASSERT_NE(opened, nullptr);
        // Zebra is the slide saved in the first run, so the file was really read and not just an
        // empty slideshow opened.
        EXPECT_EQ(Names(TrackObjects(vistrel::TrackAt(opened, 0))), "Zebra");
        project->changeCounter = 0;
        // Two slideshows are open now, and each has its own count of changes.
        opened->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerDrop, ADroppedFolderBringsItsPicturesSortedByNameIgnoringCase)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    std::filesystem::path const trip = photos / "Trip";
    // The cases are mixed on purpose: sorting by character codes would give "Alps CASTLE beach",
    // as capitals come before small letters, while ignoring case gives "Alps beach CASTLE". The
    // extension in capitals must be taken for a picture too.
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(trip, { "beach.jpg", "Alps.jpg", "CASTLE.JPG" }));
    // Left out: an empty picture, a folder and a file that is no picture.
    std::ofstream(trip / "Empty.jpg").close();
    // A folder with a picture's extension: the name alone must not make it a picture.
    std::filesystem::create_directories(trip / "Day.jpg");
    std::ofstream(trip / "notes.txt") << "what we saw\n";
    ui::ScriptedRequesters requesters;
    WithSlideshowAt(photos, [&](vistrel::CAppListView& list, vistrel::ProjektInfo* project) {
        ASSERT_NO_FATAL_FAILURE(ShowAsTimeline(project));
        int const undoBefore = project->undoCount;
        // Only one row is selected; the three pictures come from looking into the folder at the
        // drop.
        ASSERT_NO_FATAL_FAILURE(SelectNamedRows(list, photos, { "Trip" }));
        ASSERT_TRUE(DropListSelection(list, ArrangerOf(project), MiddleOfTrack(project, 1)));
        std::vector<vistrel::PlayListEntry*> const placed = TrackObjects(vistrel::TrackAt(project, 0));
        EXPECT_EQ(Names(placed), "Alps beach CASTLE");
        ExpectOneGroupFollowingEachOther(placed);
        // The folder's pictures go in as one step, as do pictures selected one by one.
        EXPECT_EQ(project->undoCount, undoBefore + 1);
        project->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerDrop, AFolderDroppedAtAStoryboardSlotPutsItsPicturesInTheSlotsFromThereOn)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Alder.jpg", "Birch.jpg" }));
    // Trip lies inside Photos, so it appears as a row of the same list as the two photos.
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos / "Trip", { "beach.jpg", "Alps.jpg" }));
    ui::ScriptedRequesters requesters;
    WithSlideshowAt(photos, [&](vistrel::CAppListView& list, vistrel::ProjektInfo* project) {
        ASSERT_TRUE(vistrel::IsStoryboardDisplay(project));
        vistrel::SampleInfo* row = vistrel::TrackAt(project, 0);
        DoubleClickRows(list, photos, { "Alder.jpg", "Birch.jpg" });
        ASSERT_EQ(Names(TrackObjects(row)), "Alder Birch");
        QApplication::processEvents();
        QPoint slotStart;
        // Slot 1 is the place between Alder and Birch, so the folder's pictures have to come
        // between these two.
        ASSERT_NO_FATAL_FAILURE(StartOfSlot(project, row, 1, slotStart));
        ASSERT_NO_FATAL_FAILURE(SelectNamedRows(list, photos, { "Trip" }));
        ASSERT_TRUE(DropListSelection(list, ArrangerOf(project), slotStart));
        std::vector<vistrel::PlayListEntry*> const slides = TrackObjects(row);
        // Alps comes before beach although beach was created first: the order is that of the
        // names.
        EXPECT_EQ(Names(slides), "Alder Alps beach Birch");
        for (size_t i = 1; i < slides.size(); ++i)
            EXPECT_EQ(slides[i]->start, slides[i - 1]->end) << slides[i]->name;
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerDrop, ABorderDroppedAtAStoryboardSlotFramesThePhotoThere)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Alder.jpg", "Birch.jpg", "Cedar.jpg" }));
    ui::ScriptedRequesters requesters;
    WithSlideshowAt(photos, [&](vistrel::CAppListView& list, vistrel::ProjektInfo* project) {
        // The directory is read from the settings of the running program, so the border is made
        // here and not before the start as the photos are.
        std::filesystem::path const borders = vistrel::Settings().BorderDirectory;
        ASSERT_NO_FATAL_FAILURE(MakeGoldBorder(borders));
        ASSERT_TRUE(vistrel::IsStoryboardDisplay(project));
        vistrel::SampleInfo* row = vistrel::TrackAt(project, 0);
        DoubleClickRows(list, photos, { "Alder.jpg", "Birch.jpg", "Cedar.jpg" });
        // Kept for the checks after the drop, where the border is compared with the third of these
        // slides.
        std::vector<vistrel::PlayListEntry*> const slides = TrackObjects(row);
        ASSERT_EQ(Names(slides), "Alder Birch Cedar");
        QApplication::processEvents();
        QPoint slotStart;
        // For a picture, slot 2 would be the place before Cedar; for a border it names the photo
        // to be framed, which is Cedar itself at index 2.
        ASSERT_NO_FATAL_FAILURE(StartOfSlot(project, row, 2, slotStart));

        // The border over slot 2, "Selected photo only": the third photo
        // gets it.
        vistrel::ShowFolderInFileManager(0, borders.string());
        // The rows are looked up in the borders folder, so the list must be showing it by now; a
        // path that is not listed gives an invalid index and stops here.
        ASSERT_NO_FATAL_FAILURE(SelectNamedRows(list, borders, { "Gold.jpg" }));
        int const undoBefore = project->undoCount;
        // The answer has to be waiting before the drop, since the question comes up while the drop
        // is being handled.
        requesters.QueueChoiceAnswer(1);
        ASSERT_TRUE(DropListSelection(list, ArrangerOf(project), slotStart));
        EXPECT_EQ(Names(TrackObjects(row)), "Alder Birch Cedar") << "no slide of its own";
        // The border goes on track 1 and leaves the row of slides as it was. Its start and end
        // must match those of the third slide exactly.
        std::vector<vistrel::PlayListEntry*> const framed = TrackObjects(vistrel::TrackAt(project, 1));
        ASSERT_EQ(framed.size(), 1u) << Names(framed);
        EXPECT_EQ(framed[0]->start, slides[2]->start);
        EXPECT_EQ(framed[0]->end, slides[2]->end);
        EXPECT_EQ(project->undoCount, undoBefore + 1);
        // One question is expected here, so its count and text are checked in place of
        // ExpectNoMessages.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Do you want to apply this border to all photos");
    });
}

// In the suite of the FTP tests: libcurl's reply parser needs lenient
// string checks.
TEST(FileManagerFtp, RemotePicturesDroppedOnTheStoryboardKeepTheirRemoteNames)
{
    ProgramHome home;
    vistrel::testing::TempDir served;
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(served / "dir", { "Harbour.jpg", "Quay.jpg" }));
    // Made outside the program's run, so it serves from before the start until after the end.
    vistrel::testing::FtpServer server(served.Path());
    ASSERT_TRUE(server.Running());
    ui::ScriptedRequesters requesters;
    // Set as the last step of the callback. A failed assertion in there only leaves the callback,
    // and a callback that is not called at all would fail nothing; the check after the run notices
    // both.
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        NothingToSave forget;
        vistrel::CAppListView* list = vistrel::testing::FileList();
        ASSERT_NE(list, nullptr);
        std::string const folder = server.Url() + "/dir";
        list->ShowPath(folder);
        // The list must really stand in the remote folder before rows are looked up by their
        // remote paths.
        ASSERT_EQ(list->CurrentFolder().Path(), folder);
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(vistrel::IsStoryboardDisplay(project));
        // Each click shows the picture once its copy is fetched.
        std::string const cache = vistrel::Settings().InternetDirectory;
        const char* const names[] = { "Harbour.jpg", "Quay.jpg" };
        for (int i = 0; i < 2; ++i) {
            // The remote path is put together as text with a slash, just as the list names it, and
            // not as a file system path.
            QModelIndex const row = list->Model().IndexOfPath(folder + "/" + names[i]);
            ASSERT_TRUE(row.isValid()) << names[i];
            ClickRow(list->ActiveView(), row, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
            // Each picture gets its own time limit. Events must be processed while waiting, or the
            // fetch could not report back; after the limit the loop ends anyway and the check for
            // the local copy decides.
            QDeadlineTimer deadline(vistrel::testing::kStateDeadlineMs);
            while (list->ClickWaiting() && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            ASSERT_TRUE(std::filesystem::exists(
                vistrel::CAppListView::GetLocalCopyPath(folder + "/" + names[i], cache)));
        }
        // The Ctrl+click on the second picture must have kept the first one selected, also after
        // the wait in between.
        ASSERT_EQ(list->SelectedPaths().size(), 2u);
        ASSERT_TRUE(DropListSelection(*list, ArrangerOf(project), MiddleOfTrack(project, 0)));
        std::vector<vistrel::PlayListEntry*> const placed = TrackObjects(vistrel::TrackAt(project, 0));
        ASSERT_EQ(placed.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            // The pictures are read from local copies, but the object must bear the remote file's
            // name, and its text the full remote path. The index order also shows that they were
            // placed in the order of the list.
            EXPECT_EQ(std::string(placed[size_t(i)]->name), names[i]);
            EXPECT_EQ(std::string(placed[size_t(i)]->text), folder + "/" + names[i]);
            EXPECT_TRUE(vistrel::IsPictureProjekt(placed[size_t(i)]->sourceProjekt));
        }
        ExpectOneGroupFollowingEachOther(placed);
        // Reached only when no fatal assertion above has ended the callback.
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    ExpectNoMessages(requesters);
}

} // namespace
