// File > "Delete slideshow..." in the running program: the question lists
// every file each answer deletes (a sound another slideshow of the folder
// uses is marked as shared, and that slideshow is named); "Delete slideshow
// and all used files" deletes exactly the listed files.

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "controls/dialogs/SmallDialogs.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileBytes.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

// Handed straight to the main frame's OnCmdMsg below, so the test runs the command without opening
// a menu.
constexpr win::UINT kDeleteSlideshow = 33861;

using vistrel::testing::FilesIn;

// Returns the row texts from top to bottom. The cast is unchecked, so `list` must really be a
// QListWidget.
std::vector<std::string> Rows(QWidget* list)
{
    std::vector<std::string> rows;
    auto* widget = static_cast<QListWidget*>(list);
    for (int i = 0; i < widget->count(); ++i)
        rows.push_back(widget->item(i)->text().toStdString());
    return rows;
}

TEST(DeleteSlideshowProgram, AllUsedFilesDeletesExactlyWhatTheQuestionLists)
{
    vistrel::testing::ProgramHome home;
    fs::path const shows = home.Path() / "Shows";
    fs::create_directories(shows);
    std::string const shared = (shows / "Sea.wav").string();
    std::string const own = (shows / "Voice.wav").string();
    // Half a second of the same tone in both files: the test tells them apart by name alone.
    for (const std::string& sound : { shared, own })
        ASSERT_EQ(vistrel::testing::RunProgram(
                      { "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", sound, "synth", "0.5", "sine", "440" }),
            0);
    std::string const a = (shows / "Trip.dsq").string();
    std::string const b = (shows / "Beach.dsq").string();

    ui::ScriptedRequesters requesters;
    // Picks Trip as the slideshow to delete. It is queued before the program starts because the
    // command asks for the file while OnCmdMsg is still running.
    requesters.QueueFileDialogAnswer({ true, { a }, 0 });
    std::vector<std::string> listed, sharing;
    int asked = 0;
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    // Answers the question in place of a user. The lambda writes to locals of this test by
    // reference, so it must be unset before they go. Any other dialog is rejected and fails the
    // test.
    SetDialogRunner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CDelPhysFilesDlg*>(&shown);
        if (!dialog) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        ++asked;
        shown.show();
        QApplication::processEvents();
        EXPECT_TRUE(shown.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/delete-slideshow.png"));
        // Both lists are read before the click, which answers the dialog and sets the result
        // returned below.
        listed = Rows(dialog->Control(112));
        sharing = Rows(dialog->Control(114));
        static_cast<QAbstractButton*>(dialog->Control(115))->click();
        return shown.result();
    });
    std::set<std::string> before, after;
    // A failed ASSERT in here leaves only the lambda. The command is then never sent, `asked`
    // stays 0 and the check after the run stops the test.
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        // "Beach" plays the sea; "Trip" the sea and a voice.
        ASSERT_NE(InsertFileAtPosition(shared, shared.c_str(), 1, 0, project, kInsertAll, true, 0, 1), nullptr);
        // One project is saved under two names. Beach has to be written before the voice goes in,
        // or it would use Voice.wav too and that file would be shared as well.
        ASSERT_EQ(SaveProjektFile(project, b, 1, 0), 1);
        ASSERT_NE(InsertFileAtPosition(own, own.c_str(), 2, 0, project, kInsertAll, true, 0, 1), nullptr);
        ASSERT_EQ(SaveProjektFile(project, a, 1, 0), 1);
        // Taken after both saves, so that whatever they wrote to the folder is counted.
        before = FilesIn(shows);
        EXPECT_TRUE(frame.OnCmdMsg(kDeleteSlideshow, 0));
        after = FilesIn(shows);
    });
    SetDialogRunner(nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(sharing, std::vector<std::string> { "Beach.dsq" }) << ::testing::PrintToString(listed);
    // The slideshow's own file must go whether or not a row names it; the set absorbs a repeat.
    std::set<std::string> gone { "Trip.dsq" };
    bool sharedMarked = false;
    for (std::string row : listed) {
        // The mark is 9 characters long with its space: "(shared) Sea.wav" becomes "Sea.wav",
        // whose stem is "Sea". `row` is a copy, so `listed` keeps the mark.
        if (row.rfind("(shared) ", 0) == 0) {
            row.erase(0, 9);
            sharedMarked = sharedMarked || fs::path(row).stem() == "Sea";
        }
        gone.insert(fs::path(row).filename().string());
    }
    EXPECT_TRUE(sharedMarked) << "the sea is listed as shared";
    // Guards against a list that is too short, which the comparison of the sets alone would accept
    // if the deletion matched it.
    EXPECT_TRUE(gone.count("Voice.wav"));
    std::set<std::string> expected;
    for (const std::string& f : before)
        if (!gone.count(f))
            expected.insert(f);
    // Comparing whole sets catches a listed file that stayed as well as an unlisted one that
    // vanished. From Beach.dsq, Sea.wav, Trip.dsq and Voice.wav, only Beach.dsq would remain.
    EXPECT_EQ(after, expected) << "exactly the listed files were deleted";
    EXPECT_TRUE(after.count("Beach.dsq"));
    // The queued file dialog is the one request expected; a message of another kind fails the test
    // with its text.
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
