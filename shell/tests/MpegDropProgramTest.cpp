// MPEG videos of every kind (and, beside them, MP4, Matroska, WebM and
// Windows Media videos, a phone's portrait and square videos 1080 pixels
// wide, and videos of 10 bits a sample in HEVC and VP9), made by ffmpeg,
// dragged from the running file manager onto the storyboard: each becomes a
// video slide, without a message, whose picture at each time is the one
// ffmpeg decodes for that time and whose sound (when it has one) is the
// sound ffmpeg decodes; the phone's videos are then taken to a DVD film and
// an AVI film.
//
// With VISTREL_PICTURE_MEMCHECK set (the suite's memcheck entry runs these
// under valgrind) a table of picture sizes and codecs takes the same road,
// its storyboard and file list drawn, its first frames composed and both films
// made: valgrind sees the writes of FFmpeg's own code into our memory, which
// the sanitizers cannot.

#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/Rud4Doc.h"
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
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/StoryboardSupport.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DecodedFrame;
using vistrel::testing::DropListSelection;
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
    int width = 160;
    int height = 120;
    bool exported = false; ///< also taken to a DVD film and an AVI film
    const char* picture = "testsrc"; ///< ffmpeg's picture source
    const char* pixelFormat = nullptr; ///< the stored samples; null: 8-bit YUV as the size allows
    const char* colourMatrix = nullptr; ///< the matrix the stream states; null: none
    const char* rate = "25"; ///< frames a second, as ffmpeg takes them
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
    // Windows Media: its pictures start a frame or two after its sound.
    { "WindowsMedia", "Party.wmv", "wmv2", "wmav2", "44100", "asf" },
    // A phone's videos, as it records them upright and square (soft
    // pictures, which a film shrinks without losing their likeness).
    { "PhonePortraitH264", "Phone.mp4", "libx264", "aac", "48000", "mp4", 1080, 1920, true, "gradients" },
    { "PhonePortraitHevc", "Phone.mp4", "libx265", "aac", "48000", "mp4", 1080, 1920, true, "gradients" },
    { "PhoneSquareH264", "Square.mp4", "libx264", "aac", "44100", "mp4", 1080, 1080, true, "gradients" },
    { "PhoneSquareHevc", "Square.mp4", "libx265", "aac", "44100", "mp4", 1080, 1080, true, "gradients" },
    // 10 bits a sample, as newer phones record (stating BT.709) and as VP9
    // stores them (stating nothing).
    { "PhoneSquareHevcTenBit", "Square.mp4", "libx265", "aac", "48000", "mp4", 1080, 1080, false, "testsrc2",
        "yuv420p10le", "bt709" },
    { "Vp9TenBit", "Party.webm", "libvpx-vp9", "libvorbis", "48000", "webm", 160, 120, false, "testsrc2",
        "yuv420p10le" },
    // The rates of NTSC video and of film transferred to it, whose pictures
    // start between milliseconds.
    { "Mp4At29_97", "Party.mp4", "libx264", "aac", "48000", "mp4", 160, 120, false, "testsrc", nullptr, nullptr,
        "30000/1001" },
    { "Mpeg2ElementaryAt29_97", "Party.m2v", "mpeg2video", nullptr, nullptr, "mpeg2video", 160, 120, false,
        "testsrc", nullptr, nullptr, "30000/1001" },
    { "WindowsMediaAt29_97", "Party.wmv", "wmv2", "wmav2", "44100", "asf", 160, 120, false, "testsrc", nullptr,
        nullptr, "30000/1001" },
    { "Mp4At23_976", "Party.mp4", "libx264", "aac", "48000", "mp4", 160, 120, false, "testsrc", nullptr, nullptr,
        "24000/1001" },
    { "Mpeg2ElementaryAt23_976", "Party.m2v", "mpeg2video", nullptr, nullptr, "mpeg2video", 160, 120, false,
        "testsrc", nullptr, nullptr, "24000/1001" },
    { "WindowsMediaAt23_976", "Party.wmv", "wmv2", "wmav2", "44100", "asf", 160, 120, false, "testsrc", nullptr,
        nullptr, "24000/1001" },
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

