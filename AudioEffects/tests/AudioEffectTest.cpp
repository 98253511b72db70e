/*
 * Tests the life of a single effect: its formats, its on and bypass switches, its reference count,
 * copying, and the edit copies that stand in for an original. An edit puts a copy in the
 * original's place in a chain or a slot, and the edit then ends by accepting the copy or by
 * bringing the original back. Reference counts are checked along the way, because a chain, an edit
 * record and a caller may each hold the same effect. Most effects here are either ProbeEffect
 * objects or come from CreateAudioEffect, and Releaser gives up a reference at the end of a test.
 */
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/Volume.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

using namespace vistrel;
using vistrel::testing::ProbeEffect;
using vistrel::testing::Releaser;

TEST(AudioEffect, ConstructionStartsOpenedDefaultAndSaving)
{
    ProbeEffect e(150, 0, FXF_READ | FXF_STEREO | FXF_FLOAT);
    EXPECT_EQ(e.GetState(), EFFECT_OPENED);
    EXPECT_TRUE(e.HasFlags(EFFECT_DEFAULT));
    // The two save bits were not passed in; construction adds them to the given flags.
    EXPECT_EQ(e.GetFlagsWord(), FXF_READ | FXF_STEREO | FXF_FLOAT | FXF_SAVE_BYPASS | FXF_SAVE_ON);
    EXPECT_EQ(e.GetProcessingFormat(), kFormatFloatStereo);
    int32_t v = 0;
    EXPECT_EQ(e.GetFormat(1, &v), 0);
    EXPECT_EQ(v, 44100);
    EXPECT_EQ(e.GetFormat(2, &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(e.GetFormat(2, nullptr), AFX_ERR_NULL);
    EXPECT_EQ(e.GetFormat(9, &v), AFX_ERR_UNSUPPORTED);
}

TEST(AudioEffect, BadInputFormatIsRefusedAndCleared)
{
    ProbeEffect e;
    EXPECT_EQ(e.SetFormat(4, 6), 0);
    EXPECT_EQ(e.SetFormat(4, 8), AFX_ERR_FORMAT);
    int32_t v = -1;
    e.GetFormat(4, &v);
    // A refused format does not leave the earlier 6 in place: the stored value falls back to 0.
    EXPECT_EQ(v, 0);
    EXPECT_EQ(e.SetFormat(5, 3), AFX_ERR_FORMAT);
    EXPECT_EQ(e.SetFormat(2, 1), AFX_ERR_UNSUPPORTED);
}

TEST(AudioEffect, SwitchWordsOnAnEffectThatMayNeverBeOffOrBypassed)
{
    struct Row {
        uint16_t flags;
        uint16_t given;
        uint16_t stored;
    };
    // Bit 0x01 is bypass and 0x02 is off. FXF_NEVER_OFF strips 0x02, so 3 is stored as 1;
    // FXF_NEVER_BYPASS strips 0x01, so 3 is stored as 2.
    for (Row r : { Row { FXF_NEVER_OFF | FXF_NEVER_BYPASS, 0x03, 0x00 }, { FXF_NEVER_OFF, 0x03, 0x01 },
             { FXF_NEVER_BYPASS, 0x03, 0x02 }, { 0, 0x3F, 0x3F } }) {
        ProbeEffect e(150, 0, uint16_t(FXF_READ | r.flags));
        EXPECT_EQ(e.SetStateWord(r.given, true), r.stored);
        EXPECT_EQ(e.GetSwitchWord(), r.stored);
    }
    ProbeEffect never(150, 0, FXF_NEVER_OFF | FXF_NEVER_BYPASS);
    never.IsModified(true, false);
    // The result tells whether the switch was carried out, not the state that follows; the effect
    // is still on afterwards.
    EXPECT_FALSE(never.SetOn(false, false, false));
    EXPECT_TRUE(never.IsOn(false));
    // Even a refused switch-off leaves the effect reading as modified.
    EXPECT_TRUE(never.IsModified(false, false));
    EXPECT_FALSE(never.SetBypass(true, false, false));
    EXPECT_FALSE(never.IsBypassed(false));
}

TEST(AudioEffect, SavedSwitchesComeBack)
{
    ProbeEffect e;
    EXPECT_TRUE(e.RestoreOn()) << "nothing saved: the current state";
    EXPECT_EQ(e.GetSwitchWord(), 0);
    // With true as the last argument the state before the change is saved, here "on", next to the
    // new "off" bit.
    EXPECT_TRUE(e.SetOn(false, false, true));
    EXPECT_EQ(e.GetSwitchWord(), FXSW_OFF | FXSW_ON_SAVED);
    EXPECT_TRUE(e.RestoreOn());
    EXPECT_EQ(e.GetSwitchWord(), 0);
    EXPECT_TRUE(e.SetBypass(true, false, true));
    EXPECT_TRUE(e.SetBypass(false, false, false));
    e.SetBypass(true, false, false);
    // Only the first SetBypass saved anything, and it saved "not bypassed". The two unsaved
    // changes after it do not touch that value, so restoring ends the bypass and clears the saved
    // bit too.
    EXPECT_FALSE(e.RestoreBypass());
    EXPECT_EQ(e.GetSwitchWord(), 0);
}

TEST(AudioEffect, ReleaseCountsReferences)
{
    auto* e = new ProbeEffect;
    // Clone with 0 makes no copy; it hands out the same object with one more reference.
    EXPECT_EQ(e->Clone(0), e);
    EXPECT_EQ(e->GetRefCount(), 2);
    EXPECT_EQ(e->Release(), 1);
    EXPECT_EQ(e->GetState(), EFFECT_OPENED);
    e->SetState(EFFECT_CALC);
    // An effect in another state than opened cannot go away, and -1 tells the caller that it is
    // still there.
    EXPECT_EQ(e->Release(), -1) << "kept: not opened";
    e->SetState(EFFECT_OPENED);
    e->AddGraphicContext(1, 0, 64);
    EXPECT_EQ(e->Release(), 2) << "kept: a display still holds a buffer";
    EXPECT_EQ(e->releasePending, 1);
    e->RemoveGraphicContext(1);
    // Once the display's context is removed, two more releases are needed to get from the kept
    // effect to 0.
    EXPECT_EQ(e->Release(), 1);
    EXPECT_EQ(e->Release(), 0);
}

TEST(AudioEffect, CloneOfAPlayingEffectPlaysInsteadOfIt)
{
    CAudioEffect* e = CreateAudioEffect(192);
    Releaser hold { e };
    e->SetParameterValue(kVolumeLeftDb, -12.0f);
    e->SetBypass(true, false, false);
    ASSERT_EQ(e->GlobalPlayStart(), 0);
    ASSERT_TRUE(e->HasFlags(EFFECT_GLOBAL_PLAYING));
    CAudioEffect* copy = e->Clone(kCloneCopy);
    ASSERT_NE(copy, nullptr);
    Releaser holdCopy { copy };
    EXPECT_NE(copy, e);
    // The playing flag moves from the original to the copy, so only one of the two counts as
    // playing.
    EXPECT_TRUE(copy->HasFlags(EFFECT_GLOBAL_PLAYING));
    EXPECT_FALSE(e->HasFlags(EFFECT_GLOBAL_PLAYING));
    EXPECT_EQ(copy->GetParameterValue(kVolumeLeftDb), -12.0f);
    // The gain follows from the level that was copied: 10^(-12/20) is 0.2511886.
    EXPECT_NEAR(copy->GetParameterValue(kVolumeLeftGain), 0.2511886f, 1e-6);
    EXPECT_TRUE(copy->IsBypassed(false));
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(e->GetRefCount(), 1);
    EXPECT_EQ(e->Clone(kCloneCopyIfEditCopy), e) << "not an edit copy: a reference";
    // Gives back the extra reference that the Clone call above took; Releaser covers only the
    // first one.
    e->Release();
}

TEST(AudioEffect, ResetBringsDefaultsBackAndMarksIt)
{
    ProbeEffect e;
    e.SetParameterValue(2, 1000.0f);
    e.Reset();
    EXPECT_EQ(e.GetParameterValue(2), 440.0f);
    // Asking with true also clears the mark, which is why the next question gets false.
    EXPECT_TRUE(e.WasReset(true));
    EXPECT_FALSE(e.WasReset(false));
    EXPECT_FALSE(e.IsModified(false, false));
}

TEST(AudioEffect, EditCopyInAChainIsKeptOrReverted)
{
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    Releaser holdChain { chain };
    CAudioEffect* volume = CreateAudioEffect(192);
    // The chain takes over the creator's reference: after the swap below, the original's count of
    // 1 belongs to the edit record alone.
    chain->Append(volume);

    CAudioEffect* copy = volume->BeginEditInChain(chain);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsEditCopy());
    EXPECT_EQ(chain->MemberAt(0), copy);
    EXPECT_EQ(volume->GetRefCount(), 1) << "held by the edit record only";
    copy->SetParameterValue(kVolumeRightDb, -6.0f);
    // The original returns to the same place in the chain, so the -6 dB set on the copy is lost.
    // Go on with the returned pointer, not with the copy.
    CAudioEffect* back = copy->RevertEdit(nullptr);
    EXPECT_EQ(back, volume);
    EXPECT_EQ(chain->MemberAt(0), volume);
    EXPECT_EQ(volume->GetParameterValue(kVolumeRightDb), 0.0f);

    copy = volume->BeginEditInChain(chain);
    ASSERT_NE(copy, nullptr);
    copy->SetParameterValue(kVolumeRightDb, -6.0f);
    EXPECT_EQ(copy->AcceptEdit(), 0);
    EXPECT_FALSE(copy->IsEditCopy());
    // The first AcceptEdit ended the edit, so there is nothing left to accept.
    EXPECT_EQ(copy->AcceptEdit(), AFX_ERR_FAILED);
    EXPECT_EQ(chain->MemberAt(0), copy);
    EXPECT_EQ(chain->GetMemberCount(), 1);
    EXPECT_EQ(copy->GetParameterValue(kVolumeRightDb), -6.0f);

    ProbeEffect stranger;
    EXPECT_EQ(stranger.BeginEditInChain(chain), nullptr);
}

TEST(AudioEffect, EditCopyInASlot)
{
    CAudioEffect* slot = CreateAudioEffect(192);
    CAudioEffect* original = slot;
    CAudioEffect* copy = slot->BeginEditInSlot(&slot);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(slot, copy);
    // Outside a chain the slot's address has to be given, so that the original can be written back
    // into it. The chain test passes null instead.
    EXPECT_EQ(copy->RevertEdit(&slot), original);
    EXPECT_EQ(slot, original);
    EXPECT_EQ(original->GetRefCount(), 1);
    CAudioEffect* empty = nullptr;
    // A slot that holds null has nothing to replace, and the call reports false.
    EXPECT_FALSE(ReplaceEffectInSlot(&empty, original, false));
    slot->Release();
}

TEST(AudioEffect, GraphicContextsFollowLocalPlay)
{
    ProbeEffect e;
    e.interfaceMask = kInterfaceGraphicContexts;
    ASSERT_EQ(e.AddGraphicContext(5, 0x03, 256), 0);
    ASSERT_EQ(e.AddGraphicContext(6, 0, 128), 0);
    int32_t size = 0;
    EXPECT_NE(e.GetContextBuffer(6, &size), nullptr);
    EXPECT_EQ(size, 128);
    // The result is AFX_ERR_FAILED although the context is gone, as the next line shows. Do not
    // read it as "still there".
    EXPECT_EQ(e.RemoveGraphicContext(5), AFX_ERR_FAILED);
    EXPECT_EQ(e.GetContextBuffer(5, &size), nullptr);
    EXPECT_NE(e.GetContextBuffer(6, &size), nullptr) << "its entry moved down";
    EXPECT_FALSE(e.IsContextActive(6));
    e.SetFormat(4, 6);
    e.SetFormat(5, 6);
    ASSERT_EQ(e.LocalPlayStart(), 0);
    EXPECT_TRUE(e.IsContextActive(6));
    e.LocalPlayStop();
    // Stopping makes the context inactive but does not remove it; that takes the call below.
    EXPECT_FALSE(e.IsContextActive(6));
    e.RemoveGraphicContext(6);
    e.GlobalPlayStop();
}
