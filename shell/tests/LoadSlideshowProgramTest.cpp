// Loading slideshows in the running program: with no slideshow open, File >
// Load and Ctrl+O still open a saved one, their dialog offering no photo's
// name; the tool bar's New, Load and Save buttons, which work on disc
// projects, show only in the disc workspace; a file that cannot be read
// whole opens nothing, so nothing named like it can be saved over it; the
// slideshow that comes to the front when another is removed shows in the
// monitor; with every slideshow removed, the project name above names none
// of the program's own pictures; a slideshow double-clicked in the file
// manager is the one the monitor's Space plays.

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ClipboardProjekts.h"
#include "editing/Rud4Doc.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "imaging/PackedDIB.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

namespace fs = std::filesystem;

using vistrel::testing::ReadText;

int OpenSlideshowCount()
{
    int count = 0;
    for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
        if (std::string(AsProjekt(n)->name) != "VirtClip")
            ++count;
    return count;
}

using vistrel::testing::ChooseFromToolMenu;
using vistrel::testing::PopupChooser;

// File > Remove slideshow: the slideshow is saved, so nothing is asked.
void RemoveSlideshow(CMainFrame& frame)
{
    ChooseFromToolMenu(frame, 0, { "Remove slideshow..." });
    QCoreApplication::processEvents();
}

// The slideshow's frame at `time`, 720 x 576, as the monitor and the
// exports compose it.
QImage FrameAt(ProjektInfo* project, int32_t time)
{
    CGraphicBuffers buffers;
    buffers.Resize(720, 576);
    const PackedDIB* frame = ComposeFrame(project, time, nullptr, { 0, 0, 720, 576 }, buffers.Buffers(), nullptr);
    return frame ? FrameToQImage(frame).copy() : QImage();
}

// The thumbnail the storyboard draws for a slide.
QImage SlideThumbnail(const PlayListEntry* slide)
{
    const ProjektInfo* source = slide ? slide->sourceProjekt : nullptr;
    const auto* thumbnail = source ? static_cast<const PackedDIB*>(source->thumbnail) : nullptr;
    return thumbnail ? FrameToQImage(thumbnail).copy() : QImage();
}

// The mean difference of the colour channels of two frames (0 to 255).
double Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

// Columns at the frame's left and right edges that are black from top to
// bottom: the pillarbox of a portrait picture.
int BlackEdgeColumns(const QImage& frame)
{
    int columns = 0;
    for (int x = 0; x < frame.width() / 2; ++x) {
        bool black = true;
        for (int y = 0; y < frame.height() && black; y += 4)
            black = qGray(frame.pixel(x, y)) < 12;
        if (!black)
            break;
        ++columns;
    }
    return columns;
}

// A slideshow with one photo saved by the program as `dsq`.
void SaveOnePhotoShow(ProjektInfo* project, const fs::path& folder, const fs::path& dsq)
{
    const std::string photo = (folder / "Beach.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", photo }), 0);
    auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(DropFiles(*view, { photo }));
    ASSERT_EQ(SaveProjektFile(project, dsq.string(), 1, 0), 1);
    project->changeCounter = 0;
}

TEST(LoadSlideshow, FileLoadAndCtrlOWorkWithNoSlideshowOpen)
{
    ProgramHome home;
    const fs::path dsq = home.Path() / "Holiday.dsq";
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr) << "the start gives a new slideshow";
        SaveOnePhotoShow(project, home.Path(), dsq);
        RemoveSlideshow(frame);
        ASSERT_EQ(OpenSlideshowCount(), 0);

        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        ASSERT_EQ(OpenSlideshowCount(), 1) << "File > Load opened nothing";
        ProjektInfo* loaded = GetActiveProjekt();
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->name, "Holiday.dsq");
        RemoveSlideshow(frame);
        ASSERT_EQ(OpenSlideshowCount(), 0);

        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        QTest::keyClick(keys, Qt::Key_O, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(OpenSlideshowCount(), 1) << "Ctrl+O opened nothing";
        if (ProjektInfo* again = GetActiveProjekt())
            again->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "a file dialog was not shown";
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
        else
            // The photo's name was stored as it was dropped, and again as
            // the loaded slideshow's source was opened: a slideshow dialog
            // offers no photo.
            EXPECT_TRUE(shown.fileDialog.fileName.empty()
                || fs::path(shown.fileDialog.fileName).extension() == ".dsq")
                << shown.text << " offers " << shown.fileDialog.fileName;
}

