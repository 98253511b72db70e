// The window commands of the running program: the slideshow list button's
// menu brings another open slideshow to the front, the tools menu of the
// simple interface runs its commands with its button held down, the effect
// library commands show their folders in the file manager, the background
// colour comes from the colour dialog, the picture test command shows a
// JPEG file in the monitor (and refuses another file), and the slideshow
// overview draws every track with a red frame around the arranger's part.

#include "audio/MixerWindow.h"
#include "controls/BeautyDialog.h"
#include "controls/QV_UniButton.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/DropFiles.h"
#include "editing/PictureTestCommand.h"
#include "editing/PlaceSources.h"
#include "editing/WindowCommands.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/PopupMenuSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/monitor/VideoMonitor.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

// The ids must match the running program's own, as the tests send them in as bare numbers.
// kSlideshowList and kTools also find their buttons through the view's HeaderControl,
// kNewSlideshow goes straight to the frame's OnCmdMsg, and the others, kTools among them, go
// through RouteMainCommand.
constexpr win::UINT kNewSlideshow = 33070;
constexpr win::UINT kSlideshowList = 33817;
constexpr win::UINT kTools = 33819;
constexpr win::UINT kBackgroundColour = 33002;
constexpr win::UINT kPictureTest = 33609;
constexpr win::UINT kOverview = 33578;

// Picks the enabled item `text` of an open menu; false when there is none.
bool ChooseItem(QMenu& menu, const QString& text)
{
    // The text must match exactly, and a disabled item of that name is passed over, so false means
    // either that the item is missing or that it can't be chosen now. The menu is then still open,
    // and the caller has to close it.
    for (QAction* action : menu.actions())
        if (action->text() == text && action->isEnabled()) {
            // Return triggers the menu's active item, so the item has to be made active before the
            // key is sent.
            menu.setActiveAction(action);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent delivers the key before it returns, so the menu has already handled it
            // when true is returned.
            QCoreApplication::sendEvent(&menu, &enter);
            return true;
        }
    return false;
}

using vistrel::testing::ViewOf;

TEST(WindowCommandsProgram, SlideshowListButtonBringsTheChosenSlideshowToTheFront)
{
    vistrel::testing::ProgramHome home;
    std::string const sound = (home.Path() / "Tone.wav").string();
    // One second of a 440 Hz tone, enough to put something into the first slideshow. If sox fails,
    // the test stops here, before the program is started.
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", sound, "synth", "1", "sine", "440" }),
        0);
    ui::ScriptedRequesters requesters;
    QStringList items;
    QStringList checked;
    // A failed ASSERT inside the lambda leaves only the lambda. The checks after the run are still
    // made, so what the lambda fills in has to be declared out here.
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* first = GetActiveProjekt();
        ASSERT_NE(first, nullptr);
        // A slideshow with something in it stays open beside a new one.
        vistrel::testing::Unchanged firstUnchanged { first };
        ASSERT_NE(InsertFileAtPosition(sound, sound.c_str(), 1, 0, first, kInsertAll, true, 0, 1), nullptr);
        EXPECT_TRUE(frame.OnCmdMsg(kNewSlideshow, 0));
        vistrel::testing::Settle(120);
        ProjektInfo* second = GetActiveProjekt();
        ASSERT_NE(second, nullptr);
        // Shows that the command opened another slideshow and did not just leave the first one
        // active.
        ASSERT_NE(second, first);
        // The button is taken from the second slideshow's view, since that is the active one when
        // the click comes.
        shell::CRud4View* view = ViewOf(second);
        ASSERT_NE(view, nullptr);
        QWidget* button = view->HeaderControl(int(kSlideshowList));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        // The menu lists both slideshows, the one in front checked; the
        // first is chosen.
        QString const firstName = QString::fromUtf8(first->name);
        // Set before the click, because the click is what opens the menu. The texts and check
        // marks are gathered before an item is chosen, so they show the state in which the second
        // slideshow is still in front.
        vistrel::testing::WhenMenuOpens([&](QMenu& menu) {
            for (QAction* action : menu.actions()) {
                items << action->text();
                if (action->isChecked())
                    checked << action->text();
            }
            // Without the close, a menu lacking the item would stay open; closed, it lets the test
            // go on to the checks below, which then fail.
            if (!ChooseItem(menu, firstName))
                menu.close();
        });
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        vistrel::testing::Settle(120);
        EXPECT_EQ(GetActiveProjekt(), first);
        // The mixer has to follow the change as well, not only the active slideshow.
        EXPECT_EQ(GetMixerProjekt(), first);
        QString const secondName = QString::fromUtf8(second->name);
        EXPECT_EQ(items, (QStringList { firstName, secondName }));
        EXPECT_EQ(checked, QStringList { secondName });
    });
    EXPECT_EQ(code, 0);
}

