// MPEG videos of every kind (and, beside them, MP4, Matroska and WebM
// videos), made by ffmpeg, dragged from the running file manager onto the
// storyboard: each becomes a video slide, without a message, whose pictures
// are those ffmpeg decodes and whose sound (when it has one) is the sound
// ffmpeg decodes.

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DecodedFrame;
using vistrel::testing::DropListSelection;
using vistrel::testing::ExpectNoMessages;
using vistrel::testing::ProgramHome;
using vistrel::testing::Psnr;
using vistrel::testing::RunProgram;
using vistrel::testing::Slides;
using vistrel::testing::TrackObjects;
using vistrel::testing::WithFileListAt;

namespace fs = std::filesystem;

struct MpegCase {
    const char* name;
    const char* file;
    const char* videoCodec;
    const char* audioCodec; ///< null: pictures only
    const char* sampleRate;
    const char* format; ///< ffmpeg's muxer
};

const MpegCase kMpegCases[] = {
    { "Mpeg2ProgramStream", "Party.mpg", "mpeg2video", "mp2", "48000", "vob" },
    { "Mpeg1SystemStream", "Party.mpg", "mpeg1video", "mp2", "44100", "mpeg" },
    { "NamedMpeg", "Party.mpeg", "mpeg1video", "mp2", "44100", "mpeg" },
    { "TransportStream", "Party.ts", "mpeg2video", "mp2", "48000", "mpegts" },
    { "DvdVob", "Party.vob", "mpeg2video", "ac3", "48000", "vob" },
    { "Mpeg2Elementary", "Party.m2v", "mpeg2video", nullptr, nullptr, "mpeg2video" },
    { "Mpeg1Elementary", "Party.m1v", "mpeg1video", nullptr, nullptr, "mpeg1video" },
    // The other kinds the same reader reads, for comparison.
    { "Mp4", "Party.mp4", "libx264", "aac", "44100", "mp4" },
    { "Matroska", "Party.mkv", "libx264", "libvorbis", "48000", "matroska" },
    { "WebM", "Party.webm", "libvpx", "libvorbis", "48000", "webm" },
};

void PrintTo(const MpegCase& c, std::ostream* os) { *os << c.name; }

std::vector<int16_t> MpegBytesAsSamples(const std::string& bytes)
{
    std::vector<int16_t> values(bytes.size() / 2);
    std::memcpy(values.data(), bytes.data(), values.size() * 2);
    return values;
}

std::vector<int16_t> MpegTrackSamples(SampleInfo* track)
{
    std::vector<int16_t> values(size_t(track->length));
    VPointer* p = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
    EXPECT_EQ(ReadShortSamples(p, values.data(), int64_t(values.size())), int64_t(values.size()));
    FreeVPointer(p, __FILE__, __LINE__);
    return values;
}

// The picture at `ms` into `slide`, 160 x 120, against ffmpeg's picture
// `frame` of `path`.
double MpegSlidePsnr(ProjektInfo* project, PlayListEntry* slide, int64_t ms, const std::string& path, int frame)
{
    std::string const decoded = DecodedFrame(path, frame);
    EXPECT_EQ(decoded.size(), size_t(3 * 160 * 120)) << path << " picture " << frame;
    if (decoded.size() != size_t(3 * 160 * 120))
        return 0.0;
    CGraphicBuffers renderer;
    renderer.Resize(160, 120);
    int32_t const at = slide->start + int32_t(std::lround(double(ms) * project->rate / 1000.0));
    const PackedDIB* drawn = ComposeFrame(project, at, nullptr, { 0, 0, 160, 120 }, renderer.Buffers(), nullptr);
    EXPECT_NE(drawn, nullptr);
    return drawn ? Psnr(decoded, drawn, 160, 120) : 0.0;
}

class MpegDrops : public ::testing::TestWithParam<MpegCase> { };

TEST_P(MpegDrops, BecomeVideoSlidesWithTheirSoundAsFfmpegDecodesThem)
{
    const MpegCase& c = GetParam();
    ProgramHome home;
    fs::path const folder = home.Path() / "Videos";
    fs::create_directories(folder);
    std::string const path = (folder / c.file).string();
    std::vector<std::string> make { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc=size=160x120:rate=25:duration=2" };
    if (c.audioCodec)
        make.insert(make.end(), { "-f", "lavfi", "-i", std::string("sine=frequency=440:duration=2:sample_rate=") + c.sampleRate,
                                    "-ac", "2", "-c:a", c.audioCodec });
    make.insert(make.end(), { "-c:v", c.videoCodec, "-q:v", "2", "-pix_fmt", "yuv420p", "-f", c.format, path });
    ASSERT_EQ(RunProgram(make), 0);
    std::string sound;
    if (c.audioCodec) {
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-vn", "-f", "s16le", "-" }, &sound), 0);
    }

    ui::ScriptedRequesters requesters;
    WithFileListAt(folder, [&](CMainFrame&, CAppListView& list) {
        vistrel::testing::NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        shell::CRud4View* view = vistrel::testing::ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        ASSERT_NO_FATAL_FAILURE(vistrel::testing::SelectListedFile(list, path));
        ViewRegion const board = TrackViewRegion(vistrel::testing::StoryboardRow(project), 0);
        ASSERT_TRUE(DropListSelection(list, view, { board.left + 8, board.top + board.height / 2 }));

        std::vector<PlayListEntry*> const slides = Slides(project);
        ASSERT_EQ(slides.size(), 1u);
        PlayListEntry* slide = slides[0];
        ASSERT_TRUE(slide->sourceTrack && (slide->sourceTrack->sampleFlags & kSampleVideo)) << "a video slide";
        EXPECT_NEAR(double(slide->end - slide->start) / project->rate, 2.0, 0.1);
        for (int frame : { 0, 12, 37 })
            EXPECT_GE(MpegSlidePsnr(project, slide, frame * 40, path, frame), 50.0) << "picture " << frame;

        std::vector<ProjektInfo*> sounds;
        for (int t = 0; t < project->trackCount; ++t)
            for (PlayListEntry* object : TrackObjects(TrackAt(project, t)))
                if (object->sourceTrack && !(object->sourceTrack->sampleFlags & kSampleVideo) && object->sourceProjekt)
                    sounds.push_back(object->sourceProjekt);
        if (!c.audioCodec) {
            EXPECT_TRUE(sounds.empty());
            return;
        }
        ASSERT_EQ(sounds.size(), 1u) << "its sound comes along";
        std::vector<int16_t> const heard = MpegTrackSamples(FirstTrack(sounds[0]));
        std::vector<int16_t> const theirs = MpegBytesAsSamples(sound);
        ASSERT_EQ(heard.size(), theirs.size());
        EXPECT_TRUE(heard == theirs) << "the sound ffmpeg decodes";
    });
    ExpectNoMessages(requesters);
}

INSTANTIATE_TEST_SUITE_P(MpegDrops, MpegDrops, ::testing::ValuesIn(kMpegCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
