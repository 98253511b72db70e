// The web publishing service's configuration against a loopback HTTP
// server: the request carries the machine's author id (made once, then
// kept), the language code and the product id; a complete provider ini
// becomes the current provider with its genres, parameters and published
// titles, a second read replaces them; an incomplete one opens its
// alternative page and leaves nothing behind; failures are reported. The
// addresses built from the provider's parameters, deleting a published
// title, and the status texts of a request.

#include "publishing/MyInternetSession.h"
#include "publishing/WebPublisher.h"
#include "publishing/WebPublishingSettings.h"

#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "publishing/tests/WebPublishingSupport.h"
#include "publishing/tests/WebServiceServers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using testing::ProviderIni;
using testing::WriteText;

// A program folder of its own for each test (the author id lives there),
// the service on loopback, and a locale the test chooses.
class WebConfiguration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text is copied because setenv may invalidate the pointer getenv returned. An unset
        // variable and an empty one are both kept as "", and TearDown unsets the variable for
        // either.
        const char* home = std::getenv("VISTREL_HOME");
        savedHome = home ? home : "";
        ::setenv("VISTREL_HOME", programFolder.Path().c_str(), 1);
        savedLocale = QLocale();
        // Gives the requests a known language code, "D", whatever the machine's own locale is.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        fs::create_directories(work.Path());
        ASSERT_TRUE(server.Running()) << "python3's http.server did not start";
        // Writes the host into the program's ini, so VISTREL_HOME must already point to the test's
        // folder; otherwise the setting would land in the real one.
        testing::SetServiceHost(server.Address());
    }
    void TearDown() override
    {
        QLocale::setDefault(savedLocale);
        if (savedHome.empty())
            ::unsetenv("VISTREL_HOME");
        else
            ::setenv("VISTREL_HOME", savedHome.c_str(), 1);
    }
    // The provider ini of these tests, with five register parameters given as name and value type.
    // BuildRegisterUrl shows their effect: type 10 sends the title, 4 the stream kind, 15 the
    // comment and 17 an empty value. `leftSpace` becomes the provider's free space.
    std::string Ini(int leftSpace = -1, const std::string& extra = {})
    {
        return ProviderIni(server.Address(), "127.0.0.1:1", "uploader", "s3cret",
            { { "t", 10 }, { "s", 12 }, { "e", 17 }, { "c", 15 }, { "k", 4 } }, leftSpace, extra);
    }
    static std::string StoredAuthorId()
    {
        std::array<char, 128> buffer {};
        // The default is an empty text, so a missing id shows up as a wrong length in the test.
        // The buffer has ample room for the 38 characters of a GUID text.
        win::GetPrivateProfileString("WebPublishing", "AuthorId", "", buffer.data(), win::DWORD(buffer.size()),
            ProgramIniPath().string().c_str());
        return buffer.data();
    }
    /// `ini` with `line` added to its provider section.
    static std::string WithKey(std::string ini, const std::string& line)
    {
        // The first line of the ini is the provider's section header, so the new key goes directly
        // below it. Appending it at the end would put it in the last section, [Title.1].
        return ini.insert(ini.find('\n') + 1, line + "\n");
    }
    bool WorkFolderEmpty() const { return fs::is_empty(work.Path()); }

    testing::TempDir programFolder;
    testing::TempDir served;
    testing::TempDir work;
    // Declared after `served`, whose path it needs when it is built. Members are destroyed in
    // reverse order, so the server also stops before its folder goes.
    testing::ServiceHttpServer server { served.Path() };
    // Registers itself as the window service when built, so pages the publisher opens are recorded
    // in `opened` and no browser starts.
    testing::PublishingWindows windows;
    ui::ScriptedRequesters requesters;
    std::string savedHome;
    QLocale savedLocale;
};

