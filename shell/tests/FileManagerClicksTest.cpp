// The file manager's rows under the user's mouse and keys in the running
// program: a click on a sound plays it and a second click stops it, a
// double click puts a photo at the end of the storyboard with one undo
// copy, Enter does the same for a focused photo, and Ctrl+Q makes a
// bookmark of the shown folder that is in the ini file after the exit.

#include "audio/PlaybackUnit.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "explorer/PathAbbreviation.h"
#include "explorer/PlacedObjectKeys.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "imaging/PictureProjects.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/documents/FilePreview.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "video/VideoFields.h"
#include "video/monitor/TitlePreview.h"
#include "video/monitor/VideoMonitor.h"
#include "video/titles/ShippedTitles.h"
#include "video/transitions/TransitionFolder.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDeadlineTimer>

#include <cstdio>
#include <filesystem>

namespace {

using vistrel::testing::ClickRow;
using vistrel::testing::DoubleClickRow;
using vistrel::testing::DoubleClickRows;
using vistrel::testing::ExpectNoMessages;
using vistrel::testing::FileList;
using vistrel::testing::FileManagerIniText;
using vistrel::testing::MakeGradientPhotos;
using vistrel::testing::PressKey;
using vistrel::testing::ProgramHome;
using vistrel::testing::StoryboardRow;
using vistrel::testing::TrackObjects;
using vistrel::testing::WithFileListAt;

// Each click on the row flips the state the previous one left: playing, stopped, playing again.
// The third click is needed so that the change of folder has a running sound to stop.
TEST(FileManagerClicks, AClickOnASoundPlaysItAndASecondClickStopsIt)
{
    ProgramHome home;
    std::filesystem::path const music = home.Path() / "Music";
    std::filesystem::create_directories(music);
    std::string const song = (music / "Song.wav").string();
    // Writes three seconds of a 440 Hz stereo tone, 3 x 44100 = 132300 frames, so the sound does
    // not run out between a click and the check after it. If sox fails, the test ends before the
    // program is started.
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", song, "synth", "3", "sine", "440" }),
        0);
    ui::ScriptedRequesters requesters;
    WithFileListAt(music, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        QModelIndex const row = list.Model().IndexOfPath(song);
        ASSERT_TRUE(row.isValid());
        ClickRow(list.ActiveView(), row);
        EXPECT_EQ(vistrel::ThePreviewState().lastPreviewFile, song);
        EXPECT_TRUE(vistrel::Playback().PlaybackActive()) << "the click plays the sound";
        // PlaybackActive tells that something plays, not what. The play mode of unit 0 shows that
        // it is a file from the list and not the project.
        vistrel::PlaybackUnit* unit = vistrel::PlaybackUnitAt(0);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->playMode, vistrel::kPlayWaveFiles);
        // Clicked again: the same file stops.
        ClickRow(list.ActiveView(), row);
        // The events still waiting after the second click are handled before the state is read.
        QApplication::processEvents();
        EXPECT_FALSE(vistrel::Playback().PlaybackActive());
        // Playing again, it stops when the list goes to another folder.
        ClickRow(list.ActiveView(), row);
        EXPECT_TRUE(vistrel::Playback().PlaybackActive());
        vistrel::ShowFolderInFileManager(0, home.Path().string());
        QApplication::processEvents();
        EXPECT_FALSE(vistrel::Playback().PlaybackActive()) << "leaving the folder stops the preview";
    });
    // The requesters object is declared before the run and read after it, so a message box raised
    // while the program shuts down counts too.
    ExpectNoMessages(requesters);
}

// Compares each channel on its own and strictly: with a wanted red of 229 and the default
// tolerance of 24, 206 passes and 205 does not. The slack is needed because JPEG compression and
// scaling shift the colours a little.
bool NearColour(QColor c, QColor want, int tolerance = 24)
{
    return std::abs(c.red() - want.red()) < tolerance && std::abs(c.green() - want.green()) < tolerance
        && std::abs(c.blue() - want.blue()) < tolerance;
}

