// The readers against clips made by ffmpeg: the frame handed out for a time,
// the time range against ffprobe, and the field modes.

#include "media/readers/ASFStream.h"
#include "media/readers/AVIStream.h"
#include "media/readers/AviDVStream.h"
#include "media/readers/QuickTimeMovie.h"
#include "media/readers/WMVStream.h"
#include "media/tests/MediaFixtures.h"
#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>

#include <functional>

namespace vistrel {
namespace {

    using testing::Fixture;

    // Takes over the caller's reference to `module` and gives back the stream interface as the
    // owner. A caller that keeps the module pointer may use it only while the returned stream
    // lives.
    win::ComPtr<IOVVideoStream> MakeReader(IOVVideoImportPlugIn* module)
    {
        win::ComPtr<IOVVideoStream> stream;
        // An EXPECT, because the fatal ASSERT macros work only in functions that return void.
        EXPECT_EQ(module->QueryInterface(IID_IOVVideoStream, stream.ReleaseAndGetVoidAddress()), win::S_OK);
        // Released after the query: the other way round the object could be gone before the stream
        // holds a reference to it.
        module->Release();
        return stream;
    }

    // One reader with the clip it is tested on. The factory is stored instead of a reader, so each
    // test makes and releases its own.
    struct ReaderCase {
        const char* name;
        const char* file;
        IOVVideoImportPlugIn* (*factory)();
        bool writesTimeBack; ///< the graph readers report the frame's start
        bool containerDuration; ///< the range ends at the container's duration
    };

    // The names become parts of the test names, so they must be unique and made of letters and
    // digits.
    const ReaderCase kReaders[] = {
        { "AviMpeg4", "clip.avi", CreateReaderModule<CAVIStream>, false, false },
        { "MovMjpeg", "clip.mov", CreateReaderModule<CQuickTimeMovie>, false, true },
        { "Mpeg2ThroughMovieReader", "clip.mpg", CreateReaderModule<CQuickTimeMovie>, false, true },
        { "WindowsMediaWmv2", "clip.asf", CreateReaderModule<CWMVStream>, false, true },
        { "DvInAvi", "dv.avi", CreateReaderModule<CAviDVStream>, true, false },
    };

    class ReaderFrames : public ::testing::TestWithParam<ReaderCase> { };

    TEST_P(ReaderFrames, HandsOutFrameOfTimeAndRangeOfProbe)
    {
        const ReaderCase& c = GetParam();
        std::string const path = Fixture(c.file);
        win::ComPtr<IOVVideoStream> reader = MakeReader(c.factory());
        ASSERT_EQ(reader->Open(path.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        VideoStreamInfo info {};
        ASSERT_EQ(reader->GetInfo(&info), win::S_OK);
        EXPECT_NEAR(info.framesPerSecond, 25.0, 1e-9);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        // Forward, repeated, backward and far jumps, in this order.
        const int64_t times[] = { 0, 39, 40, 41, 79, 79, 200, 120, 999, 0, 480, 960, 520, 41 };
        // No frame has this number, so the first read counts as a new frame.
        int64_t previous = -1;
        for (int64_t t : times) {
            // GetFrame may overwrite the time, so it gets a copy and `t` keeps what was asked.
            int64_t time = t;
            int64_t duration = -7;
            PackedDIB* frame = nullptr;
            ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, &duration, &frame, 0, 0), win::S_OK) << t;
            ASSERT_NE(frame, nullptr);
            // A frame lasts 40 ms and the division rounds down: 39 gives frame 0, 79 gives 1, 999
            // gives 24. All the times stay below one second, so FrameOfLevel, whose numbers start
            // again after 25 frames, is unambiguous here.
            int64_t const expected = t * 25 / 1000;
            EXPECT_EQ(testing::FrameOfLevel(frame), expected) << "time " << t;
            EXPECT_EQ(DIBBitCount(frame), 24);
            // A read of the frame read last repeats its picture and leaves
            // the time alone.
            if (c.writesTimeBack && expected != previous) {
                // For the DV reader 999 comes back as 960, the start of frame 24, while 41 asked
                // right after 40 stays 41.
                EXPECT_EQ(time, expected * 40) << t;
            } else {
                EXPECT_EQ(time, t);
            }
            // Kept up to date after each read, since what happens to the time depends on the frame
            // read just before.
            previous = expected;
        }
        // Neither preset is a possible answer, so a range that was not written fails below.
        int64_t start = -1, end = -1;
        ASSERT_EQ(reader->GetTimeRange(kRangeStart, kTimeFormatMs, &start), win::S_OK);
        ASSERT_EQ(reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &end), win::S_OK);
        EXPECT_EQ(start, 0);
        // Some readers end with the video stream and others with the container, and the two can
        // differ, so the case says which one ffprobe is asked for.
        int64_t const probed = testing::ProbeDurationMs(path, c.containerDuration);
        // Stops when ffprobe gave no usable duration, before the range is compared with it.
        ASSERT_GT(probed, 0);
        EXPECT_NEAR(double(end), double(probed), 1.0);
        EXPECT_EQ(reader->Stop(), win::S_OK);
        EXPECT_EQ(reader->Close(), win::S_OK);
    }

