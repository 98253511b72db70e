// An object's effects baked into the audio of a wave project: every track
// gets its rendering (a stereo track both channels, each track of a left and
// right pair its own, 8-bit and float tracks converted), and a rendering
// that cannot be done is reported, not taken for success. Through the
// document: the apply-effects command renders the selected object into a
// new source, and a quick effect preset bakes its effects into the sound and
// takes them off the object only when the rendering succeeded.

#include "audio/tests/BakingFixture.h"
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/AudioFXMainTavu.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackControl.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/EffectRiff.h"
#include "editing/DocumentCommands.h"
#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/ObjectProcessing.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::PlaybackTest;
    using vistrel::testing::ReadBytes;
    using vistrel::testing::RunProgram;

    constexpr int32_t kFrames = 30000;

    class ObjectEffectBakingTest : public testing::BakingTest {
    protected:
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

        // The stereo sound dropped on `slideshow` and selected as a user
        // drags a selection over it.
        PlayListEntry* DropSound(ProjektInfo* slideshow)
        {
            wave = PathOf("source.wav");
            EXPECT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", wave, "synth",
                          std::to_string(kFrames) + "s", "sine", "300", "sine", "1200", "vol", "0.3" }),
                0);
            PlayListEntry* e = InsertFileAtPosition(wave, wave.c_str(), 1, 0, slideshow, kInsertAll, true, 0, 1);
            EXPECT_NE(e, nullptr);
            if (e)
                TrackObjectOperation(FindTrackOfEntry(e), e->start, e->end, TrackOperation::SelectOverlapping);
            return e;
        }

        // The karaoke stereo effect, switched on, in chain 1 of a new pair.
        static CAudioEffect* KaraokeOn(PlayListEntry* object)
        {
            CreateObjectFxPair(object, nullptr, 0);
            CAudioEffect* karaoke = CreateAudioEffect(171);
            karaoke->ApplyPreset(8); // "Karaoke"
            karaoke->SetOn(true, true, false);
            static_cast<CAudioEffChain*>(ObjectFxPair(*object)[1])->Append(karaoke);
            return karaoke;
        }

        // What sox makes of the source with the karaoke mix (left - right
        // and right - left, each 4/3).
        std::vector<int16_t> SoxKaraoke()
        {
            std::string const raw = PathOf("karaoke.raw");
            EXPECT_EQ(RunProgram({ "sox", "-D", wave, "-t", "raw", "-e", "signed", "-b", "16", raw, "remix",
                          "1v1.3333333,2v-1.3333333", "2v1.3333333,1v-1.3333333" }),
                0);
            std::vector<uint8_t> const bytes = ReadBytes(raw);
            std::vector<int16_t> values(bytes.size() / 2);
            std::memcpy(values.data(), bytes.data(), values.size() * 2);
            return values;
        }

        // The interleaved values the object's source track holds.
        static std::vector<int16_t> SourceTrackValues(const PlayListEntry* object)
        {
            std::vector<float> const f = TrackValues(object->sourceTrack);
            return std::vector<int16_t>(f.begin(), f.end());
        }

        static int32_t LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
        {
            int32_t worst = a.size() == b.size() ? 0 : 65536;
            for (size_t i = 0; i < a.size() && i < b.size(); ++i)
                worst = std::max(worst, std::abs(int32_t(a[i]) - int32_t(b[i])));
            return worst;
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

        std::string wave;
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

    TEST_F(ObjectEffectBakingTest, TheApplyEffectsCommandRendersTheSelectedObjectIntoANewSource)
    {
        document = OpenShow();
        ASSERT_NE(document, nullptr);
        PlayListEntry* sound = DropSound(document->Projekt());
        ASSERT_NE(sound, nullptr);
        ASSERT_TRUE(sound->flags & kEntrySelected);
        KaraokeOn(sound);
        ProjektInfo* const before = sound->sourceProjekt;
        bool const fileBacked = (before->sampleFlags & kSampleInFile) != 0;
        int32_t const length = before->length;
        std::vector<int16_t> const original = SourceTrackValues(sound);
        int32_t const changes = document->Projekt()->changeCounter;

        EXPECT_TRUE(QueryDocumentCommand(*document, 3031).enabled);
        EXPECT_TRUE(DispatchDocumentCommand(*document, 3031));

        // The object plays a new numbered project holding its sound with the
        // effects, as sox mixes it; the old source, no longer played, is
        // closed.
        ASSERT_NE(sound->sourceProjekt, before);
        std::string const numbered = std::string("source000") + (fileBacked ? ".hdp" : ".wav");
        EXPECT_STREQ(sound->sourceProjekt->name, numbered.c_str());
        EXPECT_EQ(sound->sourceProjekt->length, length);
        EXPECT_LE(LargestDifference(SourceTrackValues(sound), SoxKaraoke()), 1);
        EXPECT_GT(LargestDifference(SourceTrackValues(sound), original), 1000);
        EXPECT_TRUE(SourceTrackValues(sound).size() == original.size());
        // The command alone keeps the effects and the selection.
        EXPECT_NE(ObjectFxPair(*sound), nullptr);
        EXPECT_TRUE(sound->flags & kEntrySelected);
        EXPECT_TRUE(sound->flags & kEntryChanged);
        EXPECT_EQ(document->Projekt()->changeCounter, changes + 1);
    }

    // The skin of a test: its description file names the quick presets.
    class PresetSkin final : public DocumentWindowService {
    public:
        std::string SkinDescriptionFile() override { return file; }
        std::string file;
    };

    TEST_F(ObjectEffectBakingTest, AQuickPresetBakesItsEffectsAndTakesThemOffOnlyWhenTheyRendered)
    {
        ui::ScriptedRequesters requesters;
        PresetSkin skin;
        skin.file = PathOf("Surface.ini");
        {
            std::ofstream ini(skin.file);
            ini << "[AUDIO_FX_PRESET]\nAudioFX_01=Karaoke.fxp\n";
        }
        RegisterDocumentWindowService(&skin);
        // The preset: a master effects file whose chains hold the karaoke
        // effect, as the effect writer stores them.
        {
            PlayListEntry model {};
            KaraokeOn(&model);
            EffectRiffWriter list;
            ASSERT_TRUE(WriteEffectArray(list, ObjectFxPair(model), 2));
            FreeObjectFxPair(&model);
            std::vector<uint8_t> body = { 'P', 'R', 'D', 'L', 'M', 'A', 'F', 'X', 0, 0, 0, 0 };
            body.insert(body.end(), list.bytes.begin(), list.bytes.end());
            uint32_t const size = uint32_t(body.size());
            std::filesystem::create_directories(ProgramFolder() / "fx-preset");
            std::ofstream out(ProgramFolder() / "fx-preset" / "Karaoke.fxp", std::ios::binary);
            out.write("RIFF", 4);
            for (int i = 0; i < 4; ++i)
                out.put(char((size >> (8 * i)) & 0xFF));
            out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
        }

        document = OpenShow();
        ASSERT_NE(document, nullptr);
        PlayListEntry* sound = DropSound(document->Projekt());
        ASSERT_NE(sound, nullptr);
        ProjektInfo* const before = sound->sourceProjekt;
        std::vector<int16_t> const original = SourceTrackValues(sound);

        // Without the playback subsystem's object fill function nothing can
        // be rendered: the effects stay on the object, its sound stays, and
        // the user is told.
        InstallOfflineObjectRendering(false);
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33771));
        InstallOfflineObjectRendering(true);
        EXPECT_EQ(sound->sourceProjekt, before);
        EXPECT_TRUE(SourceTrackValues(sound) == original);
        ASSERT_NE(ObjectFxPair(*sound), nullptr);
        std::string labels;
        DescribeObjectEffects(labels, *sound);
        EXPECT_EQ(labels, "  STEREOFX");
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text,
            "The effects could not be rendered into the sound of the object. The object keeps them.");

        // Rendered: the sound holds the effects and the object has none left.
        SetObjectVolumeDb(sound, 6.0, false); // a volume of its own goes back to 0 dB
        EXPECT_GT(sound->volume, 65535);
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33771));
        EXPECT_NE(sound->sourceProjekt, before);
        EXPECT_LE(LargestDifference(SourceTrackValues(sound), SoxKaraoke()), 1);
        EXPECT_EQ(ObjectFxPair(*sound), nullptr);
        EXPECT_EQ(sound->volume, 65535);
        EXPECT_EQ(requesters.Shown().size(), 1u);
        RegisterDocumentWindowService(nullptr);
    }

} // namespace
} // namespace vistrel