TEST(FileManagerClicks, AClickOnAPhotoShowsItInTheMonitor)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    std::filesystem::create_directories(photos);
    // A red photo with a blue band across its middle third.
    std::string const photo = (photos / "Poppy.jpg").string();
    // The picture is 480 rows high and the band fills rows 160 to 319, so red, blue and red each
    // take a third of the height. The sample points below rely on this.
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "640x480", "xc:#E5484D", "-fill", "#2F7FE0",
                  "-draw", "rectangle 0,160 639,319", "-quality", "95", photo }),
        0);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame& frame, vistrel::CAppListView& list) {
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        // The file was made before the program started, so the list already holds a row for it
        // when its path is looked up.
        ClickRow(list.ActiveView(), list.Model().IndexOfPath(photo));
        QApplication::processEvents();
        QImage const shot = monitor->grab().toImage();
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-photo-preview.png"));
        win::RECT const area = monitor->VideoArea();
        // Samples the middle column at the centre of each third of the video area: for a height of
        // 240 these are rows 40, 120 and 200. Three matching colours mean that the photo fills the
        // height; one stretched too far or placed off centre would put the wrong colour under a
        // point.
        int const x = (area.left + area.right) / 2;
        int const h = area.bottom - area.top;
        QColor const top = shot.pixelColor(x, area.top + h / 6), middle = shot.pixelColor(x, area.top + h / 2),
                     bottom = shot.pixelColor(x, area.top + h * 5 / 6);
        EXPECT_TRUE(NearColour(top, QColor(0xE5, 0x48, 0x4D))) << top.name().toStdString();
        EXPECT_TRUE(NearColour(middle, QColor(0x2F, 0x7F, 0xE0))) << middle.name().toStdString();
        EXPECT_TRUE(NearColour(bottom, QColor(0xE5, 0x48, 0x4D))) << bottom.name().toStdString();
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerClicks, AClickOnATransitionPlaysItOverTheDummyPicturesInTheMonitor)
{
    ProgramHome home;
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        std::string const folder = vistrel::TransitionFolder();
        std::string const fade = (std::filesystem::path(folder) / "Wipe from Left.vfx").string();
        ASSERT_TRUE(std::filesystem::exists(fade)) << fade;
        vistrel::ShowFolderInFileManager(0, folder);
        vistrel::CAppListView* list = FileList();
        ASSERT_NE(list, nullptr);
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        QModelIndex const row = list->Model().IndexOfPath(fade);
        ASSERT_TRUE(row.isValid());
        // The expected colour is read from the centre of picture B itself, so the test still holds
        // if that bitmap is exchanged for another one.
        QImage const b(QString::fromStdString((vistrel::ProgramFolder() / "Bitmaps" / "Dummy_B.bmp").string()));
        ASSERT_FALSE(b.isNull());
        QColor const want = b.pixelColor(b.width() / 2, b.height() / 2);
        win::RECT const area = monitor->VideoArea();
        QPoint const centre((area.left + area.right) / 2, (area.top + area.bottom) / 2);
        // The monitor must not show the wanted colour already, otherwise the match after the click
        // would prove nothing.
        QColor const before = monitor->grab().toImage().pixelColor(centre);
        ASSERT_FALSE(NearColour(before, want)) << before.name().toStdString();
        ClickRow(list->ActiveView(), row);
        QApplication::processEvents();
        // The wipe ends on picture B.
        QImage const shot = monitor->grab().toImage();
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-transition-preview.png"));
        QColor const middle = shot.pixelColor(centre);
        EXPECT_TRUE(NearColour(middle, want)) << middle.name().toStdString() << " " << want.name().toStdString();
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    ExpectNoMessages(requesters);
}

// The share of the video area of `shot` near `colour`.
double ShareOf(const QImage& shot, const win::RECT& area, QColor colour)
{
    // Looks at every fourth pixel in both directions, about one in sixteen. An area of 320 by 240
    // gives 80 x 60 = 4800 samples, of which a share of 0.005 is 24. The tolerance of 40 is wider
    // than the default, so the softened edges of letters count as well.
    int near = 0, all = 0;
    for (int y = area.top; y < area.bottom; y += 4)
        for (int x = area.left; x < area.right; x += 4, ++all)
            near += NearColour(shot.pixelColor(x, y), colour, 40);
    // An empty area has no samples and gives 0.0 instead of a division by zero, so a check for a
    // minimum share then fails.
    return all ? double(near) / all : 0.0;
}

