// The web space dialog over the titles of a provider ini served on
// loopback: the user's published clips listed in the ini's order, the
// details of the one chosen, "Proceed" only while the new clip fits, and
// "Delete Title" asking the service to delete the clip, which then leaves
// the list and gives its size back to the free space.

#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/WebPublisher.h"
#include "publishing/tests/WebPublishingSupport.h"
#include "publishing/tests/WebServiceServers.h"
#include "publishing/ui/WebSpaceDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::TempDir;
namespace vt = vistrel::testing;

// The members are built in the order they are declared, so serviceFolder exists before the server
// that serves it, and they are destroyed in reverse. Each test calls ReadTitles first and only
// then opens the dialog over the filled publisher.
class WebSpaceDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // the loopback service.
        ASSERT_TRUE(http.Running());
        vt::SetServiceHost(http.Address());
    }

    /// Reads a provider ini with three published titles and `leftSpace`.
    void ReadTitles(int leftSpace)
    {
        // The server's address is known only at run time, so the ini is put together here instead
        // of being kept as a fixed text.
        std::string const web = http.Address();
        std::string ini = "[Orvel Forum]\nFTP=127.0.0.1:1\n";
        ini += "PWD=" + vt::Base64("user") + "\nUSR=" + vt::Base64("secret") + "\n";
        ini += "WWW=" + web + "/clips\nRegSkript=" + web + "/register\nDeleteSkript=" + web + "/delete\n";
        ini += "SuccessCode=REGISTERED\nLeftSpace=" + std::to_string(leftSpace) + "\n";
        // Each Delete section pairs a query name with the number of the value to send. For a
        // title, 9 is its clip ID and 12 its size, the same numbers as the keys of the Title
        // sections; 6 gives the publisher's author ID. DeleteParams and TitleCount have to match
        // the number of sections that follow.
        ini += "DeleteParams=3\nTitleCount=3\n";
        ini += "[Delete.1]\nPName=author\nPValue=6\n[Delete.2]\nPName=clip\nPValue=9\n";
        ini += "[Delete.3]\nPName=bytes\nPValue=12\n";
        ini += "[Title.1]\n10=Summer\n9=AAAA0000AAAA0000AAAA0000AAAA0000\n17=2026-06-01\n4=17\n12=40000\n18=4\n";
        // This title has no key 18, unlike the other two, to cover a clip without a vote: the
        // dialog then shows -1.
        ini += "[Title.2]\n10=Winter tune\n9=BBBB0000BBBB0000BBBB0000BBBB0000\n17=2026-01-15\n4=5\n12=25000\n";
        ini += "[Title.3]\n10=Autumn\n9=CCCC0000CCCC0000CCCC0000CCCC0000\n17=2026-10-30\n4=2\n12=9000\n18=1\n";
        vt::WriteText(serviceFolder.Path() / "provider.ini", ini);
        // As at the start of production.
        publisher.SetIds();
        // The provider is fetched from the service into the test's own folder; the titles are
        // there only after this call.
        ASSERT_EQ(publisher.ReadProviderIni(folder.Path().string() + "/"), 1);
        ASSERT_EQ(publisher.GetTitleCount(), 3);
    }

    std::vector<std::string> DeleteRequests() const
    {
        std::vector<std::string> found;
        // rfind with position 0 matches only at the start, so the request for provider.ini is
        // passed over.
        for (const std::string& request : http.Requests())
            if (request.rfind("/delete", 0) == 0)
                found.push_back(request);
        return found;
    }

    static QStringList Titles(const CWebSpaceDlg& dialog)
    {
        QStringList names;
        auto* list = static_cast<QListWidget*>(dialog.Control(kSpaceTitles));
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    static void Choose(CWebSpaceDlg& dialog, int row)
    {
        // Row -1 clears the choice. Any other row fills the detail fields through the list's own
        // signals, as a user's click would.
        static_cast<QListWidget*>(dialog.Control(kSpaceTitles))->setCurrentRow(row);
    }
    static bool ProceedOffered(const CWebSpaceDlg& dialog) { return dialog.Control(kSpaceProceed)->isEnabled(); }

    TempDir folder;
    TempDir serviceFolder;
    vt::ServiceHttpServer http { serviceFolder.Path() };
    // Records the message windows that come up, so a test can check that a deletion raised none.
    ui::ScriptedRequesters requesters;
    WebPublisher publisher;
};

