// The login of a password-protected share on a loopback samba server: the
// network browser asks the user through the login dialog, the answer opens
// the share (listed as smbclient lists it), a cancelled dialog leaves it
// closed, and the password is written nowhere.

#include "explorer/Framework/SmbLoginDialog.h"
#include "platform/testing/TestPaths.h"

#include "controls/dialogs/DialogRun.h"
#include "explorer/Framework/tests/LoopbackSmbd.h"
#include "platform/desktop/SmbBrowser.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackSmbd;
using testing::TempDir;

constexpr const char* kPassword = "Seagull-47";

std::vector<std::string> Names(const std::vector<desktop::SmbEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SmbLoginDialog, AProtectedShareOpensWithTheLoginTheUserGivesAndNothingIsStored)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "vault");
    ASSERT_EQ(std::system(("dd if=/dev/zero of='" + (dir.Path() / "vault" / "Beach.jpg").string()
                              + "' bs=1k count=3 status=none")
                              .c_str()),
        0);
    std::string const user = LoopbackSmbd::UserName();
    LoopbackSmbd smbd(dir.Path(),
        "[vault]\n  path = " + (dir.Path() / "vault").string() + "\n  guest ok = no\n  valid users = " + user + "\n");
    ASSERT_TRUE(smbd.Ready()) << "smbd did not start:\n" << smbd.Output();
    ASSERT_TRUE(smbd.AddUser(user, kPassword));
    std::string const url = "smb://127.0.0.1:" + std::to_string(smbd.Port()) + "/vault/";

    // What smbclient lists with the same login.
    std::string listing;
    ASSERT_EQ(testing::RunProgram({"smbclient", "//127.0.0.1/vault", "-p", std::to_string(smbd.Port()), "-U",
                  user + "%" + kPassword, "-c", "ls"},
                  &listing),
        0)
        << listing;
    EXPECT_NE(listing.find("Beach.jpg"), std::string::npos) << listing;

    desktop::ForgetSmbCredentials();
    InstallSmbLoginDialog();
    int asked = 0;
    std::string shownServer;
    bool masked = false;
    // First the user cancels, then logs in.
    SetDialogRunner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CSmbLoginDialog*>(&shown);
        if (!dialog) {
            ADD_FAILURE() << "an unexpected dialog";
            return int(QDialog::Rejected);
        }
        ++asked;
        masked = dialog->PasswordEdit()->echoMode() == QLineEdit::Password;
        if (asked == 1)
            return int(QDialog::Rejected);
        if (asked == 2) {
            shown.show();
            QApplication::processEvents();
            fs::create_directories(VISTREL_SCREENSHOT_DIR);
            EXPECT_TRUE(shown.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/smb-login.png"));
        }
        dialog->UserEdit()->setText(QString::fromStdString(user));
        dialog->PasswordEdit()->setText(kPassword);
        return int(QDialog::Accepted);
    });
    std::vector<desktop::SmbEntry> entries;
    std::string error;
    EXPECT_FALSE(desktop::SmbListContainer(url, entries, error)) << "cancelled: the share stays closed";
    EXPECT_EQ(asked, 1);
    entries.clear();
    EXPECT_TRUE(desktop::SmbListContainer(url, entries, error)) << error;
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Names(entries), std::vector<std::string>{"Beach.jpg"});
    EXPECT_TRUE(masked) << "the password is typed unseen";
    // The login is kept for the run: no second question.
    entries.clear();
    EXPECT_TRUE(desktop::SmbListContainer(url, entries, error)) << error;
    EXPECT_EQ(asked, 2);
    SetDialogRunner({});
    desktop::SetSmbCredentialAsker({});
    desktop::ForgetSmbCredentials();

    // The program's folder holds the password nowhere.
    const char* home = std::getenv("VISTREL_HOME");
    ASSERT_NE(home, nullptr);
    std::string found;
    testing::RunProgram({"grep", "-rlF", kPassword, home}, &found);
    EXPECT_EQ(found, "");
}

} // namespace
} // namespace vistrel
