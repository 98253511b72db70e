/*
 * Exercises an effect chain as a container and as a playing effect: members are inserted,
 * replaced, pruned, merged, saved and cloned, then driven by pulled and in-place playback. Chains
 * and real members come from the effect factory, while probe effects stand in where a test must
 * count blocks or force an error. Types turns a chain into a list of type ids, so that order can
 * be compared in one line. Playback tests append their members first, because a change of members
 * stops a running pass. Two loops near the end run the same start and stop checks for both global
 * and local play.
 */
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/Volume.h"
#include "ByteSource.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// Type 1 is the factory's chain. The caller must either give the result to a Releaser or append it
// to another chain.
CAudioEffChain* NewChain() { return static_cast<CAudioEffChain*>(CreateAudioEffect(1)); }

// Relies on MemberAt returning null one past the last member. A nested chain appears as a single
// 1; its own members are not listed.
std::vector<int32_t> Types(CAudioEffChain* chain)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; CAudioEffect* m = chain->MemberAt(i); ++i)
        out.push_back(m->GetTypeId());
    return out;
}

// Negates every 16-bit sample: a member whose work shows in the output.
class NegateEffect : public ProbeEffect {
public:
    int32_t ProcessBlock(void* buffer, int32_t bytes) override
    {
        auto* s = static_cast<int16_t*>(buffer);
        for (int32_t i = 0; i < bytes / 2; ++i)
            s[i] = int16_t(~s[i]);
        // The base call keeps the `blocks` count that the tests read.
        return ProbeEffect::ProcessBlock(buffer, bytes);
    }
};

} // namespace

TEST(EffectChain, DeepBypassNeedsMembersThatAreAllBypassed)
{
    CAudioEffChain* chain = NewChain();
    Releaser hold { chain };
    // With no members there is nothing to be bypassed, so the deep question is answered with false
    // rather than trivially true.
    EXPECT_FALSE(chain->IsBypassed(true));
    chain->Append(new ProbeEffect);
    chain->Append(new ProbeEffect);
    EXPECT_FALSE(chain->IsBypassed(true));
    // With the second argument false the switch goes to the members and leaves the chain's own
    // state alone: the deep query (true) then says bypassed and the shallow one (false) does not.
    // SetOn below follows the same pattern.
    EXPECT_TRUE(chain->SetBypass(true, false, false));
    EXPECT_TRUE(chain->IsBypassed(true));
    EXPECT_FALSE(chain->IsBypassed(false));
    EXPECT_TRUE(chain->IsOn(true));
    chain->SetOn(false, false, false);
    EXPECT_FALSE(chain->IsOn(true)) << "no member is on";
    EXPECT_TRUE(chain->IsOn(false));
}

TEST(EffectChain, InsertFindsItsPlace)
{
    CAudioEffChain* chain = NewChain();
    Releaser hold { chain };
    auto* a = new ProbeEffect(150);
    auto* b = new ProbeEffect(151);
    chain->Append(a);
    chain->Append(b);
    // Without an anchor the new member goes to the front. The flag makes no difference there: the
    // last insert of this test passes false and also lands first.
    EXPECT_EQ(chain->Insert(new ProbeEffect(152), nullptr, true), 0);
    EXPECT_EQ(Types(chain), (std::vector<int32_t> { 152, 150, 151 }));
    // Never appended to the chain, so it is an anchor that cannot be found; the insert still
    // succeeds and puts the new member at the end.
    ProbeEffect stranger(160);
    EXPECT_EQ(chain->Insert(new ProbeEffect(153), &stranger, true), 0);
    EXPECT_EQ(Types(chain), (std::vector<int32_t> { 152, 150, 151, 153 }));
    // True places the member behind the anchor and false in front of it: 154 follows 150, and 155
    // precedes it.
    chain->Insert(new ProbeEffect(154), a, true);
    chain->Insert(new ProbeEffect(155), a, false);
    EXPECT_EQ(Types(chain), (std::vector<int32_t> { 152, 155, 150, 154, 151, 153 }));
    // Into a nested chain, next to an anchor that lives there.
    CAudioEffChain* inner = NewChain();
    auto* deep = new ProbeEffect(170);
    inner->Append(deep);
    chain->Append(inner);
    // The call is made on the outer chain, yet 171 goes into the inner one, because the search for
    // the anchor descends into nested chains.
    chain->Insert(new ProbeEffect(171), deep, false);
    EXPECT_EQ(Types(inner), (std::vector<int32_t> { 171, 170 }));
    // A member inserted again moves.
    chain->Insert(b, nullptr, false);
    EXPECT_EQ(Types(chain), (std::vector<int32_t> { 151, 152, 155, 150, 154, 153, 1 }));
}

