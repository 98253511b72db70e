// The pages of the upload wizard as the user steps through them: the
// agreement (missing file: the wizard ends at once; Next only while the
// box is ticked, cleared again after Back), the person (Next once name and
// e-mail address are there), the bandwidths (one always stays ticked;
// material without video fixes "Only audio"), and the clip information
// (the service's genres listed once however often the page comes up, the
// connection error with Retry and Cancel, the cover picture's size and
// file limits).

#include "engine/core/EngineState.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/UploadInfo.h"
#include "publishing/WebPublisher.h"
#include "publishing/tests/WebPublishingSupport.h"
#include "publishing/tests/WebServiceServers.h"
#include "publishing/ui/UploadWizard.h"
#include "publishing/ui/UpwizAgreementPP.h"
#include "publishing/ui/UpwizBwidthPP.h"
#include "publishing/ui/UpwizInfoPP.h"
#include "publishing/ui/UpwizSongPP.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::RunProgram;
using vistrel::testing::TempDir;
namespace vt = vistrel::testing;

// Steps the upload wizard through its pages as a user would, and checks what the widgets show and
// what reaches the UploadInfo record. Controls are fetched from a page by id and cast unchecked,
// so the id has to belong to the widget type named. The wizard tests install the agreement, start
// the wizard and tick the box to get on. The clip page is tested without a wizard, against a local
// HTTP server. Answers to its boxes and file dialogs come from queues that must be filled before
// the step that asks.
QAbstractButton* Button(const CUpWizardPage* page, int id) { return static_cast<QAbstractButton*>(page->Control(id)); }

// Looks at the real button, so it covers the whole way from a page's controls to what the wizard
// offers.
bool NextOffered(CUploadWizard& wizard) { return wizard.button(QWizard::NextButton)->isEnabled(); }

void Screenshot(QWidget& window, const char* name)
{
    // Does nothing when the folder is there already, so the tests can run in any order.
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(window.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/" + name));
}

// Keeps the agreement file from leaking between tests. It lies at a fixed path outside the
// temporary folder, so it is removed both before and after each test.
class UploadWizardPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        // The error code overload keeps quiet when the file isn't there, which is the usual case,
        // and doesn't throw.
        std::filesystem::remove(AgreementFilePath(), ec);
        // The path comes without a closing slash, so one is added here.
        info.workingFolder = folder.Path().string() + "/";
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove(AgreementFilePath(), ec);
    }

    TempDir folder;
    // The wizard and the pages are given this record and the publisher to work on. Both are
    // fixture members and so outlive the wizard, which is local to a test.
    UploadInfo info;
    WebPublisher publisher;
};

TEST_F(UploadWizardPages, WithoutTheAgreementFileTheWizardEndsAtOnce)
{
    CUploadWizard wizard(info, &publisher);
    // SetUp has removed the file, so the wizard finds no agreement and Start fails before a window
    // is shown.
    EXPECT_FALSE(wizard.Start());
    EXPECT_TRUE(wizard.Ended());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_FALSE(wizard.isVisible());
}

