// Publishing a slideshow against loopback servers (python3's http.server
// as the service's scripts, pyftpdlib as its FTP server): the streams of
// the chosen bandwidths are made with the Windows Media writer, uploaded
// with the cover and registered with the clip's data exactly as typed; a
// refused upload stops the rest and registers nothing; an empty slideshow
// is refused before anything is made; a clip larger than the free web
// space asks the web space dialog first.

#include "publishing/WebProduction.h"
#include "publishing/WebPublisher.h"
#include "publishing/WebPublishingDialogs.h"

#include "media/export/tests/ExportFixture.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/tests/WebPublishingSupport.h"
#include "publishing/tests/WebServiceServers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kShowSamples = 88200; // two seconds

// Stands in for the preview and web space windows: keeps what they were
// asked and gives the scripted answer.
class AnsweringDialogs final : public WebPublishingDialogs {
public:
    // The object registers itself for its lifetime and takes itself out again at the end, so no
    // pointer to a destroyed object stays registered for the next test.
    AnsweringDialogs() { RegisterWebPublishingDialogs(this); }
    ~AnsweringDialogs() override { RegisterWebPublishingDialogs(nullptr); }
    int ShowStreamPreview(int32_t bits, const std::string& basePath, bool video) override
    {
        // One line per call, such as "5 /folder/CLIPID audio", lets a test compare all the
        // arguments at once.
        previews.push_back(std::to_string(bits) + " " + basePath + (video ? " video" : " audio"));
        return previewAnswer;
    }
    int ShowWebSpaceDialog(WebPublisher& publisher, int32_t neededBytes) override
    {
        spaceAsked.push_back(neededBytes);
        // Read during the call, since this is the value the dialog would show at that moment.
        freeSpaceSeen = publisher.GetFreeSpace();
        return spaceAnswer;
    }
    std::vector<std::string> previews;
    std::vector<int32_t> spaceAsked;
    int32_t freeSpaceSeen = 0;
    int previewAnswer = 1;
    // 0 stands for leaving the dialog without Proceed, which makes Upload give up; 1 lets it go
    // on.
    int spaceAnswer = 0;
};

// Reads in binary mode so that streams and pictures compare byte for byte. A file that cannot be
// opened gives an empty text.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to compare with fixed lists.
    // "_128A.asf" therefore comes before "_28A.asf", although the 28 stream is uploaded first.
    std::sort(names.begin(), names.end());
    return names;
}

// The folders are declared before the servers that use them, and the publisher comes last, so it
// is destroyed before the callback it points to. Tests fill the served folder with ServeIni before
// they read the provider.
class WebUpload : public ExportTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so it has to be called here for the slideshow
        // helpers to be ready.
        ExportTest::SetUp();
        ASSERT_TRUE(http.Running()) << "python3's http.server did not start";
        ASSERT_TRUE(ftp.Running()) << "python3 -m pyftpdlib: scripts/setup installs python3-pyftpdlib";
        fs::create_directories(work.Path());
        SetServiceHost(http.Address());
        publisher.SetProgressCallback(&callback);
    }
    void ServeIni(int leftSpace)
    {
        // The pairs name the registration parameters and the number of the value each one carries:
        // t the title, k the stream kind, f the clip flags, s the size, id the clip ID and g the
        // genre. A leftSpace of -1 turns the space check off.
        WriteText(served / "provider.ini",
            ProviderIni(http.Address(), ftp.Server(), "uploader", "s3cret",
                { { "t", 10 }, { "k", 4 }, { "f", 20 }, { "s", 12 }, { "id", 9 }, { "g", 5 } }, leftSpace));
    }
    std::vector<std::string> Requests(const std::string& script) const
    {
        std::vector<std::string> found;
        for (const std::string& request : http.Requests())
            if (request.rfind(script, 0) == 0)
                found.push_back(request);
        return found;
    }
    // The stream kinds ffprobe finds in `path`, e.g. "audio".
    static std::string StreamKinds(const fs::path& path)
    {
        // ffprobe prints one line per stream, so a file with sound alone gives exactly "audio"
        // once the line end is cut, and a second stream would make the comparison fail.
        // "unreadable" matches no expected kind.
        std::string out;
        if (RunProgram({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                path.string() }, &out) != 0)
            return "unreadable";
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    ClipRegistration Registration(const UploadInfo& info) const
    {
        ClipRegistration registration;
        registration.lastName = "Tester";
        registration.firstName = "Tina";
        registration.email = "tina@example.org";
        registration.title = "Tom & Jerry = #1";
        registration.genreName = "RockPop";
        // The bandwidth bits and the video mark share one number. For the 28 and 128 streams with
        // sound only it is 5, the value registered as k.
        registration.streamKind = info.bandwidths + (info.onlyAudio ? 0 : kStreamKindVideo);
        registration.clipFlags = info.clipFlags;
        return registration;
    }

    TempDir served;
    TempDir ftpFolder;
    TempDir work;
    ServiceHttpServer http { served.Path() };
    // The last argument is the end of the file names this server refuses: the 56 stream is turned
    // away with a 550 reply, and the other files are accepted.
    ServiceFtpServer ftp { ftpFolder.Path(), "uploader", "s3cret", "_56A.asf" };
    PublishingWindows windows;
    ui::ScriptedRequesters requesters;
    AnsweringDialogs dialogs;
    KeptCallback callback;
    WebPublisher publisher;
};

