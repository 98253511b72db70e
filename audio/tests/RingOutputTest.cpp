// The ring output: one looping device buffer refilled behind its play
// cursor by the 2 ms timer. The sound clock is the test's, on the simulated
// devices and on ALSA's file plugin alike: the device writes exactly what
// the ring played, which must be the offline mix of the same slideshow,
// byte for byte.

#include "audio/tests/PlaybackFixture.h"

#include "engine/core/EngineState.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/sound/SimulatedSoundOutput.h"
#include "platform/testing/Deadline.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

namespace vistrel::testing {

namespace {

    /// Frames of the ring ("StudioBufferDirectSound"): 93 ms at 44100 Hz.
    constexpr int32_t kRingFrames = 4096;
    constexpr int32_t kRingBytes = 4 * kRingFrames;

} // namespace

class RingOutputTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        Settings().StudioBufferDirectSound = kRingFrames;
        Settings().DirectSoundDriverChoice = win::GUID {};
        LoadDirectSound();
        SelectDirectSoundOutput();
        ASSERT_TRUE(IsRingOutputSelected());
    }

    void TearDown() override
    {
        StopPlayback();
        Deliver();
        CloseAllPlaybackUnits();
        Deliver();
        SelectWaveOutOutput();
        UnloadDirectSound();
        PlaybackTest::TearDown();
    }

    /// Plays on `devices` from now on (the ring's device list is taken again).
    void UseDevices(std::vector<sound::SoundDeviceEntry> devices)
    {
        sound::SetSoundDevicesForTests(std::move(devices));
        SelectDirectSoundOutput();
    }

    /// Two tracks played once: a sox tone panned left, sox noise at a lower
    /// volume, so that the ring carries a real mix.
    ProjektInfo* MakeMix(int32_t frames)
    {
        MakeTone(frames, 2);
        ProjektInfo* p = slideshow->Project();
        SampleInfo* noise = WaveSource(SoxWave("noise.wav", frames, { "whitenoise", "vol", "0.3" }));
        EXPECT_NE(noise, nullptr);
        Place(1, noise, 0, frames);
        slideshow->Track(0)->pan = -12000;
        slideshow->Track(1)->volume = 20000;
        return p;
    }

    /// The offline mix of the whole slideshow, in buffers of another size.
    std::vector<int16_t> OfflineMix(int32_t frames)
    {
        MakeUnit(3000, kPlayFlagOnce);
        std::vector<int16_t> mix = Mixdown(frames);
        ReleaseMixReadPointers();
        return mix;
    }

    /// What the test's file device wrote, read by sox.
    std::vector<int16_t> Played(const std::string& wave)
    {
        CloseAllPlaybackUnits();
        Deliver();
        return SoxRaw(wave);
    }
};

// The ring plays the offline mix byte for byte: the prefill, then every
// refill behind the play cursor, including the spans that wrap the end of
// the ring and come in two parts. After the mix the ring plays silence
// until the device has passed the last real frame, and only then stops.
TEST_F(RingOutputTest, FileDevicePlaysTheOfflineMixThenStopsAfterTheLastRealFrame)
{
    int32_t const frames = 30000;
    std::string const wave = PathOf("ring.wav");
    UseDevices({ sound::FileSoundDeviceEntry(wave) });
    ProjektInfo* p = MakeMix(frames);
    std::vector<int16_t> const want = OfflineMix(frames);

    ASSERT_EQ(StartProjektPlayback(p, 0), 1);
    PlaybackUnit* unit = PlaybackUnitAt(0);
    EXPECT_EQ(unit->ring.secondaryBytes, kRingBytes);
    EXPECT_EQ(unit->ring.writePosition, 0);
    int wraps = 0;
    int32_t last = 0;
    int ticks = 0;
    int64_t playedAtStop = 0;
    while (ThePlaybackState().playing && ticks < 2000) {
        playedAtStop = ThePlayClock().playedSamples;
        Tick(5);
        int32_t const w = unit->ring.writePosition;
        EXPECT_EQ(w % 4, 0);
        EXPECT_GE(w, 0);
        EXPECT_LT(w, kRingBytes);
        wraps += w < last;
        last = w;
        ++ticks;
    }
    ASSERT_EQ(ThePlaybackState().playing, 0);
    EXPECT_GE(wraps, frames / kRingFrames - 1);
    // Not before the last real frame, and not a ring and more after it.
    EXPECT_GE(playedAtStop, frames);
    EXPECT_LE(playedAtStop, frames + 2 * kRingFrames);

    std::vector<int16_t> const got = Played(wave);
    ASSERT_GE(got.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + std::ptrdiff_t(want.size()), got.end(), [](int16_t v) { return v == 0; }));
}

// A ring device playing the offline mix, and whether the refill falls
// behind at the start.
struct RingMixCase {
    const char* name;
    bool alsa; ///< ALSA's file plugin over the null PCM, else the file device
    bool starved; ///< the refill gets no turn while the clock runs on a ring and a half
};

const RingMixCase kRingMixCases[] = {
    { "AlsaFilePcm", true, false },
    { "AlsaFilePcmStarved", true, true },
    { "FileDeviceStarved", false, true },
};

