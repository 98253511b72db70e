// An object's effects baked into the audio of a wave project: every track
// gets its rendering (a stereo track both channels, each track of a left and
// right pair its own, 8-bit and float tracks converted), and a rendering
// that cannot be done is reported, not taken for success.

#include "audio/tests/PlaybackFixture.h"
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/AudioFXMainTavu.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "audio/ObjectRendering.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::PlaybackTest;
    using vistrel::testing::ReadBytes;
    using vistrel::testing::RunProgram;

    constexpr int32_t kFrames = 30000;

    class ObjectEffectBakingTest : public PlaybackTest {
    protected:
        void SetUp() override
        {
            PlaybackTest::SetUp();
            RegisterEditingServices();
            InstallAudioEffectsService(true);
            InstallOfflineObjectRendering(true);
            savedOptions = RunTimeOptionWord();
            Settings().MaxWaveLen = 100000000;
            Settings().HDDirectory = PathOf("") + "/";
            RunTimeOptionWord() = kRunTimeFollowSourceRate;
        }

        void TearDown() override
        {
            ReleaseMixReadPointers();
            if (show)
                DeleteProjekt(show);
            while (ListNode* n = FirstNode(&Engine()->waveProjekts))
                DeleteProjekt(AsProjekt(n));
            InstallOfflineObjectRendering(false);
            InstallAudioEffectsService(false);
            RegisterEditingService(nullptr);
            RunTimeOptionWord() = savedOptions;
            PlaybackTest::TearDown();
        }

        // A stereo sound (left and right differ) dropped on a slideshow,
        // with a volume in chain 0 of its pair.
        PlayListEntry* SoundWithEffects()
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Show.DSQ";
            info.tracks = 2;
            show = CreateProjekt(&info, 0);
            wave = PathOf("source.wav");
            EXPECT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", wave, "synth",
                          std::to_string(kFrames) + "s", "sine", "300", "sine", "1200", "vol", "0.7" }),
                0);
            PlayListEntry* e = InsertFileAtPosition(wave, wave.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
            EXPECT_NE(e, nullptr);
            CreateObjectFxPair(e, nullptr, 0);
            static_cast<CAudioEffChain*>(ObjectFxPair(*e)[0])->Append(CreateAudioEffect(192));
            return e;
        }

        // The source's interleaved values as sox reads them.
        std::vector<int16_t> SourceValues()
        {
            std::string const raw = PathOf("source.raw");
            EXPECT_EQ(RunProgram({ "sox", wave, "-t", "raw", "-e", "signed", "-b", "16", raw }), 0);
            std::vector<uint8_t> const bytes = ReadBytes(raw);
            std::vector<int16_t> values(bytes.size() / 2);
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            return values;
        }

        // A silent wave project of `tracks` tracks of `bits` bits.
        ProjektInfo* Target(const char* name, int32_t tracks, int32_t bits, bool stereo)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.kind = kProjektWave;
            info.name = name;
            info.tracks = tracks;
            info.bits = bits;
            info.windowFlag = 0;
            info.sampleFlags = kSampleInMemory | (stereo ? kSampleStereo : 0);
            info.length = kFrames;
            ProjektInfo* target = CreateProjekt(&info, 0);
            EXPECT_NE(target, nullptr);
            return target;
        }

        static std::vector<float> TrackValues(SampleInfo* track)
        {
            std::vector<float> values(size_t(track->length));
            VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
            EXPECT_EQ(ReadFloatSamples(p, values.data(), int64_t(values.size())), int64_t(values.size()));
            DeleteVPointer(p, __FILE__, __LINE__);
            return values;
        }

        ProjektInfo* show = nullptr;
        std::string wave;
        int32_t savedOptions = 0;
    };

    TEST_F(ObjectEffectBakingTest, EveryTrackGetsTheRenderingInItsOwnWidth)
    {
        PlayListEntry* sound = SoundWithEffects();
        ASSERT_NE(sound, nullptr);
        std::vector<int16_t> const source = SourceValues();
        ASSERT_EQ(source.size(), size_t(2 * kFrames));

        struct Case {
            const char* what;
            int32_t tracks, bits;
            bool stereo;
            int32_t flags[2]; ///< set on each track: the left and right of a pair
        } const cases[] = {
            { "one stereo 16-bit track", 1, 16, true, { 0, 0 } },
            { "a left and a right track", 2, 16, false, { kSampleLeft, kSampleRight } },
            { "one mono 8-bit track", 1, 8, false, { 0, 0 } },
            { "one mono float track", 1, 32, false, { 0, 0 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ProjektInfo* target = Target(c.what, c.tracks, c.bits, c.stereo);
            ASSERT_NE(target, nullptr);
            int32_t t = 0;
            for (ListNode* n = FirstNode(&target->tracks); n; n = NextNode(n))
                reinterpret_cast<SampleInfo*>(n)->sampleFlags |= c.flags[t++];

            EXPECT_TRUE(ApplyObjectEffects(target, sound, false));
            EXPECT_EQ(sound->flags2 & kEntryRenderingEffects, 0u);

            t = 0;
            for (ListNode* n = FirstNode(&target->tracks); n; n = NextNode(n), ++t) {
                auto* track = reinterpret_cast<SampleInfo*>(n);
                std::vector<float> const got = TrackValues(track);
                std::vector<float> want;
                for (int32_t f = 0; f < kFrames; ++f) {
                    if (c.stereo) {
                        want.push_back(source[size_t(2 * f)]);
                        want.push_back(source[size_t(2 * f + 1)]);
                    } else {
                        int16_t const v = source[size_t(2 * f + (c.flags[t] == kSampleRight ? 1 : 0))];
                        // An 8-bit track keeps the upper byte.
                        want.push_back(c.bits == 8 ? float(v >> 8) : float(v));
                    }
                }
                ASSERT_EQ(got.size(), want.size());
                EXPECT_TRUE(got == want) << "track " << t;
            }
            DeleteProjekt(target);
        }
    }

    TEST_F(ObjectEffectBakingTest, ARenderingThatCannotBeDoneIsReported)
    {
        PlayListEntry* sound = SoundWithEffects();
        ASSERT_NE(sound, nullptr);
        ProjektInfo* target = Target("target", 1, 16, true);
        // Without the playback subsystem's fill function nothing renders.
        std::vector<float> const before = TrackValues(FirstTrack(target));
        InstallOfflineObjectRendering(false);
        EXPECT_FALSE(ApplyObjectEffects(target, sound, false));
        EXPECT_TRUE(TrackValues(FirstTrack(target)) == before);
        InstallOfflineObjectRendering(true);
        // Nor for an object without effects.
        FreeObjectFxPair(sound);
        EXPECT_FALSE(ApplyObjectEffects(target, sound, false));
        EXPECT_FALSE(ApplyObjectEffects(nullptr, sound, false));
        EXPECT_FALSE(ApplyObjectEffects(target, nullptr, false));
    }

} // namespace
} // namespace vistrel