TEST(EffectChain, MissingDefaultsGoInLastFirst)
{
    CAudioEffChain* chain = NewChain();
    Releaser hold { chain };
    int32_t const ids[] = { 192, 3, 1 };
    // The return value is the number of members added. As long as no listed id is found, each goes
    // to the front: 192, then 3 before it, then 1 before both, which reverses the list. A second
    // call finds all three and adds none; an empty list is an error, not 0.
    EXPECT_EQ(chain->AddMissingIds(ids, 3), 3);
    EXPECT_EQ(Types(chain), (std::vector<int32_t> { 1, 3, 192 }));
    EXPECT_EQ(chain->AddMissingIds(ids, 3), 0);
    EXPECT_EQ(chain->AddMissingIds(ids, 0), -1);
    // A found member anchors the ones after it, the last inserted first;
    // ids without a class add nothing.
    CAudioEffChain* other = NewChain();
    Releaser holdOther { other };
    other->Append(CreateAudioEffect(192));
    int32_t const more[] = { 192, 3, 2, 171 };
    // Traced: 192 is present and becomes the anchor; 3 goes right behind it; 2 yields no effect;
    // 171 goes right behind 192 and pushes 3 back. Two were added.
    EXPECT_EQ(other->AddMissingIds(more, 4), 2);
    EXPECT_EQ(Types(other), (std::vector<int32_t> { 192, 171, 3 }));
}

TEST(EffectChain, RemoveExceptIdsKeepsTheListedKinds)
{
    CAudioEffChain* chain = NewChain();
    Releaser hold { chain };
    chain->Append(CreateAudioEffect(3));
    chain->Append(CreateAudioEffect(192));
    chain->Append(new ProbeEffect(123)); // reports a filter's type
    CAudioEffChain* inner = NewChain();
    inner->Append(CreateAudioEffect(3));
    chain->Append(inner);
    int32_t const keep[] = { 192 };
    // The count covers direct members: the type 3 effect, the probe and the nested chain. The
    // nested chain counts once, although it holds a member of its own.
    EXPECT_EQ(chain->RemoveExceptIds(keep, 1), 3);
    EXPECT_EQ(Types(chain), (std::vector<int32_t> { 192 }));
    // An empty list removes nothing, rather than everything that is not listed.
    EXPECT_EQ(chain->RemoveExceptIds(keep, 0), 0);
}

TEST(EffectChain, PruneDefaultsRemovesOnlyUntouchedMembers)
{
    CAudioEffChain* chain = NewChain();
    Releaser hold { chain };
    chain->Append(new ProbeEffect);
    // The result is the number of members left, not the number removed. The probe stays, so it is
    // 1 here; below, the probe and `changed` stay while `idle` goes, which gives 2.
    EXPECT_EQ(chain->PruneDefaults(), 1);
    CAudioEffect* idle = CreateAudioEffect(3);
    // Reset puts the effect in its untouched state, the one pruning looks for. `changed` gets the
    // same Reset, so the SetOn call is the only difference between the two.
    idle->Reset();
    chain->Append(idle);
    CAudioEffect* changed = CreateAudioEffect(3);
    changed->Reset();
    changed->SetOn(false, false, false); // still off, but marked modified
    chain->Append(changed);
    EXPECT_EQ(chain->PruneDefaults(), 2);
    EXPECT_EQ(chain->MemberAt(1), changed);
}