TEST_F(WebConfiguration, TheRequestCarriesOneAuthorIdPerMachineAndTheProviderBecomesCurrent)
{
    WriteText(served / "provider.ini", Ini());
    WebPublisher first;
    ASSERT_EQ(first.ReadProviderIni(work.Path().string()), 1);
    // A fresh object keeps nothing of the first in its members, so sending the same id shows that
    // the id is read back from storage.
    WebPublisher second;
    // The folder is accepted with a trailing slash as well as without one.
    ASSERT_EQ(second.ReadProviderIni(work.Path().string() + "/"), 1);

    std::vector<std::string> const requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The anchored pattern has to match the whole path and query, so an additional parameter fails
    // too. The id is sent as 32 bare hex digits.
    QRegularExpression const form(QRegularExpression::anchoredPattern(
        "/new/cgi-bin/register/wpaini\\.pl\\?author_id=([0-9A-F]{32})&language=D&prog_id=Kinorel"));
    QRegularExpressionMatch const match = form.match(QString::fromStdString(requests[0]));
    ASSERT_TRUE(match.hasMatch()) << requests[0];
    EXPECT_EQ(requests[1], requests[0]) << "the second run sends the same author id";
    std::string const stored = StoredAuthorId();
    // 32 hex digits, four dashes and two braces make 38; without the punctuation the stored text
    // must equal the id in the request.
    ASSERT_EQ(stored.size(), 38u) << "a GUID text with braces and dashes: " << stored;
    EXPECT_EQ(QString::fromStdString(stored).remove('{').remove('}').remove('-').toStdString(), match.captured(1).toStdString());
    EXPECT_TRUE(WorkFolderEmpty()) << "the provider ini (with the FTP login) is deleted after reading";

    const ProviderInfo* provider = second.CurrentProvider();
    ASSERT_NE(provider, nullptr);
    // The ini holds both login values in Base64, so these checks cover the decoding as well as the
    // exchanged keys.
    EXPECT_EQ(provider->ftpUser, "uploader") << "PWD carries the user name";
    EXPECT_EQ(provider->ftpPassword, "s3cret") << "USR carries the password";
    EXPECT_EQ(provider->freeSpace, -1);
    ASSERT_EQ(provider->registerParams.size(), 5u);
    EXPECT_EQ(provider->registerParams[4].name, "k");
    ASSERT_EQ(provider->viewerParams.size(), 1u);
    EXPECT_EQ(provider->viewerParams[0].valueType, kQueryZero) << "a parameter without PValue";
    ASSERT_EQ(second.GetTitleCount(), 1);
    EXPECT_EQ(second.GetTitle(0)->name, "Old song");
    EXPECT_EQ(second.GetTitle(0)->size, 40000);
    EXPECT_EQ(second.GetTitle(0)->vote, -1) << "a title without key 18";
    // An index past the last title gives null.
    EXPECT_EQ(second.GetTitle(1), nullptr);
    int32_t width = 0;
    int32_t height = 0;
    // The ini names no cover size, so this is the default of 160 by 120. Further down CoverPhotoX
    // alone is set, and the height keeps its default.
    second.GetCoverSize(width, height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);

    // Back and forward in the wizard reads the ini again: the lists hold
    // what the service offers now, once, and the new provider is current.
    WriteText(served / "provider.ini", WithKey(Ini(5000), "CoverPhotoX=200"));
    ASSERT_EQ(second.ReadProviderIni(work.Path().string()), 1);
    // Appending to the old list instead of replacing it would give four genres here.
    ASSERT_EQ(second.Genres().size(), 2u) << "each genre once";
    EXPECT_EQ(second.Genres()[0]->name, "Rock#Pop");
    EXPECT_EQ(second.Genres()[1]->mainId, 4);
    EXPECT_EQ(second.GetTitleCount(), 1);
    EXPECT_EQ(second.GetFreeSpace(), 5000) << "the new provider is the current one";
    second.GetCoverSize(width, height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 120);
}