TEST_F(WebSpaceDialog, ListsTheTitlesAndShowsTheDetailsOfTheOneChosen)
{
    ReadTitles(30000);
    // Needed and free space are both 30000, the edge case: Proceed wants the free space to be
    // larger than the clip.
    CWebSpaceDlg dialog(publisher, 30000);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Web Space Manager"));
    EXPECT_EQ(Titles(dialog), (QStringList { "Summer", "Winter tune", "Autumn" }));
    EXPECT_EQ(dialog.Text(kSpaceFree), QStringLiteral("30000"));
    EXPECT_EQ(dialog.Text(kSpaceNeeded), QStringLiteral("30000"));
    // No row is chosen yet, so the details have nothing to show.
    EXPECT_EQ(dialog.Text(kSpaceType), QStringLiteral("n.a."));
    EXPECT_FALSE(ProceedOffered(dialog)) << "needed equal to free does not fit";

    struct Shown {
        int row;
        const char *type, *size, *date, *vote;
    };
    // Key 4 decides the type: 17 is shown as Video, 5 and 2 as Audio. The rows follow the ini's
    // order and not the dates.
    for (const Shown& s : { Shown { 0, "Video", "40000", "2026-06-01", "4" },
             Shown { 1, "Audio", "25000", "2026-01-15", "-1" }, Shown { 2, "Audio", "9000", "2026-10-30", "1" } }) {
        Choose(dialog, s.row);
        EXPECT_EQ(dialog.Text(kSpaceType), QString::fromUtf8(s.type)) << s.row;
        EXPECT_EQ(dialog.Text(kSpaceSize), QString::fromUtf8(s.size)) << s.row;
        EXPECT_EQ(dialog.Text(kSpaceDate), QString::fromUtf8(s.date)) << s.row;
        EXPECT_EQ(dialog.Text(kSpaceVote), QString::fromUtf8(s.vote)) << s.row;
    }
    Choose(dialog, 0);
    dialog.show();
    // Saving an image does not create missing folders, so the folder has to be there first.
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/web-space-manager.png"));
    EXPECT_TRUE(DeleteRequests().empty()) << "looking deletes nothing";
    static_cast<QAbstractButton*>(dialog.Control(kSpaceCancel))->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(WebSpaceDialog, DeletingATitleAsksTheServiceAndGivesItsSizeBack)
{
    ReadTitles(30000);
    std::string const author = publisher.AuthorId();
    ASSERT_EQ(author.size(), 32u);
    // 50000 bytes do not fit into the 30000 free, so Proceed starts disabled.
    CWebSpaceDlg dialog(publisher, 50000);
    EXPECT_FALSE(ProceedOffered(dialog));
    Choose(dialog, 1);
    static_cast<QAbstractButton*>(dialog.Control(kSpaceDelete))->click();
    // The three parameters come in the order of the Delete sections, with the ID and size of the
    // second title. Comparing the whole list also proves that one click sends one request.
    EXPECT_EQ(DeleteRequests(),
        std::vector<std::string> { "/delete?author=" + author + "&clip=BBBB0000BBBB0000BBBB0000BBBB0000&bytes=25000" });
    EXPECT_EQ(Titles(dialog), (QStringList { "Summer", "Autumn" }));
    // 30000 free plus the 25000 of the deleted clip gives 55000, both in the dialog and in the
    // publisher, which the later upload asks.
    EXPECT_EQ(dialog.Text(kSpaceFree), QStringLiteral("55000"));
    EXPECT_EQ(publisher.GetFreeSpace(), 55000);
    EXPECT_TRUE(ProceedOffered(dialog)) << "50000 now fit";
    static_cast<QAbstractButton*>(dialog.Control(kSpaceProceed))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(WebSpaceDialog, WithNoFreeSpaceAtAllADeletedTitleGoesButTheSpaceStaysNone)
{
    ReadTitles(0);
    // With LeftSpace 0 the 40000 bytes of the deleted title are not added. The free space stays 0,
    // so even a clip of 1000 bytes does not fit.
    CWebSpaceDlg dialog(publisher, 1000);
    Choose(dialog, 0);
    static_cast<QAbstractButton*>(dialog.Control(kSpaceDelete))->click();
    EXPECT_EQ(DeleteRequests().size(), 1u);
    EXPECT_EQ(Titles(dialog), (QStringList { "Winter tune", "Autumn" }));
    EXPECT_EQ(dialog.Text(kSpaceFree), QStringLiteral("0"));
    EXPECT_FALSE(ProceedOffered(dialog));
    // Nothing chosen: the button deletes nothing.
    static_cast<QListWidget*>(dialog.Control(kSpaceTitles))->setCurrentRow(-1);
    static_cast<QAbstractButton*>(dialog.Control(kSpaceDelete))->click();
    // The count is still the one from the first deletion.
    EXPECT_EQ(DeleteRequests().size(), 1u);
    dialog.reject();
}

} // namespace