TEST(EffectChain, ReplacingMembers)
{
    CAudioEffChain* chain = NewChain();
    Releaser hold { chain };
    chain->Append(CreateAudioEffect(3));
    // Two refusals that return null: index 1 is past the only member, and the factory makes no
    // effect of type 200 on its own. The old member must survive them, since the next call
    // replaces it at index 0.
    EXPECT_EQ(chain->ReplaceMemberAt(1, 192, true), nullptr);
    EXPECT_EQ(chain->ReplaceMemberAt(0, 200, true), nullptr);
    CAudioEffect* made = chain->ReplaceMemberAt(0, 192, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Types(chain), (std::vector<int32_t> { 192 }));
    EXPECT_EQ(chain->ReplaceMemberById(nullptr, 3, true), nullptr);
}

TEST(EffectChain, PulledMembersReadFromTheirPredecessorsDownToTheChainsSource)
{
    ByteSource source { Ramp(8192) };
    CAudioEffChain* chain = NewChain();
    Releaser hold { chain };
    auto* first = new NegateEffect;
    auto* second = new NegateEffect;
    chain->Append(first);
    chain->Append(second);
    std::vector<uint8_t> out(2048);
    // The request runs backwards: the second member gets its input from the first, and the first
    // from the byte source. 2048 bytes are 512 frames of four bytes, which is why the next pull
    // starts at position 512.
    ASSERT_EQ(chain->RenderThroughEffect(out.data(), 2048, &source.description, kFillSourceObject, 0, 6, 6,
                  &FillFromByteSource),
        0);
    EXPECT_EQ(first->blocks, 1);
    EXPECT_EQ(second->blocks, 1);
    // Complementing twice restores each sample, so equality alone would also hold if neither
    // member had run; the block counts above rule that out.
    EXPECT_EQ(out, std::vector<uint8_t>(source.bytes.begin(), source.bytes.begin() + 2048)) << "negated twice";
    // The chain was called with the object kind, but between members it uses records of its own
    // with the member kind.
    EXPECT_EQ(first->GetFillRecord()->kind, kFillSourceMember);
    second->SetOn(false, false, false);
    ASSERT_EQ(chain->RenderThroughEffect(out.data(), 2048, &source.description, kFillSourceObject, 512, 6, 6,
                  &FillFromByteSource),
        0);
    // With the second member switched off during play, one complement remains. Frame 512 begins at
    // byte 2048 of the source, so the first output sample must be the complement of the sample
    // there.
    EXPECT_EQ(int16_t(out[0] | out[1] << 8), int16_t(~int16_t(source.bytes[2048] | source.bytes[2049] << 8)));
    // Members change only between blocks: an append stops the pass.
    chain->Append(new ProbeEffect);
    EXPECT_FALSE(chain->HasFlags(EFFECT_LOCAL_PLAYING));
    EXPECT_FALSE(first->HasFlags(EFFECT_LOCAL_PLAYING));
    chain->GlobalPlayStop();
}

TEST(EffectChain, InPlaceChainsSkipMembersThatAreOffOrBypassed)
{
    CAudioEffChain* chain = NewChain();
    Releaser hold { chain };
    auto* on = new ProbeEffect;
    auto* off = new ProbeEffect(150, FXSW_OFF);
    auto* bypassed = new ProbeEffect(150, FXSW_BYPASS);
    chain->Append(on);
    chain->Append(off);
    chain->Append(bypassed);
    // RenderThroughEffect is handed its formats with each call, but ProcessInPlace takes only a
    // buffer and a size, so the formats have to be set before the start.
    chain->SetFormat(4, 6);
    chain->SetFormat(5, 6);
    ASSERT_EQ(chain->LocalPlayStart(), 0);
    std::vector<uint8_t> block(512, 1);
    chain->ProcessInPlace(block.data(), 512);
    chain->ProcessInPlace(block.data(), 512);
    // Two blocks went through the chain. Members that are off or bypassed are not called at all,
    // so their counters stay at 0.
    EXPECT_EQ(on->blocks, 2);
    EXPECT_EQ(off->blocks, 0);
    EXPECT_EQ(bypassed->blocks, 0);
    chain->GlobalPlayStop();
    EXPECT_FALSE(on->HasFlags(EFFECT_GLOBAL_PLAYING));
}