// Goes through a still rich-text file, a still preset and two moving titles in one run. The video
// area is read once at the start and used for every grab, so the monitor has to keep its size
// throughout.
TEST(FileManagerClicks, AClickOnATitleShowsItInTheMonitor)
{
    ProgramHome home;
    std::filesystem::path const texts = home.Path() / "Texts";
    std::filesystem::create_directories(texts);
    std::string const letter = (texts / "Greeting.rtf").string();
    {
        // The file is closed before the program starts, so the complete text is on the disk when
        // the list is filled and the title is loaded.
        std::FILE* file = std::fopen(letter.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // RTF gives font sizes in half points, so \fs160 is 80-point text, large enough for its
        // strokes to take up a measurable share of the monitor.
        std::fputs("{\\rtf1\\ansi{\\fonttbl\\f0 Sans;}\\f0\\fs160 Happy Birthday\\par}", file);
        std::fclose(file);
    }
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        win::RECT const area = monitor->VideoArea();
        vistrel::ShowFolderInFileManager(0, texts.string());
        vistrel::CAppListView* list = FileList();
        ASSERT_NE(list, nullptr);
        QModelIndex const row = list->Model().IndexOfPath(letter);
        ASSERT_TRUE(row.isValid());
        // A rich-text title: its text in black on white.
        ClickRow(list->ActiveView(), row);
        QApplication::processEvents();
        QImage shot = monitor->grab().toImage();
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-title-preview.png"));
        // Two shares are needed: much white shows the background, and a little black shows that
        // there is text on it. A blank white monitor would pass the first check alone.
        EXPECT_GT(ShareOf(shot, area, Qt::white), 0.6);
        EXPECT_GT(ShareOf(shot, area, Qt::black), 0.005) << "the text shows";

        // A title preset of the title folder, black on white.
        std::string const preset = (std::filesystem::path(vistrel::TitleFolder()) / "Black on white.tpt").string();
        ASSERT_TRUE(std::filesystem::exists(preset)) << preset;
        vistrel::ShowFolderInFileManager(0, vistrel::TitleFolder());
        QModelIndex const presetRow = list->Model().IndexOfPath(preset);
        ASSERT_TRUE(presetRow.isValid());
        ClickRow(list->ActiveView(), presetRow);
        // Until the preset shows, however long a busy machine takes.
        QDeadlineTimer const shown(vistrel::testing::kStateDeadlineMs);
        // Each round handles events for up to 20 ms and grabs the monitor again. The loop ends
        // when both shares are over their limits or when the deadline has passed. The same limits
        // are checked again below, so a timeout ends as a failed check and not as an endless wait.
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            shot = monitor->grab().toImage();
        } while ((ShareOf(shot, area, Qt::black) <= 0.002 || ShareOf(shot, area, Qt::white) <= 0.6)
            && !shown.hasExpired());
        EXPECT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-title-preset-preview.png"));
        EXPECT_GT(ShareOf(shot, area, Qt::black), 0.002) << "the text shows";
        EXPECT_GT(ShareOf(shot, area, Qt::white), 0.6);
        // Separates a title that is drawn once from one that keeps moving; the credits and the
        // ticker below must report true here.
        EXPECT_FALSE(vistrel::TitlePreviewRunning()) << "a still title is shown once";

        // Rolling credits move until the same title is clicked again.
        std::string const credits =
            (std::filesystem::path(vistrel::TitleFolder()) / "Rolling credits.tpt").string();
        QModelIndex const creditsRow = list->Model().IndexOfPath(credits);
        ASSERT_TRUE(creditsRow.isValid());
        ClickRow(list->ActiveView(), creditsRow);
        QApplication::processEvents();
        // The following clicks depend on their order: the first starts the credits, the second on
        // the same row stops them, the third starts them again so that a click on another row has
        // something to end.
        EXPECT_TRUE(vistrel::TitlePreviewRunning());
        ClickRow(list->ActiveView(), creditsRow);
        QApplication::processEvents();
        EXPECT_FALSE(vistrel::TitlePreviewRunning()) << "the second click stops it";
        // Running again, it stops when another file is clicked.
        ClickRow(list->ActiveView(), creditsRow);
        EXPECT_TRUE(vistrel::TitlePreviewRunning());
        // The preset is a still title, so showing it must leave no preview running. Clicking a
        // second moving title here would leave the flag at true and hide whether the credits had
        // stopped.
        ClickRow(list->ActiveView(), presetRow);
        EXPECT_FALSE(vistrel::TitlePreviewRunning());
        QModelIndex const tickerRow =
            list->Model().IndexOfPath((std::filesystem::path(vistrel::TitleFolder()) / "News ticker.tpt").string());
        ASSERT_TRUE(tickerRow.isValid());
        // The lambda returns with the ticker still moving, so the program has to shut down during
        // a running preview and still end with 0.
        ClickRow(list->ActiveView(), tickerRow);
        EXPECT_TRUE(vistrel::TitlePreviewRunning()) << "left running for the end of the program";
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    ExpectNoMessages(requesters);
}

