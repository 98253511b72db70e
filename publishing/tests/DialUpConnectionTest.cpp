// Dial-up connections against python3-dbusmock's NetworkManager on a
// private system bus: the dialog lists the profiles that dial, "Dial"
// activates the chosen one and the state line follows NetworkManager's
// signals; hanging up deactivates only the dial-up connection and leaves
// the wired one; a failure shows NetworkManager's reason; without
// NetworkManager nothing is offered. And a screenshot.

#include "platform/testing/Deadline.h"
#include "platform/testing/TestPaths.h"
#include "publishing/DialUpConnection.h"
#include "publishing/InternetConnectionDlg.h"

#include "controls/dialogs/DialogRun.h"
#include "platform/net/NetworkManager.h"
#include "platform/testing/TestMain.h"
#include "publishing/tests/NetworkManagerMock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>

namespace vistrel {
namespace {

    // Lets events through until `done` holds or the deadline of a state passed.
    bool WaitFor(const std::function<bool()>& done)
    {
        QDeadlineTimer const deadline(vistrel::testing::kStateDeadlineMs);
        while (!done() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // A condition that comes true in the last round still counts, though the deadline has
        // passed by then.
        return done();
    }

    // Answers the dialog runs with `drive`, which acts on the shown dialog.
    class DialogAnswers {
    public:
        // The function stands in for the user and runs inside the dialog call, so what it captures
        // must still exist then. The destructor removes the runner, so keep this object alive
        // across ShowInternetConnectionDialog.
        explicit DialogAnswers(std::function<void(CInternetConnectionDlg&)> drive)
        {
            SetDialogRunner([drive = std::move(drive)](QDialog& shown) {
                shown.show();
                QApplication::processEvents();
                drive(static_cast<CInternetConnectionDlg&>(shown));
                // A dialog still open after `drive`, as when an ASSERT left the lambda early,
                // counts as rejected; the test then goes on instead of waiting for a user.
                return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
            });
        }
        ~DialogAnswers() { SetDialogRunner(nullptr); }
    };

    QStringList Entries(CInternetConnectionDlg& dialog)
    {
        QStringList names;
        auto* box = static_cast<QComboBox*>(dialog.Control(kDialEntry));
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names;
    }

    QString Field(CInternetConnectionDlg& dialog, int id) { return static_cast<QLineEdit*>(dialog.Control(id))->text(); }

    QPushButton* Button(CInternetConnectionDlg& dialog, int id)
    {
        return static_cast<QPushButton*>(dialog.Control(id));
    }

} // namespace

// The mock is a member, so it is made before SetUp and outlasts TearDown. The profiles are put on
// the bus before the helper modules load.
class DialUp : public ::testing::Test {
protected:
    // A failed ASSERT in here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(mock.Ready()) << "python3 -m dbusmock: scripts/setup installs python3-dbusmock";
        ASSERT_EQ(mock.Run(testing::NetworkManagerMock::kWiredAndMobile), 0) << mock.LastError();
        LoadHelperModules();
    }
    void TearDown() override { FreeHelperModules(); }

    // The state of the wired connection.
    uint32_t WiredState() const
    {
        // Takes the first connection of the wired kind; with none on the bus the unknown state
        // comes back, which is not the activated state the tests expect.
        for (const net::ActiveConnection& connection : net::ActiveConnections())
            if (connection.kind == "802-3-ethernet")
                return connection.state;
        return net::kActiveUnknown;
    }