TEST_F(WebUpload, TheStreamsAndTheCoverArriveAndTheClipIsRegisteredAsTyped)
{
    MakeShow(kShowSamples);
    windows.active = slideshow->Project();
    ServeIni(-1);

    UploadInfo info;
    info.workingFolder = work.Path().string();
    info.bandwidths = kBandwidth28 | kBandwidth128;
    info.onlyAudio = true;
    info.showPreview = true;
    // Production has to come first: it makes the clip ID that the stream files, the cover and the
    // registration all carry.
    ASSERT_EQ(ProduceWebClip(&publisher, &info), 1);
    std::string const clip = publisher.GetClipId();
    ASSERT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern("[0-9A-F]{32}"))
                    .match(QString::fromStdString(clip))
                    .hasMatch())
        << clip;
    // 1 for the 28 stream plus 16 for the 128 stream.
    EXPECT_EQ(info.clipFlags, 17);
    EXPECT_EQ(Names(work.Path()), (std::vector<std::string> { clip + "_128A.asf", clip + "_28A.asf" }));
    // With both bandwidths chosen there is still one preview, asked with the combined bits 5 and
    // the path without a suffix.
    EXPECT_EQ(dialogs.previews, std::vector<std::string> { "5 " + work.Path().string() + "/" + clip + " audio" });

    // The clip information page: the provider, then the cover.
    ASSERT_EQ(publisher.ReadProviderIni(info.workingFolder), 1);
    fs::path const cover = dir / "cover.jpg";
    ASSERT_EQ(RunProgram({ "convert", "-size", "160x120", "gradient:yellow-green", "-quality", "80",
                  cover.string() }),
        0);
    ASSERT_LT(fs::file_size(cover), 51200u);
    // Added after production, the cover goes behind the two streams in the list, so it is sent as
    // the third file.
    publisher.AddFile(kStreamCover, cover.string());
    info.clipFlags |= kClipHasCover;

    // What the upload shows, apart from the export's progress.
    callback.begun.clear();
    callback.positions.clear();
    callback.ended = 0;
    // Upload, registration and the opening of the viewer page all happen in this call.
    ASSERT_EQ(PublishWebClip(publisher, Registration(info)), 1);
    EXPECT_TRUE(dialogs.spaceAsked.empty()) << "LeftSpace -1 switches the space check off";
    EXPECT_EQ(Names(ftpFolder.Path()),
        (std::vector<std::string> { clip + "_128A.asf", clip + "_28A.asf", clip + "_cover.jpg" }));
    for (const char* suffix : { "_28A.asf", "_128A.asf" }) {
        // The local files are still there after the upload, so both sides can be compared.
        EXPECT_EQ(Contents(ftpFolder / (clip + suffix)), Contents(work / (clip + suffix))) << suffix;
        EXPECT_EQ(StreamKinds(ftpFolder / (clip + suffix)), "audio") << suffix;
    }
    EXPECT_EQ(Contents(ftpFolder / (clip + "_cover.jpg")), Contents(cover));
    // The registered size is this same sum, so the cover must not slip into it.
    uint64_t const total = fs::file_size(work / (clip + "_28A.asf")) + fs::file_size(work / (clip + "_128A.asf"));
    EXPECT_EQ(publisher.TotalBytes(), total) << "the streams, not the cover";

    std::vector<std::string> const registered = Requests("/register?");
    ASSERT_EQ(registered.size(), 1u);
    // The title holds &, = and # on purpose. Sent unencoded, & would split it into another
    // parameter and # would end the query, so exactly six items and the decoded title together
    // prove the encoding.
    QUrlQuery const query(QUrl(QString::fromStdString(registered[0])).query());
    auto value = [&](const char* key) { return query.queryItemValue(key, QUrl::FullyDecoded).toStdString(); };
    EXPECT_EQ(query.queryItems().size(), 6) << registered[0];
    EXPECT_EQ(value("t"), "Tom & Jerry = #1");
    EXPECT_EQ(value("k"), "5");
    EXPECT_EQ(value("f"), "145") << "17 plus the cover's 0x80";
    EXPECT_EQ(value("s"), std::to_string(total));
    EXPECT_EQ(value("id"), clip);
    EXPECT_EQ(value("g"), "RockPop");
    // The customer data goes to a script of its own, with the @ encoded as %40.
    EXPECT_EQ(Requests("/customer?"), std::vector<std::string> { "/customer?name=Tester&mail=tina%40example.org" });
    EXPECT_EQ(windows.opened, std::vector<std::string> { http.Address() + "/viewer?clip=0" });
    EXPECT_EQ(publisher.CurrentProvider(), nullptr) << "the provider is used up by the registration";

    EXPECT_NE(std::find(callback.texts.begin(), callback.texts.end(), "FTP Upload File 3 of 3"), callback.texts.end());
    ASSERT_FALSE(callback.texts.empty());
    EXPECT_EQ(callback.texts.back(), "The slideshow is published on the web.") << "the status left after publishing";
    // The 28 stream comes first here, because this is the order of sending and not of the sorted
    // names.
    EXPECT_EQ(callback.begun,
        (std::vector<int32_t> { int32_t(fs::file_size(work / (clip + "_28A.asf"))),
            int32_t(fs::file_size(work / (clip + "_128A.asf"))), int32_t(fs::file_size(cover)) }))
        << "a progress over each file's length, in list order";
    EXPECT_EQ(callback.ended, 3);
    ASSERT_FALSE(callback.positions.empty());
    // The last file's progress reaches its full length.
    EXPECT_EQ(callback.positions.back(), int32_t(fs::file_size(cover)));
    EXPECT_TRUE(callback.messages.empty());
}

