// "Internet connection" (Ctrl+W) through the running program against
// python3-dbusmock's NetworkManager on a private system bus: with a mobile
// broadband profile, Ctrl+W opens the dial-up dialog listing it, "Dial"
// connects and the item is ticked; Ctrl+W again hangs up the mobile
// connection and leaves the wired one. Without NetworkManager the item is
// disabled, never ticked, and Ctrl+W opens nothing.

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "platform/net/NetworkManager.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/InternetConnectionDlg.h"
#include "publishing/tests/NetworkManagerMock.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vistrel;
using vistrel::testing::NetworkManagerMock;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;

// The command id used to query the menu item's state; the tests trigger the command itself only by
// its key.
constexpr uint32_t kInternetConnection = 33596;

using vistrel::testing::DialogRunnerScope;

// Hands back whether the condition came true before the deadline; it reports no failure itself, so
// callers have to check the result.
bool WaitForAnswer(const std::function<bool()>& done)
{
    return vistrel::testing::SettleUntil(done, vistrel::testing::kStateDeadlineMs);
}

// The main window is made active first, so that the focus widget is looked up there; if nothing
// has the focus, the frame itself gets the key. A dialog opened by the command has run and closed
// by the time this returns.
void PressCtrlW(CMainFrame& frame)
{
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
    QTest::keyClick(keys, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

// Gives the state of the first active connection of this kind. With none in the list it returns
// kActiveUnknown, which the test below reads as "hung up".
uint32_t StateOf(const std::string& kind)
{
    for (const net::ActiveConnection& connection : net::ActiveConnections())
        if (connection.kind == kind)
            return connection.state;
    return net::kActiveUnknown;
}

TEST(InternetConnectionProgram, CtrlWDialsTheMobileProfileAndAgainHangsItUp)
{
    NetworkManagerMock mock;
    ASSERT_TRUE(mock.Ready()) << "python3 -m dbusmock: scripts/setup installs python3-dbusmock";
    ASSERT_EQ(mock.Run(NetworkManagerMock::kWiredAndMobile), 0) << mock.LastError();
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    int runs = 0;
    QStringList entries;
    QStringList shown;
    // Runs inside the key press further down. The lambda returns an int, so gtest's ASSERT macros,
    // which return nothing, can't be used here; failures are recorded and the dialog is still
    // brought to an end.
    DialogRunnerScope runner([&](QDialog& dialog) {
        ++runs;
        auto* dial = dynamic_cast<CInternetConnectionDlg*>(&dialog);
        if (!dial) {
            ADD_FAILURE() << "an unexpected dialog: " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        // Connected before "Dial" is clicked, or the first state text could be missed.
        QObject::connect(dial, &CInternetConnectionDlg::StateShown, [&](const QString& text) { shown << text; });
        dialog.show();
        QApplication::processEvents();
        auto* box = static_cast<QComboBox*>(dial->Control(kDialEntry));
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        static_cast<QAbstractButton*>(dial->Control(kDialButton))->click();
        // Each text is awaited before the mock moves on, so the dialog is seen in every state and
        // can't skip one.
        EXPECT_TRUE(WaitForAnswer([&] { return dial->StateText() == QStringLiteral("Dialing..."); }));
        EXPECT_EQ(mock.Run(NetworkManagerMock::ModemState(60, 0)), 0) << mock.LastError();
        EXPECT_TRUE(WaitForAnswer([&] { return dial->StateText() == QStringLiteral("Checking user name and password..."); }));
        EXPECT_EQ(mock.Run(NetworkManagerMock::kMobileConnected), 0) << mock.LastError();
        // The dialog is expected to close by itself once connected. If it doesn't, Cancel closes
        // it, so that the run ends with a failure instead of an open dialog.
        EXPECT_TRUE(WaitForAnswer([&] { return !dialog.isVisible(); }));
        if (dialog.isVisible())
            static_cast<QAbstractButton*>(dial->Control(kDialCancel))->click();
        return dialog.result();
    });
    // Set at the very end of the lambda, to prove that the program really ran these checks.
    bool looked = false;
    EXPECT_EQ(RunProgramInProcess({}, [&](CMainFrame& frame) {
        CommandState state = QueryMainCommandState(kInternetConnection);
        EXPECT_TRUE(state.enabled);
        // Not ticked although the wired connection is there: only the dial-up connection counts
        // for the tick.
        EXPECT_EQ(state.check, 0);

        PressCtrlW(frame);
        EXPECT_EQ(runs, 1);
        // The wired profile must not be offered for dialling.
        EXPECT_EQ(entries, QStringList { QStringLiteral("Mobile") });
        // The whole list is compared, so a repeated, missing or misplaced state text fails too.
        EXPECT_EQ(shown,
            (QStringList { QStringLiteral("Dialing..."), QStringLiteral("Checking user name and password..."),
                QStringLiteral("Connection established.") }));
        EXPECT_EQ(StateOf("gsm"), net::kActiveActivated);
        state = QueryMainCommandState(kInternetConnection);
        EXPECT_EQ(state.check, 1) << "ticked while the dial-up connection is up";

        // Again: the mobile connection is hung up, the wired one stays.
        PressCtrlW(frame);
        EXPECT_EQ(runs, 1) << "hanging up opens no dialog";
        // Absent from the active connections, hence the fallback value of StateOf.
        EXPECT_EQ(StateOf("gsm"), net::kActiveUnknown) << "the mobile connection is gone";
        EXPECT_EQ(StateOf("802-3-ethernet"), net::kActiveActivated);
        state = QueryMainCommandState(kInternetConnection);
        EXPECT_EQ(state.check, 0);
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    // gtest evaluates the streamed message only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
}

TEST(InternetConnectionProgram, WithoutNetworkManagerTheItemIsDisabledAndNeverTicked)
{
    // A bus without the NetworkManager mock on it; the bus itself must still come up, or the test
    // would prove nothing about the missing service.
    NetworkManagerMock bus(false);
    ASSERT_TRUE(bus.Ready());
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    int runs = 0;
    // Any dialog at all counts as a run and is turned down at once, so an unwanted one shows up in
    // the count without blocking the program.
    DialogRunnerScope runner([&](QDialog&) {
        ++runs;
        return int(QDialog::Rejected);
    });
    bool looked = false;
    EXPECT_EQ(RunProgramInProcess({}, [&](CMainFrame& frame) {
        CommandState const state = QueryMainCommandState(kInternetConnection);
        EXPECT_FALSE(state.enabled);
        // Only the ticked value 1 is ruled out; other values are accepted for a disabled item.
        EXPECT_NE(state.check, 1);
        PressCtrlW(frame);
        EXPECT_EQ(runs, 0) << "a disabled command opens nothing";
        // Asked again after the key press, in case the attempt itself changed the tick.
        EXPECT_NE(QueryMainCommandState(kInternetConnection).check, 1);
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
}

} // namespace