TEST(WindowCommandsProgram, ToolsMenuHoldsItsButtonDownAndRunsTheChosenCommand)
{
    vistrel::testing::ProgramHome home;
    ui::ScriptedRequesters requesters;
    bool pressedWhileOpen = false;
    QStringList seen;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        shell::CRud4View* view = ViewOf(project);
        ASSERT_NE(view, nullptr);
        // LooksPressed belongs to QV_UniButton, so the header control has to be cast to that type
        // first.
        auto* tools = dynamic_cast<QV_UniButton*>(view->HeaderControl(int(kTools)));
        ASSERT_NE(tools, nullptr);
        // Only a change from this value is checked later, so the test holds whichever display the
        // slideshow starts in.
        bool const storyboard = IsStoryboardDisplay(project);
        vistrel::testing::WhenMenuOpens([&](QMenu& menu) {
            // Read while the menu is open, as the button is expected to be up again once the menu
            // has gone.
            pressedWhileOpen = tools->LooksPressed();
            for (QAction* action : menu.actions())
                seen << action->text();
            if (!ChooseItem(menu, "Storyboard"))
                menu.close();
        });
        // The command is routed without a mouse click, so the pressed look must come from the
        // command itself and not from a held mouse button.
        EXPECT_TRUE(RouteMainCommand(frame, kTools, 0));
        vistrel::testing::Settle(120);
        EXPECT_FALSE(tools->LooksPressed());
        EXPECT_NE(IsStoryboardDisplay(project), storyboard) << "the storyboard command ran";
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(pressedWhileOpen);
    // The empty strings are separators, which have no text; the order of the items and their
    // grouping are therefore checked too.
    EXPECT_EQ(seen, (QStringList { "Storyboard", "", "Undo", "Redo", "", "Cut", "Copy", "Paste", "Delete objects", "",
                        "Optimize slideshow view" }));
}

TEST(WindowCommandsProgram, EffectLibraryCommandsShowTheirFoldersInTheFileManager)
{
    vistrel::testing::ProgramHome home;
    ui::ScriptedRequesters requesters;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        for (uint32_t id : { 33659u, 33660u, 33745u, 33746u, 22767u, 22768u }) {
            int kind = -1;
            std::string const folder = EffectLibraryFolder(id, kind);
            ASSERT_FALSE(folder.empty()) << id;
            // fs::equivalent below needs a folder that exists; one that is already there is left
            // as it is.
            fs::create_directories(folder);
            EXPECT_TRUE(RouteMainCommand(frame, id, 0)) << id;
            vistrel::testing::Settle(50);
            std::string shown;
            ASSERT_TRUE(FileManager().GetFileManagerFolder(shown)) << id;
            std::error_code error;
            // Compares the folders themselves and not their spelling. With the error code given, a
            // path that can't be read yields false instead of an exception.
            EXPECT_TRUE(fs::equivalent(shown, folder, error)) << id << ": " << shown << " for " << folder;
        }
        int kind = -1;
        // The loop takes its expected folder from EffectLibraryFolder itself and would not notice
        // a wrong one, so one id is checked against a path put together here.
        EXPECT_EQ(EffectLibraryFolder(33745, kind), (fs::path(Settings().IFXDirectory) / "Video Mix FX").string());
    });
    EXPECT_EQ(code, 0);
}

TEST(WindowCommandsProgram, BackgroundColourComesFromTheColourDialog)
{
    vistrel::testing::ProgramHome home;
    ui::ScriptedRequesters requesters;
    // Answers are used in the order they are queued. The cancelled one carries a different colour,
    // so a command that ignored the cancel would turn the background to 0x00FF00 and be noticed.
    requesters.QueueColorDialogAnswer({ false, 0x00FF00 });
    requesters.QueueColorDialogAnswer({ true, 0x204060 });
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        EXPECT_TRUE(RouteMainCommand(frame, kBackgroundColour, 0));
        EXPECT_EQ(ViewBackgroundColor(), 0xC0C0C0u) << "cancelled: the colour stays";
        EXPECT_TRUE(RouteMainCommand(frame, kBackgroundColour, 0));
        EXPECT_EQ(ViewBackgroundColor(), 0x204060u);
        EXPECT_EQ(BackgroundColour(), 0x204060u);
    });
    // Both colours outlive the program's run within this test process, so they are put back for
    // the tests that follow; this test itself counts on starting from 0xC0C0C0.
    ViewBackgroundColor() = 0xC0C0C0;
    BackgroundColour() = 0xC0C0C0;
    EXPECT_EQ(code, 0);
    std::vector<win::COLORREF> opened;
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind == ui::RequestKind::ColorDialog)
            opened.push_back(shown.colour);
    // The second opening shows 0xC0C0C0 again because the first was cancelled; 0x204060 is set
    // only after the second dialog.
    EXPECT_EQ(opened, (std::vector<win::COLORREF> { 0xC0C0C0, 0xC0C0C0 })) << "the dialog opens on the colour";
}

