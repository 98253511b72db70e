// The information windows, the drive helpers and the small question
// dialogs: what they show against the system's own tools, and the answers
// the question remembers in the program's ini file.

#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/DriveHelpers.h"
#include "controls/dialogs/InformationDialogs.h"
#include "controls/dialogs/MemoryDisplay.h"
#include "controls/dialogs/SmallQuestionDialogs.h"
#include "editing/TimeFormats.h"
#include "engine/wave/MediaOpen.h"
#include "platform/ProgramFolder.h"
#include "platform/desktop/Volumes.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/win/Profile.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vistrel {
namespace {

using vistrel::testing::DialogRunnerScope;

// Creates the folder on every call, which does no harm when it exists, so whichever test runs
// first can save its picture.
std::string ShotPath(const char* name)
{
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    return std::string(VISTREL_SCREENSHOT_DIR) + "/" + name;
}

TEST(DriveHelpers, AnFtpAddressNeverLiesOnACd)
{
    EXPECT_FALSE(IsCdRomPath("ftp://example.org/photos/a.jpg"));
    EXPECT_FALSE(IsCdRomPath("FTP://Example.org/"));
    // A mount table whose root is an ISO 9660 disc: every local path is on
    // the disc, the ftp address still is not.
    testing::TempDir dir;
    std::filesystem::path const table = dir / "mounts";
    {
        // The inner block closes the stream, so the line is on disc before the table is read.
        std::ofstream(table) << "/dev/sr0 / iso9660 ro 0 0\n";
    }
    desktop::SetMountTableFile(table.string());
    EXPECT_TRUE(IsCdRomPath("/tmp/x.jpg"));
    EXPECT_FALSE(IsCdRomPath("ftp://tmp/x.jpg"));
    // The setting belongs to no object of this test. Left in place, it would point later volume
    // lookups at the temporary table.
    desktop::SetMountTableFile("");
}

TEST(DriveHelpers, TheFreeSpaceIsWhatDfReports)
{
    const char* home = std::getenv("VISTREL_HOME");
    std::string const folder = home ? home : "/tmp";
    // Asks df for the available bytes: -B1 makes the unit one byte, and --output=avail leaves a
    // one-word heading followed by the number, so the heading is read first and dropped.
    auto df = [&] {
        std::string out;
        EXPECT_EQ(testing::RunProgram({ "df", "-B1", "--output=avail", folder }, &out), 0);
        std::istringstream lines(out);
        std::string heading;
        int64_t bytes = -1;
        lines >> heading >> bytes;
        return bytes;
    };
    // Other programs write to and delete from the same disc while the test
    // runs, so the value is compared with two readings of df around it,
    // allowing 64 MB of churn either way. Wrong units or the wrong disc are
    // off by far more than that.
    int64_t const slack = int64_t(64) << 20;
    int64_t const before = df();
    // The file does not exist, so the function has to answer for the folder that would hold it,
    // which is the one df is asked about.
    int64_t const shown = GetDiskFreeSpace64(folder + "/not-yet-written.wav");
    int64_t const after = df();
    EXPECT_GE(shown, std::min(before, after) - slack);
    EXPECT_LE(shown, std::max(before, after) + slack);
    // No path means the current folder.
    int64_t const first = GetDiskFreeSpace64(".");
    int64_t const empty = GetDiskFreeSpace64("");
    int64_t const second = GetDiskFreeSpace64(".");
    EXPECT_GE(empty, std::min(first, second) - slack);
    EXPECT_LE(empty, std::max(first, second) + slack);
}

TEST(DriveHelpers, FreeTlsSlotsAreCountedUpTo2000)
{
    int given = 0;
    // The two callbacks take a slot and give one back. A taker that never fails is stopped at the
    // limit; the result is then 0 and not 2000, yet all 2000 slots are still given back.
    EXPECT_EQ(CountFreeSlots([] { return true; }, [&] { ++given; }), 0) << "2000 free slots show 0";
    EXPECT_EQ(given, 2000);
    int left = 37;
    given = 0;
    // The taker succeeds while left runs from 37 down to 1 and refuses at 0. The count ends at
    // that first refusal, and the refused slot must not be given back, or given would reach 38.
    EXPECT_EQ(CountFreeSlots([&] { return left-- > 0; }, [&] { ++given; }), 37);
    EXPECT_EQ(given, 37) << "every slot taken is given back";
    // The system's own keys: fewer than 2000 on this system, and the probe
    // leaves as many free as it found.
    int32_t const first = CountFreeTlsSlots();
    EXPECT_GT(first, 0);
    EXPECT_EQ(CountFreeTlsSlots(), first);
}

TEST(MemoryDisplay, OpensOnceShowsTheCountersAndTheDrives)
{
    // The display is not modal: the call returns while the window stays open. No runner is needed,
    // and the test reaches the window through TheMemoryDisplay.
    ShowMemoryDisplay();
    CMemoryDisplay* display = TheMemoryDisplay();
    ASSERT_NE(display, nullptr);
    ShowMemoryDisplay();
    EXPECT_EQ(TheMemoryDisplay(), display) << "a second call opens no second display";
    // The pointer alone would not reveal a second window, so the visible displays among all
    // top-level windows are counted as well.
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += dynamic_cast<CMemoryDisplay*>(w) && w->isVisible();
    EXPECT_EQ(shown, 1);
    // The label is compared with a fresh count, so the match relies on no thread-local key being
    // taken or released in between.
    EXPECT_EQ(ControlById<QLabel>(*display, 225)->text(), QString::number(CountFreeTlsSlots()));
    auto* drives = ControlById<QListWidget>(*display, 226);
    ASSERT_NE(drives, nullptr);
    std::string const root = desktop::FindVolume("/")->rootPath;
    bool rootListed = false;
    for (int i = 0; i < drives->count(); ++i)
        rootListed |= drives->item(i)->text().startsWith(QString::fromStdString(root + ": "));
    EXPECT_TRUE(rootListed);
    EXPECT_TRUE(display->grab().save(QString::fromStdString(ShotPath("memory-display.png"))));
    ControlById<QPushButton>(*display, 1)->click();
    // The closed window is deleted through a posted DeferredDelete event. No event loop runs here,
    // so the event is delivered by hand; otherwise the check below would come before the deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TheMemoryDisplay(), nullptr);
}

TEST(SystemInformation, ShowsTheDateTheMemoryAndTheDrivesInKilobytes)
{
    // The scope has to exist before ShowSystemInfo is called and last until it returns, since its
    // callback presses the button and supplies the dialog's result in place of a user.
    DialogRunnerScope runner([](QDialog& dialog) {
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("System information"));
        EXPECT_TRUE(ControlById<QLabel>(dialog, 222)->text().endsWith(QStringLiteral(" kByte")));
        EXPECT_FALSE(ControlById<QLabel>(dialog, 223)->text().isEmpty());
        EXPECT_GT(ControlById<QListWidget>(dialog, 226)->count(), 0);
        EXPECT_TRUE(dialog.grab().save(QString::fromStdString(ShotPath("system-information.png"))));
        ControlById<QPushButton>(dialog, 1)->click();
        return dialog.result();
    });
    ShowSystemInfo();
    EXPECT_GT(AvailableSystemMemory(), 0);
}