TEST_F(UploadWizardPages, TheAgreementOffersNextOnlyWhileConfirmedAndIsClearedAfterBack)
{
    ASSERT_TRUE(InstallShippedAgreement());
    CUploadWizard wizard(info, &publisher);
    ASSERT_TRUE(wizard.Start());
    wizard.show();
    CUpWizardPage* agreement = wizard.ActivePage();
    ASSERT_EQ(agreement, wizard.Page(0));
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Web Publishing Wizard (Step 1 of 4)"));
    auto* text = static_cast<QTextEdit*>(agreement->Control(kAgreementText));
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Orvel Web Publishing Area - Agreement")))
        << "the RTF is shown as text, not as its source";
    // A backslash would be left over from an RTF control word.
    EXPECT_FALSE(text->toPlainText().contains(QLatin1Char('\\')));
    EXPECT_FALSE(NextOffered(wizard));
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    Screenshot(wizard, "upload-wizard-agreement.png");

    Button(agreement, kAgreementConfirm)->click();
    EXPECT_TRUE(NextOffered(wizard));
    Button(agreement, kAgreementConfirm)->click();
    EXPECT_FALSE(NextOffered(wizard)) << "cleared again: no Next";
    Button(agreement, kAgreementConfirm)->click();
    // Leaves the page with the box ticked, so that the cleared box after Back can only come from
    // the page being activated again.
    wizard.next();
    EXPECT_EQ(wizard.ActivePage(), wizard.Page(1));
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Web Publishing Wizard (Step 2 of 4)"));
    EXPECT_TRUE(wizard.BackButton()->isEnabled());

    wizard.BackButton()->click();
    EXPECT_EQ(wizard.ActivePage(), agreement);
    EXPECT_FALSE(Button(agreement, kAgreementConfirm)->isChecked()) << "the confirmation is asked again";
    EXPECT_FALSE(NextOffered(wizard));
    wizard.reject();
}

TEST_F(UploadWizardPages, ThePersonPageOffersNextOnceNamesAndAddressAreThere)
{
    ASSERT_TRUE(InstallShippedAgreement());
    // Only the first name is given in advance; the last name and the address have to be typed
    // before Next appears.
    info.firstName = "Ann";
    CUploadWizard wizard(info, &publisher);
    ASSERT_TRUE(wizard.Start());
    wizard.show();
    Button(wizard.Page(0), kAgreementConfirm)->click();
    wizard.next();
    CUpWizardPage* person = wizard.ActivePage();
    ASSERT_EQ(person, wizard.Page(1));
    auto* last = static_cast<QLineEdit*>(person->Control(kInfoLastName));
    auto* first = static_cast<QLineEdit*>(person->Control(kInfoFirstName));
    auto* email = static_cast<QLineEdit*>(person->Control(kInfoEmail));
    EXPECT_EQ(first->text(), QStringLiteral("Ann")) << "the record fills the page";
    // 17 letters are typed and the field keeps the first 12; the shortened name is also what ends
    // up in the record.
    QTest::keyClicks(last, QStringLiteral("Featherstonehaugh"));
    EXPECT_EQ(last->text(), QStringLiteral("Featherstone")) << "12 characters at most";
    EXPECT_FALSE(NextOffered(wizard)) << "no e-mail address yet";
    EXPECT_TRUE(wizard.BackButton()->isEnabled());
    // One letter is enough: the page asks for a text to be present, not for a valid address.
    QTest::keyClicks(email, QStringLiteral("a"));
    EXPECT_TRUE(NextOffered(wizard));
    QTest::keyClicks(email, QStringLiteral("nn@example.org"));
    Button(person, kInfoPublishEmail)->click();
    Screenshot(wizard, "upload-wizard-person.png");
    // Clearing any one of the needed fields has to take Next away again, not just an empty start.
    first->clear();
    EXPECT_FALSE(NextOffered(wizard));
    QTest::keyClicks(first, QStringLiteral("Ann"));
    // Moving on is what the record's values are checked after: the typed texts and the ticked box
    // must be in it once the next page is up.
    wizard.next();
    EXPECT_EQ(wizard.ActivePage(), wizard.Page(2));
    EXPECT_EQ(info.lastName, "Featherstone");
    EXPECT_EQ(info.firstName, "Ann");
    EXPECT_EQ(info.email, "ann@example.org");
    EXPECT_TRUE(info.publishEmail);
    wizard.reject();
}