TEST(FileManagerClicks, ADoubleClickPutsAPhotoBehindTheLastSlideWithOneUndoCopy)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Beach.jpg", "Forest.jpg" }));
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::SampleInfo* storyboard = StoryboardRow(project);
        ASSERT_NE(storyboard, nullptr);
        // Undo copies are counted from this value, so the test does not depend on what the program
        // did to the project while starting.
        int const undoBefore = project->undoCount;
        DoubleClickRow(list.ActiveView(), list.Model().IndexOfPath((photos / "Forest.jpg").string()));
        std::vector<vistrel::PlayListEntry*> placed = TrackObjects(storyboard);
        ASSERT_EQ(placed.size(), 1u);
        // rfind with position 0 can match just at the start, so this asks whether the name begins
        // with "Forest" and accepts whatever follows it.
        EXPECT_EQ(std::string(placed[0]->name).rfind("Forest", 0), 0u) << placed[0]->name;
        EXPECT_TRUE(vistrel::IsPictureProjekt(placed[0]->sourceProjekt));
        EXPECT_EQ(project->undoCount, undoBefore + 1) << "one undo copy";

        // Enter on the focused beach puts it behind the forest.
        QModelIndex const beach = list.Model().IndexOfPath((photos / "Beach.jpg").string());
        // Focus is moved through the selection model, with no mouse press that could place or
        // preview anything. ClearAndSelect also drops the forest's row, so Enter has the beach
        // alone to work on.
        list.ActiveView()->selectionModel()->setCurrentIndex(beach, QItemSelectionModel::ClearAndSelect);
        PressKey(list.ActiveView(), Qt::Key_Return);
        placed = TrackObjects(storyboard);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(std::string(placed[1]->name).rfind("Beach", 0), 0u) << placed[1]->name;
        // An object's end is where the next one may start: equal values mean neither a gap nor an
        // overlap.
        EXPECT_EQ(placed[1]->start, placed[0]->end);
        EXPECT_EQ(project->undoCount, undoBefore + 2);
        // The placed photos count as changes to the project. Setting the counter back to zero lets
        // the program exit as if nothing were unsaved, so no question about saving disturbs the
        // check for messages.
        project->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerClicks, ADoubleClickedBorderGoesOntoThePhotosAfterTheQuestion)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "A.jpg", "B.jpg", "C.jpg" }));
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        // The border folder comes from the settings of the running program, so the border file can
        // be made just here and not before the start like the photos.
        std::filesystem::path const borders = vistrel::Settings().BorderDirectory;
        ASSERT_NO_FATAL_FAILURE(vistrel::testing::MakeGoldBorder(borders));
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // Guards the lookup of track 1 below: the photos go to track 0 and their borders to track
        // 1.
        ASSERT_GE(project->trackCount, 2);
        vistrel::SampleInfo* photoTrack = vistrel::TrackAt(project, 0);
        vistrel::SampleInfo* borderTrack = vistrel::TrackAt(project, 1);
        DoubleClickRows(list, photos, { "A.jpg", "B.jpg", "C.jpg" });
        std::vector<vistrel::PlayListEntry*> const placed = TrackObjects(photoTrack);
        ASSERT_EQ(placed.size(), 3u) << "the photos are on the first track";
        ASSERT_TRUE(TrackObjects(borderTrack).empty());

        // The border, double-clicked: "Yes", onto every photo.
        vistrel::ShowFolderInFileManager(0, borders.string());
        QModelIndex const gold = list.Model().IndexOfPath((borders / "Gold.jpg").string());
        ASSERT_TRUE(gold.isValid());
        // Taken after the three photos were placed, so that their own undo copies are not counted
        // with the border's.
        int const undoBefore = project->undoCount;
        // The answer has to be queued before the double click, because the question comes up while
        // the click is being handled. Answers are numbers of choices: 0 is "Yes", 1 is "Selected
        // photo only".
        requesters.QueueChoiceAnswer(0);
        DoubleClickRow(list.ActiveView(), gold);
        std::vector<vistrel::PlayListEntry*> framed = TrackObjects(borderTrack);
        ASSERT_EQ(framed.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // Both tracks list their objects in the same order, so index i pairs a border with its
            // photo. Equal start and end mean that the border covers exactly that photo.
            EXPECT_EQ(framed[i]->start, placed[i]->start) << i;
            EXPECT_EQ(framed[i]->end, placed[i]->end) << i;
            EXPECT_TRUE(vistrel::IsPictureProjekt(framed[i]->sourceProjekt));
        }
        EXPECT_EQ(TrackObjects(photoTrack).size(), 3u) << "no free object";
        // Three borders were placed but one undo copy was made, so a single undo takes back the
        // whole action.
        EXPECT_EQ(project->undoCount, undoBefore + 1);

        // Again, "Selected photo only": the first photo's border is replaced.
        requesters.QueueChoiceAnswer(1);
        // The first photo already has a border, so the count tells replacing from adding: it stays
        // at 3, where an added border would make it 4.
        DoubleClickRow(list.ActiveView(), gold);
        framed = TrackObjects(borderTrack);
        EXPECT_EQ(framed.size(), 3u);
        int questions = 0;
        // Messages are expected in this test, so instead of demanding none it counts the choices.
        // Two double clicks on the border must give two questions; one more would mean that
        // placing the photos had asked as well.
        for (const ui::ShownRequest& shown : requesters.Shown())
            if (shown.kind == ui::RequestKind::Choice) {
                ++questions;
                EXPECT_EQ(shown.text, "Do you want to apply this border to all photos");
            }
        EXPECT_EQ(questions, 2);
        project->changeCounter = 0;
    });
}