    INSTANTIATE_TEST_SUITE_P(Media, ReaderFrames, ::testing::ValuesIn(kReaders),
                             [](const auto& info) { return std::string(info.param.name); });

    TEST(AviReader, KeyFrameFlagGivesTheKeyFrameAtOrBefore)
    {
        win::ComPtr<IOVVideoStream> reader = MakeReader(CreateReaderModule<CAVIStream>());
        std::string const path = Fixture("clip.avi");
        ASSERT_EQ(reader->Open(path.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        // Key frames every 5 frames: 0, 5, 10, ...
        for (auto [t, key] : { std::pair { 280, 5 }, { 200, 5 }, { 399, 5 }, { 400, 10 }, { 160, 0 } }) {
            // The time picks a frame and the flag moves it back to its key frame: 280 ms is frame
            // 7 and gives 5, 399 ms is frame 9 and still gives 5, 400 ms is frame 10 and a key
            // frame itself.
            int64_t time = t, duration = 0;
            PackedDIB* frame = nullptr;
            ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, &duration, &frame, 0, kFrameKeyFrame), win::S_OK);
            EXPECT_EQ(testing::FrameOfLevel(frame), key) << t;
            // The duration stays that of one frame, not the distance to the next key frame.
            EXPECT_EQ(duration, 40);
        }
    }

