// Capture through ALSA itself: the default PCM is a file plugin over the
// null device that reads a raw file made by sox, and the takes written from
// it are read back by sox.
#include "audio/tests/RecordingFixture.h"

#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

namespace vistrel::testing {

namespace {
    constexpr int32_t kBuffers = 10;
    /// Reached within the tenth buffer, not the ninth.
    constexpr int32_t kLimitMs = int32_t(int64_t(kBuffers) * kBufferFrames * 1000 / 44100);
    /// The take ends at the limit: the frames of its milliseconds, rounded.
    constexpr int32_t kLimitFrames = int32_t((int64_t(kLimitMs) * 44100 + 500) / 1000);

    /// The stereo 16-bit input `path` as far as the limit lets the take
    /// hold it, written beside it for cmp.
    std::string LimitedInput(const std::string& path)
    {
        std::vector<uint8_t> bytes = ReadBytes(path);
        bytes.resize(size_t(kLimitFrames) * 4);
        std::string const limited = path + ".limited";
        WriteBytes(limited, bytes);
        return limited;
    }
}

class RecordingCaptureTest : public RecordingTest {
protected:
    /// Records the input file through ALSA into a take; the take project.
    ProjektInfo* CaptureThroughAlsa(const std::string& input, bool inFile, int32_t mode = kChannelsStereo)
    {
        AlsaCapturePcm pcm(PathOf("asound.conf"), input, PathOf("played.raw"));
        sound::SetSoundInputDevicesForTests({ sound::AlsaSoundInputEntry("default") });
        sound::SetManualSoundClock(false);
        RecordRequest request;
        request.inFile = inFile;
        request.channelMode = mode;
        request.framesPerBuffer = kBufferFrames;
        if (!Record(request))
            return nullptr;
        control->timeLimitMs = kLimitMs;
        WaitForTheEnd();
        return control->LastTake();
    }
};

TEST_F(RecordingCaptureTest, SixteenBitFileTakeHoldsTheInputBytes)
{
    std::string const input = RawInput("in.raw", kBuffers * kBufferFrames, { "sine", "440", "sine", "660", "vol", "0.7" });
    ProjektInfo* take = CaptureThroughAlsa(input, true);
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->length, kLimitFrames);
    std::string const raw = PathOf("take.raw");
    ASSERT_EQ(RunProgram({ "sox", TakeFile(take), "-t", "raw", "-e", "signed", "-b", "16", raw }), 0);
    EXPECT_EQ(RunProgram({ "cmp", raw, LimitedInput(input) }), 0);
    std::string channels;
    RunProgram({ "soxi", "-c", TakeFile(take) }, &channels);
    EXPECT_EQ(std::stoi(channels), 2);
}

// With playback running along the take is written through the page cache.
TEST_F(RecordingCaptureTest, SixteenBitFileTakeRecordedWithPlaybackAlongHoldsTheInputBytes)
{
    Settings().Flags |= 0x200;
    std::string const input = RawInput("in.raw", kBuffers * kBufferFrames, { "sine", "440", "sine", "660", "vol", "0.7" });
    ProjektInfo* take = CaptureThroughAlsa(input, true);
    ASSERT_NE(take, nullptr);
    std::string const raw = PathOf("take.raw");
    ASSERT_EQ(RunProgram({ "sox", TakeFile(take), "-t", "raw", "-e", "signed", "-b", "16", raw }), 0);
    EXPECT_EQ(RunProgram({ "cmp", raw, LimitedInput(input) }), 0);
}

TEST_F(RecordingCaptureTest, TwentyFourBitFileTakeHoldsEachSampleTimes256)
{
    Settings().Flags |= kOption24BitTakes;
    std::string const input = RawInput("in.raw", kBuffers * kBufferFrames, { "sine", "300", "sine", "500", "vol", "0.9" });
    ProjektInfo* take = CaptureThroughAlsa(input, true);
    ASSERT_NE(take, nullptr);
    std::string bits;
    RunProgram({ "soxi", "-b", TakeFile(take) }, &bits);
    EXPECT_EQ(std::stoi(bits), 24);
    std::string const raw = PathOf("take24.raw");
    ASSERT_EQ(RunProgram({ "sox", TakeFile(take), "-t", "raw", "-e", "signed", "-b", "24", raw }), 0);
    std::vector<uint8_t> const got = ReadBytes(raw);
    std::vector<int16_t> const in = Values(ReadBytes(LimitedInput(input)));
    ASSERT_EQ(got.size(), in.size() * 3);
    size_t wrong = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        int32_t const v = int32_t(uint32_t(got[3 * i]) << 8 | uint32_t(got[3 * i + 1]) << 16 | uint32_t(got[3 * i + 2]) << 24) >> 8;
        wrong += v != int32_t(in[i]) * 256;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(RecordingCaptureTest, TwentyFourBitMemoryTakeHoldsFloats)
{
    Settings().Flags |= kOption24BitTakes;
    std::string const input = RawInput("in.raw", kBuffers * kBufferFrames, { "sine", "300", "sine", "500", "vol", "0.9" });
    ProjektInfo* take = CaptureThroughAlsa(input, false);
    ASSERT_NE(take, nullptr);
    SampleInfo* track = FirstTrack(take);
    ASSERT_EQ(track->memBytesPerSample, 4);
    std::vector<int16_t> const in = Values(ReadBytes(LimitedInput(input)));
    ASSERT_EQ(track->length, int64_t(in.size()));
    std::vector<float> got(in.size());
    VPointer* p = CreateFloatPointer(track, 0, kPointerRead, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ReadFloatSamples(p, got.data(), int64_t(got.size())), int64_t(got.size()));
    FreeVPointer(p, __FILE__, __LINE__);
    size_t wrong = 0;
    for (size_t i = 0; i < in.size(); ++i)
        wrong += got[i] != float(in[i]) / 32768.0f;
    EXPECT_EQ(wrong, 0u);
}

} // namespace vistrel::testing
