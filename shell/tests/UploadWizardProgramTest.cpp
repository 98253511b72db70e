// Publishing a slideshow on the web publishing service through the running
// program, against loopback stand-ins of the service (an HTTP server for
// its scripts, pyftpdlib for its FTP server): File > "Export to Orvel web
// publishing area..." opens the wizard; the user agrees, gives name and
// e-mail address, chooses 28.8 kBit/s and DSL with only audio and a
// preview, watches a stream in the preview and uploads, goes back to the
// bandwidths and forward again twice, types the title, picks a genre and a
// cover picture and finishes. The streams of the last production and the
// cover arrive on the FTP server, and the register request carries the
// clip exactly as typed. An empty slideshow is refused before anything is
// sent. A slideshow published this way still becomes a DVD image after.

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ProjektInfo.h"
#include "media/preview/MediaFilePreview.h"
#include "media/preview/MediaPlayer2.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/WebPublisher.h"
#include "publishing/disc/DiscProject.h"
#include "publishing/tests/WebPublishingSupport.h"
#include "publishing/tests/WebServiceServers.h"
#include "publishing/ui/UploadWizard.h"
#include "publishing/ui/UpwizAgreementPP.h"
#include "publishing/ui/UpwizBwidthPP.h"
#include "publishing/ui/UpwizInfoPP.h"
#include "publishing/ui/UpwizSongPP.h"
#include "publishing/ui/WebPreview.h"
#include "publishing/ui/WebSpaceDlg.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/FileBytes.h"
#include "shell/tests/StoryboardSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/UploadWizardSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::ClickToolButton;
using vistrel::testing::ChooseFromToolMenu;
using vistrel::testing::DropFiles;
using vistrel::testing::FindShown;
using vistrel::testing::ProbeStreams;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::TempDir;
namespace vt = vistrel::testing;
namespace fs = std::filesystem;

using vistrel::testing::DialogRunnerScope;
using vistrel::testing::AnswerFirstUploadPages;
using vistrel::testing::BrowserStandIn;
using vistrel::testing::TickWizardBox;
using vistrel::testing::WizardButton;

using vistrel::testing::ChooseFileMenuItem;

// Returns the genre texts in row order and keeps repeats, so comparing the result with an exact
// list catches a missing genre, a doubled one and a changed order alike.
QStringList Genres(const CUpWizardPage* page)
{
    QStringList names;
    // The cast is unchecked: `page` must be the clip page, whose kSongGenres control is a list.
    // The loop in the first test therefore checks the active page before it calls this.
    auto* list = static_cast<QListWidget*>(page->Control(kSongGenres));
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

/// The query of a logged request, decoded.
std::map<std::string, std::string> QueryOf(const std::string& request)
{
    std::map<std::string, std::string> values;
    // The string is split into pairs first and decoded afterwards, so an escaped "&" stays inside
    // its value: "/register?t=Tom%20%26%20Jerry&k=5" gives t = "Tom & Jerry" and k = "5". Without
    // a '?', npos + 1 wraps to 0 and the whole string is parsed.
    QUrlQuery const query(QString::fromStdString(request.substr(request.find('?') + 1)));
    // A key that occurs twice keeps its last value, because the map entry is overwritten.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        values[key.toStdString()] = value.toStdString();
    return values;
}

using vistrel::testing::FilesIn;

// GoogleTest builds a new fixture object for each test, so program folder, service folders,
// request log and queued answers start fresh. The tests install a dialog runner, start the program
// in-process, and read the service's logs and files after the program has ended; the members
// outlive it for that.
class UploadWizardProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so a machine without the FTP
        // server reports this message and not a row of failed uploads.
        ASSERT_TRUE(site.Running()) << "/usr/bin/python3 -m pyftpdlib: scripts/setup installs python3-pyftpdlib";
        // Writes provider.ini and makes the loopback address the program's service. It needs the
        // program folder to be set, which `home` has done as a member by now.
        site.Point();
        played = (home.Path() / "played.wav").string();
        // Sound goes into a file, so the stream in the preview can play on a machine without a
        // sound card.
        sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
    }
    // The device list outlives the fixture object, so it is emptied here; otherwise the next test
    // would inherit a device that writes into this test's folder.
    void TearDown() override { sound::SetSoundDevicesForTests({}); }

    /// Two photos and three seconds of music.
    void MakeMedia()
    {
        fs::path const media = home.Path() / "Pictures";
        fs::create_directories(media);
        beach = (media / "Beach.jpg").string();
        forest = (media / "Forest.jpg").string();
        music = (media / "Waves.wav").string();
        ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }), 0);
        ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:red", forest }), 0);
        // 3 seconds at 44100 Hz make 132300 stereo frames of 16 bits.
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "3", "sine", "330",
                      "vol", "0.5" }),
            0);
    }
    /// Drops the media on the storyboard and starts the wizard from the
    /// File menu.
    void PublishFromFileMenu(CMainFrame& frame)
    {
        // Needs the paths that MakeMedia() fills in, and a dialog runner already installed by the
        // test, because the wizard opens within the last call here.
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vt::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { beach, forest }));
        ASSERT_TRUE(DropFiles(*view, { music }));
        // Noted while the program runs, because the local streams are compared with the uploaded
        // ones only after it has ended.
        workingFolder = Settings().InternetDirectory;
        ChooseFileMenuItem(frame, QStringLiteral("Export to Orvel web publishing area..."));
    }

    ProgramHome home;
    vt::PublishingServiceStandIns site;
    BrowserStandIn browser;
    // Answers are queued ahead of the question they belong to. Shown() keeps what was asked, and
    // the tests use it to prove that nothing unexpected came up.
    ui::ScriptedRequesters requesters;
    std::string played;
    std::string beach, forest, music;
    std::string workingFolder;
};