    TEST(AviReader, ProbeOpenAndStreamsAsTheFileHasThem)
    {
        win::ComPtr<IOVVideoStream> reader = MakeReader(CreateReaderModule<CAVIStream>());
        // Preset to 9 so that the zeros expected after the first probe must have been written by
        // it.
        win::DWORD out = 9, id = 9;
        EXPECT_EQ(reader->Probe(Fixture("clip.avi").c_str(), &out, &id), win::S_OK);
        EXPECT_EQ(out, 0u);
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(reader->Probe(Fixture("dv.avi").c_str(), &out, &id), kProbeDvMaterial);
        // Probe turns this file down although Open accepts it below; the two answers are
        // independent.
        EXPECT_EQ(reader->Probe(Fixture("three.avi").c_str(), &out, &id), kProbeNo);
        EXPECT_EQ(reader->Probe(Fixture("clip.mov").c_str(), &out, &id), kProbeNo);
        // Three streams: the first two are kept, and the file opens.
        EXPECT_EQ(reader->Open(Fixture("three.avi").c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        // The same null arguments succeed here and fail after clip.avi below, so the answer
        // depends on the file that is open.
        EXPECT_EQ(reader->ExtractAudio(nullptr, 0, nullptr, 0), win::S_OK);
        EXPECT_EQ(reader->Open(Fixture("audio.avi").c_str(), MEDIASUBTYPE_RGB24, 0), win::E_FAIL);
        // The same file opens as RGB24 on the next line, so it is the YUY2 format that is refused.
        // The reader is reused throughout without a Close, also after a failed Open.
        EXPECT_EQ(reader->Open(Fixture("clip.avi").c_str(), MEDIASUBTYPE_YUY2, 0), win::E_FAIL);
        EXPECT_EQ(reader->Open(Fixture("clip.avi").c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        EXPECT_EQ(reader->ExtractAudio(nullptr, 0, nullptr, 0), win::E_FAIL);
    }

    /// Every row of `frame` is flat at about `level` (BGR grey).
    void ExpectAllRowsAt(const PackedDIB* frame, int level)
    {
        // Rows are stepped by the stride that DIBRowStride gives, which can be more than three
        // bytes per pixel because DIB rows are padded.
        int64_t const stride = DIBRowStride(DIBWidth(frame), 24);
        // One byte stands for each row: byte 40 is the green of pixel 13. A failed ASSERT leaves
        // this helper at the first bad row, but the calling test goes on.
        for (int32_t y = 0; y < DIBHeight(frame); ++y)
            ASSERT_NEAR(frame[40 + stride * y], level, 3) << "row " << y;
    }

    TEST(AviReader, FieldModeDoublesRateAndKeepsTheFieldOfTheTime)
    {
        win::ComPtr<IOVVideoStream> reader = MakeReader(CreateReaderModule<CAVIStream>());
        ASSERT_EQ(reader->Open(Fixture("fields.avi").c_str(), MEDIASUBTYPE_RGB24, kOpenFieldMode), win::S_OK);
        VideoStreamInfo info {};
        ASSERT_EQ(reader->GetInfo(&info), win::S_OK);
        EXPECT_EQ(info.framesPerSecond, 50.0);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        // Memory rows run bottom-up: odd memory rows are the picture's even
        // lines (luma 50, grey 1.164 x 34), even memory rows its odd lines.
        for (auto [t, grey] : { std::pair { 10, 40 }, { 30, 215 }, { 50, 40 } }) {
            // At 50 fields a second each lasts 20 ms: 10 ms is the first field of frame 0, 30 ms
            // its second and 50 ms the first of frame 1, hence dark, bright, dark. All rows must
            // be flat, so the kept field also fills the rows of the other one.
            int64_t time = t;
            PackedDIB* frame = nullptr;
            ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::S_OK);
            ExpectAllRowsAt(frame, grey);
        }
        // Without field mode both fields stay.
        ASSERT_EQ(reader->Open(Fixture("fields.avi").c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        ASSERT_EQ(reader->GetInfo(&info), win::S_OK);
        EXPECT_EQ(info.framesPerSecond, 25.0);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        int64_t time = 10;
        PackedDIB* frame = nullptr;
        ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::S_OK);
        int64_t const stride = DIBRowStride(720, 24);
        // Neighbouring rows come from different fields, about 215 against 40, so a gap of 175 is
        // expected; blended or doubled fields would bring it near zero.
        EXPECT_GT(std::abs(int(frame[40]) - int(frame[40 + stride])), 100);
    }

    struct DvOpenCase {
        const char* name;
        win::DWORD flags;
        win::GUID subtype;
        int32_t width;
        double rate;
    };

    // Read across the rows, 0x10 goes with the doubled rate, 0x02 with half the width and 0x04
    // with a quarter of it; the bits combine, as 0x12 shows.
    const DvOpenCase kDvOpens[] = {
        { "Full", 0, MEDIASUBTYPE_RGB24, 720, 25.0 },
        { "HalfAndFields", 0x12, MEDIASUBTYPE_RGB24, 360, 50.0 },
        { "Quarter", 0x04, MEDIASUBTYPE_RGB24, 180, 25.0 },
        { "Yuy2Converted", 0x10, MEDIASUBTYPE_YUY2, 720, 50.0 },
    };

    class DvOpens : public ::testing::TestWithParam<DvOpenCase> { };

    TEST_P(DvOpens, ResolutionFieldsAndFormat)
    {
        const DvOpenCase& c = GetParam();
        win::ComPtr<IOVVideoStream> reader = MakeReader(CreateReaderModule<CAviDVStream>());
        ASSERT_EQ(reader->Open(Fixture("dv.avi").c_str(), c.subtype, c.flags), win::S_OK);
        VideoStreamInfo info {};
        ASSERT_EQ(reader->GetInfo(&info), win::S_OK);
        EXPECT_EQ(info.sourceKind, kSourceDvAvi);
        EXPECT_EQ(info.frameRect.right, c.width);
        EXPECT_EQ(info.framesPerSecond, c.rate);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        // 130 ms lies in frame 3, and also in the field that starts at 120 ms, so the time comes
        // back as 120 at either rate.
        int64_t time = 130;
        PackedDIB* frame = nullptr;
        ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::S_OK);
        EXPECT_EQ(DIBWidth(frame), c.width);
        // Holds for the YUY2 case too: without a flag the picture is converted to 24 bits.
        EXPECT_EQ(DIBBitCount(frame), 24);
        EXPECT_EQ(testing::FrameOfLevel(frame), 3);
        EXPECT_EQ(time, 120);
        // In frame 4, so the next call has to fetch a new picture and not repeat the last one.
        time = 170;
        ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, kFrameAsDecoded), win::S_OK);
        // With kFrameAsDecoded the conversion is left out, and YUY2 shows its own 16 bits per
        // pixel.
        EXPECT_EQ(DIBBitCount(frame), c.subtype == MEDIASUBTYPE_YUY2 ? 16 : 24);
    }

    INSTANTIATE_TEST_SUITE_P(Media, DvOpens, ::testing::ValuesIn(kDvOpens),
                             [](const auto& info) { return std::string(info.param.name); });

    TEST(AsfReader, WritesBackFrameStartAndReadsNextSampleWithinHalfToOneAndAHalfFrames)
    {
        win::ComPtr<IOVVideoStream> reader = MakeReader(CreateASFStream());
        std::string const path = Fixture("clip.asf");
        win::DWORD out = 1, id = 1;
        EXPECT_EQ(reader->Probe(path.c_str(), &out, &id), win::S_OK);
        EXPECT_EQ(reader->Probe(Fixture("clip.avi").c_str(), &out, &id), win::E_FAIL);
        ASSERT_EQ(reader->Open(path.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        VideoStreamInfo info {};
        ASSERT_EQ(reader->GetInfo(&info), win::S_OK);
        EXPECT_EQ(info.sourceKind, kSourceDirectShowAsf);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        // time asked, frame expected: 30 ms past the last read is within
        // the window (next sample), 100 ms past it is not (seek).
        for (auto [t, frameNumber] : { std::pair { 410, 10 }, { 440, 11 }, { 470, 12 }, { 570, 14 }, { 1210, 30 } }) {
            // 470 ms lies in frame 11 (440 to 479 ms), yet it is 30 ms past the last request, so
            // the next sample is handed out: frame 12, starting at 480. The jump to 570 is too far
            // for that and finds frame 14, which covers 560 to 599 ms.
            int64_t time = t, duration = 0;
            PackedDIB* frame = nullptr;
            ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, &duration, &frame, 0, 0), win::S_OK);
            // The grey levels repeat every 25 frames, so frame 30 looks like frame 5; the time
            // checked next tells them apart.
            EXPECT_EQ(testing::FrameOfLevel(frame), frameNumber % 25) << t;
            EXPECT_EQ(time, frameNumber * 40) << t;
            EXPECT_EQ(duration, 40);
        }
        int64_t end = 0;
        ASSERT_EQ(reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &end), win::S_OK);
        EXPECT_EQ(end, testing::ProbeDurationMs(path, false));
    }

