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
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/PackedDIB.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/mpeg/MPEGEncoderConfig.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vistrel::testing::DecodedFrame;
using vistrel::testing::DropFiles;
using vistrel::testing::ExpectFilm;
using vistrel::testing::ProbeStreams;
using vistrel::testing::Psnr;
using vistrel::testing::OfflineMix;
using vistrel::testing::SoxSamples;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::kExportAvi;
using vistrel::testing::kExportMpeg;
constexpr uint32_t kExportOwnVideo = 33611;

using vistrel::testing::DialogRunnerScope;

TEST(MainRoadExport, DroppedPhotosAndMusicExportToDvdMpegAviAndOwnFormat)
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
    const std::string ovv = (films / "Holiday.ovv").string();

    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { (films / "Holiday").string() }, 0 });
    requesters.QueueFileDialogAnswer({ true, { avi }, 0 });
    requesters.QueueFileDialogAnswer({ true, { ovv }, 0 });
    int progressSeen = 0;
    vistrel::testing::ExportSettingsAnswers answers;
    DialogRunnerScope runner([&](QDialog& dialog) { return answers(dialog); });
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // The slideshow is not saved: the window closes without asking,
        // however the look ends.
        vistrel::testing::NothingToSave const unchanged;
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
        const int afterAvi = progressSeen;
        // The own format asks for its settings in the same dialog.
        EXPECT_TRUE(document->OnCmdMsg(kExportOwnVideo, 0));
        EXPECT_EQ(answers.avi, 2) << "the own-format export asked for its settings";
        EXPECT_GT(progressSeen, afterAvi) << "the own-format export showed its progress";
        watch.stop();

        ExpectFilm(project, dvd, "mpeg2video", 720, 576, "25/1", 25.0, { 3.0 });
        ExpectFilm(project, avi, "mpeg4", 320, 240, "25/1", 25.0, { 3.0 });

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

        // The own-format film: one JPEG frame per frame of the slideshow,
        // its sound mixed beside it.
        const std::filesystem::path frames = home.Path() / "ovv-frames";
        std::filesystem::create_directories(frames);
        std::string walked;
        ASSERT_EQ(RunProgram({ "python3", std::string(VISTREL_SOURCE_DIR) + "/media/ovv/tests/ovv_walk.py", ovv,
                      frames.string() },
                      &walked),
            0)
            << walked;
        const int frameCount = int(std::lround(double(end) / project->rate * 25.0));
        int chunks = 0, tableEntries = 0;
        ASSERT_EQ(std::sscanf(walked.c_str(), "chunks=%d slots=%d", &chunks, &tableEntries), 2) << walked;
        EXPECT_NEAR(tableEntries, frameCount, 1) << walked;
        std::string ppm;
        ASSERT_EQ(RunProgram({ "djpeg", "-pnm", (frames / "frame0000.jpg").string() }, &ppm), 0);
        EXPECT_EQ(ppm.substr(0, 11), "P6\n320 240\n");
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "every export asked for its file";
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