// The picture `offset` samples into `slide`, composed at the video's own
// size `width` x `height`, against ffmpeg's picture `frame` of `path`.
double MpegSlidePsnrAt(ProjektInfo* project, PlayListEntry* slide, int32_t offset, const std::string& path, int frame,
    int width, int height)
{
    std::string const decoded = DecodedFrame(path, frame);
    size_t const bytes = size_t(3) * size_t(width) * size_t(height);
    EXPECT_EQ(decoded.size(), bytes) << path << " picture " << frame;
    if (decoded.size() != bytes)
        return 0.0;
    CGraphicBuffers renderer;
    renderer.Resize(width, height);
    const PackedDIB* drawn
        = ComposeFrame(project, slide->start + offset, nullptr, { 0, 0, width, height }, renderer.Buffers(), nullptr);
    EXPECT_NE(drawn, nullptr);
    return drawn ? Psnr(decoded, drawn, width, height) : 0.0;
}

// The same at `ms` milliseconds into `slide`.
double MpegSlidePsnr(ProjektInfo* project, PlayListEntry* slide, int64_t ms, const std::string& path, int frame,
    int width, int height)
{
    int32_t const offset = int32_t(std::lround(double(ms) * project->rate / 1000.0));
    return MpegSlidePsnrAt(project, slide, offset, path, frame, width, height);
}

// The start times of the pictures of `path` in milliseconds from its first
// picture, as ffprobe reads them (its best guess where an elementary stream
// holds no times).
std::vector<double> MpegPictureStartsMs(const std::string& path)
{
    std::string text;
    EXPECT_EQ(RunProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                  "frame=best_effort_timestamp_time", "-of", "csv=p=0", path },
                  &text),
        0);
    std::vector<double> starts;
    size_t from = 0;
    while (from < text.size()) {
        size_t const end = std::min(text.find('\n', from), text.size());
        std::string const line = text.substr(from, end - from);
        if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            starts.push_back(std::stod(line) * 1000.0);
        from = end + 1;
    }
    for (size_t i = 1; i < starts.size(); ++i)
        starts[i] -= starts[0];
    if (!starts.empty())
        starts[0] = 0.0;
    return starts;
}

// Makes `c`'s file in `folder` with ffmpeg: `seconds` of a moving test
// picture at its rate (and of a tone, with a sound codec).
std::string MakeMpegCaseFile(const MpegCase& c, const fs::path& folder, const std::string& seconds)
{
    std::string const path = (folder / c.file).string();
    std::string const size = std::to_string(c.width) + "x" + std::to_string(c.height);
    std::vector<std::string> make { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
        std::string(c.picture) + "=size=" + size + ":rate=" + c.rate + ":duration=" + seconds };
    if (c.audioCodec)
        make.insert(make.end(), { "-f", "lavfi", "-i",
                                    "sine=frequency=440:duration=" + seconds + ":sample_rate=" + c.sampleRate, "-ac",
                                    "2", "-c:a", c.audioCodec });
    make.insert(make.end(), { "-c:v", c.videoCodec, "-q:v", "2" });
    if (std::string(c.format) == "image2") // a photograph: one picture
        make.insert(make.end(), { "-frames:v", "1", "-update", "1" });
    if (std::string(c.videoCodec) == "libx265") // as phones store it, quietly
        make.insert(make.end(), { "-tag:v", "hvc1", "-x265-params", "log-level=error" });
    if (c.colourMatrix)
        make.insert(make.end(), { "-colorspace", c.colourMatrix, "-color_primaries", c.colourMatrix, "-color_trc",
                                    c.colourMatrix, "-color_range", "tv" });
    // 4:2:0 where both sides are even, else every chroma sample kept.
    bool const even = c.width % 2 == 0 && c.height % 2 == 0;
    std::string const codec = c.videoCodec;
    std::string const samples = c.pixelFormat ? c.pixelFormat
        : codec == "mjpeg"                    ? (even ? "yuvj420p" : "yuvj444p")
        : even                                ? "yuv420p"
                                              : "yuv444p";
    make.insert(make.end(), { "-pix_fmt", samples, "-f", c.format, path });
    EXPECT_EQ(RunProgram(make), 0) << c.name;
    return path;
}

