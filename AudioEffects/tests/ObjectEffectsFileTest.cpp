// Effects of slideshow objects and of the master as the user meets them:
// saved with the slideshow and loaded again, a damaged pair left out with a
// message, and an effect preset dropped on a sound.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectPersistence.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/testing/FrozenClock.h"
#include "platform/ByteOrder.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/testing/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    CAudioEffChain* ChainOfPair(CAudioEffect** pair, int i) { return static_cast<CAudioEffChain*>(pair[i]); }

    // A volume at `leftDb` in chain 1 of the object's pair.
    void GiveVolume(PlayListEntry* object, float leftDb)
    {
        CreateObjectFxPair(object, nullptr, 0);
        CAudioEffect* volume = CreateAudioEffect(192);
        volume->SetParameterValue(0, leftDb);
        ChainOfPair(ObjectFxPair(*object), 1)->Append(volume);
    }

    class ObjectEffectsFileTest : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            InstallAudioEffectsService(true);
        }
        void TearDown() override
        {
            CurrentProjekt = nullptr;
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                AsProjekt(n)->changeCounter = 0;
            // Loaded slideshows have windowless documents of their own; those
            // the test made have none and go with the fixture.
            ui::ScriptedRequesters requesters;
            CloseAllProjekts();
            for (const auto& shown : requesters.Shown())
                ADD_FAILURE() << "asked on closing: " << shown.text;
            SlideshowPlacingTest::TearDown();
            InstallAudioEffectsService(false);
        }

        // A slideshow with one sound on track 1 at 0.
        ProjektInfo* Show()
        {
            ProjektInfo* show = NewShow(2);
            std::string const wav = testing::SoxSine(dir, "voice.wav", 44100, 1, 1.0);
            sound = InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
            EXPECT_NE(sound, nullptr);
            return show;
        }

        ProjektInfo* Load(const std::filesystem::path& path)
        {
            for (ProjektInfo* p : slideshows)
                std::snprintf(p->name, sizeof p->name, "%s", "before.dsq");
            return LoadProjekt(path.string(), 0, false);
        }

        static PlayListEntry* SoundOf(ProjektInfo* show)
        {
            auto* track = reinterpret_cast<SampleInfo*>(NextNode(FirstNode(&show->tracks)));
            return reinterpret_cast<PlayListEntry*>(FirstNode(&track->playList));
        }

        PlayListEntry* sound = nullptr;
    };

    TEST_F(ObjectEffectsFileTest, ObjectAndMasterEffectsSurviveASaveALoadAndASave)
    {
        testing::FrozenClock clock;
        ProjektInfo* show = Show();
        GiveVolume(sound, -9.0f);
        CreateProjectFxPair(show);
        ASSERT_NE(ProjectFxPair(*show), nullptr);

        auto const first = dir / "first.dsq";
        auto const second = dir / "second.dsq";
        ASSERT_EQ(SaveProjektFile(show, first.string(), 0, 0), 1);
        ProjektInfo* loaded = Load(first);
        ASSERT_NE(loaded, nullptr);
        CAudioEffect** pair = ObjectFxPair(*SoundOf(loaded));
        ASSERT_NE(pair, nullptr);
        ASSERT_EQ(ChainOfPair(pair, 1)->GetMemberCount(), 1);
        EXPECT_FLOAT_EQ(ChainOfPair(pair, 1)->MemberAt(0)->GetParameterValue(0), -9.0f);
        EXPECT_EQ(ChainOfPair(pair, 0)->GetMemberCount(), 0);
        EXPECT_NE(ProjectFxPair(*loaded), nullptr);

        std::snprintf(loaded->name, sizeof loaded->name, "%s", "second.dsq");
        ASSERT_EQ(SaveProjektFile(loaded, second.string(), 0, 0), 1);
        std::vector<uint8_t> const a = ReadFileBytes(first), b = ReadFileBytes(second);
        auto const differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        EXPECT_TRUE(a == b) << a.size() << " and " << b.size() << " bytes, first difference at "
                            << (differ.first - a.begin());
    }

    // A sound with the default pair every object gets: after a save and a
    // load the pair holds every default member the program makes (the
    // compressor, equaliser and enhancer; the reverb, echo and volume
    // meter), and the loaded slideshow saves to the same bytes.
    TEST_F(ObjectEffectsFileTest, TheDefaultPairSurvivesASaveALoadAndASave)
    {
        testing::FrozenClock clock;
        ProjektInfo* show = Show();
        CreateObjectFxPair(sound, nullptr, -1);
        auto const first = dir / "first.dsq";
        auto const second = dir / "second.dsq";
        ASSERT_EQ(SaveProjektFile(show, first.string(), 0, 0), 1);
        ProjektInfo* loaded = Load(first);
        ASSERT_NE(loaded, nullptr);
        CAudioEffect** pair = ObjectFxPair(*SoundOf(loaded));
        ASSERT_NE(pair, nullptr);
        auto types = [](CAudioEffChain* chain) {
            std::vector<int32_t> ids;
            for (int32_t i = 0; i < chain->GetMemberCount(); ++i)
                ids.push_back(chain->MemberAt(i)->GetTypeId());
            return ids;
        };
        EXPECT_EQ(types(ChainOfPair(pair, 0)), (std::vector<int32_t> { 203, 84, 101, 171 }));
        EXPECT_EQ(types(ChainOfPair(pair, 1)), (std::vector<int32_t> { 24, 46, 191 }));

        std::snprintf(loaded->name, sizeof loaded->name, "%s", "second.dsq");
        ASSERT_EQ(SaveProjektFile(loaded, second.string(), 0, 0), 1);
        std::vector<uint8_t> const a = ReadFileBytes(first), b = ReadFileBytes(second);
        auto const differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        EXPECT_TRUE(a == b) << a.size() << " and " << b.size() << " bytes, first difference at "
                            << (differ.first - a.begin());
    }

    TEST_F(ObjectEffectsFileTest, ADamagedPairLoadsWithoutItsEffectsAndSaysSo)
    {
        testing::FrozenClock clock;
        ProjektInfo* show = Show();
        GiveVolume(sound, -9.0f);
        int64_t const start = sound->start, end = sound->end;
        auto const path = dir / "damaged.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);

        // The first chunk inside the object's LIST "AUFX" gets an id no
        // reader knows; its size stays, so the file's structure holds.
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        std::string const text(bytes.begin(), bytes.end());
        size_t const at = text.find("AUFX");
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(text.substr(at + 4, 4), "LIST");
        std::copy_n("JUNK", 4, bytes.begin() + std::ptrdiff_t(at + 4));
        WriteBytes(path, bytes);

        ui::ScriptedRequesters requesters;
        ProjektInfo* loaded = Load(path);
        ASSERT_NE(loaded, nullptr);
        PlayListEntry* object = SoundOf(loaded);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(ObjectFxPair(*object), nullptr);
        EXPECT_EQ(object->start, start);
        EXPECT_EQ(object->end, end);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, TableText(1824));
    }

    // Damage that only the effects hold: a parameter of the volume that no
    // effect knows, and the effects' size running past the end of the file.
    // Either way the slideshow loads without the effects, says so once, and
    // keeps everything else: both sounds in their places.
    TEST_F(ObjectEffectsFileTest, DamagedEffectsInsideAnObjectLoadWithoutThemAndSaySo)
    {
        testing::FrozenClock clock;
        ProjektInfo* show = Show();
        GiveVolume(sound, -9.0f);
        std::string const wav = testing::SoxSine(dir, "second.wav", 44100, 1, 1.0);
        PlayListEntry* second = InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
        ASSERT_NE(second, nullptr);
        GiveVolume(second, -3.0f);
        auto objectsOf = [](ProjektInfo* p) {
            auto* track = reinterpret_cast<SampleInfo*>(NextNode(FirstNode(&p->tracks)));
            std::vector<PlayListEntry*> objects;
            for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n))
                objects.push_back(reinterpret_cast<PlayListEntry*>(n));
            return objects;
        };
        auto volumeOf = [](const PlayListEntry* o) { return ChainOfPair(ObjectFxPair(*o), 1)->MemberAt(0)->GetParameterValue(0); };
        std::vector<PlayListEntry*> const made = objectsOf(show);
        ASSERT_EQ(made.size(), 2u);
        auto const path = dir / "effects.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        std::vector<uint8_t> const saved = ReadFileBytes(path);
        std::string const text(saved.begin(), saved.end());
        // The effects of the track's second object: the second LIST "AUFX"
        // of the file (the objects come in track order, before anything of
        // the master).
        std::vector<size_t> lists;
        for (size_t at = text.find("AUFX"); at != std::string::npos; at = text.find("AUFX", at + 4))
            if (at >= 8 && text.compare(at - 8, 4, "LIST") == 0)
                lists.push_back(at - 8);
        ASSERT_GE(lists.size(), 2u);
        size_t const list = lists[1];
        size_t const parameter = text.find("AFXP", list);
        ASSERT_NE(parameter, std::string::npos);

        struct Damage {
            const char* what;
            size_t at;
            uint32_t value;
        } const damages[] = {
            { "a parameter id no effect knows", parameter + 8, 0x7FFF },
            { "the list's size past the end of the file", list + 4, uint32_t(saved.size()) },
        };
        for (const Damage& damage : damages) {
            SCOPED_TRACE(damage.what);
            std::vector<uint8_t> bytes = saved;
            StoreLe32(bytes.data() + damage.at, damage.value);
            auto const damaged = dir / "damaged.dsq";
            WriteBytes(damaged, bytes);
            ui::ScriptedRequesters requesters;
            ProjektInfo* loaded = Load(damaged);
            ASSERT_NE(loaded, nullptr);
            std::vector<PlayListEntry*> const objects = objectsOf(loaded);
            ASSERT_EQ(objects.size(), 2u);
            for (size_t i = 0; i < objects.size(); ++i) {
                EXPECT_EQ(objects[i]->start, made[i]->start) << i;
                EXPECT_EQ(objects[i]->end, made[i]->end) << i;
                EXPECT_STREQ(objects[i]->sourceProjekt->name, made[i]->sourceProjekt->name) << i;
            }
            // The first object's effects were whole and are there.
            ASSERT_NE(ObjectFxPair(*objects[0]), nullptr);
            EXPECT_FLOAT_EQ(volumeOf(objects[0]), volumeOf(made[0]));
            EXPECT_EQ(ObjectFxPair(*objects[1]), nullptr);
            ASSERT_EQ(requesters.Shown().size(), 1u);
            EXPECT_EQ(requesters.Shown()[0].text, TableText(1824));
            CurrentProjekt = nullptr;
            loaded->changeCounter = 0;
            CloseAllProjekts();
        }
    }

    // An object preset as the program stores one: a "PRDL" form with the
    // "SAFX" header and an object list that holds the object's LIST "AUFX".
    std::vector<uint8_t> ObjectPreset(const PlayListEntry& donor)
    {
        EffectRiffWriter file;
        size_t const form = file.Open(EffectFourCC('R', 'I', 'F', 'F'));
        file.WriteU32(EffectFourCC('P', 'R', 'D', 'L'));
        uint8_t header[kSlideshowHeaderBytes];
        StoreSlideshowHeader(SlideshowHeader {}, header);
        file.Chunk(EffectFourCC('S', 'A', 'F', 'X'), header, sizeof header);
        size_t const objects = file.OpenList(EffectFourCC('o', 'b', 'j', 's'));
        EXPECT_TRUE(WriteObjectAudioFx(file, donor));
        file.Close(objects);
        file.Close(form);
        return file.bytes;
    }

    TEST_F(ObjectEffectsFileTest, APresetDroppedOnASoundGivesItThePresetsEffects)
    {
        ProjektInfo* show = Show();
        PlayListEntry donor {};
        GiveVolume(&donor, -20.0f);
        auto const path = dir / "Quiet.afx";
        WriteBytes(path, ObjectPreset(donor));
        FreeObjectFxPair(&donor);
        ASSERT_EQ(ObjectFxPair(*sound), nullptr);

        ui::ScriptedRequesters requesters;
        EXPECT_EQ(InsertFileAtPosition(path.string(), nullptr, 1, 100, show, kInsertAll, true, 0, 0), nullptr);

        for (const auto& shown : requesters.Shown())
            ADD_FAILURE() << shown.text;
        CAudioEffect** pair = ObjectFxPair(*sound);
        ASSERT_NE(pair, nullptr);
        ASSERT_EQ(ChainOfPair(pair, 1)->GetMemberCount(), 1);
        EXPECT_EQ(ChainOfPair(pair, 1)->MemberAt(0)->GetTypeId(), 192);
        EXPECT_FLOAT_EQ(ChainOfPair(pair, 1)->MemberAt(0)->GetParameterValue(0), -20.0f);
    }

} // namespace
} // namespace vistrel
