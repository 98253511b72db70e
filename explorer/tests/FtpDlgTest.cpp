// The FTP site dialog against a real server on loopback (pyftpdlib with one
// user): a typed server name connects and is kept with its password only
// scrambled and only when asked; the stored site comes back with its login;
// a wrong password is told to the user and nothing is kept; addresses other
// than FTP addresses are refused before anything is sent. And a screenshot.

#include "explorer/FtpDlg.h"
#include "platform/testing/TestPaths.h"

#include "explorer/ScrambledText.h"
#include "explorer/tests/FtpServer.h"
#include "explorer/tests/FtpSiteSupport.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <filesystem>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::kServerPassword;
using testing::kServerUser;

class FtpDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(served / "Holiday 2026");
        for (std::string& site : Settings().FtpSite)
            site.clear();
        Settings().SavePasswd = 0;
    }

    testing::SettingsScope settings;
    testing::TempDir served;
    testing::FtpServer server { served.Path(), kServerUser, kServerPassword };
    ui::ScriptedRequesters requesters;
};

TEST_F(FtpDlg, ATypedServerConnectsAndIsKeptWithItsLogin)
{
    ASSERT_TRUE(server.Running()) << "python3 -m pyftpdlib: scripts/setup installs python3-pyftpdlib";
    std::string const typed = server.Url().substr(6); // "127.0.0.1:port", no scheme
    FtpClient slot;
    bool saveShown = false;
    QString shownAddress;
    {
        testing::SiteDialogAnswers answers([&](QDialog& d) {
            testing::TypeInto(testing::Field(d, kFtpSite), typed);
            saveShown = testing::Button(d, kFtpSavePassword)->isVisible();
            testing::AnswerSite(d, typed, kServerUser, kServerPassword, false);
            shownAddress = static_cast<QComboBox*>(static_cast<CFtpDlg&>(d).Control(kFtpSite))->currentText();
        });
        EXPECT_EQ(ConnectFtpSite(slot, nullptr), 1);
    }
    EXPECT_TRUE(saveShown) << "typing a site offers to save its password";
    EXPECT_EQ(shownAddress.toStdString(), server.Url());
    ASSERT_TRUE(slot.IsOpen());
    EXPECT_EQ(slot.GetUrl(), server.Url() + "/");
    EXPECT_TRUE(requesters.Shown().empty());

    // The site with its user; a saved password would be in the desktop's
    // secret store (FtpSitePasswordsTest.cpp).
    std::string const stored = Settings().FtpSite[0];
    EXPECT_EQ(stored, server.Url() + " " + kServerUser + " ");
    EXPECT_EQ(Settings().SavePasswd, 0);

    // The next time the site is offered first, with its login.
    std::string user, password;
    FtpClient again;
    {
        testing::SiteDialogAnswers answers([&](QDialog& d) {
            user = testing::Field(d, kFtpUserName)->text().toStdString();
            password = testing::Field(d, kFtpPassword)->text().toStdString();
            testing::TypeInto(testing::Field(d, kFtpPassword), kServerPassword);
            testing::Button(d, 1)->click();
        });
        EXPECT_EQ(ConnectFtpSite(again, nullptr), 1);
    }
    EXPECT_EQ(user, kServerUser);
    EXPECT_EQ(password, "") << "a password not saved is asked again";
    EXPECT_TRUE(again.IsOpen());
    EXPECT_EQ(Settings().FtpSite[0], stored) << "an unchanged login keeps its entry";
    EXPECT_EQ(Settings().FtpSite[1], "");
}