TEST_F(UploadWizardPages, OneBandwidthAlwaysStaysTickedAndSoundOnlyMaterialFixesOnlyAudio)
{
    ASSERT_TRUE(InstallShippedAgreement());
    info.firstName = "Ann";
    info.lastName = "Lee";
    info.email = "ann@example.org";
    // This bandwidth belongs to the DSL box, which is therefore the only one ticked when the page
    // comes up.
    info.bandwidths = kBandwidth128;
    info.onlyAudio = true;
    CUploadWizard wizard(info, &publisher);
    ASSERT_TRUE(wizard.Start());
    wizard.show();
    Button(wizard.Page(0), kAgreementConfirm)->click();
    wizard.next();
    // The person page can be passed without typing because the record already holds both names and
    // the address.
    wizard.next();
    CUpWizardPage* bandwidths = wizard.ActivePage();
    ASSERT_EQ(bandwidths, wizard.Page(2));
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Web Publishing Wizard (Step 3 of 4)"));
    EXPECT_TRUE(Button(bandwidths, kBwidthDsl)->isChecked());
    EXPECT_FALSE(Button(bandwidths, kBwidth28)->isChecked());
    EXPECT_TRUE(Button(bandwidths, kBwidthOnlyAudio)->isChecked());
    EXPECT_FALSE(Button(bandwidths, kBwidthOnlyAudio)->isEnabled()) << "no video to choose";
    EXPECT_TRUE(NextOffered(wizard));
    Screenshot(wizard, "upload-wizard-bandwidths.png");

    // Clicking the only ticked box must leave it ticked, or no bandwidth would be chosen.
    Button(bandwidths, kBwidthDsl)->click();
    EXPECT_TRUE(Button(bandwidths, kBwidthDsl)->isChecked()) << "the only bandwidth stays";
    // The order matters: the second box has to be ticked before the first one can be cleared.
    Button(bandwidths, kBwidth28)->click();
    Button(bandwidths, kBwidthDsl)->click();
    EXPECT_FALSE(Button(bandwidths, kBwidthDsl)->isChecked()) << "another one is ticked";
    EXPECT_TRUE(Button(bandwidths, kBwidth28)->isChecked());
    wizard.reject();
}

// Adds the engine and a local web service to the wizard fixture, for the tests of the clip page.
class SongPage : public UploadWizardPages {
protected:
    void SetUp() override
    {
        UploadWizardPages::SetUp();
        ASSERT_EQ(InitEngine(), 1);
        ASSERT_TRUE(http.Running());
        // Has to happen before a page is activated, since activation already sends the
        // configuration request.
        vt::SetServiceHost(http.Address());
    }
    void TearDown() override
    {
        // Undoes the steps of SetUp in reverse, the engine before the base fixture's clean-up.
        ExitEngine();
        UploadWizardPages::TearDown();
    }

    // Writes the provider file into the folder the server serves from. A test that doesn't call
    // this gets no configuration, which is how the connection error is produced. The extra text
    // lets a test add sections of its own.
    void ServeProvider(const std::string& extra = {})
    {
        vt::WriteText(serviceFolder.Path() / "provider.ini",
            vt::ProviderIni(http.Address(), "127.0.0.1:1", "user", "secret", {}, -1, extra));
    }
    // Counts the requests for the configuration script since the server started, not since the
    // last call. Searching backwards from position 0 matches only at the start of the request, and
    // each match adds 1.
    int ConfigurationRequests() const
    {
        int count = 0;
        for (const std::string& request : http.Requests())
            count += request.rfind("/new/cgi-bin/register/wpaini.pl?", 0) == 0;
        return count;
    }

    // Has to be declared before the server, whose initializer uses its path.
    TempDir serviceFolder;
    vt::ServiceHttpServer http { serviceFolder.Path() };
    ui::ScriptedRequesters requesters;
};

