// What the mixer's controls do: the track and master parameters with their
// read-outs, the value edit box, the switches and the level meters, and a
// slideshow that follows the mixer while it plays.
#include "audio/FaderTaper.h"
#include "audio/LevelMeters.h"
#include "audio/MixSettings.h"
#include "audio/MixerMaster.h"
#include "audio/MixerParameters.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "audio/PeakMetering.h"
#include "audio/PlaybackControl.h"
#include "audio/tests/PlaybackFixture.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlTree.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Undo.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QRegularExpression>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace vistrel {
namespace {

// Drives the mixer through its controls and checks what arrives in the track and master settings,
// the read-outs, the meters and finally the played sound. A test calls Show first, which makes the
// slideshow, its undo list and its mixer tree; the lookup helpers read that tree and would fail
// without it. Values are then set on a control, by call, click or typed text, and compared with
// the settings behind it. The two playback tests record to a WAVE file and measure it with sox or
// numpy.
class MixerParameters : public testing::PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        std::filesystem::create_directories(ProgramFolder() / "Bitmaps");
        InitMixerWindows([] { return nullptr; });
    }
    void TearDown() override
    {
        // The mixer windows go first and playback is stopped and closed before the undo list and
        // the mixer tree are deleted. The base class comes last because the slideshow is still
        // needed here.
        ExitMixerWindows();
        StopPlayback();
        Deliver();
        CloseAllPlaybackUnits();
        // A test that never called Show has no slideshow to clean up.
        if (slideshow) {
            ClearUndoList(slideshow->Project());
            DeleteMixerRoot(slideshow->Project());
        }
        PlaybackTest::TearDown();
    }

    // A slideshow of `tracks` stereo tracks with its mixer tree.
    ProjektInfo* Show(int tracks, int32_t length = 1000)
    {
        MakeSlideshow(tracks, length);
        // The undo copies mute and solo take.
        NewList(&slideshow->Project()->undoList, &slideshow->Project()->undoCount);
        // The tree is built for the tracks made above, so Control finds a strip for each of them.
        CreateMixerRoot(slideshow->Project());
        return slideshow->Project();
    }

    // Finds a control on a track's strip by id; sub tells controls with the same id apart, such as
    // the left and right meter or the aux sends. Gives nullptr when the track has no strip.
    SctrlControl* Control(int track, int32_t id, int32_t sub = 0)
    {
        MixerStrip* strip = MixerStripOf(slideshow->Project(), slideshow->Track(track));
        return strip ? SctrlFind(&strip->group, id, -1, sub) : nullptr;
    }
    // The same lookup in the master group. The tree is dereferenced unchecked, so Show must have
    // run before.
    SctrlControl* Master(int32_t id, int32_t sub = 0)
    {
        return SctrlFind(&MixerTreeOf(slideshow->Project())->master, id, -1, sub);
    }
    // Asks the fader's own valueToText for its current value, so the tests compare the text the
    // control itself produces.
    static std::string Text(SctrlControl* c)
    {
        SctrlFader* f = SctrlAsFader(c);
        char text[52] = {};
        f->valueToText(f, f->value, text);
        return text;
    }
    static int Button(SctrlControl* c) { return SctrlAsButton(c)->buttonState; }
};