TEST_F(FtpDlg, WithoutSavePasswordTheSiteIsKeptWithoutItsPassword)
{
    ASSERT_TRUE(server.Running());
    // Stored before with its password.
    Settings().FtpSite[0] = server.Url() + " " + kServerUser + " " + CScrambledText::Scramble(kServerPassword);
    Settings().FtpSite[1] = "ftp://other.example another ";
    Settings().SavePasswd = 1;
    FtpClient slot;
    {
        testing::SiteDialogAnswers answers(
            [&](QDialog& d) { testing::AnswerSite(d, server.Url(), kServerUser, kServerPassword, false); });
        EXPECT_EQ(ConnectFtpSite(slot, nullptr), 1);
    }
    EXPECT_TRUE(slot.IsOpen());
    EXPECT_EQ(Settings().FtpSite[0], server.Url() + " " + kServerUser + " ");
    EXPECT_EQ(Settings().FtpSite[1], "ftp://other.example another ");
    EXPECT_EQ(Settings().SavePasswd, 0);
}

TEST_F(FtpDlg, AWrongPasswordIsToldAndNothingIsConnectedOrKept)
{
    ASSERT_TRUE(server.Running());
    FtpClient slot;
    bool stillOpen = false;
    {
        testing::SiteDialogAnswers answers([&](QDialog& d) {
            testing::AnswerSite(d, server.Url(), kServerUser, "wrong horse", true);
            stillOpen = d.isVisible();
            testing::Button(d, 2)->click();
        });
        EXPECT_EQ(ConnectFtpSite(slot, nullptr), 0);
    }
    EXPECT_TRUE(stillOpen) << "the dialog stays for another try";
    EXPECT_FALSE(slot.IsOpen());
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text,
        "Error connecting to FTP server: The FTP server did not accept the user name or password.");
    EXPECT_EQ(requesters.Shown()[0].text.find("wrong horse"), std::string::npos);
    for (const std::string& site : Settings().FtpSite)
        EXPECT_EQ(site, "");
}

TEST_F(FtpDlg, OnlyFtpAddressesAreTaken)
{
    struct Case {
        const char* typed;
        const char* address; ///< null: refused
    };
    const Case cases[] = {
        { "files.example.org", "ftp://files.example.org" },
        { "  files.example.org:2121/pub ", "ftp://files.example.org:2121/pub" },
        { "FTP://Files.example.org/", "ftp://Files.example.org/" },
        { "ftp://[::1]:21/x", "ftp://[::1]:21/x" },
        { "http://files.example.org", nullptr },
        { "sftp://files.example.org", nullptr },
        { "file:///etc/passwd", nullptr },
        { "ftps://files.example.org", nullptr },
        { "ftp://anna:secret@files.example.org", nullptr },
        { "ftp://", nullptr },
        { "ftp:///pub", nullptr },
        { "files.example.org/my pictures", nullptr },
        { "files.example.org/a\r\nDELE x", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        std::optional<std::string> const address = NormalizeFtpAddress(c.typed);
        if (c.address) {
            EXPECT_EQ(address.value_or("(refused)"), c.address) << c.typed;
        } else {
            EXPECT_FALSE(address) << c.typed << " gave " << address.value_or("");
        }
    }

    // In the dialog a refused address is told and nothing is connected.
    FtpClient slot;
    bool stillOpen = false;
    {
        testing::SiteDialogAnswers answers([&](QDialog& d) {
            testing::AnswerSite(d, "http://127.0.0.1/", kServerUser, kServerPassword, true);
            stillOpen = d.isVisible();
        });
        EXPECT_EQ(ConnectFtpSite(slot, nullptr), 0);
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(slot.IsOpen());
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Please enter a valid address or URL for an FTP server.");
    EXPECT_EQ(Settings().FtpSite[0], "");
}

TEST_F(FtpDlg, Screenshot)
{
    Settings().FtpSite[0] = "ftp://files.example.org anna ";
    FtpClient slot;
    CFtpDlg dialog(slot);
    dialog.show();
    // A site being typed offers to save its password.
    testing::TypeInto(testing::Field(dialog, kFtpSite), "ftp://photos.example.net");
    testing::TypeInto(testing::Field(dialog, kFtpPassword), kServerPassword);
    dialog.adjustSize();
    QCoreApplication::processEvents();
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/ftp-site-dialog.png"));
}

} // namespace
} // namespace vistrel
