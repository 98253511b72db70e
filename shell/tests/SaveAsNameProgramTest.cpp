// File > Save slideshow as... in the whole program writes the file under the
// name the user typed: a typed slideshow extension keeps its letter case, a
// name without one gets ".DSQ", another extension is replaced.

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/tests/FileBytes.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::PopupChooser;
using vistrel::testing::ProgramHome;

namespace fs = std::filesystem;

using vistrel::testing::FilesIn;

// One program run works through a table of typed names. For each row a file dialog answer is
// queued, the toolbar's file button is clicked and the menu item chosen; then the folder's content
// and the slideshow's name are compared with the expected name.
TEST(SaveAsName, TheSavedFileHasTheNameTheUserTyped)
{
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    struct Row {
        const char* typed;
        const char* written;
    };
    // "Beach.Dsq" keeps its mixed case, while "Notes.txt" loses ".txt" and becomes "Notes.DSQ".
    const Row rows[] = {
        { "Holiday.dsq", "Holiday.dsq" },
        { "Beach.Dsq", "Beach.Dsq" },
        { "Trip", "Trip.DSQ" },
        { "Notes.txt", "Notes.DSQ" },
    };
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        MainToolBar* bar = dynamic_cast<MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        const QRect file = bar->ButtonScreenRect(0);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.typed);
            // Each row saves into a folder of its own, so the comparison with a set of one name
            // also catches a second file left beside the right one.
            const fs::path shows = home.Path() / "Slideshows" / row.typed;
            fs::create_directories(shows);
            // The answer must be queued before the click, because the dialog opens while the menu
            // choice is being handled.
            requesters.QueueFileDialogAnswer({ true, { (shows / row.typed).string() }, 0 });
            QWidget* under = QApplication::widgetAt(file.center());
            ASSERT_NE(under, nullptr);
            // The chooser has to exist before the click that opens the menu.
            PopupChooser chooser({ "Save slideshow as..." });
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(file.center()));
            QCoreApplication::processEvents();
            ASSERT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
            EXPECT_EQ(FilesIn(shows), std::set<std::string> { row.written });
            EXPECT_STREQ(project->name, row.written);
        }
        // The slideshow counts as unchanged again, so that closing the program has nothing to ask
        // about.
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    // File dialogs are expected here; any other requester, such as a question about saving, fails
    // the test.
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