// One callback answers both dialogs. The preview opens while the wizard's branch is still inside
// next(), so the callback is entered a second time, nested in the first; the counters live outside
// it for that reason.
TEST_F(UploadWizardProgram, TheWizardPublishesTheSlideshowAsTyped)
{
    MakeMedia();
    std::string const cover = (home.Path() / "Pictures" / "Cover.jpg").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "160x120", "gradient:green-white", "-quality", "85", cover }), 0);
    // Waits in the queue until the click on kSongChoosePicture opens the file dialog.
    requesters.QueueFileDialogAnswer({ true, { cover }, 0 });

    int wizards = 0;
    int previews = 0;
    std::vector<QStringList> genresShown;
    DialogRunnerScope runner([&](QDialog& shown) -> int {
        if (auto* preview = dynamic_cast<CWebPreview*>(&shown)) {
            ++previews;
            shown.show();
            // A stream can be played only if its bandwidth was ticked: 28.8 kBit/s and DSL were,
            // 56 kBit/s was not.
            EXPECT_TRUE(preview->Control(kPreviewPlay28)->isEnabled());
            EXPECT_FALSE(preview->Control(kPreviewPlay56)->isEnabled()) << "56 kBit/s was not produced";
            EXPECT_TRUE(preview->Control(kPreviewPlay128)->isEnabled());
            static_cast<QAbstractButton*>(preview->Control(kPreviewPlay128))->click();
            // The suffix joins the bandwidth and the content: "_128A" is the DSL stream with audio
            // only, while the web space test, which keeps the pictures, gets "_128AV".
            EXPECT_TRUE(preview->Player().FileName().ends_with("_128A.asf"));
            EXPECT_TRUE(preview->Player().Playing()) << "the stream plays";
            static_cast<QAbstractButton*>(preview->Control(kPreviewUpload))->click();
            EXPECT_FALSE(MediaPreviewRunning()) << "the stream stops with the preview";
            return shown.result();
        }
        auto* wizard = dynamic_cast<CUploadWizard*>(&shown);
        // An unknown dialog is recorded as a failure and rejected, so the program can still run to
        // its end.
        if (!wizard) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        ++wizards;
        AnswerFirstUploadPages(*wizard);
        CUpWizardPage* bandwidths = wizard->ActivePage();
        EXPECT_EQ(bandwidths, wizard->Page(2));
        EXPECT_TRUE(WizardButton(bandwidths, kBwidthOnlyAudio)->isEnabled()) << "the slideshow has pictures";
        // TickWizardBox clicks only where the state differs, so these lines give the same choice
        // whatever the page has ticked by default.
        TickWizardBox(bandwidths, kBwidth28, true);
        TickWizardBox(bandwidths, kBwidthDsl, true);
        TickWizardBox(bandwidths, kBwidthOnlyAudio, true);
        TickWizardBox(bandwidths, kBwidthShowPreview, true);
        wizard->next();
        // Back to the bandwidths and forward again, twice, without preview.
        for (int pass = 0; pass < 3; ++pass) {
            // The clip page is reached three times: pass 0 from the next() above, passes 1 and 2
            // from the next() at the loop's end. Pass 2 stops before going back, which leaves the
            // wizard on this page.
            CUpWizardPage* clip = wizard->ActivePage();
            EXPECT_EQ(clip, wizard->Page(3)) << "pass " << pass;
            if (clip != wizard->Page(3))
                break;
            genresShown.push_back(Genres(clip));
            if (pass == 2)
                break;
            wizard->BackButton()->click();
            EXPECT_EQ(wizard->ActivePage(), bandwidths);
            // Unticked before going forward, so the preview count stays at 1. On the second round
            // the box is already off and nothing is clicked.
            TickWizardBox(bandwidths, kBwidthShowPreview, false);
            wizard->next();
        }
        // Fetched anew because the loop's `clip` ends with each pass.
        CUpWizardPage* clip = wizard->Page(3);
        // Space, "&", "=" and "#" have a meaning of their own in a URL, so this title arrives
        // whole only if the program escapes it.
        QTest::keyClicks(clip->Control(kSongTitle), QStringLiteral("Tom & Jerry = #1"));
        QTest::keyClicks(clip->Control(kSongComment), QStringLiteral("Waves at the beach"));
        // Row 1 is shown as "Rock    -Pop" but is registered as "RockPop", without the blanks and
        // the hyphen.
        static_cast<QListWidget*>(clip->Control(kSongGenres))->setCurrentRow(1);
        WizardButton(clip, kSongAddPicture)->click();
        WizardButton(clip, kSongChoosePicture)->click();
        // Saving a pixmap does not create missing folders, so the folder has to exist first.
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        wizard->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/upload-wizard-clip-information.png");
        // Checked before the click, because click() does nothing on a disabled button.
        EXPECT_TRUE(wizard->button(QWizard::FinishButton)->isEnabled());
        wizard->button(QWizard::FinishButton)->click();
        return wizard->result();
    });

    EXPECT_EQ(RunProgramInProcess({}, [&](CMainFrame& frame) {
        PublishFromFileMenu(frame);
        EXPECT_EQ(wizards, 1);
    }),
        0);
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(genresShown.size(), 3u);
    // The list is filled on every arrival at the page, so a fill that appended to the old rows
    // would show up in the second and third entries.
    for (const QStringList& genres : genresShown)
        EXPECT_EQ(genres, (QStringList { "Hip Hop", "Rock    -Pop" })) << "each genre once";
    // One configuration request for each of the three ways forward to the clip page.
    EXPECT_EQ(site.RequestsTo("/new/cgi-bin/register/wpaini.pl?").size(), 3u);

    // The streams of the last production and the cover are on the server.
    std::set<std::string> const uploaded = FilesIn(site.ftpRoot.Path());
    // Going back and forward left no extra files on the server. The check also guards begin()
    // below against an empty set.
    ASSERT_EQ(uploaded.size(), 3u);
    // The clip's id is the first 32 characters, shared by all three names, so it makes no
    // difference which name the sorted set puts first.
    std::string const clipId = uploaded.begin()->substr(0, 32);
    EXPECT_EQ(uploaded, (std::set<std::string> { clipId + "_128A.asf", clipId + "_28A.asf", clipId + "_cover.jpg" }));
    uint64_t streamBytes = 0;
    for (const char* suffix : { "_28A.asf", "_128A.asf" }) {
        fs::path const stream = site.ftpRoot.Path() / (clipId + suffix);
        // Adds up the two streams without the cover; the registration must carry this sum as "s".
        streamBytes += fs::file_size(stream);
        auto const streams = ProbeStreams(stream.string());
        ASSERT_EQ(streams.size(), 1u) << suffix << ": sound only";
        EXPECT_EQ(streams[0].at("codec_type"), "audio");
        EXPECT_EQ(streams[0].at("codec_name"), "wmav2");
        fs::path const local = fs::path(workingFolder) / (clipId + suffix);
        EXPECT_EQ(fs::file_size(stream), fs::file_size(local)) << "the whole file went up";
    }
    EXPECT_EQ(fs::file_size(site.ftpRoot.Path() / (clipId + "_cover.jpg")), fs::file_size(cover));

    // The registration, exactly as typed.
    std::vector<std::string> const registered = site.RequestsTo("/register?");
    ASSERT_EQ(registered.size(), 1u);
    std::map<std::string, std::string> const query = QueryOf(registered[0]);
    // Whole maps are compared, so an additional parameter fails as surely as a wrong one. "f" is 1
    // + 16 + 128 = 145. The typed comment appears nowhere, as none of the configured parameters
    // carries it.
    EXPECT_EQ(query, (std::map<std::string, std::string> { { "t", "Tom & Jerry = #1" },
                         { "s", std::to_string(streamBytes) }, { "f", std::to_string(1 | 16 | 0x80) }, { "k", "5" },
                         { "g", "RockPop" }, { "a", WebPublisher::GetAuthorId() }, { "c", clipId } }));
    std::vector<std::string> const customers = site.RequestsTo("/customer?");
    // The customer is sent once, although the bandwidths page was left three times. The name is
    // the last name field alone.
    ASSERT_EQ(customers.size(), 1u);
    EXPECT_EQ(QueryOf(customers[0]), (std::map<std::string, std::string> { { "name", "Lee" }, { "mail", "ann@example.org" } }));
    EXPECT_EQ(browser.Opened().size(), 1u) << "the viewer page opens";
    // The file dialog for the cover is expected; any other request, such as an error message, is
    // reported with its text.
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