class RingMixTable : public RingOutputTest, public ::testing::WithParamInterface<RingMixCase> {
protected:
    /// Frames the ring's device has played by the sound clock since
    /// `startUs`, where it started.
    static int64_t DueFrames(int64_t startUs) { return (sound::SoundClockMicroseconds() - startUs) * 44100 / 1000000; }

    /// Plays on the test's clock, 5 ms a tick, until nothing plays; then
    /// closes the units. With `followTheWriter` (the ALSA device, whose
    /// writer is a thread of its own going at whatever speed the machine
    /// gives it) each tick waits until the device has played what the clock
    /// has come to, so that the ring keeps a sound card's pace on any
    /// machine. The bound only stops a hung run.
    void PlayToTheEnd(bool followTheWriter, int64_t startUs)
    {
        QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
        while (ThePlaybackState().playing && !bound.hasExpired()) {
            Tick(5);
            if (!followTheWriter || !ThePlaybackState().playing)
                continue;
            int64_t const due = DueFrames(startUs);
            while (PlaybackUnitAt(0)->waveOut->Position() < due && !bound.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(ThePlaybackState().playing, 0);
        CloseAllPlaybackUnits();
        Deliver();
    }
};

// The device plays the offline mix byte for byte: on ALSA's file plugin,
// which takes frames as fast as they come, the ring's writer follows the
// clock. When the refill falls behind (its timer thread gets no turn) the
// device does not play the ring's bytes of a lap before: it plays what the
// program wrote but the last frame, which it keeps until more come (a
// cursor on the write position would tell the refill the ring is full),
// and waits there; the mix then goes on where it stood.
TEST_P(RingMixTable, DevicePlaysTheOfflineMixByteForByte)
{
    RingMixCase const& c = GetParam();
    int32_t const frames = 30000;
    int32_t const ringFrames = 8192;
    Settings().StudioBufferDirectSound = ringFrames;
    std::string const out = PathOf(c.alsa ? "alsa-ring.raw" : "ring.wav");
    std::optional<AlsaFilePcm> pcm;
    if (c.alsa) {
        pcm.emplace(PathOf("asound.conf"), out, AlsaFilePcm::Pace::TestClock);
        UseDevices({ sound::AlsaSoundDeviceEntry("default") });
    } else {
        UseDevices({ sound::FileSoundDeviceEntry(out) });
    }
    ProjektInfo* p = MakeMix(frames);
    std::vector<int16_t> const want = OfflineMix(frames);

    int64_t const startUs = sound::SoundClockMicroseconds();
    ASSERT_EQ(StartProjektPlayback(p, 0), 1);
    PlaybackUnit* unit = PlaybackUnitAt(0);
    ASSERT_EQ(unit->ring.secondaryBytes, 4 * ringFrames);
    if (c.starved) {
        // The prefill wrote the whole ring; nothing more is written until
        // the refill's next turn, which the clock jumps over.
        ASSERT_EQ(unit->ring.writePosition, 0);
        sound::SetManualSoundClock(true, sound::SoundClockMs() + int64_t(ringFrames) * 3 / 2 * 1000 / 44100 + 1);
        int64_t const due = DueFrames(startUs);
        ASSERT_GT(due, ringFrames);
        // Until the device stands before the write position, or has
        // played on to where the clock is.
        QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
        int64_t at = 0;
        while ((at = unit->waveOut->Position()) != ringFrames - 1 && at < due && !bound.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(at, ringFrames - 1) << "the device played on past what the program wrote";
    }
    PlayToTheEnd(c.alsa, startUs);

    std::vector<int16_t> const got = c.alsa ? ReadValues<int16_t>(out) : SoxRaw(out);
    ASSERT_GE(got.size(), want.size());
    // Not the ring over and over: the mix, then the silence of at most a
    // few rings until the stop came round.
    EXPECT_LE(got.size(), want.size() + size_t(2 * 4 * ringFrames));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + std::ptrdiff_t(want.size()), got.end(), [](int16_t v) { return v == 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Ring, RingMixTable, ::testing::ValuesIn(kRingMixCases), [](const auto& info) { return std::string(info.param.name); });

// The play clock counts the frames the cursor moved, across the ring's end;
// a write position outside the ring starts again from its beginning.
TEST_F(RingOutputTest, PlayClockFollowsTheCursorAcrossWrapsAndAStrayWritePositionRestarts)
{
    ProjektInfo* p = MakeMix(200000);
    ASSERT_EQ(StartProjektPlayback(p, 0), 1);
    PlaybackUnit* unit = PlaybackUnitAt(0);
    for (int i = 0; i < 60; ++i) {
        sound::AdvanceSoundClock(7);
        UpdateDirectSoundPosition(unit);
        ASSERT_EQ(ThePlayClock().playedSamples, unit->waveOut->Position()) << "after " << 7 * (i + 1) << " ms";
        EXPECT_EQ(unit->ring.lastPlayCursor, int32_t(unit->waveOut->Position() % kRingFrames) * 4);
    }
    sound::AdvanceSoundClock(3);
    unit->ring.writePosition = kRingBytes + 100;
    RefillDirectSoundBuffer(unit);
    // Everything from 0 up to the cursor was free.
    EXPECT_EQ(unit->ring.writePosition, unit->ring.lastPlayCursor);
}

// With the program option the ring timer draws the picture itself, from the
// newest position event already played: every frame index once, in order,
// and the main window's timer draws none.
TEST_F(RingOutputTest, TimerRendersEachFrameIndexOnceWhenThePictureFollowsIt)
{
    Settings().Flags = kFlagPictureFromRingTimer;
    ProjektInfo* p = MakeMix(44100);
    ASSERT_EQ(StartProjektPlayback(p, 0), 1);
    RunToEnd();
    ASSERT_EQ(ThePlaybackState().playing, 0);
    // 1 s holds the indexes 0 to 24; the last ones may come after the end.
    ASSERT_FALSE(video.renders.empty());
    EXPECT_EQ(video.renders.begin()->first, 0);
    EXPECT_GE(video.renders.rbegin()->first, 23);
    EXPECT_LE(video.renders.rbegin()->first, 24);
    EXPECT_EQ(video.renders.size(), size_t(video.renders.rbegin()->first + 1));
    for (auto const& [index, count] : video.renders)
        EXPECT_EQ(count, 1) << "frame " << index;
}

// Space and Escape as the ring timer polls them.
struct RingKeyCase {
    const char* name;
    bool spaceHeldAtStart;
    int32_t press; ///< key pressed while playing, 0 none
    bool stops;
    int32_t stopCause;
    int32_t latchAfter;
};

const RingKeyCase kRingKeyCases[] = {
    { "SpaceHeldFromBeforeStart", true, 0, false, 0, kLatchStarted },
    { "FreshSpaceStops", false, ui::VK_SPACE, true, kStopBySpace, kLatchStoppedBySpace },
    { "EscapeStops", false, ui::VK_ESCAPE, true, kStopByEscape, kLatchIdle },
};

class RingKeyTable : public RingOutputTest, public ::testing::WithParamInterface<RingKeyCase> {};

TEST_P(RingKeyTable, TimerStopsAsTheKeysSay)
{
    RingKeyCase const& c = GetParam();
    ProjektInfo* p = MakeMix(200000);
    ui::SetKeyDownForTests(ui::VK_SPACE, c.spaceHeldAtStart);
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    Tick(100);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    if (c.press)
        ui::SetKeyDownForTests(c.press, true);
    sound::AdvanceSoundClock(5);
    PlaybackUnit* unit = PlaybackUnitAt(0);
    EXPECT_EQ(unit->ring.secondaryPlaying, !c.stops);
    if (c.stops) {
        EXPECT_EQ(unit->stopCause, c.stopCause);
    }
    Tick(20); // the posted stop command
    EXPECT_EQ(ThePlaybackState().playing, c.stops ? 0 : 1);
    EXPECT_EQ(ThePlaybackState().spaceLatch, c.latchAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Ring, RingKeyTable, ::testing::ValuesIn(kRingKeyCases), [](const auto& info) { return std::string(info.param.name); });

// Which device the ring opens.
TEST_F(RingOutputTest, DeviceChoiceAndFallbackToThePrimaryDevice)
{
    // Only the primary device and nothing stored: the zero GUID.
    UseDevices({ sound::NullSoundDeviceEntry() });
    EXPECT_EQ(ChosenRingDevice().guid, win::GUID {});
    // Two devices and nothing stored: the second.
    sound::SoundDeviceEntry const missing = sound::AlsaSoundDeviceEntry("vistrel_no_such_pcm");
    UseDevices({ sound::NullSoundDeviceEntry(), missing });
    EXPECT_EQ(ChosenRingDevice().guid, missing.guid);
    EXPECT_EQ(ChosenRingDevice().name, "vistrel_no_such_pcm");
    // The second cannot be opened: playback falls back to the primary one.
    ProjektInfo* p = MakeMix(20000);
    ASSERT_EQ(StartProjektPlayback(p, 0), 1);
    PlaybackUnit* unit = PlaybackUnitAt(0);
    EXPECT_EQ(unit->ring.primaryFlag, 1);
    EXPECT_EQ(unit->ring.deviceGuid, win::GUID {});
    ASSERT_NE(unit->waveOut, nullptr);
    EXPECT_EQ(unit->waveOut->Name(), sound::kNullSoundDeviceName);
    StopPlayback();
    Deliver();

    // The list keeps the first 127 devices.
    std::vector<sound::SoundDeviceEntry> many;
    for (int i = 0; i < 130; ++i) {
        many.push_back(sound::NullSoundDeviceEntry());
        many.back().name = "device " + std::to_string(i);
        many.back().guid = sound::SoundDeviceGuid(many.back().name);
    }
    UseDevices(many);
    ASSERT_EQ(RingDevices().size(), size_t(kRingDeviceLimit));
    EXPECT_EQ(RingDevices().back().name, "device 126");
}

} // namespace vistrel::testing
