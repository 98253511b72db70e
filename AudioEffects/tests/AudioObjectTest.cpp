// Audio objects over a sound of a slideshow and over its master: the slots,
// the channel gains, the effects files and the backups an editor takes.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/EffectPairs.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/testing/FrozenClock.h"
#include "platform/testing/FileBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace vistrel {
namespace {

    // Gives each test a slideshow with one sound that already has its pair of effect chains. The
    // audio objects under test are views over that sound or over the slideshow, so the tests
    // change values through the object and then look at the entry, the chains or the saved file to
    // see what arrived.
    class AudioObjectTest : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            // The base comes first because the sound file is written to its directory. The effects
            // service has to be installed before the pair of chains is created.
            SlideshowPlacingTest::SetUp();
            InstallAudioEffectsService(true);
            show = NewShow(2);
            std::string const wav = testing::SoxSine(dir, "voice.wav", 44100, 1, 1.0);
            sound = InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
            ASSERT_NE(sound, nullptr);
            CreateObjectFxPair(sound, nullptr, -1);
        }
        void TearDown() override
        {
            // The service stays installed while the base tears down, and is taken out only after
            // that.
            SlideshowPlacingTest::TearDown();
            InstallAudioEffectsService(false);
        }

        // Finds the sound again from the slideshow, as the first entry of the second track.
        // Restoring a backup can put other objects in the lists, so the pointer from SetUp is not
        // to be used after that. The casts rely on the list node lying at the start of both
        // structures.
        PlayListEntry* Sound() const
        {
            auto* track = reinterpret_cast<SampleInfo*>(NextNode(FirstNode(&show->tracks)));
            return reinterpret_cast<PlayListEntry*>(FirstNode(&track->playList));
        }

        // Saves the slideshow and returns the file's bytes, so that two states can be compared as
        // a whole, including values that no test reads one by one.
        std::vector<uint8_t> Saved(const char* name)
        {
            auto const path = dir / name;
            EXPECT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
            return ReadFileBytes(path);
        }

        // The caller owns the object but not the entry behind it. A second object may be made
        // while an earlier one still lives, as the backup test does.
        std::unique_ptr<CAudioObject> ObjectOf(PlayListEntry* entry)
        {
            return std::unique_ptr<CAudioObject>(CreateAudioObject(kAudioObjectEntry, entry));
        }

        // A value of the slot's parameter a quarter or three quarters up its range.
        static float Within(CAudioObject& object, int32_t slot, int32_t id, float part)
        {
            float lo = 0, hi = 0, def = 0;
            // EXPECT is used since the ASSERT macros need a function without a return value. With
            // a range of 2 to 10 and a part of 0.25 the result is 4.
            EXPECT_EQ(object.GetSlotParameterInfo(slot, id, &lo, &hi, &def), 1);
            return lo + (hi - lo) * part;
        }

        ProjektInfo* show = nullptr;
        // Good until a backup is restored; use Sound() from then on.
        PlayListEntry* sound = nullptr;
    };

    TEST_F(AudioObjectTest, SlotsStartEmptyAndFillOneByOneOrAllAtOnce)
    {
        EXPECT_EQ(CreateAudioObject(1, sound), nullptr);
        EXPECT_EQ(CreateAudioObject(kAudioObjectEntry, nullptr), nullptr);
        auto object = ObjectOf(sound);
        // An update of all slots fills none that is empty, even though the pair exists.
        object->UpdateStandardSlots(kAllStandardSlots, false);
        for (int32_t i = 0; i < kStandardSlotCount; ++i)
            EXPECT_EQ(object->GetSlotEffect(i), nullptr) << i;
        // An empty slot answers each question with a fixed value and not with a failure: only the
        // top bit in the state word, type 3, the largest float as parameter value, -1 as count and
        // an empty but valid name.
        EXPECT_EQ(object->GetSlotStateWord(kSlotReverb), 0x80000000u);
        EXPECT_EQ(object->GetSlotTypeId(kSlotReverb), 3);
        EXPECT_EQ(object->GetSlotParameterValue(kSlotReverb, 0), 3.4028235e38f);
        EXPECT_EQ(object->GetSlotParameterCount(kSlotReverb), -1);
        EXPECT_STREQ(object->GetSlotName(kSlotReverb), "");

        object->UpdateStandardSlots(kSlotReverb, false);
        ASSERT_NE(object->GetSlotEffect(kSlotReverb), nullptr);
        EXPECT_EQ(object->GetSlotTypeId(kSlotReverb), 24);
        EXPECT_EQ(object->GetSlotEffect(kSlotEcho), nullptr);

        // A rebuild of all refreshes only the slots that were filled; one by
        // one every slot finds the first effect of its group in the pair.
        object->UpdateStandardSlots(kAllStandardSlots, true);
        EXPECT_EQ(object->GetSlotTypeId(kSlotReverb), 24);
        EXPECT_EQ(object->GetSlotEffect(kSlotEcho), nullptr);
        // The reserved slot is the exception in this table: after its update it still gives 3, the
        // type of an empty slot.
        struct {
            int32_t slot, type;
        } const expected[] = { { kSlotEqualiser, 101 }, { kSlotEcho, 46 }, { kSlotDynamics, 84 },
            { kSlotReserved, 3 }, { kSlotVolume, 191 }, { kSlotStereo, 171 }, { kSlotDenoiser, 200 },
            { kSlotDehisser, 201 } };
        for (auto const& e : expected) {
            object->UpdateStandardSlots(e.slot, false);
            EXPECT_EQ(object->GetSlotTypeId(e.slot), e.type) << e.slot;
        }

        // Switching through a slot switches the pair's member and marks the
        // object for a redraw.
        sound->flags &= ~kEntryChanged;
        uint32_t const off = object->GetSlotStateWord(kSlotReverb);
        // Bit 0x02 means off, so an effect that has just been put in a slot does not play until it
        // is switched on.
        EXPECT_TRUE(off & 0x02);
        object->SetSlotStateWord(kSlotReverb, uint16_t(off & ~0x02u), 1);
        // The slot's effect sits in the second chain of the pair, so the switch must show there as
        // well as in the slot.
        auto* chain1 = static_cast<CAudioEffChain*>(ObjectFxPair(*sound)[1]);
        EXPECT_TRUE(chain1->MemberAt(0)->IsOn(false));
        EXPECT_FALSE(object->GetSlotStateWord(kSlotReverb) & 0x02);
    }

    TEST_F(AudioObjectTest, ChannelGainsMoveLevelAndPan)
    {
        auto object = ObjectOf(sound);
        // The louder channel gives the level and the ratio of the two gives the pan, positive when
        // channel 1 is louder. Level 32768 with pan 0.5 means 16384 on channel 0 and 32768 on
        // channel 1. Setting channel 1 to 0.25 makes it 16384 too: level 16384, pan 0. Setting it
        // to 0.125 makes it 8192, half of channel 0: level 16384, pan -0.5. Channel 2 does not
        // exist and changes nothing.
        struct {
            int32_t level;
            float pan;
            int32_t channel;
            float gain;
            int32_t levelAfter;
            float panAfter;
        } const cases[] = {
            { 65535, 0.0f, 0, 0.5f, 65535, float(32767.0 / 65535.0) },
            { 65535, 0.0f, 1, 0.5f, 65535, float(-32767.0 / 65535.0) },
            { 65535, 0.0f, 0, 1.0f, 65535, 0.0f },
            { 32768, 0.5f, 1, 0.25f, 16384, 0.0f },
            { 32768, 0.5f, 1, 0.125f, 16384, -0.5f },
            { 65535, 0.0f, 2, 0.5f, 65535, 0.0f },
        };
        for (auto const& c : cases) {
            sound->volume = c.level;
            sound->balance = c.pan;
            object->SetChannelGain(c.channel, c.gain);
            EXPECT_EQ(sound->volume, c.levelAfter) << c.channel << " " << c.gain;
            EXPECT_FLOAT_EQ(sound->balance, c.panAfter) << c.channel << " " << c.gain;
        }
        sound->volume = 65535;
        sound->balance = 0.5f;
        // Reading is the reverse: with pan 0.5 channel 1 keeps the full level and channel 0 gets
        // half of it.
        EXPECT_FLOAT_EQ(object->GetChannelGain(0), 0.5f);
        EXPECT_FLOAT_EQ(object->GetChannelGain(1), 1.0f);
        EXPECT_EQ(object->GetChannelGain(2), -1.0f);

        int32_t level = 0;
        float pan = 1;
        // Gains this close count as equal. The exact pan would be about 0.00005, and it is set to
        // 0 so that rounding does not move a centred sound.
        GainsToPan(65535, 65535 * 1.00005, level, pan);
        EXPECT_EQ(pan, 0.0f);

        auto master = std::unique_ptr<CAudioObject>(CreateAudioObject(kAudioObjectMaster, show));
        // The master has no channel gains, and -1 says so, as it does for a channel that does not
        // exist.
        EXPECT_EQ(master->GetChannelGain(0), -1.0f);
        EXPECT_EQ(master->GetKind(), kAudioObjectMaster);
    }

    TEST_F(AudioObjectTest, TwoBackupsRestoredGiveBackTheSlideshowOfBeforeTheFirst)
    {
        // Time stands still, so that files saved at different moments can be compared byte by
        // byte.
        testing::FrozenClock clock;
        ASSERT_NE(CreateUndoProjekt(show), nullptr);
        sound->volume = 65535;
        sound->balance = 0;
        // Taken before any slot is filled. The comparison after the restore therefore also covers
        // whatever filling the slots did to the pair.
        std::vector<uint8_t> const before = Saved("before.dsq");
        ObjectPlayValues const play = ReadObjectPlayValues(*sound);

        auto object = ObjectOf(sound);
        object->UpdateStandardSlots(kSlotReverb, false);
        object->UpdateStandardSlots(kSlotEqualiser, false);
        float const reverbTime = object->GetSlotParameterValue(kSlotReverb, 0);
        float const band = object->GetSlotParameterValue(kSlotEqualiser, 0);
        ASSERT_EQ(object->TakeBackup(), 1);
        // The first backup is still pending here, so this one adds to the count but holds no state
        // of its own.
        ASSERT_EQ(object->TakeBackup(), 1);
        EXPECT_EQ(object->GetBackupCount(), 2);

        // The user tries changes: the pair the object plays now holds copies.
        CAudioEffect* oldReverb = object->GetSlotEffect(kSlotReverb);
        object->SetSlotParameterValue(kSlotReverb, 0, Within(*object, kSlotReverb, 0, 0.25f), 1);
        ASSERT_NE(object->GetSlotParameterValue(kSlotReverb, 0), reverbTime);
        object->SetSlotParameterValue(kSlotEqualiser, 0, Within(*object, kSlotEqualiser, 0, 0.75f), 1);
        ASSERT_NE(object->GetSlotParameterValue(kSlotEqualiser, 0), band);
        object->SetSlotOn(kSlotReverb, true);
        object->SetChannelGain(0, 0.25f);
        // Speed and pitch belong to the entry and not to an effect, so they show that a backup
        // covers the play values as well.
        sound->playState.speed = 1.5;
        sound->playState.pitch = 3;
        // Without this difference the equality after the restore would prove nothing.
        EXPECT_NE(Saved("tried.dsq"), before);
        // The slot must point at the very effect the chain plays, not at one that has been
        // replaced.
        EXPECT_EQ(static_cast<CAudioEffChain*>(ObjectFxPair(*sound)[1])->MemberAt(0),
            object->GetSlotEffect(kSlotReverb));
        (void)oldReverb;

        // One restore brings everything back, although two backups were taken.
        ASSERT_EQ(object->RestoreBackup(), 1);
        EXPECT_EQ(object->GetBackupCount(), 1);
        PlayListEntry* restored = Sound();
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(Saved("after.dsq"), before);
        EXPECT_EQ(restored->volume, 65535);
        EXPECT_EQ(restored->balance, 0.0f);
        ObjectPlayValues const now = ReadObjectPlayValues(*restored);
        EXPECT_EQ(now.speed, play.speed);
        EXPECT_EQ(now.pitch, play.pitch);
        EXPECT_EQ(now.stretchKind, play.stretchKind);
        EXPECT_EQ(now.end, play.end);
        // A new object starts with empty slots, so they have to be filled before their values can
        // be read.
        auto again = ObjectOf(restored);
        again->UpdateStandardSlots(kSlotReverb, false);
        again->UpdateStandardSlots(kSlotEqualiser, false);
        EXPECT_EQ(again->GetSlotParameterValue(kSlotReverb, 0), reverbTime);
        EXPECT_EQ(again->GetSlotParameterValue(kSlotEqualiser, 0), band);
        EXPECT_FALSE(again->IsSlotActive(kSlotReverb));
        // No undo copy is held any more.
        for (ListNode* n = FirstNode(&show->undoList); n; n = NextNode(n))
            EXPECT_EQ(AsProjekt(n)->undoFlags & kUndoCopyHeld, 0);

        // The second backup was taken while the first was pending: it holds
        // nothing, and restoring it changes nothing.
        ASSERT_EQ(object->RestoreBackup(), 1);
        EXPECT_EQ(object->GetBackupCount(), 0);
        EXPECT_EQ(Saved("last.dsq"), before);
        // With no backup left the call returns 0 and has nothing to do.
        EXPECT_EQ(object->RestoreBackup(), 0);
    }

    TEST_F(AudioObjectTest, AnAcceptedBackupKeepsTheChangesAndTakesAnUndoCopy)
    {
        ASSERT_NE(CreateUndoProjekt(show), nullptr);
        // Counted before the backup, so the check at the end covers what taking and accepting it
        // add together: one copy.
        int32_t const copies = show->undoCount;
        auto object = ObjectOf(sound);
        object->UpdateStandardSlots(kSlotReverb, false);
        ASSERT_EQ(object->TakeBackup(), 1);
        // While a backup is pending, the newest undo copy carries the held mark. The pointer is
        // kept to see that this same copy loses the mark on accepting.
        ProjektInfo* held = AsProjekt(FirstNode(&show->undoList));
        EXPECT_EQ(held->undoFlags & kUndoCopyHeld, kUndoCopyHeld);
        float const tried = Within(*object, kSlotReverb, 0, 0.75f);
        object->SetSlotParameterValue(kSlotReverb, 0, tried, 1);
        ASSERT_EQ(object->AcceptBackup(), 1);
        EXPECT_EQ(object->GetBackupCount(), 0);
        EXPECT_EQ(held->undoFlags & kUndoCopyHeld, 0);
        EXPECT_EQ(show->undoCount, copies + 1);
        EXPECT_EQ(object->GetSlotParameterValue(kSlotReverb, 0), tried);
        auto* chain1 = static_cast<CAudioEffChain*>(ObjectFxPair(*sound)[1]);
        // Accepting leaves the tried effect in the chain, so later playing and saving use the new
        // value.
        EXPECT_EQ(chain1->MemberAt(0)->GetParameterValue(0), tried);
    }

    TEST_F(AudioObjectTest, EffectsFilesCarryTheSlotsOfObjectAndMaster)
    {
        auto object = ObjectOf(sound);
        object->UpdateStandardSlots(kSlotReverb, false);
        float const kept = Within(*object, kSlotReverb, 0, 0.75f);
        object->SetSlotParameterValue(kSlotReverb, 0, kept, 1);
        auto const objectFile = (dir / "sound.afx").string();
        // The file calls report success as 0, unlike the backup calls, which return 1.
        ASSERT_EQ(object->SaveEffectsFile(objectFile.c_str()), 0);
        // Moves the value away from the saved one, so that only the load can bring it back.
        object->SetSlotParameterValue(kSlotReverb, 0, Within(*object, kSlotReverb, 0, 0.25f), 1);
        ASSERT_EQ(object->LoadEffectsFile(objectFile.c_str()), 0);
        // Loading fills the slot again by itself; no update call is needed before it is read.
        ASSERT_NE(object->GetSlotEffect(kSlotReverb), nullptr);
        EXPECT_EQ(object->GetSlotParameterValue(kSlotReverb, 0), kept);
        EXPECT_EQ(object->SaveEffectsFile(nullptr), -2);
        EXPECT_EQ(object->LoadEffectsFile((dir / "missing.afx").string().c_str()), -2);

        // SetUp made a pair for the sound only; the master's effects live in a pair of the
        // slideshow.
        CreateProjectFxPair(show);
        auto master = std::unique_ptr<CAudioObject>(CreateAudioObject(kAudioObjectMaster, show));
        master->UpdateStandardSlots(kSlotDynamics, false);
        ASSERT_NE(master->GetSlotEffect(kSlotDynamics), nullptr);
        float lo = 0, hi = 0, def = 0;
        ASSERT_EQ(master->GetSlotParameterInfo(kSlotDynamics, 1, &lo, &hi, &def), 1);
        float const value = lo + (hi - lo) / 4;
        // The default is set before loading, so a saved value equal to it would let the last check
        // pass without any load.
        ASSERT_NE(value, def);
        master->SetSlotParameterValue(kSlotDynamics, 1, value, 1);
        auto const masterFile = (dir / "master.afx").string();
        ASSERT_EQ(master->SaveEffectsFile(masterFile.c_str()), 0);
        master->SetSlotParameterValue(kSlotDynamics, 1, def, 1);
        ASSERT_EQ(master->LoadEffectsFile(masterFile.c_str()), 0);
        EXPECT_EQ(master->GetSlotParameterValue(kSlotDynamics, 1), value);
    }

} // namespace
} // namespace vistrel
