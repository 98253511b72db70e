// Offline mixdown into a wave file, read back by sox and compared with sox's
// own mix of the same sources.

#include "AudioEffects/plugins/PlugInHost.h"
#include "audio/Mixdown.h"
#include "audio/tests/PlaybackFixture.h"
#include "controls/dialogs/UserInterfaceCallback.h"
#include "engine/core/FileIO.h"
#include "platform/ByteOrder.h"

#include <csignal>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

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

// The plug-in registry's scan is left to the first graph: a slideshow
// without one mixes down without starting the host.
TEST_F(Mixdown, WithoutPlugInGraphsTheHostStaysUnstarted)
{
    MakeTwoTracks(3000);
    ExitPlugInHost();
    ASSERT_EQ(MixdownProjektToWave(slideshow->Project(), PathOf("plain.wav"), 3000, false, -1), 1);
    EXPECT_EQ(ThePlugInHost().initialised, 0);
}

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

// soxi, an outside reader, sees what the file claims: 16 bits, two channels,
// the project's rate and exactly the rendered range.
TEST_F(Mixdown, SoxiReadsFormatAndLength)
{
    int32_t const frames = 20000;
    MakeTwoTracks(frames);
    ProjektInfo* p = slideshow->Project();
    p->rate = 48000;
    std::string const out = PathOf("soxi.wav");
    ASSERT_EQ(MixdownProjektToWave(p, out, 15000, false, -1), 1);
    auto soxi = [&](const char* option) {
        std::string text;
        EXPECT_EQ(RunProgram({ "soxi", option, out }, &text), 0);
        return std::stol(text);
    };
    EXPECT_EQ(soxi("-b"), 16);
    EXPECT_EQ(soxi("-c"), 2);
    EXPECT_EQ(soxi("-r"), 48000);
    EXPECT_EQ(soxi("-s"), 15000);
}

// The mono file is sox's own first channel of the stereo file.
TEST_F(Mixdown, MonoFileIsSoxsRemixOfTheFirstChannel)
{
    int32_t const frames = 11000;
    MakeTwoTracks(frames);
    ProjektInfo* p = slideshow->Project();
    std::string const stereo = PathOf("stereo.wav"), mono = PathOf("mono.wav"), left = PathOf("left.wav");
    ASSERT_EQ(MixdownProjektToWave(p, stereo, frames, false, -1), 1);
    ASSERT_EQ(MixdownProjektToWave(p, mono, frames, true, -1), 1);
    ASSERT_EQ(RunProgram({ "sox", stereo, left, "remix", "1" }), 0);
    std::vector<int16_t> const ours = SoxRaw(mono), theirs = SoxRaw(left);
    ASSERT_EQ(ours.size(), size_t(frames));
    EXPECT_EQ(ours, theirs);
}

// Every word of the marked range is the project's own again after a render
// that set the range to the whole project.
TEST_F(Mixdown, MarkedRangeWordsAreRestored)
{
    MakeTwoTracks(6000);
    ProjektInfo* p = slideshow->Project();
    p->markedRange = BlockRange { 100, 900, 32767, -32768, { 7, 8 }, 0, 1 };
    BlockRange const before = p->markedRange;
    ASSERT_EQ(MixdownProjektToWave(p, PathOf("words.wav"), 6000, false, -1), 1);
    EXPECT_EQ(std::memcmp(&p->markedRange, &before, sizeof before), 0);
}

// Records what a render tells the progress interface; answers "stop" after
// `stopAfter` positions.
class RecordingProgress : public CUserInterfaceCallback {
public:
    win::HRESULT SetText(const char*) override { return win::S_OK; }
    win::HRESULT Begin(const char* text, int32_t lower, int32_t upper) override
    {
        title = text ? text : "";
        range = { lower, upper };
        return win::S_OK;
    }
    win::HRESULT SetPos(int32_t position) override
    {
        positions.push_back(position);
        return win::S_OK;
    }
    win::HRESULT End() override
    {
        ++ends;
        return win::S_OK;
    }
    win::HRESULT EndJob() override { return End(); }
    int KeepGoing() override { return int(positions.size()) < stopAfter ? 1 : 0; }
    win::HRESULT ShowError(const char*) override { return win::S_OK; }
    win::HRESULT Notify(int32_t, int32_t, int32_t) override { return win::S_OK; }

    std::string title;
    std::pair<int32_t, int32_t> range;
    std::vector<int32_t> positions;
    int ends = 0;
    int stopAfter = 1 << 30;
};

// "Mixdown..." over one step per block of one video frame (1764 frames at
// 44100 Hz and 25 frames per second), ended once.
TEST_F(Mixdown, ProgressCountsTheBlocks)
{
    int32_t const frames = 17640;
    MakeTwoTracks(frames);
    RecordingProgress progress;
    ASSERT_EQ(MixdownProjektToWave(slideshow->Project(), PathOf("p.wav"), frames, false, -1, &progress), 1);
    EXPECT_EQ(progress.title, "Mixdown...");
    EXPECT_EQ(progress.range, std::make_pair(0, 10));
    EXPECT_EQ(progress.positions.size(), 10u);
    EXPECT_EQ(progress.positions.back(), 10);
    EXPECT_EQ(progress.ends, 1);
}

// Cancel ends the render after the block in hand; the file holds the blocks
// written and is closed properly.
TEST_F(Mixdown, CancelKeepsWhatWasWritten)
{
    int32_t const frames = 17640;
    MakeTwoTracks(frames);
    RecordingProgress progress;
    progress.stopAfter = 3;
    std::string const out = PathOf("cancel.wav");
    ASSERT_EQ(MixdownProjektToWave(slideshow->Project(), out, frames, false, -1, &progress), 1);
    std::string samples;
    EXPECT_EQ(RunProgram({ "soxi", "-s", out }, &samples), 0);
    EXPECT_EQ(std::stoi(samples), 3 * 1764);
    EXPECT_EQ(progress.ends, 1);
}

// A mixdown process killed half-way (after five of its ten blocks): the
// file that an earlier mixdown wrote under the same name is still whole.
TEST_F(Mixdown, AMixdownKilledHalfWayLeavesTheEarlierFileWhole)
{
    int32_t const frames = 17640;
    MakeTwoTracks(frames);
    std::string const out = PathOf("kept.wav");
    ASSERT_EQ(MixdownProjektToWave(slideshow->Project(), out, frames, false, -1), 1);
    std::vector<uint8_t> const earlier = ReadBytes(out);

    struct KillingProgress : RecordingProgress {
        win::HRESULT SetPos(int32_t position) override
        {
            if (position == 5)
                ::raise(SIGKILL);
            return RecordingProgress::SetPos(position);
        }
    };
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KillingProgress progress;
        MixdownProjektToWave(slideshow->Project(), out, frames, false, -1, &progress);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the mixdown ran to its end";
    EXPECT_EQ(ReadBytes(out), earlier);
    std::string samples;
    EXPECT_EQ(RunProgram({ "soxi", "-s", out }, &samples), 0);
    EXPECT_EQ(std::stoi(samples), frames);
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
