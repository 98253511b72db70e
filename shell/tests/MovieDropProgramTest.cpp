// Videos dropped on the storyboard of the running program, made by ffmpeg
// and read back against ffmpeg and ffprobe:
// - a Matroska (".mkv") and a WebM file become video slides like any movie,
//   without a message, their pictures those ffmpeg decodes;
// - a video of variable frame rate (frames 21 and 45 ms apart by turns, its
//   sound a little longer than its pictures, as a phone records it) shows at
//   each time the frame that is on screen then (the last one that started),
//   and lasts as long as its container says, on the storyboard and in the
//   file manager;
// - a Windows Media video dropped on the storyboard becomes a slide, but its
//   licence forbids converting it: an export of the slideshow stops with
//   message 2255 before it asks for a file;
// - a Windows Media video lasts as long as ffprobe says and shows at each
//   time the frame ffmpeg shows then, timed from its first picture as every
//   video's pictures are, also where they start a little after its sound.

#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "explorer/Thumbnails.h"
#include "media/export/ExportCommands.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::Slides;
using vistrel::testing::DecodedFrame;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::Psnr;
using vistrel::testing::RunProgram;

namespace fs = std::filesystem;

// The storyboard's picture at `ms` into `slide`, 160 x 120, against ffmpeg's
// picture `frame` of `path`.
double SlidePsnr(ProjektInfo* project, PlayListEntry* slide, int64_t ms, const std::string& path, int frame)
{
    const std::string decoded = DecodedFrame(path, frame);
    EXPECT_EQ(decoded.size(), size_t(3 * 160 * 120)) << path << " picture " << frame;
    if (decoded.size() != size_t(3 * 160 * 120))
        return 0.0;
    CGraphicBuffers renderer;
    renderer.Resize(160, 120);
    const int32_t at = slide->start + int32_t(std::lround(double(ms) * project->rate / 1000.0));
    const PackedDIB* drawn = ComposeFrame(project, at, nullptr, { 0, 0, 160, 120 }, renderer.Buffers(), nullptr);
    EXPECT_NE(drawn, nullptr);
    return drawn ? Psnr(decoded, drawn, 160, 120) : 0.0;
}

// The start times of the video frames of `path` in milliseconds, as ffprobe
// reads them.
std::vector<double> FrameTimesMs(const std::string& path)
{
    std::string text;
    EXPECT_EQ(RunProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of",
                  "csv=p=0", path },
                  &text),
        0);
    std::vector<double> times;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            times.push_back(std::stod(line) * 1000.0);
    return times;
}

double ContainerSeconds(const std::string& path)
{
    std::string text;
    EXPECT_EQ(RunProgram({ "ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path },
                  &text),
        0);
    return text.empty() ? 0.0 : std::stod(text);
}

TEST(MovieDrops, MatroskaAndWebmFilesBecomeVideoSlidesShowingTheirPictures)
{
    ProgramHome home;
    const fs::path folder = home.Path() / "Videos";
    fs::create_directories(folder);
    const std::string mkv = (folder / "Party.mkv").string();
    const std::string webm = (folder / "Party.webm").string();
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", mkv }),
        0);
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                  "-c:v", "libvpx", "-b:v", "2M", webm }),
        0);
    ui::ScriptedRequesters requesters;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(DropFiles(*view, { mkv, webm }));
        const std::vector<PlayListEntry*> slides = Slides(project);
        ASSERT_EQ(slides.size(), 2u);
        EXPECT_STREQ(slides[0]->name, "Party.mkv");
        EXPECT_STREQ(slides[1]->name, "Party.webm");
        const std::string files[] = { mkv, webm };
        for (size_t i = 0; i < slides.size(); ++i) {
            SCOPED_TRACE(files[i]);
            EXPECT_TRUE(slides[i]->sourceTrack && (slides[i]->sourceTrack->sampleFlags & kSampleVideo)) << "a video";
            EXPECT_NEAR(double(slides[i]->end - slides[i]->start) / project->rate, 2.0, 0.05);
            for (int frame : { 0, 12, 37 })
                EXPECT_GE(SlidePsnr(project, slides[i], frame * 40, files[i], frame), 35.0) << "picture " << frame;
        }
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

