// Playback on the null device, of a wave project on an ALSA file PCM, the
// Space and Escape keys, and devices that cannot be opened. The slideshow
// drawn by the renderer while it plays: SlideshowRenderTest.cpp.

#include "audio/tests/PlaybackFixture.h"

#include "engine/core/EngineState.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/ShellService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vistrel::testing {

TEST_F(PlaybackTest, NullDeviceSaysSoInTheStatusLine)
{
    struct StatusShell : ShellService {
        void SetStatusText(const std::string& text) override { last = text; }
        std::string last;
    } shell;
    RegisterShellService(&shell);
    MakeTone(20000);
    EXPECT_EQ(StartProjektPlayback(slideshow->Project(), 0), 1);
    RegisterShellService(nullptr);
    EXPECT_NE(shell.last.find("No sound card"), std::string::npos) << shell.last;
}


struct DeviceFailureCase {
    const char* name;
    std::vector<sound::SoundDeviceEntry> devices;
    int32_t playDevice;
    const char* message;
};

class DeviceFailure : public PlaybackTest, public ::testing::WithParamInterface<int> {};

TEST_P(DeviceFailure, FailsWithAMessageAndDoesNotPlay)
{
    DeviceFailureCase const cases[] = {
        { "NoSuchPcm", { sound::AlsaSoundDeviceEntry("vistrel_no_such_pcm") }, 0,
            "Cannot open Waveform Device 'vistrel_no_such_pcm' for playback!\nReason:\n" },
        { "IndexOutOfList", { sound::NullSoundDeviceEntry() }, 3,
            "Cannot open Waveform Device 'device 3' for playback!\nReason:\nThere is no such device." },
    };
    DeviceFailureCase const& c = cases[GetParam()];
    sound::SetSoundDevicesForTests(c.devices);
    Settings().PlayDevice = c.playDevice;
    MakeTone(20000);
    EXPECT_EQ(StartProjektPlayback(slideshow->Project(), 0), 0);
    EXPECT_EQ(ThePlaybackState().playing, 0);
    EXPECT_TRUE(Reported(c.message)) << c.name;
    EXPECT_EQ(PlaybackUnitAt(0)->waveOut, nullptr);
    // Nothing plays, so a toggle starts afresh (and fails the same way).
    TogglePlayback(slideshow->Project(), 0);
    EXPECT_EQ(ThePlaybackState().playing, 0);
}

INSTANTIATE_TEST_SUITE_P(Playback, DeviceFailure, ::testing::Values(0, 1),
    [](const auto& info) { return info.param == 0 ? std::string("NoSuchPcm") : std::string("IndexOutOfList"); });

// Space and Escape as the key tracker reports them while buffers come back.
struct KeyCase {
    const char* name;
    bool spaceHeldAtStart; ///< pressed before the start and still held
    int32_t pressAfterRelease; ///< key pressed after one buffer came back, 0 none
    bool stops;
    int32_t latchAfter;
    bool firstToggleStarts; ///< the toggle after the stop starts playback again
};

const KeyCase kKeyCases[] = {
    { "SpaceHeldFromBeforeStart", true, 0, false, kLatchStarted, false },
    { "FreshSpaceStopsAndSwallowsToggle", false, ui::VK_SPACE, true, kLatchStoppedBySpace, false },
    { "EscapeStops", false, ui::VK_ESCAPE, true, kLatchIdle, true },
};