TEST(AboutBox, ShowsTheLinks)
{
    DialogRunnerScope runner([](QDialog& dialog) {
        dialog.show();
        // Only the presence of the three link controls is checked, not their text or target.
        for (int id : { 938, 939, 940 })
            EXPECT_NE(ControlById(dialog, id), nullptr) << id;
        EXPECT_TRUE(dialog.grab().save(QString::fromStdString(ShotPath("about.png"))));
        ControlById<QPushButton>(dialog, 1)->click();
        return dialog.result();
    });
    ShowAboutBox();
}

TEST(Takt, ShowsAndReadsTheTempo)
{
    CTakt takt(nullptr);
    takt.Tempo = 123.456789f;
    takt.show();
    auto* edit = ControlById<QLineEdit>(takt, 103);
    EXPECT_EQ(edit->text(), QStringLiteral("123.457"));
    // Selecting everything makes the keystrokes replace the shown number; without it 97.5 would be
    // typed into 123.457.
    edit->selectAll();
    QTest::keyClicks(edit, "97.5");
    // The button is found by its object name. Pressing it carries the text back into Tempo, which
    // can still be read because the dialog object lives on after closing.
    takt.findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_FLOAT_EQ(takt.Tempo, 97.5f);
}

TEST(Warning, AnswersOkOrCancel)
{
    // Each round answers with another button: 1 must come back as Accepted and 2 as Rejected. The
    // picture is taken in the first round only.
    for (int button : { 1, 2 }) {
        DialogRunnerScope runner([&](QDialog& dialog) {
            dialog.show();
            if (button == 1) {
                EXPECT_TRUE(dialog.grab().save(QString::fromStdString(ShotPath("halve-rate-warning.png"))));
            }
            ControlById<QPushButton>(dialog, button)->click();
            return dialog.result();
        });
        EXPECT_EQ(ShowWarning(), button == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
}

// Reads the stored answer, which is kept in one section under the dialog's title. A missing entry
// gives the empty default, so "nothing remembered" compares equal to "".
std::string Remembered(const char* title)
{
    char text[32] = {};
    std::string const ini = ProgramIniPath().string();
    win::GetPrivateProfileString("DecisionDialog", title, "", text, sizeof text, ini.c_str());
    return text;
}

TEST(DecisionDialog, ARememberedAnswerIsGivenWithoutAsking)
{
    std::string const ini = ProgramIniPath().string();
    std::filesystem::create_directories(ProgramFolder());
    int asked = 0;
    // No dialog should open here. If one does, it is counted and closed, so the test fails on the
    // count instead of waiting for an answer.
    DialogRunnerScope runner([&](QDialog& dialog) {
        ++asked;
        dialog.close();
        return dialog.result();
    });
    // The file stores the button's number, while the function returns yes or no: a stored 2 gives
    // 0 and a stored 1 gives 1.
    win::WritePrivateProfileString("DecisionDialog", "Web Publishing", "2", ini.c_str());
    EXPECT_EQ(ShowDecisionDlg("Web Publishing", "Go online?", "Yes", "No"), 0);
    win::WritePrivateProfileString("DecisionDialog", "Web Publishing", "1", ini.c_str());
    EXPECT_EQ(ShowDecisionDlg("Web Publishing", "Go online?", "Yes", "No"), 1);
    EXPECT_EQ(asked, 0);
    // Writing null removes the key, so the answer does not carry over into later tests or runs.
    win::WritePrivateProfileString("DecisionDialog", "Web Publishing", nullptr, ini.c_str());
}

TEST(DecisionDialog, CancelWithTheBoxTickedIsRemembered)
{
    std::string const ini = ProgramIniPath().string();
    std::filesystem::create_directories(ProgramFolder());
    // An answer left behind by an interrupted run would suppress the dialog, and asked would stay
    // 0.
    win::WritePrivateProfileString("DecisionDialog", "Upload", nullptr, ini.c_str());
    int asked = 0;
    DialogRunnerScope runner([&](QDialog& dialog) {
        ++asked;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Upload"));
        EXPECT_EQ(ControlById<QLabel>(dialog, 936)->text(), QStringLiteral("Send the show?"));
        EXPECT_EQ(ControlById<QPushButton>(dialog, 1)->text(), QStringLiteral("Send"));
        EXPECT_EQ(ControlById<QPushButton>(dialog, 2)->text(), QStringLiteral("Later"));
        // The first opening presses button 2 with the box unticked, the second ticks the box and
        // closes the window. Both return 0, but only the second may leave a 2 in the ini file.
        if (asked == 1) {
            EXPECT_TRUE(dialog.grab().save(QString::fromStdString(ShotPath("decision.png"))));
            ControlById<QPushButton>(dialog, 2)->click();
        } else {
            ControlById<QCheckBox>(dialog, 937)->click();
            dialog.close(); // the close box counts as Cancel
        }
        return dialog.result();
    });
    EXPECT_EQ(ShowDecisionDlg("Upload", "Send the show?", "Send", "Later"), 0);
    EXPECT_EQ(Remembered("Upload"), "") << "nothing remembered without the box";
    EXPECT_EQ(ShowDecisionDlg("Upload", "Send the show?", "Send", "Later"), 0);
    EXPECT_EQ(Remembered("Upload"), "2");
    EXPECT_EQ(ShowDecisionDlg("Upload", "Send the show?", "Send", "Later"), 0);
    EXPECT_EQ(asked, 2) << "the third call asks nothing";
    win::WritePrivateProfileString("DecisionDialog", "Upload", nullptr, ini.c_str());
}

} // namespace
} // namespace vistrel