// Drags `path` from the file list onto the start of the storyboard; the
// one slide made, or null.
PlayListEntry* DropOnStoryboard(CAppListView& list, ProjektInfo* project, const std::string& path)
{
    shell::CRud4View* view = vistrel::testing::ArrangerOf(project);
    EXPECT_NE(view, nullptr);
    if (!view)
        return nullptr;
    vistrel::testing::SelectListedFile(list, path);
    ViewRegion const board = TrackViewRegion(vistrel::testing::StoryboardRow(project), 0);
    EXPECT_TRUE(DropListSelection(list, view, { board.left + 8, board.top + board.height / 2 }));
    std::vector<PlayListEntry*> const slides = Slides(project);
    EXPECT_EQ(slides.size(), 1u);
    return slides.size() == 1 ? slides[0] : nullptr;
}

// Fails for every message box or question shown; the exports' file dialogs
// are expected.
void ExpectOnlyFileDialogs(const ui::ScriptedRequesters& requesters)
{
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "unexpected message: " << shown.text;
}

// Exports the slideshow to a DVD film and an AVI film (320 x 240) in
// `films`, as the menu does with a user's answers, and checks both films,
// their pictures at `seconds` against the renderer's.
void ExportDvdAndAvi(
    ProjektInfo* project, ui::ScriptedRequesters& requesters, const fs::path& films, const std::vector<double>& seconds)
{
    fs::create_directories(films);
    std::string const dvd = (films / "Phone.mpg").string();
    std::string const avi = (films / "Phone.avi").string();
    requesters.QueueFileDialogAnswer({ true, { (films / "Phone").string() }, 0 });
    requesters.QueueFileDialogAnswer({ true, { avi }, 0 });
    vistrel::testing::ExportSettingsAnswers answers;
    vistrel::testing::DialogRunnerScope runner([&](QDialog& dialog) { return answers(dialog); });
    CRud4Doc* document = FindDocumentOf(project);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->OnCmdMsg(vistrel::testing::kExportMpeg, 0));
    EXPECT_EQ(answers.mpeg, 1) << "the DVD export asked for its encoder settings";
    EXPECT_TRUE(document->OnCmdMsg(vistrel::testing::kExportAvi, 0));
    EXPECT_EQ(answers.avi, 1) << "the AVI export asked for its settings";
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "each export asked for its file";
    vistrel::testing::ExpectFilm(project, dvd, "mpeg2video", 720, 576, "25/1", 25.0, seconds);
    vistrel::testing::ExpectFilm(project, avi, "mpeg4", 320, 240, "25/1", 25.0, seconds);
}

// At rates whose pictures start between milliseconds: at times just
// before a picture's start (the one before it on screen) and just after it
// (it on screen), asked in a shuffled order as a user's clicks and a film's
// frames ask them, the picture whose time from its start to the next start
// holds the time; its neighbours differ from it.
void ExpectPicturesAroundTheirStarts(ProjektInfo* project, PlayListEntry* slide, const std::string& path, const MpegCase& c)
{
    std::vector<double> const starts = MpegPictureStartsMs(path);
    ASSERT_GT(starts.size(), 55u) << path;
    // Times in samples: 1 ms before and 0.5 ms after the starts of
    // pictures spread over the clip, and the whole seconds, where a 25
    // frames/s slideshow's frames fall.
    std::vector<int32_t> offsets;
    auto samplesAt = [&](double ms) { return int32_t(std::floor(ms * project->rate / 1000.0)); };
    for (int k : { 1, 2, 12, 24, 30, 31, 47, 53 }) {
        offsets.push_back(samplesAt(starts[size_t(k)] - 1.0));
        offsets.push_back(samplesAt(starts[size_t(k)] + 0.5));
    }
    for (int second : { 1, 2 })
        offsets.push_back(second * project->rate);
    std::mt19937 order(20261218);
    std::shuffle(offsets.begin(), offsets.end(), order);
    for (int32_t offset : offsets) {
        double const ms = offset * 1000.0 / project->rate;
        int shown = 0;
        while (shown + 1 < int(starts.size()) && starts[size_t(shown) + 1] <= ms)
            ++shown;
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(ms) + " ms, picture " + std::to_string(shown));
        double const onScreen = MpegSlidePsnrAt(project, slide, offset, path, shown, c.width, c.height);
        EXPECT_GE(onScreen, 50.0);
        double const next = MpegSlidePsnrAt(project, slide, offset, path, shown + 1, c.width, c.height);
        EXPECT_GT(onScreen, next + 3.0) << "not the next picture";
        if (shown > 0) {
            double const before = MpegSlidePsnrAt(project, slide, offset, path, shown - 1, c.width, c.height);
            EXPECT_GT(onScreen, before + 3.0) << "not the picture before";
        }
    }
}

