// The main road on to an exported film, offscreen: start Vistrel, drop
// photos and a piece of music onto the storyboard, then export the slideshow
// as the "Export slideshow" menu does (the command routed to the document,
// the writer's settings confirmed in its dialog, the file named in the save
// dialog) to a DVD MPEG-2 file and to an AVI file. ffprobe and ffmpeg read
// both back: their streams, frame sizes and rates, a length equal to the
// slideshow's, the picture at 3 s as the renderer draws it, and the AVI's
// sound as the offline mix. The export shows its progress window.

#include "audio/ArrangementMixer.h"
#include "audio/MixUnit.h"
#include "audio/ObjectRendering.h"
#include "audio/ProjectOutput.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/ProgressDlg.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/PackedDIB.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/mpeg/MPEGEncoderConfig.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vistrel::testing::DropFiles;
using vistrel::testing::OfflineMix;
using vistrel::testing::SoxSamples;

using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

constexpr uint32_t kExportAvi = 33599;
constexpr uint32_t kExportMpeg = 33618;

// Answers the writers' settings dialogs as a user does: the MPEG encoder
// settings with OK as proposed; the AVI video export settings with 320 x 240
// at 25 frames/s and the MPEG-4 Part 2 compressor, then OK. Counts what it
// answered; any other dialog is cancelled.
struct SettingsAnswers {
    int mpeg = 0;
    int avi = 0;

    int operator()(QDialog& shown)
    {
        shown.show();
        QApplication::processEvents();
        if (dynamic_cast<vistrel::CMPEGEncoderConfig*>(&shown)) {
            ++mpeg;
            static_cast<QDialog&>(shown).accept();
        } else if (auto* dialog = dynamic_cast<vistrel::CAviExportDlg*>(&shown)) {
            ++avi;
            auto click = [&](int id) { static_cast<QAbstractButton*>(dialog->Control(id))->click(); };
            click(vistrel::kSize320);
            click(vistrel::kRate25);
            auto* list = static_cast<QListWidget*>(dialog->Control(vistrel::kCompressorList));
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == "MPEG-4 Part 2")
                    list->setCurrentRow(i);
            click(1);
        } else {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            shown.reject();
        }
        return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
    }
};

struct DialogRunnerScope {
    explicit DialogRunnerScope(vistrel::DialogRunner runner) { vistrel::SetDialogRunner(std::move(runner)); }
    ~DialogRunnerScope() { vistrel::SetDialogRunner(nullptr); }
};

// The sound and picture streams of a media file as ffprobe reports them,
// video frames counted: one map of field to value per stream.
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path)
{
    std::string text;
    if (RunProgram({ "ffprobe", "-v", "error", "-count_frames", "-show_entries",
                       "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,nb_read_frames",
                       "-of", "compact=p=0", path },
            &text)
        != 0)
        return {};
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '|')) {
            const size_t equals = part.find('=');
            if (equals != std::string::npos)
                fields[part.substr(0, equals)] = part.substr(equals + 1);
        }
        // A DVD program stream also carries its navigation packets.
        if (fields["codec_type"] == "video" || fields["codec_type"] == "audio")
            streams.push_back(fields);
    }
    return streams;
}

// The picture with index `frame` of the file's first video stream as ffmpeg
// decodes it: top-down RGB.
std::string DecodedFrame(const std::string& path, int frame)
{
    std::string rgb;
    RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-vf",
                   "select=eq(n\\," + std::to_string(frame) + ")", "-vsync", "0", "-frames:v", "1", "-f", "rawvideo",
                   "-pix_fmt", "rgb24", "-" },
        &rgb);
    return rgb;
}

// The signal-to-noise ratio in dB of the decoded top-down RGB picture
// against the renderer's 24-bit bottom-up frame of the same size.
double Psnr(const std::string& rgb, const vistrel::PackedDIB* frame, int width, int height)
{
    const uint8_t* pixels = vistrel::PackedDIBPixels(frame);
    const int stride = (3 * width + 3) & ~3;
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const double a = uint8_t(rgb[size_t(3 * (y * width + x) + c)]);
                const double b = pixels[(height - 1 - y) * stride + 3 * x + (2 - c)];
                sum += (a - b) * (a - b);
            }
    const double mse = sum / (3.0 * width * height);
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// What a film must show of the slideshow: its video stream of `codec` at
// `width` x `height` and `rate` frames a second lasts as long as the
// slideshow (within one frame), and its picture at 3 s is the renderer's.
void ExpectFilm(vistrel::ProjektInfo* project, const std::string& path, const std::string& codec, int width,
    int height, const std::string& rate, double framesPerSecond)
{
    SCOPED_TRACE(path);
    ASSERT_TRUE(std::filesystem::exists(path));
    // The film stays in the build folder to be looked at.
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    std::filesystem::copy_file(path, std::filesystem::path(VISTREL_SCREENSHOT_DIR) / ("main-road-export-" + std::filesystem::path(path).filename().string()),
        std::filesystem::copy_options::overwrite_existing);
    const auto streams = ProbeStreams(path);
    ASSERT_EQ(streams.size(), 2u);
    const auto& video = streams[0].at("codec_type") == "video" ? streams[0] : streams[1];
    EXPECT_EQ(video.at("codec_name"), codec);
    EXPECT_EQ(video.at("width"), std::to_string(width));
    EXPECT_EQ(video.at("height"), std::to_string(height));
    EXPECT_EQ(video.at("r_frame_rate"), rate);
    const double seconds = double(vistrel::GetArrangementEnd(project)) / project->rate;
    const double filmSeconds = std::stod(video.at("nb_read_frames")) / framesPerSecond;
    EXPECT_NEAR(filmSeconds, seconds, 1.0 / framesPerSecond);

    const int frame = int(std::lround(3.0 * framesPerSecond));
    const std::string decoded = DecodedFrame(path, frame);
    ASSERT_EQ(decoded.size(), size_t(3 * width * height));
    vistrel::CGraphicBuffers renderer;
    renderer.Resize(width, height);
    const vistrel::PackedDIB* drawn
        = vistrel::ComposeFrame(project, 3 * project->rate, nullptr, { 0, 0, width, height }, renderer.Buffers(), nullptr);
    ASSERT_NE(drawn, nullptr);
    EXPECT_GE(Psnr(decoded, drawn, width, height), 35.0);
}