// Each case sets the fader and reads both the integer volume and the text. The integer follows
// trunc(gain x 65535) - 32768: at 6 dB the gain 1.99526 gives 130759 - 32768 = 97991, and at -70
// dB 0.000316 gives 20 - 32768 = -32748.
TEST_F(MixerParameters, VolumeAndPanTakeTheirValuesAndReadOuts)
{
    ProjektInfo* p = Show(2);
    SampleInfo* t = slideshow->Track(0);
    SctrlControl* volume = Control(0, 200);
    struct Case {
        double position;
        int32_t volume;
        const char* text;
    };
    // By the plain formula -0.004 dB would come out as 32736, so the expected 32767 means that the
    // 0 dB point is taken as exact unity. The lowest position stays last, because the gain check
    // after the loop relies on it.
    const Case cases[] = {
        { 0.7826, 32767, " 0.0" }, // the taper's 0 dB point (-0.004 dB): unity
        { 1.0, 97991, " 6.0" },
        { 0.0, -32748, " -70.0" },
    };
    for (const Case& c : cases) {
        SctrlSetValue(volume, c.position, kSctrlNotifyChange);
        EXPECT_EQ(t->volume, c.volume) << c.position;
        EXPECT_EQ(Text(volume), c.text);
    }
    // The fader still stands at 0.0 from the last case. Its bottom is a gain of -70 dB, about
    // 0.000316, and not silence.
    EXPECT_FLOAT_EQ(TrackMix(*t).gain, float(std::pow(10.0, -70 / 20.0)));
    // The unity of a track's volume (32767) reads 0.0, not -0.0.
    SctrlSetValue(volume, DbToFaderPos(20 * std::log10(32767.0 / 32768.0)), kSctrlNotifyChange);
    // The level set is about -0.00027 dB, which plain rounding to one decimal would print with a
    // minus sign.
    EXPECT_EQ(Text(volume), " 0.0");
    EXPECT_EQ(slideshow->Track(1)->volume, 32767) << "the other strip's track stays";

    SctrlControl* pan = Control(1, 201);
    SctrlSetValue(pan, 0.5, kSctrlNotifyChange);
    EXPECT_EQ(Text(pan), "0");
    // 0.5 x 65535 - 32768 is -0.5, which truncates to 0, the centre.
    EXPECT_EQ(slideshow->Track(1)->pan, int32_t(std::trunc(0.5 * 65535 - 32768)));
    SctrlSetValue(pan, 0.25, kSctrlNotifyChange);
    // Left of the centre the read-out names the right channel, the one turned down. Position 0.25
    // is half of the centre's 0.5, and half the amplitude is -6 dB.
    EXPECT_EQ(Text(pan), "r:-6");
    SctrlSetValue(pan, 0.0, kSctrlNotifyChange);
    EXPECT_EQ(Text(pan), "r:off");
    EXPECT_EQ(slideshow->Track(1)->pan, -32768);
    EXPECT_NE(p->changeCounter, 0) << "a change marks the slideshow modified";
    // Reset so that the slideshow no longer counts as modified when the fixture is torn down.
    p->changeCounter = 0;
}

// The volume fader's taper as a user meets it: the fader put at each of the
// taper's points (and half-way between two) gives the track the gain of the
// level the table pairs with it, level x 76 - 70 dB, and reads that out.
TEST_F(MixerParameters, TheVolumeFaderGivesTheTaperTablesGains)
{
    Show(1);
    SampleInfo* t = slideshow->Track(0);
    SctrlControl* volume = Control(0, 200);
    ASSERT_NE(volume, nullptr);
    struct Point {
        double position, level;
    };
    const Point table[] = { { 0.0, 0.0 }, { 0.1739, 0.3947 }, { 0.3665, 0.6579 }, { 0.4658, 0.7895 },
        { 0.5714, 0.8421 }, { 0.6646, 0.88 }, { 0.7826, 0.921 }, { 0.9, 0.96 }, { 1.0, 1.0 } };
    // The nine table points are followed by the eight midpoints between neighbours, which prove
    // that the taper is linear between points. Half-way from 0.5714 to 0.6646 the level is
    // 0.86105, so -4.56 dB is expected.
    std::vector<Point> cases(std::begin(table), std::end(table));
    for (size_t i = 1; i < std::size(table); ++i)
        cases.push_back(
            { (table[i - 1].position + table[i].position) / 2, (table[i - 1].level + table[i].level) / 2 });
    for (const Point& c : cases) {
        SCOPED_TRACE(c.position);
        SctrlSetValue(volume, c.position, kSctrlNotifyChange);
        const double dB = c.level * 76 - 70;
        // The gain is checked rather than the integer volume, which is too coarse: at -70 dB it
        // holds 20 of 65535, or -70.31 dB. The tolerance also demands that position 0.7826 gives
        // -0.004 dB here, although the integer volume is rounded to unity.
        EXPECT_NEAR(20 * std::log10(TrackMix(*t).gain), dB, 1e-3);
        // The read-out has one decimal, so it may differ from the true level by half a step.
        EXPECT_NEAR(std::stod(Text(volume)), dB, 0.05) << Text(volume);
    }
    slideshow->Project()->changeCounter = 0;
}