TEST(FileManagerClicks, APhotoNamedForAKeyIsPlacedKeyed)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Sky_green.jpg", "Beach.jpg", "Night_black.jpg" }));
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // The files are double-clicked one after another, and each goes behind the last. That
        // fixes the indexes below: 0 is the green one, 1 the plain one, 2 the black one.
        DoubleClickRows(list, photos, { "Sky_green.jpg", "Beach.jpg", "Night_black.jpg" });
        std::vector<vistrel::PlayListEntry*> const placed = TrackObjects(vistrel::TrackAt(project, 0));
        ASSERT_EQ(placed.size(), 3u);
        // The mask cuts out the keying bits, so other video flags of the object do not matter. The
        // plain photo must give 0, which shows that keying comes from the file name and is not set
        // for all photos.
        EXPECT_EQ(vistrel::VideoFlags(*placed[0]) & vistrel::kKeyingMask, vistrel::kKeyGreen);
        EXPECT_EQ(vistrel::VideoFlags(*placed[1]) & vistrel::kKeyingMask, 0u);
        EXPECT_EQ(vistrel::VideoFlags(*placed[2]) & vistrel::kKeyingMask, vistrel::kKeyBlack);
        project->changeCounter = 0;
    });
}

TEST(FileManagerClicks, ThePointerOverARowShowsItsPathInTheStatusLine)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    std::string const beach = (photos / "Beach.jpg").string();
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Beach.jpg" }));
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame& frame, vistrel::CAppListView& list) {
        QAbstractItemView* view = list.ActiveView();
        // A move with no button held, sent to the viewport, since an item view takes its mouse
        // events there and visualRect answers in the viewport's coordinates.
        auto move = [&](QPoint at) {
            QMouseEvent event(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &event);
        };
        move(view->visualRect(list.Model().IndexOfPath(beach)).center());
        // The expected text is made with the same function the check is about, so it would also
        // match if the file name were cut away. The next check closes that gap by looking for the
        // name itself.
        EXPECT_EQ(frame.StatusText(), vistrel::AbbreviatePath(beach, 70, false));
        EXPECT_NE(frame.StatusText().find("Beach.jpg"), std::string::npos) << frame.StatusText();
        // Three pixels in from the lower right corner. The folder holds a single file, so no row
        // reaches there, and the status line must be emptied rather than keep the last path.
        move(QPoint(view->viewport()->width() - 3, view->viewport()->height() - 3));
        EXPECT_EQ(frame.StatusText(), "");
    });
}

