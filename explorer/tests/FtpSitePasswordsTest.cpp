// Saved passwords of the FTP site dialog against a real secret store
// (gnome-keyring-daemon on a private session bus) and a real FTP server on
// loopback: five connects keep the last four sites, none with its
// password; the next dialog fills the password from the store; an entry
// of an older version with its scrambled password moves into the store;
// without a secret store nothing is saved and the user is told.
//
// Each case runs in a child process of its own (the desktop libraries keep
// their first session bus for the whole process); a failed check is
// written to the child's standard error, which the parent shows.

#include "explorer/FtpDlg.h"

#include "explorer/ScrambledText.h"
#include "explorer/SitePasswords.h"
#include "explorer/tests/FtpServer.h"
#include "explorer/tests/FtpSiteSupport.h"
#include "explorer/tests/SecretStore.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::kServerPassword;
using testing::kServerUser;

// The failed checks of a case run in a child process.
class Problems {
public:
    void Check(bool condition, const std::string& what)
    {
        if (!condition)
            m_text << what << "\n";
    }
    template <typename A, typename B> void Equal(const A& actual, const B& expected, const std::string& what)
    {
        if (!(actual == expected))
            m_text << what << ": got \"" << actual << "\", expected \"" << expected << "\"\n";
    }
    // Ends the child: 0 without problems, else 1 with them on standard error.
    [[noreturn]] void End()
    {
        std::string const text = m_text.str();
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(text.empty() ? 0 : 1);
    }

private:
    std::ostringstream m_text;
};

// No site entry holds the password, as typed or scrambled: every entry
// ends after its user name.
void NoPasswordInSettings(Problems& problems, const std::string& password)
{
    for (const std::string& site : Settings().FtpSite) {
        problems.Check(site.find(password) == std::string::npos, "a site entry holds the password: " + site);
        problems.Check(site.empty() || site.back() == ' ', "a site entry holds a password field: " + site);
    }
}

// Connects the dialog to `address` with "Save password" set.
int Connect(const std::string& address, const std::string& password)
{
    FtpClient slot;
    testing::SiteDialogAnswers answers([&](QDialog& d) { testing::AnswerSite(d, address, kServerUser, password, true); });
    return ConnectFtpSite(slot, nullptr);
}

// The password the next dialog shows for the site it offers first.
std::string OfferedPassword()
{
    std::string password;
    FtpClient slot;
    testing::SiteDialogAnswers answers([&](QDialog& d) {
        password = testing::Field(d, kFtpPassword)->text().toStdString();
        testing::Button(d, 2)->click();
    });
    ConnectFtpSite(slot, nullptr);
    return password;
}

void WithASecretStore()
{
    Problems problems;
    testing::TempDir folder;
    testing::SecretStore store(folder / "store", true);
    problems.Check(store.Ready(), "gnome-keyring-daemon did not start: scripts/setup installs gnome-keyring");
    testing::TempDir served;
    for (const char* name : { "a", "b", "c", "d", "e" })
        fs::create_directories(served / name);
    testing::FtpServer server(served.Path(), kServerUser, kServerPassword);
    problems.Check(server.Running(), "python3 -m pyftpdlib did not start");
    ui::ScriptedRequesters requesters;
    for (std::string& site : Settings().FtpSite)
        site.clear();

    // Five sites connected one after the other: the last four, most recent
    // first, none with its password.
    for (const char* name : { "a", "b", "c", "d", "e" })
        problems.Equal(Connect(server.Url() + "/" + name, kServerPassword), 1, std::string("connecting to ") + name);
    const char* const kept[] = { "e", "d", "c", "b" };
    for (size_t i = 0; i < 4; ++i)
        problems.Equal(Settings().FtpSite[i], server.Url() + "/" + kept[i] + " " + kServerUser + " ",
            "FtpSite" + std::to_string(i + 1));
    NoPasswordInSettings(problems, kServerPassword);
    problems.Check(requesters.Shown().empty(), "a message was shown while saving with a secret store");
    problems.Equal(ReadSitePassword(server.Url() + "/e", kServerUser).value_or("(none)"), std::string(kServerPassword),
        "the store's password of the last site");

    // The next dialog fills the password of the site it offers from the store.
    problems.Equal(OfferedPassword(), std::string(kServerPassword), "the password offered with the last site");

    // An entry of an older version with its password scrambled in it: its
    // password moves into the store when the dialog offers the site, and
    // out of the entry.
    std::string const old = server.Url() + "/old";
    Settings().FtpSite[0] = old + " " + kServerUser + " " + CScrambledText::Scramble("0ld Secret");
    problems.Equal(OfferedPassword(), std::string("0ld Secret"), "the password of the old entry");
    problems.Equal(Settings().FtpSite[0], old + " " + kServerUser + " ", "the old entry without its password");
    problems.Equal(ReadSitePassword(old, kServerUser).value_or("(none)"), std::string("0ld Secret"),
        "the store's password of the old entry");
    problems.Equal(OfferedPassword(), std::string("0ld Secret"), "the old entry's password from the store");

    // Connected without "Save password": the saved password is forgotten.
    {
        FtpClient slot;
        testing::SiteDialogAnswers answers(
            [&](QDialog& d) { testing::AnswerSite(d, server.Url() + "/e", kServerUser, kServerPassword, false); });
        problems.Equal(ConnectFtpSite(slot, nullptr), 1, "connecting without saving");
    }
    problems.Check(!ReadSitePassword(server.Url() + "/e", kServerUser), "a password kept after Save password was cleared");
    problems.End();
}

void WithoutASecretStore()
{
    Problems problems;
    testing::TempDir folder;
    testing::SecretStore bus(folder / "store", false);
    problems.Check(bus.Ready(), "dbus-daemon did not start");
    testing::TempDir served;
    testing::FtpServer server(served.Path(), kServerUser, kServerPassword);
    problems.Check(server.Running(), "python3 -m pyftpdlib did not start");
    ui::ScriptedRequesters requesters;
    for (std::string& site : Settings().FtpSite)
        site.clear();

    problems.Equal(Connect(server.Url(), kServerPassword), 1, "connecting");
    problems.Equal(Settings().FtpSite[0], server.Url() + " " + kServerUser + " ", "FtpSite1");
    NoPasswordInSettings(problems, kServerPassword);
    problems.Equal(requesters.Shown().size(), size_t(1), "messages shown");
    if (!requesters.Shown().empty())
        problems.Check(requesters.Shown()[0].text.find("The password was not saved") == 0,
            "the message: " + requesters.Shown()[0].text);
    problems.Equal(OfferedPassword(), std::string(), "the password offered next time");
    problems.End();
}

TEST(FtpSitePasswords, SavedPasswordsLiveInTheSecretStoreNotInTheSettings)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WithASecretStore(), ::testing::ExitedWithCode(0), "");
}

TEST(FtpSitePasswords, WithoutASecretStoreNothingIsSavedAndTheUserIsTold)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WithoutASecretStore(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vistrel