TEST_F(WebUpload, ARefusedFileStopsTheUploadAndNothingIsRegistered)
{
    MakeShow(kShowSamples);
    windows.active = slideshow->Project();
    ServeIni(-1);
    UploadInfo info;
    info.workingFolder = work.Path().string();
    // The refused 56 stream stands between two accepted ones, so the test shows both that the
    // earlier file stays and that the later one is never tried.
    info.bandwidths = kBandwidth28 | kBandwidth56 | kBandwidth128;
    info.onlyAudio = true;
    ASSERT_EQ(ProduceWebClip(&publisher, &info), 1);
    EXPECT_EQ(info.clipFlags, 1 | 4 | 16);
    ASSERT_EQ(publisher.ReadProviderIni(info.workingFolder), 1);

    EXPECT_EQ(PublishWebClip(publisher, Registration(info)), 0);
    std::string const clip = publisher.GetClipId();
    EXPECT_EQ(Names(ftpFolder.Path()), std::vector<std::string> { clip + "_28A.asf" })
        << "the first file stays, the third is not sent";
    // One message for the whole failed run, carrying the server's reply code.
    ASSERT_EQ(callback.messages.size(), 1u);
    EXPECT_NE(callback.messages[0].find("550"), std::string::npos) << callback.messages[0];
    EXPECT_TRUE(Requests("/register").empty());
    EXPECT_TRUE(Requests("/customer").empty());
}

TEST_F(WebUpload, AnEmptySlideshowIsRefusedBeforeAnythingIsMade)
{
    // The second argument of 0 leaves the show without content, which production has to notice
    // before it writes or lists a file.
    MakeSlideshow(2, 0);
    windows.active = slideshow->Project();
    UploadInfo info;
    info.workingFolder = work.Path().string();
    info.bandwidths = kBandwidth56;
    EXPECT_EQ(ProduceWebClip(&publisher, &info), 0);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_NE(requesters.Shown()[0].text.find("empty"), std::string::npos);
    EXPECT_TRUE(publisher.Files().empty());
    EXPECT_TRUE(fs::is_empty(work.Path()));
    // The record stays untouched too, so a refused run leaves no stream flags behind.
    EXPECT_EQ(info.clipFlags, 0);
}

TEST_F(WebUpload, AClipLargerThanTheFreeSpaceAsksTheWebSpaceDialogFirst)
{
    // An empty slideshow adds no streams when Produce is called directly, so the clip's size is
    // known exactly.
    MakeSlideshow(2, 0);
    ServeIni(0);
    ASSERT_EQ(publisher.ReadProviderIni(work.Path().string()), 1);
    fs::path const cover = dir / "cover.jpg";
    WriteText(cover, std::string(3000, 'x'));
    publisher.AddFile(kStreamCover, cover.string());
    ASSERT_EQ(publisher.Produce(slideshow->Project()), 1);
    // Here the cover was in the list before Produce and is counted: 3000 bytes against a free
    // space of 0.
    ASSERT_EQ(publisher.TotalBytes(), 3000u);

    EXPECT_EQ(publisher.Upload(), 0) << "the dialog was left without Proceed";
    EXPECT_EQ(dialogs.spaceAsked, std::vector<int32_t> { 3000 });
    EXPECT_EQ(dialogs.freeSpaceSeen, 0);
    // The dialog comes before the first transfer, so giving up leaves nothing on the server.
    EXPECT_TRUE(fs::is_empty(ftpFolder.Path()));

    dialogs.spaceAnswer = 1;
    // The same publisher can try again after a refusal; its file list is kept.
    EXPECT_EQ(publisher.Upload(), 1);
    // No clip ID was made in this test, so the name is the suffix alone.
    EXPECT_EQ(Names(ftpFolder.Path()), std::vector<std::string> { "_cover.jpg" });
}

} // namespace
} // namespace vistrel::testing