TEST(FileManagerClicks, CtrlQMakesABookmarkOfTheShownFolderKeptInTheIniFile)
{
    ProgramHome home;
    std::filesystem::path const trip = home.Path() / "Trip 2026";
    std::filesystem::create_directories(trip);
    ui::ScriptedRequesters requesters;
    WithFileListAt(trip, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        vistrel::CDirectoryView* bar = vistrel::GetInputFrame(0)->PaneHost()->GetBookmarkPane();
        ASSERT_NE(bar, nullptr);
        // The old count is also the index of the new button: with three buttons before, the link
        // becomes index 3 and the count 4.
        size_t const before = bar->Buttons().size();
        PressKey(list.ActiveView(), Qt::Key_Q, Qt::ControlModifier);
        ASSERT_EQ(bar->Buttons().size(), before + 1);
        EXPECT_EQ(bar->Buttons().back().text, "Trip 2026");
        EXPECT_EQ(bar->CurrentButton(), int(before));
    });
    // Read after the program has ended, when the links have been saved. The standard buttons are
    // not stored, so the new link is number 0 although it is not the first on the bar, and there
    // is no number 1.
    EXPECT_EQ(FileManagerIniText("PathName_0"), trip.string());
    EXPECT_EQ(FileManagerIniText("BtnText_0"), "Trip 2026");
    EXPECT_EQ(FileManagerIniText("PathName_1"), "<missing>");
}

} // namespace

namespace {

TEST(FileManagerClicks, SpaceInTheListEndsThePreviewAndPlaysTheSlideshow)
{
    ProgramHome home;
    std::filesystem::path const music = home.Path() / "Music";
    std::filesystem::create_directories(music);
    std::string const song = (music / "Song.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", song, "synth", "3", "sine", "440" }),
        0);
    ui::ScriptedRequesters requesters;
    WithFileListAt(music, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        QModelIndex const row = list.Model().IndexOfPath(song);
        ASSERT_TRUE(row.isValid());
        // The double click puts the song into the project. Without it the project would have no
        // length, and Space would have no slideshow to play.
        DoubleClickRow(list.ActiveView(), row);
        QApplication::processEvents();
        vistrel::ProjektInfo* show = vistrel::GetActiveProjekt();
        ASSERT_NE(show, nullptr);
        ASSERT_NE(show->length, 0);
        // Playback must be at rest before the next single click: if the double click had left the
        // sound running, a click on the same row would stop it instead of starting it.
        vistrel::Playback().StopPlayback();
        QApplication::processEvents();

        ClickRow(list.ActiveView(), row);
        ASSERT_TRUE(vistrel::Playback().PlaybackActive());
        ASSERT_EQ(vistrel::PlaybackUnitAt(0)->playMode, vistrel::kPlayWaveFiles);
        // Playback is active both before and after this key, so that alone shows nothing. The
        // changed play mode proves that the file preview gave way to the slideshow. The second
        // Space then stops the slideshow.
        PressKey(list.ActiveView(), Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_TRUE(vistrel::Playback().PlaybackActive());
        EXPECT_NE(vistrel::PlaybackUnitAt(0)->playMode, vistrel::kPlayWaveFiles) << "the slideshow plays, not the file";
        PressKey(list.ActiveView(), Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_FALSE(vistrel::Playback().PlaybackActive());
        // The song added above changed the project; clearing the counter keeps the exit from
        // finding unsaved changes.
        show->changeCounter = 0;
    });
    ExpectNoMessages(requesters);
}

} // namespace