    testing::NetworkManagerMock mock;
};

// Plays one dial from click to connection; the mock is moved on only after the dialog has shown
// the state before, so no state can be passed over.
TEST_F(DialUp, DialShowsTheStatesInOrderAndHangingUpLeavesTheWiredConnection)
{
    ASSERT_TRUE(RasHelperLoaded());
    EXPECT_FALSE(IsDialUpConnected()) << "the wired connection is no dial-up connection";
    EXPECT_EQ(WiredState(), net::kActiveActivated);

    QStringList shown;
    QStringList entries;
    QString user;
    QString number;
    {
        DialogAnswers answers([&](CInternetConnectionDlg& d) {
            // Connected before the click, so the list starts with the first state text.
            QObject::connect(&d, &CInternetConnectionDlg::StateShown, [&](const QString& text) { shown << text; });
            entries = Entries(d);
            user = Field(d, kDialUserName);
            number = Field(d, kDialNumber);
            Button(d, kDialButton)->click();
            ASSERT_TRUE(WaitFor([&] { return d.StateText() == QStringLiteral("Dialing..."); })) << d.StateText().toStdString();
            EXPECT_FALSE(Button(d, kDialButton)->isEnabled()) << "no second dial while dialing";
            std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
            d.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/dialup-connection.png");
            ASSERT_EQ(mock.Run(testing::NetworkManagerMock::ModemState(60, 0)), 0) << mock.LastError();
            ASSERT_TRUE(WaitFor([&] { return d.StateText() == QStringLiteral("Checking user name and password..."); }));
            ASSERT_EQ(mock.Run(testing::NetworkManagerMock::kMobileConnected), 0) << mock.LastError();
            // Nothing clicks here: the dialog must close by itself once the connection stands, and
            // its result makes ShowInternetConnectionDialog return true.
            ASSERT_TRUE(WaitFor([&] { return !d.isVisible(); }));
        });
        EXPECT_TRUE(ShowInternetConnectionDialog());
    }
    EXPECT_EQ(entries, QStringList { QStringLiteral("Mobile") }) << "only the profiles that dial";
    EXPECT_EQ(user, QStringLiteral("web"));
    EXPECT_EQ(number, QStringLiteral("*99#"));
    // The whole list is compared, so a state shown twice, left out or out of order fails the test.
    EXPECT_EQ(shown,
        (QStringList { QStringLiteral("Dialing..."), QStringLiteral("Checking user name and password..."),
            QStringLiteral("Connection established.") }));
    EXPECT_TRUE(IsDialUpConnected());

    // Hanging up ends the dial-up connection and waits for it; the wired one stays.
    EXPECT_EQ(HangUpAllConnections(), 1);
    EXPECT_FALSE(IsDialUpConnected());
    EXPECT_EQ(WiredState(), net::kActiveActivated);
    // Zero although the wired connection is still up: the count covers dial-up connections only.
    EXPECT_EQ(HangUpAllConnections(), 0);
}

// Two dials in one dialog: the first fails, the second is cancelled while it is still being
// dialed.
TEST_F(DialUp, AFailedDialShowsTheReasonAndCancelHangsUp)
{
    // Stays -1 when the lambda stops at a failed ASSERT before the result is read, and the check
    // after the dialog then fails too.
    int result = -1;
    {
        DialogAnswers answers([&](CInternetConnectionDlg& d) {
            Button(d, kDialButton)->click();
            ASSERT_TRUE(WaitFor([&] { return d.StateText() == QStringLiteral("Dialing..."); }));
            // The line is busy: the reason shows and Dial is offered again.
            ASSERT_EQ(mock.Run(testing::NetworkManagerMock::ModemState(120, 24)), 0) << mock.LastError();
            ASSERT_TRUE(WaitFor([&] { return d.StateText() == QStringLiteral("The line is busy."); }))
                << d.StateText().toStdString();
            EXPECT_TRUE(Button(d, kDialButton)->isEnabled());
            EXPECT_FALSE(IsDialUpConnected()) << "the failed connection was released";
            // Dialed again and cancelled: the connection being dialed is hung up.
            Button(d, kDialButton)->click();
            // A connection still being dialed already counts as connected; waiting for it makes
            // sure Cancel has something to hang up.
            ASSERT_TRUE(WaitFor([&] { return IsDialUpConnected(); }));
            Button(d, kDialCancel)->click();
            // Read inside the runner, while the dialog surely exists.
            result = d.result();
        });
        EXPECT_FALSE(ShowInternetConnectionDialog());
    }
    EXPECT_EQ(result, kDialCancel);
    EXPECT_FALSE(IsDialUpConnected());
    EXPECT_EQ(WiredState(), net::kActiveActivated);
}

// Uses no fixture, so it loads and frees the helper modules itself.
TEST(DialUpWithoutNetworkManager, NothingIsOfferedAndNothingDials)
{
    testing::NetworkManagerMock bus(false);
    ASSERT_TRUE(bus.Ready());
    LoadHelperModules();
    EXPECT_FALSE(RasHelperLoaded());
    EXPECT_FALSE(IsDialUpConnected());
    EXPECT_EQ(HangUpAllConnections(), 0);
    // Made directly and never shown: the constructor alone must leave the list empty and the Dial
    // button off.
    CInternetConnectionDlg dialog;
    EXPECT_TRUE(Entries(dialog).isEmpty());
    EXPECT_FALSE(Button(dialog, kDialButton)->isEnabled());
    FreeHelperModules();
}

} // namespace vistrel