class MpegDrops : public ::testing::TestWithParam<MpegCase> { };

TEST_P(MpegDrops, BecomeVideoSlidesWithTheirSoundAsFfmpegDecodesThem)
{
    const MpegCase& c = GetParam();
    ProgramHome home;
    fs::path const folder = home.Path() / "Videos";
    fs::create_directories(folder);
    std::string const path = MakeMpegCaseFile(c, folder, "2.4");
    std::string sound;
    if (c.audioCodec) {
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-vn", "-f", "s16le", "-" }, &sound), 0);
    }

    ui::ScriptedRequesters requesters;
    WithFileListAt(folder, [&](CMainFrame&, CAppListView& list) {
        vistrel::testing::NothingToSave forget;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        PlayListEntry* slide = DropOnStoryboard(list, project, path);
        ASSERT_NE(slide, nullptr);
        ASSERT_TRUE(slide->sourceTrack && (slide->sourceTrack->sampleFlags & kSampleVideo)) << "a video slide";
        EXPECT_NEAR(double(slide->end - slide->start) / project->rate, 2.4, 0.1);
        // At each time the picture on screen then, timed from the video's
        // first picture: at 25 frames a second, picture t x 25 of ffmpeg's
        // decode. The times lie where a picture starts, so one frame too
        // early or too late shows. (An elementary stream holds no times:
        // ffmpeg guesses its pictures' times a frame late; a Windows Media
        // file's pictures start after its sound.)
        if (std::string(c.rate) == "25") {
            for (int ms : { 0, 520, 1000, 2000 })
                EXPECT_GE(MpegSlidePsnr(project, slide, ms, path, ms * 25 / 1000, c.width, c.height), 50.0)
                    << "at " << ms << " ms";
        } else {
            ExpectPicturesAroundTheirStarts(project, slide, path, c);
        }
        if (c.exported)
            ExportDvdAndAvi(project, requesters, home.Path() / "Films", { 1.0 });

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
    ExpectOnlyFileDialogs(requesters);
}

INSTANTIATE_TEST_SUITE_P(MpegDrops, MpegDrops, ::testing::ValuesIn(kMpegCases),
    [](const auto& info) { return std::string(info.param.name); });

// The sizes and codecs the memcheck run takes through the program: phones'
// portrait and square videos (also of 10 bits a sample), pictures of one to
// a few pixels, odd sides, the common sizes whose rows are no multiple of a
// vector's width, and photographs (a photo camera's video, a photo of odd
// height).
const MpegCase kMemcheckCases[] = {
    { "H264Portrait", "Phone.mp4", "libx264", "aac", "48000", "mp4", 1080, 1920 },
    { "HevcPortrait", "Phone.mp4", "libx265", "aac", "48000", "mp4", 1080, 1920 },
    { "H264Square", "Square.mp4", "libx264", nullptr, nullptr, "mp4", 1080, 1080 },
    { "HevcSquare", "Square.mp4", "libx265", nullptr, nullptr, "mp4", 1080, 1080 },
    { "H264OnePixel", "Dot.mp4", "libx264", nullptr, nullptr, "mp4", 1, 1 },
    { "H264TwoByTwo", "Dot.mkv", "libx264", nullptr, nullptr, "matroska", 2, 2 },
    { "Vp9ThreeByFive", "Dot.webm", "libvpx-vp9", nullptr, nullptr, "webm", 3, 5 },
    { "Vp9FiveByThree", "Dot.webm", "libvpx-vp9", nullptr, nullptr, "webm", 5, 3 },
    { "Mpeg2Pal", "Party.mpg", "mpeg2video", "mp2", "48000", "vob", 720, 576 },
    { "MjpegWide", "Party.avi", "mjpeg", nullptr, nullptr, "avi", 854, 480 },
    { "MjpegUpright", "Party.avi", "mjpeg", nullptr, nullptr, "avi", 480, 854 },
    { "H264Laptop", "Screen.mkv", "libx264", nullptr, nullptr, "matroska", 1366, 768 },
    { "Vp9OddWidth", "Screen.webm", "libvpx-vp9", nullptr, nullptr, "webm", 998, 562 },
    { "HevcTenBitSquare", "Square.mp4", "libx265", nullptr, nullptr, "mp4", 1080, 1080, false, "testsrc2",
        "yuv420p10le", "bt709" },
    { "Vp9TenBitOddWidth", "Screen.webm", "libvpx-vp9", nullptr, nullptr, "webm", 998, 562, false, "testsrc2",
        "yuv420p10le" },
    { "HevcOddHeight", "Odd.mp4", "libx265", nullptr, nullptr, "mp4", 640, 361 },
    { "Mpeg2OddHeight", "Odd.mpg", "mpeg2video", nullptr, nullptr, "vob", 352, 287 },
    { "MjpegPhotoCamera", "Camera.avi", "mjpeg", nullptr, nullptr, "avi", 4000, 3000 },
    { "JpegPhotoOddHeight", "Photo.jpg", "mjpeg", nullptr, nullptr, "image2", 4001, 2999 },
};

// One case of the memcheck run: the file made (a few frames), the file
// list drawn, the file dropped on the storyboard and the storyboard drawn,
// the first frames of its slide composed, and the slideshow taken to a DVD film
// and an AVI film.
class PictureMemory : public ::testing::Test {
public:
    explicit PictureMemory(const MpegCase& c)
        : m_case(c)
    {
    }

    void TestBody() override
    {
        const MpegCase& c = m_case;
        ProgramHome home;
        fs::path const folder = home.Path() / "Videos";
        fs::create_directories(folder);
        // A few frames; an MPEG program stream needs a second's worth for
        // the reader to take it for one.
        std::string const path = MakeMpegCaseFile(c, folder, std::string(c.format) == "vob" ? "1" : "0.12");
        ui::ScriptedRequesters requesters;
        WithFileListAt(folder, [&](CMainFrame&, CAppListView& list) {
            vistrel::testing::NothingToSave forget;
            list.grab();
            ProjektInfo* project = GetActiveProjekt();
            ASSERT_NE(project, nullptr);
            PlayListEntry* slide = DropOnStoryboard(list, project, path);
            ASSERT_NE(slide, nullptr);
            vistrel::testing::ArrangerOf(project)->grab();
            CGraphicBuffers renderer;
            renderer.Resize(320, 240);
            int32_t const frame = std::max(1, int32_t(std::lround(project->rate / 25.0)));
            for (int32_t at = slide->start; at < std::min(slide->end, slide->start + 5 * frame); at += frame)
                EXPECT_NE(ComposeFrame(project, at, nullptr, { 0, 0, 320, 240 }, renderer.Buffers(), nullptr), nullptr);
            ExportDvdAndAvi(project, requesters, home.Path() / "Films", {});
        });
        ExpectOnlyFileDialogs(requesters);
    }

private:
    MpegCase m_case;
};

// Registered only where the memcheck run asks for them: under valgrind a
// case takes a quarter of a minute, far too long for every run.
[[maybe_unused]] bool const kMemcheckRegistered = [] {
    if (!std::getenv("VISTREL_PICTURE_MEMCHECK"))
        return false;
    for (const MpegCase& c : kMemcheckCases)
        ::testing::RegisterTest("PictureMemory", c.name, nullptr, nullptr, __FILE__, __LINE__,
            [c]() -> ::testing::Test* { return new PictureMemory(c); });
    return true;
}();

} // namespace