TEST(EffectChain, StateBlockAndDeepCopyCarryTheMembers)
{
    CAudioEffChain* chain = NewChain();
    Releaser hold { chain };
    CAudioEffect* volume = CreateAudioEffect(192);
    volume->SetParameterValue(kVolumeLeftDb, -6.0f);
    chain->Append(volume);
    chain->Append(CreateAudioEffect(3));
    CAudioEffChain* nested = NewChain();
    nested->Append(CreateAudioEffect(192));
    chain->Append(nested);
    chain->SetBypass(true, true, false);

    int32_t words = 0;
    const uint32_t* block = chain->GetStateBlock(&words);
    ASSERT_NE(block, nullptr);
    // A copy of the words, so that the test can alter one below without touching the chain's
    // block.
    std::vector<uint32_t> kept(block, block + words);
    // Word 3 holds the number of direct members; the nested chain is one of the three.
    EXPECT_EQ(kept[3], 3u);
    CAudioEffChain* restored = NewChain();
    Releaser holdRestored { restored };
    ASSERT_EQ(restored->SetStateBlock(kept.data(), words), 0);
    EXPECT_EQ(Types(restored), (std::vector<int32_t> { 192, 3, 1 }));
    EXPECT_NEAR(restored->MemberAt(0)->GetParameterValue(kVolumeLeftDb), -6.0f, 1e-5);
    EXPECT_TRUE(restored->IsBypassed(false));
    CAudioEffChain* cut = NewChain();
    Releaser holdCut { cut };
    // A block that is one word short must be refused, not restored as far as it goes.
    EXPECT_EQ(cut->SetStateBlock(kept.data(), words - 1), AFX_ERR_FAILED);
    // Word 1 is the type of the effect that wrote the block. A chain accepts only its own type, so
    // 3 is refused even though the length is right.
    kept[1] = 3;
    EXPECT_EQ(cut->SetStateBlock(kept.data(), words), AFX_ERR_FAILED);

    auto* copy = static_cast<CAudioEffChain*>(chain->Clone(kCloneCopy));
    Releaser holdCopy { copy };
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Types(copy), Types(chain));
    // The clone owns new member objects with equal settings; sharing the pointer would let a
    // change in one chain reach the other.
    EXPECT_NE(copy->MemberAt(0), volume);
    EXPECT_NEAR(copy->MemberAt(0)->GetParameterValue(kVolumeLeftDb), -6.0f, 1e-5);
    EXPECT_EQ(copy->GetProcessingWeight(), 0);
}

TEST(EffectChain, MergingTakesTheOtherChainsMembers)
{
    CAudioEffChain* mine = NewChain();
    CAudioEffChain* theirs = NewChain();
    Releaser a { mine }, b { theirs };
    mine->Append(CreateAudioEffect(3));
    CAudioEffect* loud = CreateAudioEffect(192);
    loud->SetParameterValue(kVolumeRightDb, 6.0f);
    theirs->Append(loud);
    // The volume missing from `mine` is added behind the member already there, as a copy: the
    // value is 6 dB but the pointer differs, so each chain keeps its own object.
    EXPECT_EQ(mine->CopySettingsFrom(theirs, 0), 0);
    EXPECT_EQ(Types(mine), (std::vector<int32_t> { 3, 192 }));
    EXPECT_NEAR(mine->MemberAt(1)->GetParameterValue(kVolumeRightDb), 6.0f, 1e-5);
    EXPECT_NE(mine->MemberAt(1), loud);
    CAudioEffChain* third = NewChain();
    Releaser c { third };
    third->Append(CreateAudioEffect(192));
    // With these flags a chain that already has a volume still has just one after the merge,
    // instead of gaining a second.
    EXPECT_EQ(third->CopySettingsFrom(theirs, 0x100 | 0x80), 0);
    EXPECT_EQ(Types(third), (std::vector<int32_t> { 192 }));
    EXPECT_EQ(mine->CopySettingsFrom(nullptr, 0), AFX_ERR_NULL);
    EXPECT_EQ(mine->CopySettingsFrom(mine, 0), 0);
    // The base form takes the settings of the first member of its type.
    CAudioEffect* single = CreateAudioEffect(192);
    Releaser d { single };
    EXPECT_EQ(single->CopySettingsFrom(theirs), 0);
    EXPECT_NEAR(single->GetParameterValue(kVolumeRightDb), 6.0f, 1e-5);
    // `theirs` holds only a volume, so an effect of type 150 finds no member to copy from and
    // reports that.
    ProbeEffect absent(150);
    EXPECT_EQ(absent.CopySettingsFrom(theirs), AFX_ERR_NOT_FOUND);
}