TEST_F(SongPage, TheServicesGenresAreListedOnceHoweverOftenThePageComesUp)
{
    ServeProvider("[Orvel Forum]\n");
    CUpwizSongPP page;
    // The page needs the record and the publisher before it is activated, as it has no wizard to
    // provide them.
    page.SetWizardData(&info, &publisher);
    auto* genres = static_cast<QListWidget*>(page.Control(kSongGenres));
    for (int shown = 1; shown <= 3; ++shown) {
        // Each activation asks the service again, hence the three requests counted below. The list
        // has to be refilled and not added to, or it would hold 4 entries the second time and 6
        // the third.
        page.OnSetActive();
        ASSERT_EQ(genres->count(), 2) << "shown " << shown << " times";
        EXPECT_EQ(genres->item(0)->text(), QStringLiteral("Hip Hop"));
        EXPECT_EQ(genres->item(1)->text(), QStringLiteral("Rock    -Pop"));
        EXPECT_EQ(genres->currentRow(), 0);
        EXPECT_EQ(page.WizardButtons(), kWizardBack | kWizardFinish);
    }
    EXPECT_EQ(ConfigurationRequests(), 3);
    EXPECT_EQ(static_cast<QLabel*>(page.Control(kSongPictureHint))->text(), QStringLiteral("(JPEG, 160x120)"));
    EXPECT_TRUE(requesters.Shown().empty());
    // The name sent to the service drops the number sign, spaces and hyphens that the genre may
    // contain.
    EXPECT_EQ(GenreSendName("Rock#Pop"), "RockPop");
    EXPECT_EQ(GenreSendName("Hip Hop"), "HipHop");
    EXPECT_EQ(GenreSendName("R-n-B"), "RnB");
}

TEST_F(SongPage, WithoutAnAnswerThePageOffersRetryAndCancelAndNoFinish)
{
    // No provider ini to serve: the configuration script answers 404.
    requesters.QueueBoxAnswer(ui::IDOK);
    // Choices are given by button index: 0 is Retry, 1 is Cancel. Each attempt uses up one box
    // answer and one choice, so the two pairs make the page try twice and then give up.
    requesters.QueueChoiceAnswer(0);
    requesters.QueueBoxAnswer(ui::IDOK);
    requesters.QueueChoiceAnswer(1);
    CUpwizSongPP page;
    page.SetWizardData(&info, &publisher);
    page.OnSetActive();
    auto* genres = static_cast<QListWidget*>(page.Control(kSongGenres));
    ASSERT_EQ(genres->count(), 1);
    EXPECT_EQ(genres->item(0)->text(), QStringLiteral("...Connection error..."));
    EXPECT_EQ(page.WizardButtons(), 0) << "no Finish without a provider";
    EXPECT_EQ(ConfigurationRequests(), 2) << "asked again on Retry";
    // Only the choices are counted, because the plain boxes answered with OK are recorded in the
    // same list.
    int questions = 0;
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind == ui::RequestKind::Choice) {
            ++questions;
            EXPECT_EQ(shown.text,
                "No connection with the server of the Web Publishing Area! Please connect to the internet and try "
                "again!");
            EXPECT_EQ(shown.buttons, (std::vector<std::string> { "Retry", "Cancel" }));
        }
    EXPECT_EQ(questions, 2);
}