class KeyTable : public PlaybackTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, StopsAndLatchesAsTheKeysSay)
{
    KeyCase const& c = GetParam();
    MakeTone(400000);
    ProjektInfo* p = slideshow->Project();
    ui::SetKeyDownForTests(ui::VK_SPACE, c.spaceHeldAtStart);
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    // Two buffers come back with the keys as they are.
    Tick(400);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    if (c.pressAfterRelease)
        ui::SetKeyDownForTests(c.pressAfterRelease, true);
    Tick(400);
    EXPECT_EQ(ThePlaybackState().playing, c.stops ? 0 : 1);
    EXPECT_EQ(ThePlaybackState().spaceLatch, c.latchAfter);
    ui::ReleaseAllKeys();
    if (!c.stops)
        return;
    TogglePlayback(p, 0);
    EXPECT_EQ(ThePlaybackState().playing, c.firstToggleStarts ? 1 : 0);
    if (!c.firstToggleStarts) {
        TogglePlayback(p, 0);
        EXPECT_EQ(ThePlaybackState().playing, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Playback, KeyTable, ::testing::ValuesIn(kKeyCases), [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, ToggleAfterNaturalEndStartsAgainAndToggleWhilePlayingStops)
{
    MakeTone(20000);
    ProjektInfo* p = slideshow->Project();
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    RunToEnd();
    ASSERT_EQ(ThePlaybackState().playing, 0);
    TogglePlayback(p, 0);
    EXPECT_EQ(ThePlaybackState().playing, 1);
    EXPECT_EQ(StartProjektPlayback(p, 0), 1); // a start while playing does nothing
    TogglePlayback(p, 0);
    EXPECT_EQ(ThePlaybackState().playing, 0);
    EXPECT_EQ(ThePlaybackState().spaceLatch, kLatchIdle);
}

// Playback stopped otherwise than by a toggle: by the stop command (the
// transport's stop), or a file preview stopped. The next toggle (Space)
// starts the slideshow at once.
class StoppedOtherwise : public PlaybackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoppedOtherwise, NextToggleStarts)
{
    bool const preview = GetParam();
    MakeTone(400000);
    ProjektInfo* p = slideshow->Project();
    if (preview) {
        std::FILE* file = std::fopen(PathOf("tone.wav").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::fseek(file, 44, SEEK_SET);
        ASSERT_EQ(StartSourcePlayback(nullptr, nullptr, kPlayWaveFiles, 2, 16, &file, 1, 44100, 400000), 1);
    } else {
        ASSERT_EQ(StartProjektPlayback(p, 0), 1);
    }
    ASSERT_EQ(ThePlaybackState().playing, 1);
    Tick(400);
    if (preview)
        StopSourcePlayback();
    else
        StopPlayback();
    ASSERT_EQ(ThePlaybackState().playing, 0);
    Tick();
    TogglePlayback(p, 0);
    EXPECT_EQ(ThePlaybackState().playing, 1) << "the first Space after the stop did nothing";
}

INSTANTIATE_TEST_SUITE_P(Playback, StoppedOtherwise, ::testing::Bool(),
    [](const auto& info) { return info.param ? std::string("PreviewStopped") : std::string("StopCommand"); });

// The track file is cut under a playing slideshow: once a fill cannot read
// its source (the read error is shown), the playback ends as soon as the
// buffers still at the device are back, well within a second of sound, and
// the Space latch is at rest, so the next toggle starts afresh.
TEST_F(PlaybackTest, SourceCutWhilePlayingEndsThePlayback)
{
    MakeTone(400000);
    ProjektInfo* p = slideshow->Project();
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    Tick(400);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    std::filesystem::resize_file(PathOf("tone.wav"), 44);

    // What the store had read before the cut still plays.
    for (int ticks = 0; ThePlaybackState().playing && !Reported("Read error") && ticks < 500; ++ticks)
        Tick();
    ASSERT_TRUE(Reported("Read error")) << "the cut is reported";
    int const ticks = RunToEnd(50);
    EXPECT_EQ(ThePlaybackState().playing, 0) << "still playing one second of sound after the read error";
    EXPECT_LT(ticks, 50);
    PlaybackUnit* unit = PlaybackUnitAt(0);
    EXPECT_EQ(unit->state, kUnitStopped);
    EXPECT_EQ(unit->cursor, -1);
    EXPECT_EQ(ThePlaybackState().spaceLatch, kLatchIdle);
    Tick();
    EXPECT_EQ(ThePlaybackState().playing, 0);
    EXPECT_EQ(unit->buffersAtDevice, 0);
}

// Closing the unit closes its device, which gives back every buffer it
// holds; the unit takes those reports at once, so no header waits for an
// event loop that may not run again (the program is ending): the unit has
// every buffer back as soon as it is closed, stopped first or still playing.
class CloseWithoutLoop : public PlaybackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseWithoutLoop, HasEveryBufferBack)
{
    bool const stopFirst = GetParam();
    MakeTone(400000);
    ProjektInfo* p = slideshow->Project();
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    Tick(400);
    PlaybackUnit* unit = PlaybackUnitAt(0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    ASSERT_EQ(unit->buffersAtDevice, Settings().PlayBufferNumber);
    if (stopFirst) {
        TogglePlayback(p, 0);
        ASSERT_EQ(ThePlaybackState().playing, 0);
    }
    CloseAllPlaybackUnits();
    EXPECT_EQ(unit->buffersAtDevice, 0);
    EXPECT_EQ(unit->state, kUnitClosed);
    for (int32_t i = 0; i < kUnitSlots; ++i)
        EXPECT_EQ(unit->headers[i], nullptr) << i;
}

INSTANTIATE_TEST_SUITE_P(Playback, CloseWithoutLoop, ::testing::Bool(),
    [](const auto& info) { return info.param ? std::string("StoppedFirst") : std::string("WhilePlaying"); });

// A marked range played looped, on the file device: each pass is the range
// from its start, sample for sample, though the range's end falls inside a
// buffer and the tone does not repeat where the range ends.
TEST_F(PlaybackTest, LoopedRangeStartsOverExactlyOnTheFileDevice)
{
    std::string const wave = PathOf("loop.wav");
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(wave) });
    MakeTone(100000);
    ProjektInfo* p = slideshow->Project();
    p->playbackWord = 0; // the marked range, looped
    p->markedRange.start = 5000;
    p->markedRange.end = 25000;
    int32_t const range = 20000;
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    for (int ticks = 0; ThePlayClock().playedSamples < 3 * range && ticks < 1000; ++ticks)
        Tick();
    ASSERT_EQ(ThePlaybackState().playing, 1) << "the loop ended by itself";
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 0);
    CloseAllPlaybackUnits();
    Deliver();