// Portrait photos as cameras and photo tools leave them, each with the
// small picture a camera embeds: one turned by its EXIF orientation, one
// whose pixels a tool turned upright while its embedded picture stayed
// landscape; and a landscape photo turned upright with its slide's rotate
// button. Each slide shows the same frame and the same thumbnail on the
// storyboard before the save and after the slideshow was closed and loaded
// again: the photo pillarboxed, drawn from the photo itself.
TEST(LoadSlideshow, APortraitSlideLooksTheSameAfterSaveCloseAndLoad)
{
    ProgramHome home;
    const fs::path dsq = home.Path() / "Portraits.dsq";
    const std::string landscape = (home.Path() / "landscape.jpg").string();
    const std::string small = (home.Path() / "small.jpg").string();
    const std::string upright = (home.Path() / "Upright.jpg").string();
    const std::string turned = (home.Path() / "Turned.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "2560x1600", "gradient:#2F7FE0-#F4D35E", "-fill", "#202020", "-draw",
                  "rectangle 0,300 2560,340", "-draw", "rectangle 0,1200 2560,1240", "-draw",
                  "rectangle 700,0 740,1600", "-draw", "rectangle 1800,0 1840,1600", landscape }),
        0);
    ASSERT_EQ(RunProgram({ "convert", landscape, "-resize", "160x100", small }), 0);
    ASSERT_EQ(RunProgram({ "convert", landscape, "-rotate", "90", upright }), 0);
    ASSERT_EQ(RunProgram({ "cp", landscape, turned }), 0);
    for (const std::string& photo : { upright, turned })
        ASSERT_EQ(RunProgram({ "exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + small, photo }), 0);
    ASSERT_EQ(RunProgram({ "exiftool", "-q", "-overwrite_original", "-Orientation=6", "-n", turned }), 0);
    const std::string camera = (home.Path() / "Camera.jpg").string();
    ASSERT_EQ(RunProgram({ "cp", landscape, camera }), 0);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { upright, turned, camera }));
        // The third, a landscape, turned upright with its slide's rotate
        // button.
        ASSERT_EQ(vistrel::testing::Slides(project).size(), 3u);
        const win::RECT rotate
            = vistrel::testing::SpotOf(project, vistrel::testing::Slides(project)[2], kSpotRotateButton);
        ASSERT_GT(rotate.right, rotate.left) << "the slide shows its rotate button";
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, vistrel::testing::Centre(rotate));
        QApplication::processEvents();
        std::vector<int32_t> times;
        for (PlayListEntry* e = FirstTrackEntry(FirstTrack(project)); e; e = NextEntry(e))
            times.push_back(e->start + (e->end - e->start) / 2);
        ASSERT_EQ(times.size(), 3u);
        std::vector<QImage> before;
        for (int32_t t : times)
            before.push_back(FrameAt(project, t));
        std::vector<QImage> thumbnailsBefore;
        for (PlayListEntry* e = FirstTrackEntry(FirstTrack(project)); e; e = NextEntry(e))
            thumbnailsBefore.push_back(SlideThumbnail(e));
        ASSERT_EQ(SaveProjektFile(project, dsq.string(), 1, 0), 1);
        project->changeCounter = 0;
        RemoveSlideshow(frame);

        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        ProjektInfo* loaded = GetActiveProjekt();
        ASSERT_NE(loaded, nullptr);
        fs::create_directories(VISTREL_SCREENSHOT_DIR);
        for (size_t i = 0; i < times.size(); ++i) {
            SCOPED_TRACE("slide " + std::to_string(i));
            const QImage after = FrameAt(loaded, times[i]);
            before[i].save(QString(VISTREL_SCREENSHOT_DIR) + QString("/portrait-%1-before.png").arg(i));
            after.save(QString(VISTREL_SCREENSHOT_DIR) + QString("/portrait-%1-after.png").arg(i));
            EXPECT_GT(BlackEdgeColumns(before[i]), 100) << "the portrait is pillarboxed before the save";
            EXPECT_EQ(BlackEdgeColumns(after), BlackEdgeColumns(before[i]));
            EXPECT_LT(Difference(before[i], after), 1.0);
        }
        // The storyboard shows the same pictures: portrait thumbnails.
        size_t index = 0;
        for (PlayListEntry* e = FirstTrackEntry(FirstTrack(loaded)); e; e = NextEntry(e), ++index) {
            SCOPED_TRACE("thumbnail " + std::to_string(index));
            ASSERT_LT(index, thumbnailsBefore.size());
            const QImage after = SlideThumbnail(e);
            const QString shots = QString(VISTREL_SCREENSHOT_DIR);
            thumbnailsBefore[index].save(shots + QString("/portrait-thumbnail-%1-before.png").arg(index));
            after.save(shots + QString("/portrait-thumbnail-%1-after.png").arg(index));
            EXPECT_LT(thumbnailsBefore[index].width(), thumbnailsBefore[index].height())
                << "a portrait before the save";
            EXPECT_EQ(after.size(), thumbnailsBefore[index].size());
            EXPECT_LT(Difference(thumbnailsBefore[index], after), 2.0);
        }
        EXPECT_EQ(index, thumbnailsBefore.size());
        loaded->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