TEST_F(WebConfiguration, AnIncompleteIniOpensItsAlternativePageAndLeavesNothing)
{
    WriteText(served / "provider.ini", Ini());
    WebPublisher publisher;
    ASSERT_EQ(publisher.ReadProviderIni(work.Path().string()), 1);

    // The same ini without SuccessCode.
    std::string incomplete = Ini();
    // 23 is the length of the key's whole line with its line break; if the ini text changes, this
    // number must follow.
    incomplete.erase(incomplete.find("SuccessCode=REGISTERED\n"), 23);
    std::string const alternative = server.Address() + "/help?why=incomplete";
    WriteText(served / "provider.ini", WithKey(incomplete, "AlternativeURL=" + alternative));
    EXPECT_EQ(publisher.ReadProviderIni(work.Path().string()), 0);
    // Returning 0 is not reported in a requester here: the alternative page takes its place, and
    // the requester list is still empty at the end of the test.
    EXPECT_EQ(windows.opened, std::vector<std::string> { alternative });
    EXPECT_TRUE(WorkFolderEmpty()) << "the ini file is removed";
    EXPECT_EQ(publisher.Genres().size(), 2u) << "the lists of the last complete ini stay";

    // Only web pages are opened.
    WriteText(served / "provider.ini", WithKey(incomplete, "AlternativeURL=file:///etc/passwd"));
    EXPECT_EQ(publisher.ReadProviderIni(work.Path().string()), 0);
    // Still the one page from the first incomplete ini.
    EXPECT_EQ(windows.opened.size(), 1u);
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(WebConfiguration, FailedRequestsAreReported)
{
    // No provider ini: the service answers 404.
    WebPublisher publisher;
    EXPECT_EQ(publisher.ReadProviderIni(work.Path().string()), 0);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_NE(requesters.Shown()[0].text.find("An unexpected error occurred."), std::string::npos);
    EXPECT_TRUE(WorkFolderEmpty());

    // No server at all: the reason goes to the progress callback.
    testing::KeptCallback callback;
    // From here on messages go to the callback, so the requester count below stays at the one from
    // the 404.
    publisher.SetProgressCallback(&callback);
    testing::SetServiceHost("http://127.0.0.1:1");
    EXPECT_EQ(publisher.ReadProviderIni(work.Path().string()), 0);
    ASSERT_EQ(callback.messages.size(), 1u);
    EXPECT_FALSE(callback.messages[0].empty());
    EXPECT_EQ(requesters.Shown().size(), 1u);
    // Neither attempt delivered an ini, so there is no current provider.
    EXPECT_EQ(publisher.CurrentProvider(), nullptr);
}

TEST_F(WebConfiguration, QueryValuesArriveAsTypedAndNothingElseIsAdded)
{
    WriteText(served / "provider.ini", Ini());
    WebPublisher publisher;
    ASSERT_EQ(publisher.ReadProviderIni(work.Path().string()), 1);
    ClipRegistration registration;
    // Blank, ampersand, equals sign and hash all have a meaning in an address. Unescaped, the
    // ampersand would start a new parameter and the hash would cut off the rest of the query.
    registration.title = "Tom & Jerry = #1";
    registration.streamKind = 5;
    publisher.SetRegistration(registration);

    std::string const address = publisher.BuildRegisterUrl();
    EXPECT_EQ(address, server.Address() + "/register?t=Tom%20%26%20Jerry%20%3D%20%231&s=0&e=&c=0&k=5")
        << "type 17 sends no value, an empty comment sends 0";
    QUrlQuery const query(QUrl(QString::fromStdString(address)));
    // Parsing the address again yields exactly the five parameters, so nothing in the title was
    // taken for a separator.
    EXPECT_EQ(query.queryItems().size(), 5);
    EXPECT_EQ(query.queryItemValue("t", QUrl::FullyDecoded).toStdString(), "Tom & Jerry = #1");
    // The viewer parameter has no PValue in the ini and therefore sends 0.
    EXPECT_EQ(publisher.BuildViewerUrl(), server.Address() + "/viewer?clip=0");

    // Deleting the published title: the delete script with the author id
    // and the title's clip id; its size goes back to the free space.
    WriteText(served / "provider.ini", Ini(1000));
    // Read again to start from a known free space of 1000.
    ASSERT_EQ(publisher.ReadProviderIni(work.Path().string()), 1);
    publisher.SetIds();
    std::string const remove = publisher.BuildDeleteUrl(0);
    // The ini's delete parameters ask for type 6, the author id, and type 9, which is the title's
    // key 9.
    EXPECT_EQ(remove,
        server.Address() + "/delete?author=" + publisher.AuthorId() + "&clip=0123456789ABCDEF0123456789ABCDEF");
    // There is one title, so index 1 is out of range and gives an empty address.
    EXPECT_EQ(publisher.BuildDeleteUrl(1), "");
    ASSERT_EQ(publisher.DeleteTitle(0), 1);
    // The server logs the path and query without scheme and host, so the address is cut off before
    // comparing.
    EXPECT_EQ(server.Requests().back(), remove.substr(server.Address().size()));
    EXPECT_EQ(publisher.GetTitleCount(), 0);
    // 1000 free plus the title's 40000.
    EXPECT_EQ(publisher.GetFreeSpace(), 41000);

    // A delete parameter asking for a value no title has: no request.
    std::string ini = Ini(1000);
    // 30 is the length of the replaced text, two line breaks included. The second parameter now
    // asks for type 5, for which the title has no value.
    ini.replace(ini.find("[Delete.2]\nPName=clip\nPValue=9"), 30, "[Delete.2]\nPName=genre\nPValue=5");
    WriteText(served / "provider.ini", ini);
    ASSERT_EQ(publisher.ReadProviderIni(work.Path().string()), 1);
    // Counted after the ini was read, as reading it is a request too.
    size_t const before = server.Requests().size();
    EXPECT_EQ(publisher.DeleteTitle(0), 0);
    EXPECT_EQ(server.Requests().size(), before);
    // Reading the ini again brought the title back, and the refused deletion leaves it in the
    // list.
    EXPECT_EQ(publisher.GetTitleCount(), 1);
}

TEST_F(WebConfiguration, TheLanguageCodeFollowsTheLocale)
{
    struct Case {
        QLocale locale;
        const char* code;
    };
    // Country counts as well as language: German gives "D" for Germany but nothing for
    // Switzerland, and English gives "US" or "UK". Locales without a code give an empty text.
    Case const cases[] = {
        { QLocale(QLocale::German, QLocale::Germany), "D" },
        { QLocale(QLocale::German, QLocale::Switzerland), "" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "US" },
        { QLocale(QLocale::English, QLocale::UnitedKingdom), "UK" },
        { QLocale(QLocale::French, QLocale::France), "F" },
        { QLocale(QLocale::Spanish, QLocale::Spain), "ES" },
        { QLocale(QLocale::Swedish, QLocale::Sweden), "SKAN" },
        { QLocale(QLocale::Greek, QLocale::Greece), "" },
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(GetLanguageCode(), c.code) << c.locale.name().toStdString();
    }
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    WebPublisher publisher;
    // The ampersands on both sides make sure that the code is the parameter's whole value.
    EXPECT_NE(publisher.BuildConfigUrl().find("&language=SKAN&"), std::string::npos);
}

TEST_F(WebConfiguration, EachStageOfARequestShowsItsStatusText)
{
    EXPECT_EQ(InternetStatusText(60), "handle created");
    EXPECT_EQ(InternetStatusText(51), "connection closed");
    // A number without a text gives an empty one.
    EXPECT_EQ(InternetStatusText(42), "");

    testing::KeptCallback callback;
    CMyInternetSession session("Configuration", &callback);
    // The server knows no such path but answers 200 with an empty body, so the stages are seen
    // without any provider data.
    net::HttpResponse const answer = session.Get(server.Address() + "/anything");
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.status, 200);
    std::vector<std::string> const expected { "handle created", "resolving name", "name resolved",
        "connecting to server", "connected to server", "sending request", "request sent", "receiving response",
        "response received", "closing connection", "connection closed", "request complete", "closing handle" };
    // Compares the complete list, so a missing, repeated or reordered stage fails. The connection
    // is closed before the request counts as complete, and the handle closes last.
    EXPECT_EQ(callback.texts, expected);

    // Other schemes are never requested.
    EXPECT_FALSE(session.Get("file:///etc/passwd").answered);
}

TEST_F(WebConfiguration, TheIndexPageOpensFromTheSkinOrTheSetting)
{
    EXPECT_TRUE(OpenWebPublishingIndex());
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0], WebPublishingIndexPage()) << "without a skin";
    fs::path const skin = work / "Surface.ini";
    WriteText(skin, "[WEB]\nWPALink=https://publish.example/area/\n");
    // The page is looked up on each call, so naming the skin file now changes where the next call
    // leads.
    windows.skinFile = skin.string();
    EXPECT_TRUE(OpenWebPublishingIndex());
    EXPECT_EQ(windows.opened.back(), "https://publish.example/area/");
    WriteText(skin, "[WEB]\nWPALink=file:///etc/passwd\n");
    // An address in the skin that is not a web page makes the call fail. It does not fall back to
    // the default page, as the unchanged count of two shows.
    EXPECT_FALSE(OpenWebPublishingIndex());
    EXPECT_EQ(windows.opened.size(), 2u);
}

} // namespace
} // namespace vistrel