// Follows a peak from measurement to lit segments: PushMixerPeak stores it in the track's meter
// record, UpdateMeterControl carries the record to the control, and DecayMixerMeters lets it fall.
TEST_F(MixerParameters, MeterThresholdsLevelsAndDecay)
{
    // The lowest peak that lights each of the 20 segments; the results further down are derived
    // from these numbers.
    const int32_t expected[20] = { 0, 10, 33, 107, 337, 682, 1379, 2786, 5538, 10583, 13675, 17435, 21495, 25939,
                                   31018, 36890, 43769, 53215, 65534, 66000 };
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(MixerMeterThreshold(i), expected[i]) << "segment " << i;

    ProjektInfo* p = Show(2);
    // A full-scale sine as sox makes it peaks at 32767.
    std::vector<int16_t> const sine = SoxRaw(SoxWave("full.wav", 4410, { "sine", "441", "vol", "1" }));
    int32_t left = 0, right = 0;
    MeasurePeaks(sine.data(), int32_t(sine.size() / 2), &left, &right, 2);
    // The segment expected below holds for this very peak, so the test stops if the measured one
    // differs.
    ASSERT_EQ(left, 32767);
    ToggleMixerWindow(p);
    ASSERT_TRUE(MixerWindowExists());
    auto* meter = static_cast<SctrlMeter*>(Control(0, 220, 0));
    auto* silent = static_cast<SctrlMeter*>(Control(1, 220, 0));
    PushMixerPeak(p, 0, left, right);
    MeterRecord& record = MixerStripOf(p, slideshow->Track(0))->meters[0];
    UpdateMeterControl(meter, record);
    // 32767 lies between threshold 14 (31018) and threshold 15 (36890), so segment 14 is the
    // highest lit. The control's value is that index over 17.
    EXPECT_DOUBLE_EQ(meter->value, 14 / 17.0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(record.segments[i].state, i <= 14 ? 1 : 0) << "segment " << i;

    PushMixerPeak(p, 0, kPeakClipped, kPeakClipped);
    UpdateMeterControl(meter, record);
    // All 20 segments are lit, yet the value is 1.0 and not 19/17: the control's range ends there.
    EXPECT_DOUBLE_EQ(meter->value, 1.0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(record.segments[i].state, 1) << "segment " << i;

    ResetMixerMeters(p, true);
    // 11000 passes threshold 9 (10583) but not 10 (13675). One decay step takes a tenth off,
    // leaving 9900, which is below threshold 9 and still above threshold 8 (5538).
    PushMixerPeak(p, 0, 11000, 11000);
    DecayMixerMeters(p);
    EXPECT_EQ(record.value, 9900);
    EXPECT_EQ(record.segments[9].state, 0) << "segment 9 goes out";
    EXPECT_EQ(record.segments[8].state, 1);
    EXPECT_DOUBLE_EQ(silent->value, 0.0) << "the meters of a silent track stay dark";
}

// Types into the edit box as a user would, for the volume and the pan, and checks which entries
// are applied, limited, replaced by a default or refused.
TEST_F(MixerParameters, TheEditBoxAppliesOnReturnAndLeavesTheValueOnEscape)
{
    ProjektInfo* p = Show(2);
    ToggleMixerWindow(p);
    MixerWindow* window = TheMixerWindow();
    ASSERT_NE(window, nullptr);
    SctrlControl* volume = Control(0, 200);
    SctrlControl* pan = Control(0, 201);
    auto type = [&](SctrlControl* c, const char* text, Qt::Key end) {
        BeginValueEdit(c);
        auto* edit = window->findChild<QLineEdit*>("MixerEdit");
        ASSERT_NE(edit, nullptr);
        // Selecting everything first makes the typed text replace what the box already holds.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, end);
        // No event loop runs here, and a widget given to deleteLater goes away only when its
        // deferred delete is delivered. Without this call the old box would still be found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window->findChild<QLineEdit*>("MixerEdit"), nullptr) << "the box is gone";
    };
    type(volume, "-6", Qt::Key_Return);
    EXPECT_DOUBLE_EQ(SctrlAsFader(volume)->value, DbToFaderPos(-6));
    // 12 dB is above the fader's top of 6 dB, so the volume ends at position 1.0 without a
    // refusal.
    type(volume, "12", Qt::Key_Return);
    EXPECT_DOUBLE_EQ(SctrlAsFader(volume)->value, 1.0);
    // Text that is no number counts as 0 dB for the volume, and as the centre for the pan below.
    type(volume, "abc", Qt::Key_Return);
    EXPECT_DOUBLE_EQ(SctrlAsFader(volume)->value, DbToFaderPos(0));
    EXPECT_EQ(slideshow->Track(0)->volume, 32767);
    type(pan, "xyz", Qt::Key_Return);
    EXPECT_DOUBLE_EQ(SctrlAsFader(pan)->value, 0.5);
    // The volume stood at 0 dB from the entry before and must still do so, since Escape drops the
    // typed -20.
    type(volume, "-20", Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(SctrlAsFader(volume)->value, DbToFaderPos(0));

    // The pan takes what its read-out shows; a number beyond its range is
    // refused with the range, and the pan stays.
    ui::ScriptedRequesters requesters;
    // The rows build on each other: a refused entry must show the read-out left by the row before,
    // so "50" still shows "r:-6" and "-41" still shows "r:off".
    struct PanCase {
        const char* typed;
        const char* shown; ///< the read-out after; the value stays for a refusal
        bool refused;
    } const pans[] = {
        { "-6", "r:-6", false },
        { "50", "r:-6", true },
        { "l:-6", "l:-6", false },
        { "r:off", "r:off", false },
        { "-41", "r:off", true },
        { "l:off", "l:off", false },
        { "0", "0", false },
    };
    size_t told = 0;
    for (const PanCase& c : pans) {
        SCOPED_TRACE(c.typed);
        type(pan, c.typed, Qt::Key_Return);
        EXPECT_EQ(Text(pan), c.shown);
        // Adds one for a refusal, so the check below wants exactly one message per refused entry
        // and none for an accepted one. It must stop the test on a mismatch, because back() needs
        // a message to be there.
        told += c.refused;
        ASSERT_EQ(requesters.Shown().size(), told);
        if (c.refused) {
            EXPECT_NE(requesters.Shown().back().text.find("-40 to 40"), std::string::npos);
        }
    }
    EXPECT_EQ(slideshow->Track(0)->pan, int32_t(std::trunc(0.5 * 65535 - 32768)));
    p->changeCounter = 0;
}

// Works the switches with real mouse clicks, which need the open window and the controls'
// positions in it, then follows the aux sends and the linked master faders through SctrlSetValue.
TEST_F(MixerParameters, SwitchesSoloMuteAuxAndTheMasterLink)
{
    // Turns on the undo copies that the counts below rely on.
    Settings().UndoOptions |= 1;
    ProjektInfo* p = Show(3);
    ToggleMixerWindow(p);
    MixerWindow* window = TheMixerWindow();
    ASSERT_NE(window, nullptr);
    auto click = [&](SctrlControl* c, Qt::KeyboardModifiers keys) {
        QTest::mouseClick(window, Qt::LeftButton, keys, QPoint(c->left + 4, c->top + 4));
    };
    click(Control(0, 302), Qt::NoModifier);
    click(Control(1, 302), Qt::NoModifier);
    EXPECT_EQ(Button(Control(0, 302)), 1);
    EXPECT_EQ(Button(Control(1, 302)), 1);
    // Taken after the two plain solo clicks, so that the later counts cover just the Shift-click
    // and the mute.
    const int32_t undoBefore = p->undoCount;
    click(Control(2, 302), Qt::ShiftModifier);
    EXPECT_EQ(Button(Control(0, 302)), 0) << "Shift-click on solo clears the others";
    EXPECT_EQ(Button(Control(1, 302)), 0);
    EXPECT_EQ(Button(Control(2, 302)), 1);
    EXPECT_EQ(TrackMix(*slideshow->Track(0)).flags & kTrackMixSoloed, 0u);
    EXPECT_NE(TrackMix(*slideshow->Track(2)).flags & kTrackMixSoloed, 0u);
    EXPECT_EQ(p->undoCount, undoBefore + 1) << "a solo leaves one undo copy";
    click(Control(0, 301), Qt::NoModifier);
    EXPECT_NE(TrackMix(*slideshow->Track(0)).flags & kTrackMixMuted, 0u);
    EXPECT_EQ(p->undoCount, undoBefore + 2) << "a mute leaves one undo copy";
    // Track 2 is heard because it is soloed. Track 1 is silent although it is not muted, because
    // another track has the solo.
    EXPECT_EQ(TrackMix(*slideshow->Track(2)).flags & kTrackMixAudible, kTrackMixAudible);
    EXPECT_EQ(TrackMix(*slideshow->Track(1)).flags & kTrackMixAudible, 0u) << "only the soloed track is audible";

    // Aux 1 returns the built-in reverb once a send feeds it.
    MasterMixSettings& m = MasterMix(*p);
    EXPECT_EQ(Button(Master(316, 0)), 0);
    SctrlSetValue(Control(1, 202, 0), 0.5, kSctrlNotifyChange);
    // Half of full scale: 0.5 x 32768. Index 0 is aux 1.
    EXPECT_EQ(TrackMix(*slideshow->Track(1)).auxSendLevel[0], 16384);
    EXPECT_EQ(Button(Master(316, 0)), 1) << "a send raised from 0 switches aux 1 on";
    EXPECT_NE(m.flags & kMasterAux1Returned, 0u);
    SctrlSetValue(Control(1, 202, 0), 0.0, kSctrlNotifyChange);
    EXPECT_EQ(Button(Master(316, 0)), 0) << "and off again at 0";
    EXPECT_EQ(m.flags & kMasterAux1Returned, 0u);
    SctrlSetValue(Master(211, 0), 0.0, kSctrlNotifyChange);
    // At the bottom the aux return goes to -100 dB and reads "off", unlike the track volume, which
    // ends at -70 dB with a number.
    EXPECT_EQ(m.auxReturnDb[0], -100.0f);
    EXPECT_EQ(Text(Master(211, 0)), "off");

    // The master link: the right fader follows the left one.
    EXPECT_EQ(Button(Master(310)), (m.flags & kMasterFadersLinked) ? 1 : 0);
    EXPECT_EQ(Master(210, 0)->linkNumber, (m.flags & kMasterFadersLinked) ? kMasterFaderLink : 0)
        << "the faders are linked as the slideshow says from the start";
    SctrlSetValue(Master(310), 1, kSctrlNotifyChange);
    EXPECT_NE(m.flags & kMasterFadersLinked, 0u);
    // The taper's point 0.5714 stands for level 0.8421, -6.0 dB.
    SctrlSetValue(Master(210, 0), 0.5714, kSctrlNotifyChange | kSctrlNotifyLink);
    EXPECT_NEAR(SctrlAsFader(Master(210, 1))->value, 0.5714, 1e-6);
    EXPECT_NEAR(m.masterGainRight, m.masterGainLeft, 1e-6);
    EXPECT_NEAR(m.masterGainLeft, std::pow(10.0, (0.8421 * 76 - 70) / 20), 1e-5);
    SctrlSetValue(Master(310), 0, kSctrlNotifyChange);
    // The flags are the same as before, so it is the switched-off link that keeps the right fader
    // at 0.5714.
    SctrlSetValue(Master(210, 0), 0.7826, kSctrlNotifyChange | kSctrlNotifyLink);
    EXPECT_NEAR(SctrlAsFader(Master(210, 1))->value, 0.5714, 1e-6) << "unlinked, the right one stays";
    p->changeCounter = 0;
}

// sox's RMS amplitude of `frames` frames of a WAVE file from `from`.
double Rms(const std::string& wave, int32_t from, int32_t frames)
{
    std::string out;
    // sox writes its statistics to the error output.
    testing::RunProgram({ "sh", "-c",
                          "sox '" + wave + "' -n trim " + std::to_string(from) + "s " + std::to_string(frames)
                              + "s stat 2>&1" },
                        &out);
    static const QRegularExpression rms(R"(RMS\s+amplitude:\s+([0-9.]+))");
    QRegularExpressionMatch const m = rms.match(QString::fromStdString(out));
    // -1 marks output without an RMS line. Its logarithm is not a number, so a comparison in dB
    // fails instead of passing by chance.
    return m.hasMatch() ? std::stod(m.captured(1).toStdString()) : -1;
}

// Plays two steady tones into a file and changes the mixer on the way. Each change is measured in
// a later stretch of the recording: the mute in frames 80000 to 105000, the volume in 160000 to
// 190000.
TEST_F(MixerParameters, APlayingSlideshowFollowsMuteAndVolume)
{
    std::string const wave = PathOf("played.wav");
    // Playback then writes to this file; the device has to be in place before TogglePlayback.
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(wave) });
    // Undo copies of objects need the editing library; this test listens.
    Settings().UndoOptions &= ~1;
    const int32_t frames = 200000;
    ProjektInfo* p = Show(3, frames);
    p->rate = 44100;
    p->arrangerMode = Engine()->defaultArrangerMode;
    p->playbackWord = kPlayFlagOnce;
    std::string const one = SoxWave("one.wav", frames, { "sine", "440", "vol", "0.4" });
    std::string const two = SoxWave("two.wav", frames, { "sine", "660", "vol", "0.4" });
    Place(0, WaveSource(one), 0, frames);
    Place(1, WaveSource(two), 0, frames);
    UpdateMixerFromProjekt(p);
    ToggleMixerWindow(p);
    ASSERT_TRUE(MixerWindowExists());
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    // The limit on ticks ends the loop if the play clock stands still, so the test fails instead
    // of hanging.
    for (int ticks = 0; ThePlayClock().playedSamples < 40000 && ticks < 1000; ++ticks)
        Tick();
    // The meters move with the sound; the third track has none.
    EXPECT_GT(static_cast<SctrlMeter*>(Control(0, 220, 0))->value, 0.4);
    // A 0.4 tone peaks near 13107, which reaches segment 9 and so about 0.53 at unity gain. The
    // bound of 0.4 leaves room for some decay.
    EXPECT_GT(static_cast<SctrlMeter*>(Control(1, 220, 1))->value, 0.4);
    EXPECT_DOUBLE_EQ(static_cast<SctrlMeter*>(Control(2, 220, 0))->value, 0.0);
    EXPECT_DOUBLE_EQ(static_cast<SctrlMeter*>(Control(2, 220, 1))->value, 0.0);
    SctrlSetValue(Control(1, 301), 1, kSctrlNotifyChange);
    // Waits past frame 105000, the end of the stretch measured for the mute, so that the volume
    // change cannot reach into it.
    for (int ticks = 0; ThePlayClock().playedSamples < 110000 && ticks < 1000; ++ticks)
        Tick();
    SctrlSetValue(Control(0, 200), DbToFaderPos(-6), kSctrlNotifyChange);
    RunToEnd();
    // The units are closed before sox reads the file they wrote.
    CloseAllPlaybackUnits();
    Deliver();

    // Muted: the file holds track 1 alone once the buffers queued before
    // the click have played.
    const double solo = Rms(one, 80000, 25000);
    ASSERT_GT(solo, 0);
    // Were the second tone still there at equal strength, the RMS would be about 3 dB higher.
    EXPECT_NEAR(20 * std::log10(Rms(wave, 80000, 25000) / solo), 0.0, 0.1);
    // -6 dB on track 1 halves its amplitude.
    EXPECT_NEAR(Rms(wave, 160000, 30000) / solo, 0.5, 0.005);
    p->changeCounter = 0;
}

// The amplitudes numpy finds at `tones` (Hz) over `frames` frames of a WAVE
// file from `from`, both channels summed, each as a fraction of full scale.
std::vector<double> ToneAmplitudes(
    const std::string& wave, int32_t from, int32_t frames, const std::vector<int>& tones)
{
    // The channels are averaged and a Hann window is applied; the factor 2 / win.sum() makes a
    // sine of amplitude A show as about A. A tone seldom falls exactly on a bin (660 Hz lies at
    // 490.4 of 32768 frames at 44100 Hz), so the highest of seven bins is taken. The stretch must
    // lie wholly within the file, or the window's length does not match.
    std::string script
        = "import sys, wave, numpy as np\n"
          "w = wave.open(sys.argv[1]); c = w.getnchannels()\n"
          "x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, c).astype(float)\n"
          "a, n = int(sys.argv[2]), int(sys.argv[3]); x = x[a:a + n].sum(axis=1) / c / 32768\n"
          "win = np.hanning(n); s = np.abs(np.fft.rfft(x * win)) * 2 / win.sum()\n"
          "for f in sys.argv[4:]:\n"
          "    k = int(round(float(f) * n / w.getframerate())); print(s[k - 3:k + 4].max())\n";
    std::vector<std::string> args
        = { "python3", "-c", script, wave, std::to_string(from), std::to_string(frames) };
    for (int f : tones)
        args.push_back(std::to_string(f));
    std::string out;
    // A failed run does not stop here; the returned list is then too short, which the caller has
    // to check before indexing.
    EXPECT_EQ(testing::RunProgram(args, &out), 0) << "numpy (python3-numpy) must be installed\n" << out;
    std::istringstream in(out);
    std::vector<double> amplitudes;
    for (double a = 0; in >> a;)
        amplitudes.push_back(a);
    return amplitudes;
}

// Solo as heard: the second of two tracks soloed with a click on its solo
// switch, the played slideshow holds that track alone (numpy finds its tone
// at the source's level and the other tone's at least 60 dB below it).
TEST_F(MixerParameters, APlayedMixdownWithOneTrackSoloedIsThatTrackAlone)
{
    std::string const wave = PathOf("soloed.wav");
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(wave) });
    // Undo copies are switched off here too, since the solo click would otherwise take one.
    Settings().UndoOptions &= ~1;
    const int32_t frames = 100000;
    ProjektInfo* p = Show(2, frames);
    p->rate = 44100;
    p->arrangerMode = Engine()->defaultArrangerMode;
    p->playbackWord = kPlayFlagOnce;
    std::string const one = SoxWave("solo-one.wav", frames, { "sine", "440", "vol", "0.4" });
    std::string const two = SoxWave("solo-two.wav", frames, { "sine", "660", "vol", "0.4" });
    Place(0, WaveSource(one), 0, frames);
    Place(1, WaveSource(two), 0, frames);
    UpdateMixerFromProjekt(p);
    ToggleMixerWindow(p);
    MixerWindow* window = TheMixerWindow();
    ASSERT_NE(window, nullptr);
    SctrlControl* solo = Control(1, 302);
    // The click comes before playback starts, so the solo holds for the whole recording and no
    // queued buffers need to be waited out.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(solo->left + 4, solo->top + 4));
    ASSERT_EQ(Button(solo), 1);
    TogglePlayback(p, 0);
    ASSERT_EQ(ThePlaybackState().playing, 1);
    RunToEnd();
    CloseAllPlaybackUnits();
    Deliver();

    std::vector<double> const heard = ToneAmplitudes(wave, 40000, 32768, { 440, 660 });
    // The same stretch of the source file is measured the same way, so losses from the window and
    // the bins cancel in the ratio.
    std::vector<double> const source = ToneAmplitudes(two, 40000, 32768, { 440, 660 });
    ASSERT_EQ(heard.size(), 2u);
    ASSERT_EQ(source.size(), 2u);
    // Makes sure that the 0.4 tone was really found, as a reference near zero would make the ratio
    // meaningless. The measured value lies somewhat below 0.4 because 660 Hz falls between two
    // bins.
    ASSERT_GT(source[1], 0.3);
    EXPECT_NEAR(20 * std::log10(heard[1] / source[1]), 0.0, 0.1) << "the soloed track at its own level";
    // -60 dB is a thousandth of the soloed tone's amplitude.
    EXPECT_LT(20 * std::log10(heard[0] / heard[1]), -60.0) << "the other track silent";
    p->changeCounter = 0;
}

} // namespace
} // namespace vistrel
