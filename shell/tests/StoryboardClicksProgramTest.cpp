// Clicks and keys in the running program as a user makes them: after a
// drop of several photos a click on one slide selects that slide alone,
// Ctrl and Shift add slides to the selection; typing into the file
// manager's path bar goes to the bar (the program's one-key shortcuts stay
// quiet) and a typed folder with Enter is shown in the file list.

#include "controls/tests/SkinTestSupport.h"
#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/PathBarEdit.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::Slides;
using vistrel::testing::DialogAnswers;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

namespace fs = std::filesystem;

// "x" for each selected slide, "." for the others.
std::string Selection(ProjektInfo* project)
{
    std::string marks;
    for (PlayListEntry* e : Slides(project))
        marks += (e->flags & kEntrySelected) ? 'x' : '.';
    return marks;
}

// A point on the slide's picture, away from its buttons and marks.
QPoint OnPicture(ProjektInfo* project, PlayListEntry* slide)
{
    win::RECT r {};
    EXPECT_TRUE(StoryboardLayout().ObjectRect(project, FirstTrack(project), slide, r));
    return { (r.left + r.right) / 2, r.top + (r.bottom - r.top) * 2 / 5 };
}

void LeftClickHandled(QWidget* widget, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QTest::mouseClick(widget, Qt::LeftButton, keys, at);
    QCoreApplication::processEvents();
}

TEST(StoryboardClicks, AClickSelectsTheSlideAloneCtrlAndShiftAddToTheSelection)
{
    ProgramHome home;
    std::vector<std::string> photos;
    const char* colours[] = { "red", "blue", "yellow", "green", "orange" };
    for (const char* colour : colours) {
        photos.push_back((home.Path() / (std::string(colour) + ".jpg")).string());
        ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", std::string("xc:") + colour, photos.back() }), 0);
    }
    ui::ScriptedRequesters requesters;
    DialogAnswers dialogs;
    const int code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, photos));
        QCoreApplication::processEvents();
        const std::vector<PlayListEntry*> slides = Slides(project);
        ASSERT_EQ(slides.size(), 5u);

        struct Step {
            int slide;
            Qt::KeyboardModifiers keys;
            const char* selection;
        };
        const Step kSteps[] = {
            { 2, Qt::NoModifier, "..x.." },      // one click after the drop: that slide alone
            { 0, Qt::ControlModifier, "x.x.." }, // Ctrl adds
            { 4, Qt::ShiftModifier, "x.x.x" },   // Shift adds
            { 4, Qt::NoModifier, "....x" },      // a click on a selected slide: that slide alone
            { 1, Qt::NoModifier, ".x..." },
        };
        for (const Step& step : kSteps) {
            SCOPED_TRACE("slide " + std::to_string(step.slide) + " with keys " + std::to_string(int(step.keys)));
            LeftClickHandled(view, OnPicture(project, slides[size_t(step.slide)]), step.keys);
            EXPECT_EQ(Selection(project), step.selection);
        }
        EXPECT_EQ(Slides(project), slides) << "a click moved a slide";
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dialogs.Pending(), 0u);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

TEST(FileManagerPathBar, TypedKeysGoToTheBarAndEnterShowsTheTypedFolder)
{
    ProgramHome home;
    const fs::path photos = home.Path() / "Photos from the sea";
    fs::create_directories(photos);
    ui::ScriptedRequesters requesters;
    DialogAnswers dialogs; // none expected: a dialog opened by a key fails the test
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        auto* manager = dynamic_cast<CFileManager*>(GetCurrentInputFrame());
        ASSERT_NE(manager, nullptr);
        CPathBarEdit* bar = manager->PathBar();
        ASSERT_NE(bar, nullptr) << "the path display takes no typing";
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->text().toStdString(), manager->PathDisplayText());

        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        LeftClickHandled(bar, bar->rect().center());
        ASSERT_EQ(QApplication::focusWidget(), bar) << "a click does not put the cursor into the path bar";
        bar->selectAll();
        // "r" is the shortcut of audio capture, "p" of the settings.
        QTest::keyClicks(QApplication::focusWidget(), "rp");
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->text(), "rp");
        EXPECT_EQ(dialogs.Answered(), 0);

        bar->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(photos.string()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(fs::path(manager->PathDisplayText()), photos);
        xAppPath shown;
        ASSERT_TRUE(manager->GetCurrentFolder(shown));
        EXPECT_EQ(fs::path(shown.Path()), photos);
        EXPECT_EQ(fs::path(bar->text().toStdString()), photos);

        // A folder that does not exist stays in the bar for the user to mend.
        LeftClickHandled(bar, bar->rect().center());
        bar->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "/no/such/folder");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(bar->text(), "/no/such/folder");
        ASSERT_TRUE(manager->GetCurrentFolder(shown));
        EXPECT_EQ(fs::path(shown.Path()), photos);
        // Escape gives the shown folder back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(fs::path(bar->text().toStdString()), photos);
        EXPECT_EQ(dialogs.Answered(), 0);
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