    TEST(DvReader, ProbeAnswers)
    {
        win::ComPtr<IOVVideoStream> reader = MakeReader(CreateReaderModule<CAviDVStream>());
        win::DWORD out = 1, id = 1;
        // The mirror image of the AVI reader's probe: that one reports dv.avi as DV material and
        // takes clip.avi, this one takes dv.avi and turns clip.avi down.
        EXPECT_EQ(reader->Probe(Fixture("dv.avi").c_str(), &out, &id), win::S_OK);
        EXPECT_EQ(reader->Probe(Fixture("clip.avi").c_str(), &out, &id), win::E_FAIL);
        EXPECT_EQ(reader->Probe(Fixture("three.avi").c_str(), &out, &id), kProbeNo);
    }

    // The whole stated length, also for a clip of a second or less.
    TEST(WindowsMediaReader, AClipOfASecondOrLessKeepsItsWholeLength)
    {
        win::ComPtr<IOVVideoStream> reader = MakeReader(CreateReaderModule<CWMVStream>());
        ASSERT_EQ(reader->Open(Fixture("short.asf").c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        int64_t end = -5;
        // The range is asked for after Open alone; no Start is needed.
        ASSERT_EQ(reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &end), win::S_OK);
        int64_t const whole = testing::ProbeDurationMs(Fixture("short.asf"), false);
        // Checks the fixture itself: a longer clip would no longer exercise the short case.
        ASSERT_LE(whole, 1000);
        EXPECT_NEAR(double(end), double(whole), 1.0);
    }

    TEST(WindowsMediaReader, SameTimeTwiceDecodesNothingAndNextFrameSteps)
    {
        auto* module = CreateReaderModule<CWMVStream>();
        // Kept for the counters, which the stream interface does not offer. The pointer owns
        // nothing: MakeReader releases the module's first reference, and `reader` keeps the object
        // alive from then on.
        auto* wmv = static_cast<CWMVStream*>(module);
        win::ComPtr<IOVVideoStream> reader = MakeReader(module);
        ASSERT_EQ(reader->Open(Fixture("clip.asf").c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        PackedDIB* frame = nullptr;
        int64_t time = 400;
        ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::S_OK);
        EXPECT_EQ(wmv->SeekCount(), 1);
        // This reader leaves the time alone, so `time` is still 400 and the same frame is asked
        // for again; neither counter may move.
        ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::S_OK);
        EXPECT_EQ(wmv->SeekCount(), 1);
        EXPECT_EQ(wmv->FramesStepped(), 0);
        EXPECT_EQ(testing::FrameOfLevel(frame), 10);
        time = 440;
        ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::S_OK);
        // One frame further on is reached by decoding forward, so the seek count stays at 1 and
        // the step count rises instead.
        EXPECT_EQ(wmv->SeekCount(), 1);
        EXPECT_GT(wmv->FramesStepped(), 0);
        EXPECT_EQ(testing::FrameOfLevel(frame), 11);
        time = 100; // before the last delivered time: always a seek
        ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::S_OK);
        EXPECT_EQ(wmv->SeekCount(), 2);
        // 100 ms lies in frame 2, which covers 80 to 119 ms.
        EXPECT_EQ(testing::FrameOfLevel(frame), 2);
    }

} // namespace
} // namespace vistrel