TEST_F(UploadWizardProgram, AnEmptySlideshowIsRefusedBeforeAnythingIsSent)
{
    // Answers the message box that refuses the slideshow.
    requesters.QueueBoxAnswer(ui::IDOK);
    int wizards = 0;
    DialogRunnerScope runner([&](QDialog& shown) -> int {
        auto* wizard = dynamic_cast<CUploadWizard*>(&shown);
        if (!wizard) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        ++wizards;
        AnswerFirstUploadPages(*wizard);
        // With no pictures in the slideshow the box is ticked and locked, the reverse of the first
        // test, where it is free to choose.
        EXPECT_TRUE(WizardButton(wizard->ActivePage(), kBwidthOnlyAudio)->isChecked()) << "nothing to see";
        EXPECT_FALSE(WizardButton(wizard->ActivePage(), kBwidthOnlyAudio)->isEnabled());
        // Here next() does not lead to the clip page: the refusal comes up inside it and the
        // wizard ends.
        wizard->next();
        EXPECT_TRUE(wizard->Ended()) << "the wizard ends as cancelled";
        return wizard->result();
    });
    EXPECT_EQ(RunProgramInProcess({}, [&](CMainFrame& frame) {
        // Chosen directly and not through PublishFromFileMenu(), which would drop media on the
        // storyboard first.
        ChooseFileMenuItem(frame, QStringLiteral("Export to Orvel web publishing area..."));
        EXPECT_EQ(wizards, 1);
    }),
        0);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].kind, ui::RequestKind::MessageBox);
    EXPECT_NE(requesters.Shown()[0].text.find("empty"), std::string::npos) << requesters.Shown()[0].text;
    EXPECT_TRUE(FilesIn(site.ftpRoot.Path()).empty());
    // This covers the name and address typed on the second page too: they stay in the program
    // until a slideshow is accepted.
    EXPECT_TRUE(site.http.Requests().empty()) << "not even the configuration";
}