TEST(WindowCommandsProgram, PictureTestShowsAJpegFileInTheMonitorAndRefusesOthers)
{
    vistrel::testing::ProgramHome home;
    std::string const jpeg = (home.Path() / "Red.jpg").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "64x48", "xc:red", jpeg }), 0);
    // The name ends in .jpg though the content is text, so the refusal has to come from reading
    // the file and not from its extension.
    std::string const text = (home.Path() / "Notes.jpg").string();
    std::ofstream(text) << "not a picture";
    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { jpeg }, 0 });
    requesters.QueueFileDialogAnswer({ true, { text }, 0 });
    // Both start at values that fail the checks below, so a run that ends early can't pass as a
    // success.
    QRgb centre = 0;
    bool shownAfterRefusal = true;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        CGraphics* monitor = VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        EXPECT_TRUE(RouteMainCommand(frame, kPictureTest, 0));
        QImage const shown = monitor->MediaPicture();
        ASSERT_FALSE(shown.isNull());
        centre = shown.pixel(shown.width() / 2, shown.height() / 2);
        // The red picture is ended first; otherwise it could still be there after the second
        // command and hide whether the text file was refused.
        monitor->EndMediaPicture();
        EXPECT_TRUE(RouteMainCommand(frame, kPictureTest, 0));
        shownAfterRefusal = !monitor->MediaPicture().isNull();
    });
    EXPECT_EQ(code, 0);
    // Limits instead of pure 255, 0, 0, because JPEG is lossy and may shift the colour a little.
    EXPECT_GT(qRed(centre), 200);
    EXPECT_LT(qGreen(centre), 40);
    EXPECT_FALSE(shownAfterRefusal);
    std::vector<std::string> messages;
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind == ui::RequestKind::MessageBox)
            messages.push_back(shown.text);
    // Exactly one message is expected, so the good file must not have caused one either.
    EXPECT_EQ(messages, std::vector<std::string> { kNoJpegPicture });
}

TEST(WindowCommandsProgram, OverviewDrawsEveryTrackWithARedFrameAroundTheShownPart)
{
    vistrel::testing::ProgramHome home;
    std::string const sound = (home.Path() / "Tone.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", sound, "synth", "4", "sine",
                  "440" }),
        0);
    ui::ScriptedRequesters requesters;
    QImage overview;
    int32_t displayState = 0;
    int rows = 0;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        ASSERT_NE(InsertFileAtPosition(sound, sound.c_str(), 1, 0, project, kInsertAll, true, 0, 1), nullptr);
        vistrel::testing::Settle(120);
        CGraphics* monitor = VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        EXPECT_TRUE(RouteMainCommand(frame, kOverview, 0));
        // Picture, display state and track count are all fetched during the run, while the project
        // and the monitor still exist, and the picture before EndMediaPicture ends it.
        overview = monitor->MediaPicture();
        displayState = DrawStateOf(project).displayState;
        rows = project->trackCount;
        monitor->EndMediaPicture();
    });
    EXPECT_EQ(code, 0);
    // Tests the one bit, as other display flags may be set beside it.
    EXPECT_TRUE(displayState & kDisplayOverview);
    ASSERT_FALSE(overview.isNull());
    ASSERT_GT(rows, 0);
    EXPECT_TRUE(overview.save(QString(VISTREL_SCREENSHOT_DIR) + "/slideshow-overview.png"));
    // The frame's left edge runs down from the first visible track's row.
    int redColumn = -1;
    // Goes along the middle row from the left and stops at the first pixel of pure red: with one
    // at x = 40, redColumn becomes 40 and the loop ends. A blended, not quite red edge does not
    // count, and -1 remains if none is found.
    for (int x = 0; x < overview.width() && redColumn < 0; ++x)
        if (overview.pixel(x, overview.height() / 2) == qRgb(255, 0, 0))
            redColumn = x;
    EXPECT_GE(redColumn, 0) << "a red frame edge crosses the middle";
}

} // namespace