    std::vector<int16_t> const once = SoxRaw(PathOf("tone.wav"), { "trim", "5000s", "20000s" });
    ASSERT_EQ(once.size(), size_t(2 * range));
    std::vector<int16_t> const got = SoxRaw(wave);
    ASSERT_GE(got.size(), 3 * once.size());
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(std::equal(once.begin(), once.end(), got.begin() + std::ptrdiff_t(pass * once.size())))
            << "pass " << pass;
}

// An edit after the slideshow has played to its end, or while a file from
// the file manager is previewed, asks for a resync of a playback that is
// over; the preview still plays whole (a request taken then emptied the
// device of its buffers, and the preview broke off after two of them).
TEST_F(PlaybackTest, AnEditAfterPlaybackLeavesTheNextPreviewWhole)
{
    std::string const wave = PathOf("preview.wav");
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(wave) });
    MakeTone(100000);
    ProjektInfo* p = slideshow->Project();
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    RunToEnd();
    ASSERT_EQ(ThePlaybackState().playing, 0);
    RequestPlaybackResync(p);

    std::FILE* file = std::fopen(PathOf("tone.wav").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 44, SEEK_SET);
    ASSERT_EQ(StartSourcePlayback(nullptr, nullptr, kPlayWaveFiles, 2, 16, &file, 1, 44100, 400000), 1);
    Tick();
    RequestPlaybackResync(p);
    RunToEnd();
    ASSERT_EQ(ThePlaybackState().playing, 0);
    CloseAllPlaybackUnits();
    Deliver();
    std::vector<int16_t> const tone = SoxRaw(PathOf("tone.wav"));
    std::vector<int16_t> const got = SoxRaw(wave);
    ASSERT_GE(got.size(), tone.size());
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), got.begin()));
}

TEST_F(PlaybackTest, StopAtCursorWhileNotPlayingChangesNothing)
{
    MakeTone(20000);
    ProjektInfo* p = slideshow->Project();
    p->markedRange.start = 1234;
    EXPECT_EQ(StopPlaybackAtCursor(p, 0), 0);
    EXPECT_EQ(p->markedRange.start, 1234);
    EXPECT_EQ(video.calls, 0);
}

// A wave project played on ALSA's file plugin writes exactly the samples of
// its range, as sox reads them from the same file.
TEST_F(PlaybackTest, WaveProjectOnAlsaFilePcmWritesTheRangeByteForByte)
{
    std::string const out = PathOf("alsa-out.raw");
    AlsaFilePcm const pcm(PathOf("asound.conf"), out);
    sound::SetSoundDevicesForTests({ sound::AlsaSoundDeviceEntry("default") });

    std::string const wave = SoxWave("noise.wav", 50000, { "whitenoise", "vol", "0.3" });
    ProjektInfo* p = OpenProjektFile(wave, 1, kOpenWaveFile, win::MMIO_READ);
    ASSERT_NE(p, nullptr);
    sources.push_back(p);
    p->markedRange.start = 30000; // marked backwards: the range is [1000, 30000)
    p->markedRange.end = 1000;
    p->playbackWord = kPlayFlagOnce;

    ASSERT_EQ(StartProjektPlayback(p, 0), 1);
    WaitForTheEndAndClose();
    SetPlaybackMixProjekt(nullptr);
    DeleteMasterMixSettings(*p);

    std::vector<int16_t> const want = SoxRaw(wave, { "trim", "1000s", "29000s" });
    std::vector<int16_t> const got = ReadValues<int16_t>(out);
    ASSERT_EQ(want.size(), size_t(2 * 29000));
    // The range, then silence to the end of the last buffer (4096 frames).
    ASSERT_EQ(got.size(), size_t(2 * 4096 * ((29000 + 4095) / 4096)));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + std::ptrdiff_t(want.size()), got.end(), [](int16_t v) { return v == 0; }));
}

} // namespace vistrel::testing
