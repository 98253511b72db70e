/*
 * Checks the mixing steps above the sample kernels: the master chain, the track chain, the sends
 * into an aux bus, the reset of mix settings and the choice of tracks to mix. The fixture builds a
 * bare project; the tests add tracks to its list, run a step on a few frames and compare samples
 * and clip counters with exact numbers. The master chain takes its settings and bus buffers from
 * global mixing state, so a test makes its project current before running it, and the fixture
 * saves that state first and restores it last.
 */
#include "audio/MixHelpers.h"
#include "audio/MixSettings.h"
#include "audio/MixingState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace vistrel {
namespace {

    using testing::RunProgram;
    using testing::TempDir;

    // A project record with its tracks held by the test; the mixing state and
    // the aux buses are put back after each test.
    class MixChain : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Copied before the calls below touch global state, so that TearDown can put back what
            // was there before the test.
            saved = TheMixingState();
            project = std::make_unique<ProjektInfo>();
            NewList(&project->tracks, &project->trackCount);
            project->rate = 44100;
            ResetClipCounters();
            // A bus holds two samples per frame, 2 x 4096 = 8192 values, while the setter takes
            // the length in frames. The vectors must not be resized after this, since the mixing
            // code works through the pointers given here.
            bus1.assign(2 * kBusFrames, 0);
            bus2.assign(2 * kBusFrames, 0);
            SetAuxBusBuffers(bus1.data(), bus2.data(), kBusFrames);
        }
        void TearDown() override
        {
            // The settings go while the project still exists, and the saved state is written last,
            // over anything the deletion changed there.
            DeleteMasterMixSettings(*project);
            TheMixingState() = saved;
        }

        SampleInfo& AddTrack(int32_t channels)
        {
            // Each track has its own allocation, so the returned reference and the list links
            // through its node stay valid when a later call makes the vector grow.
            tracks.push_back(std::make_unique<SampleInfo>());
            SampleInfo& t = *tracks.back();
            t.channels = channels;
            AddTail(&project->tracks, &t.node, &project->trackCount);
            return t;
        }

        // A two-channel 16-bit sine made by sox, as raw interleaved samples.
        std::vector<int16_t> SoxSine(int32_t frames)
        {
            std::string const raw = (dir / "sine.raw").string();
            // The trailing s makes the length a count of samples per channel instead of seconds.
            // The two sines go one to each channel, and raw output has no header, so 4000 frames
            // give 16000 bytes.
            EXPECT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", "-e", "signed", "-t", "raw", raw,
                          "synth", std::to_string(frames) + "s", "sine", "440", "sine", "1250" }),
                0);
            std::ifstream in(raw, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<int16_t> samples(bytes.size() / 2);
            std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
            if (samples.size() != size_t(2 * frames))
                ADD_FAILURE() << "sox made " << samples.size() << " samples";
            // A wrong length is reported but does not stop the test, so the vector is brought to
            // full size (zeros at the end) to keep callers from reading past it.
            samples.resize(size_t(2 * frames));
            return samples;
        }

        static constexpr int32_t kBusFrames = 4096;
        MixingState saved;
        std::unique_ptr<ProjektInfo> project;
        std::vector<std::unique_ptr<SampleInfo>> tracks;
        std::vector<int16_t> bus1, bus2;
        TempDir dir;
    };

    TEST_F(MixChain, UnitGainsWithoutBandsLeaveASoxSineByteIdentical)
    {
        // ProcessMasterChain has no project argument: it works with the settings of the project
        // made current here.
        SetPlaybackMixProjekt(project.get());
        std::vector<int16_t> const sine = SoxSine(4000);
        std::vector<int16_t> mixed = sine;
        ProcessMasterChain(mixed.data(), 4000);
        EXPECT_EQ(mixed, sine);
        EXPECT_EQ(TheClipCounters().left + TheClipCounters().right, 0);
    }

    TEST_F(MixChain, MasterGainHalfGivesXTimes32768ShiftedBy16)
    {
        SetPlaybackMixProjekt(project.get());
        MasterMix(*project).masterGainLeft = 0.5f;
        MasterMix(*project).masterGainRight = 0.5f;
        std::vector<int16_t> const sine = SoxSine(4000);
        std::vector<int16_t> mixed = sine;
        ProcessMasterChain(mixed.data(), 4000);
        int changed = 0;
        for (size_t i = 0; i < sine.size(); ++i) {
            // A gain of 0.5 is 32768 in Q16, and the shift rounds towards minus infinity: 3 gives
            // 1, but -3 gives -2.
            ASSERT_EQ(mixed[i], (sine[i] * 32768) >> 16) << i;
            changed += mixed[i] != sine[i];
        }
        // Halving this way leaves a sample unchanged if it is 0 or -1, so over 7000 changes among
        // 8000 samples show that the sine was not near silence.
        EXPECT_GT(changed, 7000);
    }

    // An all-pass band with c1 = c2 = 0 is a delay of two samples, so with
    // k1 = 1, k2 = 0 and input gain 1 the band adds the input of two frames
    // before. The bypass flag skips the bands, and the track chain entirely.
    TEST_F(MixChain, BandsRunUnlessBypassed)
    {
        SetPlaybackMixProjekt(project.get());
        MasterMixSettings& m = MasterMix(*project);
        m.eqBands[2].gain = 3.0f;
        m.eqBandStates[2] = EqBandState { 1.0f, 0, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        std::vector<int16_t> s { 100, -100, 200, -200, 300, -300, 400, -400 };
        std::vector<int16_t> bypassed = s;
        m.flags |= kMasterEqBypass;
        // The bypassed run comes first and leaves the band's history at zero. The next run
        // therefore has nothing to add to its first two frames, then gives 300 + 100 = 400 and 400
        // + 200 = 600.
        ProcessMasterChain(bypassed.data(), 4);
        EXPECT_EQ(bypassed, s);
        m.flags &= ~kMasterEqBypass;
        ProcessMasterChain(s.data(), 4);
        EXPECT_EQ(s, (std::vector<int16_t> { 100, -100, 200, -200, 400, -400, 600, -600 }));

        SampleInfo& track = AddTrack(2);
        DefaultTrackMixSettings(TrackMix(track), true);
        TrackMix(track).eqBands[0].gain = 1.0f;
        TrackMix(track).eqBandStates[0].state = m.eqBandStates[2];
        // The copied state still holds the last inputs of the master run. Its eight history
        // floats, which lie together from leftX1 on, are cleared, or 300 and 400 would be added to
        // the first two frames.
        std::memset(&TrackMix(track).eqBandStates[0].state.leftX1, 0, 8 * sizeof(float));
        std::vector<int16_t> t { 30000, 1, 0, 0, 30000, 1 };
        m.flags |= kMasterEqBypass;
        ProcessTrackChain(project.get(), track, 0, t.data(), 3);
        EXPECT_EQ(t, (std::vector<int16_t> { 30000, 1, 0, 0, 30000, 1 }));
        m.flags &= ~kMasterEqBypass;
        // The bypassed run left the samples as they were, so the same buffer serves again. On the
        // left 30000 + 30000 clamps to 32767 and counts once; on the right 1 + 1 = 2.
        ProcessTrackChain(project.get(), track, 0, t.data(), 3);
        EXPECT_EQ(t, (std::vector<int16_t> { 30000, 1, 0, 0, 32767, 2 }));
        EXPECT_EQ(TheClipCounters().left, 1);
    }

    TEST_F(MixChain, SendPanLaw)
    {
        struct Row {
            int32_t pan, left, right;
        };
        // Gains are Q15, with 32768 as unity. A negative pan keeps the left at 32768 and gives the
        // right 32768 + pan; from 0 up the right is 32768 and the left 32767 - pan, so the centre
        // is one step uneven.
        for (Row r : { Row { -32768, 32768, 0 }, Row { -1, 32768, 32767 }, Row { 0, 32767, 32768 },
                 Row { 32767, 0, 32768 } }) {
            SampleInfo& t = AddTrack(1);
            t.pan = r.pan;
            int32_t l = 0, g = 0;
            SendPanGains(&t, l, g);
            EXPECT_EQ(l, r.left) << r.pan;
            EXPECT_EQ(g, r.right) << r.pan;
        }
        int32_t l = 0, g = 0;
        SendPanGains(nullptr, l, g);
        EXPECT_EQ(l, 32767);
        EXPECT_EQ(g, 32767);

        // Pan -32768 sends a mono track to the left only.
        SampleInfo& hardLeft = *tracks.front();
        std::vector<int16_t> const mono { 1000, -1000, 1000, -1000 };
        SendMonoToAux(&hardLeft, bus1.data(), mono.data(), 4, 32768);
        EXPECT_EQ(std::vector<int16_t>(bus1.begin(), bus1.begin() + 8),
            (std::vector<int16_t> { 1000, 0, -1000, 0, 1000, 0, -1000, 0 }));
    }

    // Full-scale sends into a full-scale bus: the constant-level sends always
    // clamped; the ramps used to wrap (30000 + 30000 became -5536) and now
    // clamp and count in the scratch counter as well.
    TEST_F(MixChain, FullScaleSendsClampAndCountOnePerSample)
    {
        SampleInfo& stereo = AddTrack(2);
        SampleInfo& mono = AddTrack(1);
        // At pan 0 both channels get nearly unit gain, so the mono cases overflow on the left and
        // right alike.
        mono.pan = 0;
        std::vector<int16_t> const loud(8, 32767);
        std::fill(bus1.begin(), bus1.begin() + 8, int16_t(30000));
        AddToAuxBus(bus1.data(), loud.data(), 4, 32767);
        EXPECT_EQ(bus1[0], 32767);
        EXPECT_EQ(TheClipCounters().scratch, 8);

        struct Case {
            const char* name;
            SampleInfo* track;
            bool falling;
        };
        for (Case c : { Case { "stereo rising", &stereo, false }, Case { "mono rising", &mono, false },
                 Case { "stereo falling", &stereo, true }, Case { "mono falling", &mono, true } }) {
            SCOPED_TRACE(c.name);
            ResetClipCounters();
            std::fill(bus1.begin(), bus1.begin() + 8, int16_t(30000));
            std::vector<int16_t> const src(8, 30000);
            // Send levels are doubled into Q15 gains. Even the lowest, 16000, gives 32000: 30000 x
            // 32000 >> 15 = 29296, which on top of 30000 clamps in every frame.
            int32_t const end = c.falling ? SendFallingRampToAux(c.track, bus1.data(), src.data(), 4, 16383, 16000)
                                          : SendRampToAux(c.track, bus1.data(), src.data(), 4, 16000, 16383);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(bus1[size_t(i)], 32767) << i;
            EXPECT_EQ(TheClipCounters().scratch, 8);
            // The return value is the end gain in Q31, exactly the target and not a sum of rounded
            // steps. 2 x 16383 x 65536 still fits in 32 bits; a level of 16384 would give 2^31,
            // one too many.
            EXPECT_EQ(end, c.falling ? 2 * 16000 * 65536 : 2 * 16383 * 65536);
        }
    }

    // Two tracks fading down both stay audible on the bus: a falling ramp
    // adds like a rising one.
    TEST_F(MixChain, FallingRampAddsIntoTheBus)
    {
        SampleInfo& stereo = AddTrack(2);
        std::vector<int16_t> const src { 1000, 2000, 1000, 2000 };
        // The target level 0 belongs to the frame after the last, so two frames get the full and
        // the half gain. If the second send stored instead of adding, the bus would hold 1000,
        // 2000, 500, 1000.
        SendFallingRampToAux(&stereo, bus1.data(), src.data(), 2, 16384, 0);
        SendFallingRampToAux(&stereo, bus1.data(), src.data(), 2, 16384, 0);
        // Gains 32768 then 16384: 1000 and 500 per send, twice.
        EXPECT_EQ(std::vector<int16_t>(bus1.begin(), bus1.begin() + 4), (std::vector<int16_t> { 2000, 4000, 1000, 2000 }));
    }

    TEST_F(MixChain, AuxReturnAddsTheBusAndClearsIt)
    {
        SetPlaybackMixProjekt(project.get());
        std::fill(bus1.begin(), bus1.begin() + 8, int16_t(20000));
        std::vector<int16_t> mix(8, 20000);
        ProcessMasterChain(mix.data(), 4);
        EXPECT_EQ(mix, std::vector<int16_t>(8, 32767));
        EXPECT_EQ(TheClipCounters().left, 4);
        EXPECT_EQ(TheClipCounters().right, 4);
        // Sends add to what the bus holds, so a block left in place would be heard again in the
        // next one.
        EXPECT_EQ(std::vector<int16_t>(bus1.begin(), bus1.begin() + 8), std::vector<int16_t>(8, 0));
    }

    TEST_F(MixChain, ResetGivesTheDefaultsAndFreeingLeavesTheFallbackCurrent)
    {
        SampleInfo& mono = AddTrack(1);
        SampleInfo& stereo = AddTrack(2);
        // Values unlike the defaults, so that the checks below can tell a reset from fields nobody
        // touched.
        mono.pan = stereo.pan = 77;
        mono.volume = 5;
        ResetMixSettings(*project);
        EXPECT_EQ(mono.pan, -32768);
        EXPECT_EQ(stereo.pan, 0);
        EXPECT_EQ(mono.volume, 32767);
        EXPECT_EQ(TrackMix(mono).flags, kTrackMixAudible);
        EXPECT_EQ(TrackMix(stereo).panFactor, 1.0f);
        EXPECT_EQ(TrackMix(mono).eqBands[2].frequency, 10000.0f);
        MasterMixSettings& m = MasterMix(*project);
        EXPECT_EQ(m.flags, kMasterDefaultFlags); // the first track is mono
        EXPECT_EQ(m.reverb.reverbTimeMs, 1500.0f);

        SetPlaybackMixProjekt(project.get());
        EXPECT_EQ(TheMixingState().currentMaster, &m);
        m.flags |= kMasterAux1Reverb;
        m.flags &= ~kMasterAux1ReverbOff;
        // Called again because the reverb was switched on after the first call; the delay memory
        // is expected once the project is made current with the new flags.
        SetPlaybackMixProjekt(project.get());
        EXPECT_NE(m.reverb.delayMemory, nullptr);
        // Frees the buffers but not the settings, so m can still be read below. The current master
        // must move to the fallback, which keeps its defaults although the project's flags were
        // changed.
        FreeProjektMixBuffers(*project);
        EXPECT_EQ(TheMixingState().currentMaster, &FallbackMasterMix());
        EXPECT_EQ(m.reverb.delayMemory, nullptr);
        EXPECT_EQ(FallbackMasterMix().flags, kMasterDefaultFlags);
        EXPECT_EQ(FallbackMasterMix().masterGainLeft, 1.0f);
    }

    // Playback arrangement mode 1 mixes every track; any other mode only the
    // tracks whose output key is the selector asked for. The arranger's
    // layout (timeline 0, storyboard 2 and 3) has no say.
    TEST_F(MixChain, TrackIsMixedInModeOneOrByItsSelector)
    {
        struct Case {
            int32_t mode;
            int32_t layout;
            int32_t trackSelector;
            int32_t selector;
            bool mixed;
        };
        // A selector of -1 is compared like other numbers and is no wildcard: -1 against -1 is
        // mixed, 1 against -1 is not.
        Case const cases[] = {
            { 1, 0, 0, 0, true },
            { 1, 0, 3, 0, true },
            { 1, 0, -1, 7, true },
            { 1, 3, 3, 0, true },
            { 1, 2, -1, 7, true },
            { 0, 0, 0, 0, true },
            { 0, 0, 2, 2, true },
            { 0, 0, 2, 3, false },
            { 0, 1, 2, 3, false },
            { 2, 0, 0, 1, false },
            { 3, 3, -1, -1, true },
            { 3, 1, 1, -1, false },
        };
        SampleInfo& track = AddTrack(2);
        for (Case const& c : cases) {
            project->playbackArrangementMode = c.mode;
            project->arrangerMode = c.layout;
            TrackMix(track).outputAssignment = c.trackSelector;
            EXPECT_EQ(IsTrackMixed(project.get(), &track, c.selector), c.mixed)
                << "mode " << c.mode << ", layout " << c.layout << ", track selector " << c.trackSelector
                << ", selector " << c.selector;
        }
    }

} // namespace
} // namespace vistrel
