// Closing the main window while an export runs, in the whole program: the
// export stops at its next frame (nothing half-written is left), and the
// window closes once the export has returned; the slideshow is never taken
// away under it.

#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/ProgressDlg.h"
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ProjektInfo.h"
#include "media/export/ExportRun.h"
#include "media/writers/AviExportDlg.h"
#include "platform/testing/Deadline.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::kExportAvi;
using vistrel::testing::DialogRunnerScope;

// The export command blocks until the export is over, so the close has to come from inside it: a
// timer set before the command ticks while the export runs, finds the progress dialog and closes
// the main window from there. The checks then go in two steps: just after the command returns the
// window must still be open, and once events run again it must close.
TEST(CloseDuringExport, TheExportStopsAndTheWindowClosesAfterIt)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string beach = (media / "Beach.jpg").string();
    const std::string forest = (media / "Forest.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }), 0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:red", forest }), 0);
    const std::string avi = (home.Path() / "Holiday.avi").string();

    ui::ScriptedRequesters requesters;
    // Queued before the program runs, so the file dialog of the export finds its answer waiting.
    requesters.QueueFileDialogAnswer({ true, { avi }, 0 });
    // The AVI settings as proposed.
    int settingsAsked = 0;
    // Any dialog other than the AVI settings fails the case and is rejected, so the run goes on to
    // its end instead of waiting for an answer.
    DialogRunnerScope runner([&](QDialog& shown) {
        shown.show();
        QApplication::processEvents();
        if (auto* dialog = dynamic_cast<vistrel::CAviExportDlg*>(&shown)) {
            ++settingsAsked;
            static_cast<QAbstractButton*>(dialog->Control(1))->click();
        } else {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            shown.reject();
        }
        // A dialog still visible after the click did not accept it, so it counts as rejected.
        return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
    });

    bool closeAsked = false;
    bool closedAtOnce = true;
    // Starts false because an ASSERT inside the callback below leaves just that callback; the
    // check after the run then fails too.
    bool stillOpenAfterExport = false;
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { beach, forest }));
        vistrel::CRud4Doc* document = vistrel::FindDocumentOf(project);
        ASSERT_NE(document, nullptr);

        // Once the progress shows frames going out, the user closes the
        // main window (nothing to save).
        QTimer watch;
        // `closeAsked` is set before `close()` is called, so a tick that arrives while the close
        // is still at work returns at once and the window is not closed twice.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (closeAsked)
                return;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* progress = dynamic_cast<vistrel::CProgressDlg1*>(window);
                    progress && progress->isVisible() && progress->Bar()->value() > 2) {
                    closeAsked = true;
                    // Without changes the close has no reason to ask about saving; such a question
                    // would be caught by the check of the shown requests at the end.
                    project->changeCounter = 0;
                    // `close()` returns false when the window refuses the close event, which is
                    // the answer expected while the export runs.
                    closedAtOnce = frame.close();
                    return;
                }
        });
        watch.start(10);
        EXPECT_TRUE(document->OnCmdMsg(kExportAvi, 0));
        watch.stop();
        EXPECT_EQ(settingsAsked, 1);
        // If the export ended before the bar passed 2, nothing was tested, so the case fails here
        // rather than pass on an undisturbed export.
        ASSERT_TRUE(closeAsked) << "the export ended before the window could be closed";
        EXPECT_FALSE(closedAtOnce) << "the window closed under the running export";
        EXPECT_FALSE(vistrel::ExportRunning());
        EXPECT_FALSE(std::filesystem::exists(avi)) << "the stopped export left its file";
        // Read before events are processed again, since the pending close takes the window away in
        // the wait below.
        stillOpenAfterExport = frame.isVisible() && vistrel::GetActiveProjekt() == project;
        project->changeCounter = 0;

        // The window closes by itself now.
        vistrel::testing::SettleUntil([&] { return !frame.isVisible(); }, vistrel::testing::kStateDeadlineMs);
        EXPECT_FALSE(frame.isVisible()) << "the window stayed open after the export";
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(stillOpenAfterExport) << "the slideshow was taken away during the export";
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
