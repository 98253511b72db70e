// The pictures the readers hand out against ffmpeg's own decode of the same
// frame of a coloured clip (testsrc2): colours in their places, the picture
// the right way up and round, and shown as the file asks (pixel aspect and
// display matrix). Both go through the same decoders and ffmpeg's default
// (bicubic) conversion, so they agree to the level today; the tolerance leaves room
// for a different build of the conversion, not for a different picture.

#include "media/readers/ASFStream.h"
#include "media/readers/AVIStream.h"
#include "media/readers/AviDVStream.h"
#include "media/readers/QuickTimeMovie.h"
#include "media/readers/WMVStream.h"
#include "media/registry/FileImportController.h"
#include "media/tests/MediaFixtures.h"
#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::Fixture;

    // Levels per colour value. A swap of red and blue, a picture upside down
    // or mirrored, or the neighbouring frame of testsrc2 lies tens of levels
    // away on the whole picture and far more on its worst block.
    constexpr double kMeanTolerance = 3.0;
    constexpr double kBlockTolerance = 16.0;

    win::ComPtr<IOVVideoStream> StreamOf(IOVVideoImportPlugIn* module)
    {
        win::ComPtr<IOVVideoStream> stream;
        EXPECT_EQ(module->QueryInterface(IID_IOVVideoStream, stream.ReleaseAndGetVoidAddress()), win::S_OK);
        module->Release();
        return stream;
    }

    /// Reads frames `frames` (in this order) at 10 ms into each and compares
    /// each with ffmpeg's picture of that frame at the reader's frame size.
    void ExpectFramesAsFfmpegShowsThem(IOVVideoStream* reader, const std::string& path,
                                       std::initializer_list<int64_t> frames)
    {
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        VideoStreamInfo info {};
        ASSERT_EQ(reader->GetInfo(&info), win::S_OK);
        for (int64_t n : frames) {
            int64_t time = n * 40 + 10;
            PackedDIB* frame = nullptr;
            ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::S_OK) << n;
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(DIBWidth(frame), info.frameRect.right) << n;
            EXPECT_EQ(DIBHeight(frame), info.frameRect.bottom) << n;
            std::vector<uint8_t> const reference = testing::FfmpegFrameBgr(path, n, DIBWidth(frame), DIBHeight(frame));
            ASSERT_FALSE(reference.empty()) << path << " frame " << n;
            testing::PictureDifference const d = testing::CompareWithReference(frame, reference);
            EXPECT_GE(d.mean, 0.0) << n;
            EXPECT_LE(d.mean, kMeanTolerance) << path << " frame " << n;
            EXPECT_LE(d.worstBlock, kBlockTolerance) << path << " frame " << n;
        }
        EXPECT_EQ(reader->Stop(), win::S_OK);
    }

    struct PictureCase {
        const char* name;
        const char* file;
        IOVVideoImportPlugIn* (*factory)();
    };

    const PictureCase kPictures[] = {
        { "AviMpeg4", "colour.avi", CreateReaderModule<CAVIStream> },
        { "MovMjpeg", "colour.mov", CreateReaderModule<CQuickTimeMovie> },
        { "Mpeg2ThroughMovieReader", "colour.mpg", CreateReaderModule<CQuickTimeMovie> },
        { "Mp4ThroughMovieReader", "colour.mp4", CreateReaderModule<CQuickTimeMovie> },
        { "WindowsMediaWmv2", "colour.asf", CreateReaderModule<CWMVStream> },
        { "DirectShowAsf", "colour.asf", CreateASFStream },
        { "DvInAvi", "colourdv.avi", CreateReaderModule<CAviDVStream> },
    };

    class ReaderPictures : public ::testing::TestWithParam<PictureCase> { };

    TEST_P(ReaderPictures, AreFfmpegsPicturesOfTheSameFrames)
    {
        const PictureCase& c = GetParam();
        std::string const path = Fixture(c.file);
        win::ComPtr<IOVVideoStream> reader = StreamOf(c.factory());
        ASSERT_EQ(reader->Open(path.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        // Forward, then back past a key frame.
        ExpectFramesAsFfmpegShowsThem(reader.Get(), path, { 0, 3, 8, 1 });
    }

    INSTANTIATE_TEST_SUITE_P(Media, ReaderPictures, ::testing::ValuesIn(kPictures),
                             [](const auto& info) { return std::string(info.param.name); });

    struct ShownCase {
        const char* name;
        const char* file;
        int32_t width; ///< the picture as shown
        int32_t height;
    };

    const ShownCase kShown[] = {
        { "Mp4", "colour.mp4", 128, 96 },
        { "M4v", "colour.m4v", 128, 96 },
        { "Mkv", "colour.mkv", 128, 96 },
        { "WebM", "colour.webm", 128, 96 },
        { "HdvWidePixels", "hdv.mov", 1920, 1080 },
        { "PhoneTurnedQuarter", "rotated90.mp4", 64, 96 },
        { "PhoneTurnedHalf", "rotated180.mp4", 96, 64 },
        { "PhoneTurnedThreeQuarters", "rotated270.mp4", 64, 96 },
    };

    class MovieShown : public ::testing::TestWithParam<ShownCase> {
    protected:
        void SetUp() override { CreateImportController(); }
        void TearDown() override { DestroyImportController(); }
    };

    TEST_P(MovieShown, OpensThroughTheRegistryWithTheShownFrameBoxAndPictures)
    {
        const ShownCase& c = GetParam();
        std::string const path = Fixture(c.file);
        win::GUID moduleId {};
        ASSERT_EQ(ImportController()->FindModuleForFile(path.c_str(), &moduleId, 0), kFileTypeVideo);
        EXPECT_EQ(moduleId, kQuickTimeImportModuleId);
        IOVVideoImportPlugIn* module = nullptr;
        ASSERT_EQ(ImportController()->GetModuleByGuid(moduleId, &module, kNewInstance), win::S_OK);
        ASSERT_NE(module, nullptr);
        win::ComPtr<IOVVideoStream> reader = StreamOf(module);
        ASSERT_EQ(reader->Open(path.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        VideoStreamInfo info {};
        ASSERT_EQ(reader->GetInfo(&info), win::S_OK);
        EXPECT_EQ(info.frameRect.left, 0);
        EXPECT_EQ(info.frameRect.top, 0);
        EXPECT_EQ(info.frameRect.right, c.width);
        EXPECT_EQ(info.frameRect.bottom, c.height);
        ExpectFramesAsFfmpegShowsThem(reader.Get(), path, { 0, 3, 1 });
    }

    INSTANTIATE_TEST_SUITE_P(Media, MovieShown, ::testing::ValuesIn(kShown),
                             [](const auto& info) { return std::string(info.param.name); });

    // A movie of variable frame rate: at each time the picture is the frame
    // on screen then, the last one that started, also where the next one
    // starts a few milliseconds later; forward, then back. Its length is the
    // container's, which its sound makes longer than its pictures.
    TEST(MovieReader, AVariableRateMovieGivesTheFrameOnScreenAndTheContainersLength)
    {
        std::string const path = Fixture("variable.mp4");
        std::vector<double> starts;
        {
            std::istringstream lines(testing::RunTool(
                "ffprobe", { "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of",
                             "csv=p=0", QString::fromStdString(path) }));
            std::string line;
            while (std::getline(lines, line))
                if (line.find_first_of("0123456789") != std::string::npos)
                    starts.push_back(std::stod(line) * 1000.0);
        }
        ASSERT_GT(starts.size(), 200u);
        ASSERT_NEAR(starts[1] - starts[0], 45.0, 1.5) << "frames unevenly spaced";
        win::ComPtr<IOVVideoStream> reader = StreamOf(CreateReaderModule<CQuickTimeMovie>());
        ASSERT_EQ(reader->Open(path.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        int64_t end = 0;
        ASSERT_EQ(reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &end), win::S_OK);
        EXPECT_NEAR(double(end), double(testing::ProbeDurationMs(path, true)), 1.0) << "the container's length";
        EXPECT_GT(end, testing::ProbeDurationMs(path, false)) << "the sound outlasts the pictures";
        for (int64_t ms : { 0, 40, 440, 1040, 2000, 3240, 5840, 1040, 40 }) {
            size_t shown = 0;
            while (shown + 1 < starts.size() && starts[shown + 1] <= double(ms) + 1e-6)
                ++shown;
            int64_t time = ms;
            PackedDIB* frame = nullptr;
            ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::S_OK) << ms;
            ASSERT_NE(frame, nullptr);
            std::vector<uint8_t> const reference
                = testing::FfmpegFrameBgr(path, int64_t(shown), DIBWidth(frame), DIBHeight(frame));
            ASSERT_FALSE(reference.empty());
            testing::PictureDifference const d = testing::CompareWithReference(frame, reference);
            EXPECT_LE(d.mean, kMeanTolerance) << "at " << ms << " ms the frame of " << starts[shown] << " ms";
            EXPECT_LE(d.worstBlock, kBlockTolerance) << "at " << ms << " ms the frame of " << starts[shown] << " ms";
        }
        EXPECT_EQ(reader->Stop(), win::S_OK);
    }

} // namespace
} // namespace vistrel