TEST(LoadSlideshow, TheDiscProjectButtonsShowOnlyInTheDiscWorkspace)
{
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        auto* bar = dynamic_cast<MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(frame.GetWorkspace(), 0);
        for (int i : { 6, 7, 8 })
            EXPECT_FALSE(bar->Button(i)->isVisible()) << "disc button " << i << " in the slideshow workspace";
        for (int i : { 0, 1, 2, 3 })
            EXPECT_TRUE(bar->Button(i)->isVisible()) << i;
        // The disc workspace's button.
        bar->Button(3)->sendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MAKELPARAM(5, 5));
        bar->Button(3)->sendMessage(ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(5, 5));
        ASSERT_EQ(frame.GetWorkspace(), 1);
        for (int i : { 6, 7, 8 })
            EXPECT_TRUE(bar->Button(i)->isVisible()) << "disc button " << i << " in the disc workspace";
        bar->Button(2)->sendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MAKELPARAM(5, 5));
        bar->Button(2)->sendMessage(ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(5, 5));
        ASSERT_EQ(frame.GetWorkspace(), 0);
        for (int i : { 6, 7, 8 })
            EXPECT_FALSE(bar->Button(i)->isVisible()) << i;
    });
    EXPECT_EQ(code, 0);
}

TEST(LoadSlideshow, AFileCutShortOpensNothingThatCouldBeSavedOverIt)
{
    ProgramHome home;
    const fs::path dsq = home.Path() / "Cut.dsq";
    std::string whole;
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        SaveOnePhotoShow(project, home.Path(), dsq);
        RemoveSlideshow(frame);
        ASSERT_EQ(OpenSlideshowCount(), 0);

        // The file loses its last third, as a copy broken off does.
        whole = ReadText(dsq);
        ASSERT_GT(whole.size(), 3000u);
        fs::resize_file(dsq, whole.size() * 2 / 3);
        const std::string cut = ReadText(dsq);
        const size_t shownBefore = requesters.Shown().size();

        requesters.QueueFileDialogAnswer({ true, { dsq.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        EXPECT_GT(requesters.Shown().size(), shownBefore + 1) << "the failed load said nothing";
        EXPECT_EQ(OpenSlideshowCount(), 0) << "a slideshow was left open by the failed load";
        EXPECT_EQ(GetActiveProjekt(), nullptr);
        EXPECT_EQ(ReadText(dsq), cut);
    });
    EXPECT_EQ(code, 0);
    // Nothing asked to save at the end, and the damaged file is as it was.
    for (const ui::ShownRequest& shown : requesters.Shown())
        EXPECT_EQ(shown.text.find("Save"), std::string::npos) << shown.text;
    EXPECT_EQ(ReadText(dsq).size(), whole.size() * 2 / 3);
}

// The colour at the middle of the monitor's last frame.
QColor MonitorCentre()
{
    CGraphics* monitor = VideoMonitor();
    const QImage shown = monitor ? FrameToQImage(monitor->Buffers().frame) : QImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

// Two slideshows, a red photo in the first and a blue one in the second
// (in front); the second removed: the monitor shows the first one's frame
// at its cursor, not the removed one's last frame; a new empty slideshow in
// front: the monitor is black.
TEST(LoadSlideshow, RemovingTheFrontSlideshowShowsTheNextOneInTheMonitor)
{
    ProgramHome home;
    const std::string red = (home.Path() / "Red.jpg").string();
    const std::string blue = (home.Path() / "Blue.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:#C03030", red }), 0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:#3050C0", blue }), 0);
    ui::ScriptedRequesters requesters;
    QColor before, after, empty;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* first = GetActiveProjekt();
        ASSERT_NE(first, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(first->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { red }));
        first->changeCounter = 0;
        ChooseFromToolMenu(frame, 0, { "New slideshow" });
        ProjektInfo* second = GetActiveProjekt();
        ASSERT_NE(second, first);
        view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(second->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { blue }));
        second->changeCounter = 0;
        vistrel::testing::Settle();
        before = MonitorCentre();

        RemoveSlideshow(frame);
        vistrel::testing::Settle();
        ASSERT_EQ(OpenSlideshowCount(), 1);
        EXPECT_EQ(GetActiveProjekt(), first);
        after = MonitorCentre();
        fs::create_directories(VISTREL_SCREENSHOT_DIR);
        frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/removed-front-slideshow.png");
        first->changeCounter = 0;
        // A new slideshow in front has no picture: the monitor is black.
        ChooseFromToolMenu(frame, 0, { "New slideshow" });
        vistrel::testing::Settle();
        ASSERT_NE(GetActiveProjekt(), first);
        empty = MonitorCentre();
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(before.isValid() && after.isValid()) << "the monitor holds no frame";
    EXPECT_GT(before.blue(), before.red() + 60) << "the blue photo is not shown before";
    EXPECT_GT(after.red(), after.blue() + 60)
        << "the monitor shows rgb(" << after.red() << ", " << after.green() << ", " << after.blue()
        << "), not the red photo in front";
    EXPECT_LT(std::max({ empty.red(), empty.green(), empty.blue() }), 16)
        << "the new slideshow's monitor shows rgb(" << empty.red() << ", " << empty.green() << ", "
        << empty.blue() << ")";
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// A wipe on the storyboard draws its mark from the program's own
// transition pictures ("Dummy_A.bmp", "Dummy_B.bmp"), which stay open as
// projects of their own. When the last slideshow is removed, the project
// name above the views names no slideshow, and none of those pictures.
TEST(LoadSlideshow, WithEverySlideshowRemovedTheProjectNameNamesNoPicture)
{
    ProgramHome home;
    const std::string red = (home.Path() / "Red.jpg").string();
    const std::string blue = (home.Path() / "Blue.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:#C03030", red }), 0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:#3050C0", blue }), 0);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ChooseFromToolMenu(frame, 0, { "New slideshow" });
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { red, blue }));
        vistrel::testing::Settle();
        const std::vector<PlayListEntry*> slides = vistrel::testing::Slides(project);
        ASSERT_EQ(slides.size(), 2u);
        ObjectHotSpotRects spots {};
        StoryboardLayout().HitTestObject(project, FirstTrack(project), slides[0], -1, -1, spots);
        const win::RECT mark = spots[size_t(kSpotTransition)];
        ASSERT_GT(mark.right, mark.left) << "the slide shows no transition mark";
        {
            PopupChooser chooser({ "Wipe from Left" });
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                QPoint((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2));
            QCoreApplication::processEvents();
            ASSERT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
        }
        view->repaint();
        vistrel::testing::Settle();
        ASSERT_NE(FindProjektByName("Dummy_A.bmp", 1), nullptr) << "the mark's pictures are not open";
        project->changeCounter = 0;

        while (OpenSlideshowCount() > 0) {
            const int before = OpenSlideshowCount();
            RemoveSlideshow(frame);
            vistrel::testing::Settle();
            ASSERT_LT(OpenSlideshowCount(), before) << "Remove slideshow removed nothing";
        }
        const std::string name = frame.ToolBar()->ProjectName();
        EXPECT_EQ(name.find("Dummy"), std::string::npos) << name;
        EXPECT_EQ(name, "Project: ");
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// A slideshow double-clicked in the file manager takes the place of the
// empty one the start gave, and is the one the monitor's Space plays.
TEST(LoadSlideshow, ASlideshowDoubleClickedInTheFileManagerPlaysFromTheMonitor)
{
    ProgramHome home;
    const fs::path dsq = home.Path() / "Holiday.dsq";
    ASSERT_EQ(RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        SaveOnePhotoShow(project, home.Path(), dsq);
    }), 0);
    const std::string played = (home.Path() / "played.wav").string();
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    vistrel::testing::WithFileListAt(home.Path(), [&](CMainFrame&, CAppListView& list) {
        const QModelIndex row = list.Model().IndexOfPath(dsq.string());
        ASSERT_TRUE(row.isValid());
        vistrel::testing::DoubleClickRow(list.ActiveView(), row);
        vistrel::testing::Settle();
        ASSERT_EQ(OpenSlideshowCount(), 1) << "the start's empty slideshow stays beside it";
        ProjektInfo* loaded = GetActiveProjekt();
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->name, "Holiday.dsq");
        EXPECT_EQ(CurrentProjekt, loaded);
        CGraphics* monitor = VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        QTest::keyClick(monitor, Qt::Key_Space);
        EXPECT_EQ(ThePlaybackState().playing, 1) << "Space in the monitor plays nothing";
        StopPlayback();
        CloseAllPlaybackUnits();
    });
    sound::SetSoundDevicesForTests({});
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