class WindowsMediaDrops : public ::testing::TestWithParam<bool> { };

TEST_P(WindowsMediaDrops, ASlideshowWithAWindowsMediaVideoIsNotExported)
{
    ProgramHome home;
    const fs::path folder = home.Path() / "Videos";
    fs::create_directories(folder);
    const std::string wmv = (folder / "Party.wmv").string();
    // With a sound stream and without one (a camera's silent clip).
    std::vector<std::string> make { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc=size=160x120:rate=25:duration=1" };
    if (GetParam())
        make.insert(make.end(), { "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "wmav2" });
    make.insert(make.end(), { "-c:v", "wmv2", wmv });
    ASSERT_EQ(RunProgram(make), 0);
    ui::ScriptedRequesters requesters;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { wmv }));
        ASSERT_EQ(Slides(project).size(), 1u);
        EXPECT_TRUE(Slides(project)[0]->flags & kEntryWindowsMedia);
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(kCmdExportMpeg, 0));
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].kind, ui::RequestKind::MessageBox);
    EXPECT_EQ(requesters.Shown()[0].text, "Microsoft copyright does not allow you to convert\nWindows Media "
                                          "Audio/Video files (*.wma, *.wmv and *.asf)\ninto other file formats");
}

INSTANTIATE_TEST_SUITE_P(MovieDrops, WindowsMediaDrops, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithSound" : "Silent"; });

// The decoded sound of `path` in seconds, as ffmpeg decodes it.
double DecodedSoundSeconds(const std::string& path)
{
    std::string pcm;
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-vn", "-f", "s16le", "-ac", "1", "-ar", "44100", "-" },
                  &pcm),
        0);
    return double(pcm.size()) / 2.0 / 44100.0;
}

class WindowsMediaLength : public ::testing::TestWithParam<bool> { };

TEST_P(WindowsMediaLength, LastsAsLongAsFfmpegPlaysItAndShowsItsFrameOfEachTime)
{
    bool const withSound = GetParam();
    ProgramHome home;
    const fs::path folder = home.Path() / "Videos";
    fs::create_directories(folder);
    const std::string wmv = (folder / "Walk.wmv").string();
    std::vector<std::string> make { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc=size=160x120:rate=30:duration=3.086" };
    if (withSound)
        make.insert(make.end(), { "-f", "lavfi", "-i", "sine=frequency=440:duration=3.086", "-c:a", "wmav2" });
    make.insert(make.end(), { "-c:v", "wmv2", "-q:v", "2", wmv });
    ASSERT_EQ(RunProgram(make), 0);
    // ffmpeg's times of the file; with sound the pictures start after it.
    const std::vector<double> starts = FrameTimesMs(wmv);
    ASSERT_GT(starts.size(), 90u);
    if (withSound) {
        ASSERT_GT(starts[0], 20.0) << "pictures later than the sound";
    }
    // The clip plays as long as its container says; a video's object ends
    // with its sound where that is shorter.
    const double container = ContainerSeconds(wmv);
    if (!withSound) {
        ASSERT_NEAR(container, 3.086, 1.0 / 30.0);
    }
    const double plays = withSound ? std::min(container, DecodedSoundSeconds(wmv)) : container;

    ui::ScriptedRequesters requesters;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { wmv }));
        const std::vector<PlayListEntry*> slides = Slides(project);
        ASSERT_EQ(slides.size(), 1u);
        PlayListEntry* slide = slides[0];
        EXPECT_NEAR(double(slide->end - slide->start) / project->rate, plays, 1.0 / 30.0) << "its whole length";
        // Times of the slideshow's frames (25 a second).
        for (int64_t ms : { 0, 40, 80, 1040, 2000, 3040 }) {
            SCOPED_TRACE("at " + std::to_string(ms) + " ms");
            int shown = 0;
            while (shown + 1 < int(starts.size()) && starts[size_t(shown) + 1] - starts[0] <= double(ms) + 1e-6)
                ++shown;
            const double onScreen = SlidePsnr(project, slide, ms, wmv, shown);
            EXPECT_GE(onScreen, 50.0);
            if (shown + 1 < int(starts.size())) {
                EXPECT_GT(onScreen, SlidePsnr(project, slide, ms, wmv, shown + 1) + 3.0) << "not the next frame";
            }
            if (shown > 0) {
                EXPECT_GT(onScreen, SlidePsnr(project, slide, ms, wmv, shown - 1) + 3.0) << "not the one before";
            }
        }
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