TEST(MainRoadExport, DroppedPhotosAndMusicExportToDvdMpegAndAvi)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string beach = (media / "Beach.jpg").string();
    const std::string forest = (media / "Forest.jpg").string();
    const std::string music = (media / "Waves.wav").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }), 0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:red", forest }), 0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "6", "sine", "330",
                  "vol", "0.5" }),
        0);
    const std::filesystem::path films = home.Path() / "Films";
    std::filesystem::create_directories(films);
    const std::string dvd = (films / "Holiday.mpg").string();
    const std::string avi = (films / "Holiday.avi").string();

    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { (films / "Holiday").string() }, 0 });
    requesters.QueueFileDialogAnswer({ true, { avi }, 0 });
    int progressSeen = 0;
    SettingsAnswers answers;
    DialogRunnerScope runner([&](QDialog& dialog) { return answers(dialog); });
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // The slideshow is not saved: the window closes without asking,
        // however the look ends.
        struct Unchanged {
            vistrel::ProjektInfo* project;
            ~Unchanged() { project->changeCounter = 0; }
        } unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { beach, forest }));
        ASSERT_TRUE(DropFiles(*view, { music }));
        vistrel::CRud4Doc* document = vistrel::FindDocumentOf(project);
        ASSERT_NE(document, nullptr);

        // The progress window, looked for while the export runs.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* progress = dynamic_cast<vistrel::CProgressDlg1*>(window);
                    progress && progress->isVisible() && progress->Bar()->maximum() > 0)
                    ++progressSeen;
        });
        watch.start(20);

        EXPECT_TRUE(document->OnCmdMsg(kExportMpeg, 0));
        EXPECT_EQ(answers.mpeg, 1) << "the DVD export asked for its encoder settings";
        const int afterDvd = progressSeen;
        EXPECT_GT(afterDvd, 0) << "the DVD export showed its progress";
        EXPECT_TRUE(document->OnCmdMsg(kExportAvi, 0));
        EXPECT_EQ(answers.avi, 1) << "the AVI export asked for its settings";
        EXPECT_GT(progressSeen, afterDvd) << "the AVI export showed its progress";
        watch.stop();

        ExpectFilm(project, dvd, "mpeg2video", 720, 576, "25/1", 25.0);
        ExpectFilm(project, avi, "mpeg4", 320, 240, "25/1", 25.0);

        // The DVD sound is MPEG audio at 48 kHz, the AVI's the mix itself.
        const auto dvdStreams = ProbeStreams(dvd);
        ASSERT_EQ(dvdStreams.size(), 2u);
        const auto& dvdAudio = dvdStreams[0].at("codec_type") == "audio" ? dvdStreams[0] : dvdStreams[1];
        EXPECT_EQ(dvdAudio.at("codec_name"), "mp2");
        EXPECT_EQ(dvdAudio.at("sample_rate"), "48000");
        EXPECT_EQ(dvdAudio.at("channels"), "2");

        const auto aviStreams = ProbeStreams(avi);
        ASSERT_EQ(aviStreams.size(), 2u);
        const auto& aviAudio = aviStreams[0].at("codec_type") == "audio" ? aviStreams[0] : aviStreams[1];
        EXPECT_EQ(aviAudio.at("codec_name"), "pcm_s16le");
        EXPECT_EQ(aviAudio.at("sample_rate"), "44100");
        EXPECT_EQ(aviAudio.at("channels"), "2");
        std::string raw;
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", avi, "-map", "0:a:0", "-f", "s16le", "-" }, &raw), 0);
        std::vector<int16_t> sound(raw.size() / 2);
        std::memcpy(sound.data(), raw.data(), sound.size() * 2);
        const int32_t end = vistrel::GetArrangementEnd(project);
        EXPECT_NEAR(double(sound.size() / 2), double(end), project->rate / 25.0);
        const std::vector<int16_t> mixed = OfflineMix(project, 0, int32_t(sound.size() / 2));
        ASSERT_EQ(mixed.size(), sound.size());
        EXPECT_TRUE(mixed == sound) << "the AVI's sound is the offline mix";
        int peak = 0;
        for (int16_t v : sound)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 8000) << "the music is heard";
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "both exports asked for their file";
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
