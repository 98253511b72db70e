// Offline mixdown into a wave file, read back by sox and compared with sox's
// own mix of the same sources.

#include "audio/Mixdown.h"
#include "audio/tests/PlaybackFixture.h"
#include "engine/core/FileIO.h"
#include "platform/ByteOrder.h"

#include <cstdlib>

namespace vistrel::testing {
namespace {

class Mixdown : public PlaybackTest {
protected:
    // Two tracks of sox-made sound, each with one object over the whole
    // project of `frames` frames.
    void MakeTwoTracks(int32_t frames)
    {
        first = SoxWave("a.wav", frames, { "sine", "440", "sine", "660", "gain", "-8" });
        second = SoxWave("b.wav", frames, { "pinknoise", "whitenoise", "gain", "-9" });
        MakeSlideshow(2, frames);
        slideshow->Project()->rate = 44100;
        Place(0, WaveSource(first), 0, frames);
        Place(1, WaveSource(second), 0, frames);
    }

    // sox's mix of the two sources at unity gain, as raw values.
    std::vector<int16_t> SoxMix()
    {
        std::string const mix = PathOf("sox-mix.wav");
        EXPECT_EQ(RunProgram({ "sox", "-m", "-v", "1", first, "-v", "1", second, mix }), 0);
        return SoxRaw(mix);
    }

    static int LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
    {
        int worst = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }

    std::string first, second;
};

TEST_F(Mixdown, StereoFileIsSoxsMixOfTheTracks)
{
    int32_t const frames = 30000; // 17 blocks of one video frame and a part
    MakeTwoTracks(frames);
    ProjektInfo* p = slideshow->Project();
    p->playbackWord = 0x4;
    p->markedRange.start = 100;
    p->markedRange.end = 200;
    std::string const out = PathOf("mix.wav");
    ASSERT_EQ(MixdownProjektToWave(p, out, 1 << 30, false, -1), 1);

    std::vector<uint8_t> const bytes = ReadBytes(out);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(LoadLe16(bytes.data() + 20), 1);  // PCM
    EXPECT_EQ(LoadLe16(bytes.data() + 22), 2);  // channels
    EXPECT_EQ(LoadLe32(bytes.data() + 24), 44100u);
    EXPECT_EQ(LoadLe32(bytes.data() + 28), 44100u * 4);
    EXPECT_EQ(LoadLe16(bytes.data() + 32), 4);  // block align
    EXPECT_EQ(LoadLe16(bytes.data() + 34), 16);

    std::vector<int16_t> const ours = SoxRaw(out), theirs = SoxMix();
    ASSERT_EQ(ours.size(), size_t(2 * frames));
    ASSERT_EQ(theirs.size(), ours.size());
    EXPECT_LE(LargestDifference(ours, theirs), 1);
    // The play flags and the marked range are the project's own again.
    EXPECT_EQ(p->playbackWord, 0x4);
    EXPECT_EQ(p->markedRange.start, 100);
    EXPECT_EQ(p->markedRange.end, 200);
    EXPECT_EQ(Settings().StudioBuffer, 8192);
    EXPECT_FALSE(Reported("Internal Error"));
}

TEST_F(Mixdown, MonoFileHoldsTheLeftChannel)
{
    int32_t const frames = 9000;
    MakeTwoTracks(frames);
    ProjektInfo* p = slideshow->Project();
    std::string const stereo = PathOf("stereo.wav"), mono = PathOf("mono.wav");
    ASSERT_EQ(MixdownProjektToWave(p, stereo, frames, false, -1), 1);
    ASSERT_EQ(MixdownProjektToWave(p, mono, frames, true, -1), 1);
    std::vector<uint8_t> const bytes = ReadBytes(mono);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(LoadLe16(bytes.data() + 22), 1);
    EXPECT_EQ(LoadLe16(bytes.data() + 32), 2);
    EXPECT_EQ(LoadLe32(bytes.data() + 28), 44100u * 2);
    std::vector<int16_t> const both = SoxRaw(stereo), left = SoxRaw(mono);
    ASSERT_EQ(left.size(), size_t(frames));
    for (int32_t i = 0; i < frames; ++i)
        ASSERT_EQ(left[size_t(i)], both[size_t(2 * i)]) << "frame " << i;
}

// A second mixdown right after the first (as a track export does, one track
// after the other) writes the same file and meets no page still held by the
// first one's reading.
TEST_F(Mixdown, SecondMixdownInARowWritesTheSameFile)
{
    int32_t const frames = 12000;
    MakeTwoTracks(frames);
    ProjektInfo* p = slideshow->Project();
    ASSERT_EQ(MixdownProjektToWave(p, PathOf("one.wav"), frames, false, -1), 1);
    ASSERT_EQ(MixdownProjektToWave(p, PathOf("two.wav"), frames, false, -1), 1);
    EXPECT_EQ(ReadBytes(PathOf("one.wav")), ReadBytes(PathOf("two.wav")));
    EXPECT_FALSE(Reported("Internal Error"));
}

// The marked range alone with any other mode; an empty range renders
// nothing.
TEST_F(Mixdown, MarkedRangeAndEmptyRange)
{
    int32_t const frames = 9000;
    MakeTwoTracks(frames);
    ProjektInfo* p = slideshow->Project();
    p->markedRange.start = 2000;
    p->markedRange.end = 5000;
    ASSERT_EQ(MixdownProjektToWave(p, PathOf("range.wav"), 1 << 30, false, 0), 1);
    std::vector<int16_t> const range = SoxRaw(PathOf("range.wav"));
    EXPECT_EQ(range.size(), size_t(2 * 3000));
    std::vector<int16_t> const whole = SoxMix();
    EXPECT_LE(LargestDifference(range, std::vector<int16_t>(whole.begin() + 4000, whole.begin() + 10000)), 1);

    std::string const emptyPath = PathOf("empty.wav");
    std::string path = emptyPath;
    win::HMMIO file = MioOpen(path, win::MMIO_CREATE | win::MMIO_READWRITE, true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(RenderProjektRange(p, file, emptyPath.c_str(), 0, false, -1), 0);
    MioClose(file);
    EXPECT_EQ(p->markedRange.start, 2000);
    ASSERT_EQ(MixdownProjektToWave(p, emptyPath, 0, false, -1), 1);
    std::string samples;
    EXPECT_EQ(RunProgram({ "soxi", "-s", emptyPath }, &samples), 0);
    EXPECT_EQ(std::stoi(samples), 0);
}

TEST(TakeLeftChannel, PacksTheLeftSamples)
{
    int16_t buffer[8] = { 1, -1, 2, -2, 3, -3, 4, -4 };
    TakeLeftChannel(buffer, 12);  // three frames
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], -2);  // beyond the packed part: untouched
}

}  // namespace
}  // namespace vistrel::testing