INSTANTIATE_TEST_SUITE_P(MovieDrops, WindowsMediaLength, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithSound" : "Silent"; });

TEST(MovieDrops, AVariableRateVideoShowsTheFrameOnScreenAtEachTimeAndLastsAsLongAsItsContainer)
{
    ProgramHome home;
    const fs::path folder = home.Path() / "Videos";
    fs::create_directories(folder);
    const std::string phone = (folder / "Phone.mp4").string();
    // Frames at 0, 45, 67, 112, 133 ... ms: 21 and 45 ms apart by turns; the
    // sound runs 67 ms past the last picture.
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=160x120:rate=30:duration=6.9", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000:duration=6.967", "-vf",
                  "settb=1/1000,setpts='(N*100/3+12*mod(N\\,2))/1000/TB'", "-fps_mode", "passthrough",
                  "-enc_time_base", "1/1000", "-video_track_timescale", "1000", "-c:v", "libx264", "-pix_fmt",
                  "yuv420p", "-c:a", "aac", phone }),
        0);
    const std::vector<double> starts = FrameTimesMs(phone);
    ASSERT_GT(starts.size(), 200u);
    ASSERT_NEAR(starts[1] - starts[0], 45.0, 1.5) << "a variable rate";
    ASSERT_NEAR(starts[2] - starts[1], 21.0, 1.5) << "a variable rate";
    const double container = ContainerSeconds(phone);
    ASSERT_GT(container, 6.95);

    ui::ScriptedRequesters requesters;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(DropFiles(*view, { phone }));
        const std::vector<PlayListEntry*> slides = Slides(project);
        ASSERT_EQ(slides.size(), 1u);
        PlayListEntry* slide = slides[0];

        // One length: the container's, on the storyboard and in the file
        // manager's list.
        const double containerMs = std::floor(container * 1000.0 + 1e-6);
        EXPECT_EQ(slide->end - slide->start, int32_t(std::ceil(containerMs * project->rate / 1000.0 - 1e-9)));
        QImage thumbnail;
        int listed = 0;
        EXPECT_EQ(MakeThumbnail(phone, 45, QSize(96, 72), thumbnail, &listed), ThumbnailMade);
        EXPECT_EQ(-listed, int(containerMs)) << "the file manager's length in milliseconds";

        // At each time the picture on screen then: the last frame that
        // started, even where the next one starts a few milliseconds later.
        int checked = 0;
        for (int64_t ms : { 40, 440, 1040, 2000, 3240, 5840 }) {
            SCOPED_TRACE("at " + std::to_string(ms) + " ms");
            int shown = 0;
            while (shown + 1 < int(starts.size()) && starts[size_t(shown) + 1] <= double(ms) + 1e-6)
                ++shown;
            // The program decodes as ffmpeg does: the same picture, to the
            // level, where a neighbouring frame lies some 40 dB away.
            const double onScreen = SlidePsnr(project, slide, ms, phone, shown);
            EXPECT_GE(onScreen, 60.0);
            EXPECT_GT(onScreen, SlidePsnr(project, slide, ms, phone, shown + 1) + 3.0) << "not the next frame";
            ++checked;
        }
        EXPECT_EQ(checked, 6);
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