namespace {

// A member whose starts fail with a set code, or whose stops report one.
class RefusingEffect : public ProbeEffect {
public:
    // A refused start returns before the base class runs, so this member never takes on the
    // playing state itself.
    int32_t GlobalPlayStart() override { return refuseStart ? AFX_ERR_FAILED : ProbeEffect::GlobalPlayStart(); }
    int32_t LocalPlayStart() override { return refuseStart ? AFX_ERR_FAILED : ProbeEffect::LocalPlayStart(); }
    int32_t GlobalPlayStop() override
    {
        // The base stop runs first, so the playing flag is cleared even when an error is returned.
        // The stop test below depends on this: it expects both the error and cleared flags.
        int32_t const r = ProbeEffect::GlobalPlayStop();
        return stopResult != 0 ? stopResult : r;
    }
    int32_t LocalPlayStop() override
    {
        int32_t const r = ProbeEffect::LocalPlayStop();
        return stopResult != 0 ? stopResult : r;
    }
    bool refuseStart = false;
    int32_t stopResult = 0;
};

} // namespace

TEST(EffectChain, AStartRefusedByAMemberStopsTheMembersBeforeIt)
{
    for (bool local : { false, true }) {
        CAudioEffChain* chain = NewChain();
        Releaser hold { chain };
        auto* first = new ProbeEffect;
        auto* second = new ProbeEffect;
        // Appended last, so the two probes have already started when it refuses. The chain must
        // undo those starts, stay stopped itself and pass the member's error code on.
        auto* refusing = new RefusingEffect;
        refusing->refuseStart = true;
        chain->Append(first);
        chain->Append(second);
        chain->Append(refusing);
        chain->SetFormat(4, 6);
        chain->SetFormat(5, 6);
        uint32_t const flag = local ? EFFECT_LOCAL_PLAYING : EFFECT_GLOBAL_PLAYING;
        EXPECT_EQ(local ? chain->LocalPlayStart() : chain->GlobalPlayStart(), AFX_ERR_FAILED) << local;
        EXPECT_FALSE(first->HasFlags(flag)) << local;
        EXPECT_FALSE(second->HasFlags(flag)) << local;
        EXPECT_FALSE(chain->HasFlags(flag)) << local;
        chain->GlobalPlayStop();
    }
}

TEST(EffectChain, StopsReachEveryPlayingMemberAndReportTheFirstFailure)
{
    for (bool local : { false, true }) {
        CAudioEffChain* chain = NewChain();
        Releaser hold { chain };
        auto* first = new RefusingEffect;
        auto* second = new RefusingEffect;
        auto* third = new ProbeEffect;
        chain->Append(first);
        chain->Append(second);
        chain->Append(third);
        chain->SetFormat(4, 6);
        chain->SetFormat(5, 6);
        ASSERT_EQ(chain->LocalPlayStart(), 0) << local;
        // Set only after the start has succeeded. The failing member stands in the middle, so the
        // cleared flag of the third shows that the chain carries on after an error instead of
        // returning at once.
        second->stopResult = AFX_ERR_FORMAT;
        uint32_t const flag = local ? EFFECT_LOCAL_PLAYING : EFFECT_GLOBAL_PLAYING;
        EXPECT_EQ(local ? chain->LocalPlayStop() : chain->GlobalPlayStop(), AFX_ERR_FORMAT) << local;
        for (CAudioEffect* m : { static_cast<CAudioEffect*>(first), static_cast<CAudioEffect*>(second),
                 static_cast<CAudioEffect*>(third) })
            EXPECT_FALSE(m->HasFlags(flag)) << local;
        // The result is ignored because `second` still reports its error.
        chain->GlobalPlayStop();
    }
}