TEST_F(UploadWizardProgram, AClipTooBigForTheWebSpaceGoesUpOnceAnOldTitleIsDeleted)
{
    MakeMedia();
    // One byte free; the published clip gives ten million back.
    std::string const web = site.http.Address();
    // Replaces the provider.ini that SetUp() wrote, so it has to come after SetUp() and before the
    // wizard asks for the configuration.
    std::string ini = "[Orvel Forum]\nFTP=" + site.ftp.Server() + "\n";
    ini += "PWD=" + vt::Base64("orvel") + "\nUSR=" + vt::Base64("pa55word") + "\n";
    ini += "WWW=" + web + "/clips\nRegSkript=" + web + "/register\nDeleteSkript=" + web + "/delete\n";
    // The counts go with the numbered sections below: Params with [Orvel Forum.1], DeleteParams
    // with [Delete.1], Styles with [Style.1], TitleCount with [Title.1]. A further section needs
    // its count raised.
    ini += "SuccessCode=REGISTERED\nLeftSpace=1\nParams=1\nDeleteParams=1\nTitleCount=1\nStyles=1\n";
    ini += "[Orvel Forum.1]\nPName=c\nPValue=9\n[Delete.1]\nPName=clip\nPValue=9\n";
    ini += "[Style.1]\nName=Ambient\nMainID=1\nSubID=2\n";
    // Delete.1 names the parameter "clip" with PValue 9, and field 9 of this title is its id,
    // hence "/delete?clip=0123..." further down. Field 12 is the size that deleting gives back.
    ini += "[Title.1]\n10=Old song\n9=0123456789ABCDEF0123456789ABCDEF\n17=2026-12-01\n4=17\n12=10000000\n";
    vt::WriteText(site.service.Path() / "provider.ini", ini);

    int spaces = 0;
    DialogRunnerScope runner([&](QDialog& shown) -> int {
        if (auto* space = dynamic_cast<CWebSpaceDlg*>(&shown)) {
            ++spaces;
            shown.show();
            EXPECT_EQ(space->Text(kSpaceFree), QStringLiteral("1"));
            EXPECT_FALSE(space->Control(kSpaceProceed)->isEnabled()) << "the clip does not fit";
            static_cast<QListWidget*>(space->Control(kSpaceTitles))->setCurrentRow(0);
            static_cast<QAbstractButton*>(space->Control(kSpaceDelete))->click();
            // 1 + 10000000 bytes: the dialog counts the deleted title's space at once, and the
            // clip now fits.
            EXPECT_EQ(space->Text(kSpaceFree), QStringLiteral("10000001"));
            EXPECT_TRUE(space->Control(kSpaceProceed)->isEnabled());
            static_cast<QAbstractButton*>(space->Control(kSpaceProceed))->click();
            return shown.result();
        }
        auto* wizard = dynamic_cast<CUploadWizard*>(&shown);
        if (!wizard) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        AnswerFirstUploadPages(*wizard);
        // The bandwidths stay as the page offers them; the single "_128AV" upload below shows that
        // this means DSL with pictures.
        wizard->next();
        EXPECT_EQ(wizard->ActivePage(), wizard->Page(3));
        QTest::keyClicks(wizard->ActivePage()->Control(kSongTitle), QStringLiteral("Waves"));
        wizard->button(QWizard::FinishButton)->click();
        return wizard->result();
    });
    EXPECT_EQ(RunProgramInProcess({}, [&](CMainFrame& frame) { PublishFromFileMenu(frame); }), 0);
    EXPECT_EQ(spaces, 1);
    EXPECT_EQ(site.RequestsTo("/delete?"), std::vector<std::string> { "/delete?clip=0123456789ABCDEF0123456789ABCDEF" });
    std::set<std::string> const uploaded = FilesIn(site.ftpRoot.Path());
    ASSERT_EQ(uploaded.size(), 1u) << "the DSL stream with its pictures";
    EXPECT_TRUE(uploaded.begin()->ends_with("_128AV.asf"));
    EXPECT_EQ(site.RequestsTo("/register?").size(), 1u);
    // Not even a file dialog is expected, since no cover is chosen here.
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// The road's order: the slideshow published through the wizard, then saved,
// and made a DVD in the disc workspace (New, Load slideshow, "Make disc
// image"). lsdvd reads one title as long as the slideshow with a chapter
// per photo; its title set is MPEG-2 PAL with sound.
TEST_F(UploadWizardProgram, APublishedSlideshowStillBecomesADvdImage)
{
    MakeMedia();
    fs::path const show = home.Path() / "Holiday.dsq";
    // Filled inside the program and checked after it has ended, when its projects and settings are
    // no longer at hand.
    double seconds = 0.0;
    std::string status, image;
    EXPECT_EQ(RunProgramInProcess({}, [&](CMainFrame& frame) {
        {
            // The inner block limits this runner to the wizard; it is gone before the disc
            // workspace is used.
            DialogRunnerScope runner([&](QDialog& shown) -> int {
                auto* wizard = dynamic_cast<CUploadWizard*>(&shown);
                if (!wizard) {
                    ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
                    return int(QDialog::Rejected);
                }
                AnswerFirstUploadPages(*wizard);
                wizard->next();
                QTest::keyClicks(wizard->ActivePage()->Control(kSongTitle), QStringLiteral("Holiday"));
                wizard->button(QWizard::FinishButton)->click();
                return wizard->result();
            });
            PublishFromFileMenu(frame);
        }
        ASSERT_EQ(site.RequestsTo("/register?").size(), 1u) << "published";
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // The disc workspace loads the slideshow from a file, so it must be saved first.
        ASSERT_EQ(SaveProjektFile(project, show.string(), 1, 0), 1);
        project->changeCounter = 0;
        // The arrangement's end is in samples: at a rate of 44100, an end of 441000 is 10 seconds.
        // The cast keeps the fraction.
        seconds = double(GetArrangementEnd(project)) / project->rate;

        ClickToolButton(frame, 3);
        ASSERT_EQ(frame.GetWorkspace(), 1);
        ClickToolButton(frame, 6);
        requesters.QueueFileDialogAnswer({ true, { show.string() }, 0 });
        ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        auto* make = FindShown<QPushButton>("MakeDiscImage");
        ASSERT_NE(make, nullptr);
        make->click();
        // Read straight after the click, so the image has to be finished when click() returns.
        status = FindShown<QLabel>("DiscStatus")->text().toStdString();
        image = (fs::path(Settings().HDDirectory) / "New.iso").string();
        if (ProjektInfo* disc = GetDiscProject())
            disc->changeCounter = 0;
        // Loading into the disc may have added slideshows, so the whole list is marked unchanged;
        // a changed one would bring up a question on closing.
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            AsProjekt(n)->changeCounter = 0;
        ClickToolButton(frame, 2);
    }),
        0);
    // Had an ASSERT left the callback early, the status would still be empty and the test would
    // stop here, before the outside tools run.
    ASSERT_EQ(status, "The disc image was written to " + image + ".");

    std::string listing;
    ASSERT_EQ(RunProgram({ "lsdvd", image }, &listing), 0);
    std::smatch title;
    // `title` points into `listing`, which must therefore stay alive and unchanged while the
    // groups are read.
    ASSERT_TRUE(std::regex_search(listing, title,
        std::regex(R"(Title: 01, Length: (\d+):(\d+):(\d+)\.(\d+) Chapters: (\d+))")))
        << listing;
    // Hours, minutes, seconds and milliseconds: "00:00:13.480" becomes 13 + 480 / 1000 = 13.48
    // seconds.
    EXPECT_NEAR(std::stod(title[1]) * 3600 + std::stod(title[2]) * 60 + std::stod(title[3])
            + std::stod(title[4]) / 1000.0,
        seconds, 0.5);
    EXPECT_EQ(title[5], "02") << "a chapter per photo";
    fs::path const vob = home.Path() / "title.vob";
    // Takes the title set's first content file out of the image, so that the streams can be probed
    // as an ordinary file.
    ASSERT_EQ(RunProgram({ "xorriso", "-osirrox", "on", "-indev", image, "-extract", "/VIDEO_TS/VTS_01_1.VOB",
                  vob.string() }),
        0);
    auto const streams = ProbeStreams(vob.string());
    ASSERT_EQ(streams.size(), 2u) << "a picture and a sound stream";
    // The order of the streams is not relied on. If neither were video, the second would be taken
    // and the codec check below would fail.
    const auto& video = streams[0].at("codec_type") == "video" ? streams[0] : streams[1];
    // Compares addresses, which works because `video` is a reference into `streams` and not a
    // copy.
    const auto& sound = &video == &streams[0] ? streams[1] : streams[0];
    EXPECT_EQ(video.at("codec_name"), "mpeg2video");
    EXPECT_EQ(video.at("width") + "x" + video.at("height"), "720x576");
    EXPECT_EQ(sound.at("codec_type"), "audio");
}

} // namespace