/// A JPEG of `width` x `height` grown to exactly `bytes` with a comment
/// segment after its start marker.
std::string CoverFile(const TempDir& folder, int width, int height, size_t bytes, const char* name)
{
    std::string const plain = (folder / (std::string(name) + ".plain.jpg")).string();
    EXPECT_EQ(RunProgram({ "convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                  "gradient:red-blue", "-quality", "80", plain }),
        0);
    std::ifstream in(plain, std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The comment segment costs four bytes besides its text: two for the marker and two for the
    // length. A plain file of 3000 bytes that is to reach 51200 gets 48196 bytes of text.
    size_t const pad = bytes - jpeg.size() - 4;
    EXPECT_LT(jpeg.size() + 4, bytes);
    // The segment's length field has 16 bits and counts itself but not the marker, so text and
    // field together may not exceed 65535.
    EXPECT_LE(pad + 2, 0xFFFFu);
    std::string comment = "\xFF\xFE";
    // The length is stored with the high byte first: 48198 becomes BC 46.
    comment += char((pad + 2) >> 8);
    comment += char((pad + 2) & 0xFF);
    comment += std::string(pad, 'x');
    // A JPEG begins with a two-byte start marker, and the comment must come right after it, not
    // before.
    jpeg.insert(2, comment);
    std::string const path = (folder / (std::string(name) + ".jpg")).string();
    // The temporary stream is closed at the end of this statement, so the size read next covers
    // the whole file.
    std::ofstream(path, std::ios::binary) << jpeg;
    EXPECT_EQ(std::filesystem::file_size(path), bytes);
    return path;
}

TEST_F(SongPage, ACoverMustHaveTheServicesSizeAndAFileUnder51200Bytes)
{
    ServeProvider();
    CUpwizSongPP page;
    page.SetWizardData(&info, &publisher);
    page.OnSetActive();
    struct Case {
        int width, height;
        size_t bytes;
        const char* message; // null: accepted
    };
    std::string accepted;
    // The file sizes 51200 and 51199 lie on either side of the limit, and the two wrong formats
    // are each one pixel off in one direction. The accepted case comes last, so its picture is the
    // one the page still holds after the loop.
    for (const Case& c : { Case { 160, 120, 51200, "The file is too big, use higher compression!" },
             Case { 161, 120, 20000, "This file has a wrong image format!" },
             Case { 160, 121, 20000, "This file has a wrong image format!" }, Case { 160, 120, 51199, nullptr } }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.bytes));
        // Width and byte count are enough to tell the four files apart, even though two of them
        // share the width and differ in height.
        std::string const path = CoverFile(folder, c.width, c.height, c.bytes,
            ("cover" + std::to_string(c.width) + "_" + std::to_string(c.bytes)).c_str());
        requesters.QueueFileDialogAnswer({ true, { path }, 0 });
        // The record of shown requests keeps growing over the cases, so only the entries after
        // this point belong to the current one.
        size_t const seen = requesters.Shown().size();
        // Ticks the box, which enables the button for choosing a file. The click at the end of the
        // loop unticks it, so every case starts from the same state.
        Button(&page, kSongAddPicture)->click();
        EXPECT_TRUE(page.Control(kSongChoosePicture)->isEnabled());
        Button(&page, kSongChoosePicture)->click();
        std::vector<std::string> messages;
        // The file dialog may be recorded as well, so other kinds of request are left out.
        for (size_t i = seen; i < requesters.Shown().size(); ++i)
            if (requesters.Shown()[i].kind == ui::RequestKind::MessageBox)
                messages.push_back(requesters.Shown()[i].text);
        if (c.message) {
            EXPECT_EQ(messages, std::vector<std::string> { c.message });
            EXPECT_NE(page.PicturePath(), path);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(page.PicturePath(), path);
            accepted = path;
        }
        Button(&page, kSongAddPicture)->click();
        EXPECT_FALSE(page.Control(kSongChoosePicture)->isEnabled());
        EXPECT_TRUE(static_cast<QLabel*>(page.Control(kSongPictureName))->text().isEmpty());
    }
    // Unticking only emptied the label; ticking the box again brings back the name of the picture
    // accepted last.
    Button(&page, kSongAddPicture)->click();
    EXPECT_EQ(static_cast<QLabel*>(page.Control(kSongPictureName))->text().toStdString(),
        std::filesystem::path(accepted).filename().string());
    // Not a picture at all.
    std::string const text = (folder / "notes.jpg").string();
    // The name ends in .jpg but the content is plain text, so the refusal has to come from reading
    // the file.
    std::ofstream(text) << "not a picture";
    requesters.QueueFileDialogAnswer({ true, { text }, 0 });
    Button(&page, kSongChoosePicture)->click();
    EXPECT_EQ(requesters.Shown().back().text, "This file has a wrong image format!");
    // The page stands alone here, without a wizard to give it a size for the screenshot.
    page.resize(560, 420);
    Screenshot(page, "upload-wizard-clip.png");
}

} // namespace
