#pragma once
// An effect that holds an ordered list of effects and behaves as one effect
// towards its owner: switching, play states, processing, presets and copying
// pass through it to its members. Chains nest.
//
// Thread: as every effect. Members are added, removed and reordered under the
// chain's effect lock, which every pass through the chain also holds, so the
// list never changes while a block is being processed. Lock order: the
// chain's effect lock, its member list lock (Lock), then a member's locks.

#include "AudioEffects/AudioEffect.h"

namespace vistrel {

class CAudioEffChain : public CAudioEffect {
public:
    CAudioEffChain();
    ~CAudioEffChain() override;

    int32_t Release() override;
    CAudioEffect* FindFirst(int32_t typeOrGroup, uint32_t flags) override;
    CAudioEffect* FindNext(int32_t typeOrGroup, uint32_t flags) override;
    /// The effect lock, then the member list's cursor push (which keeps the
    /// list lock until Unlock).
    void Lock() override;
    void Unlock() override;
    CAudioEffect* Clone(uint32_t flags) override;
    uint16_t SetStateWord(uint16_t word, bool notify) override;
    bool SetOn(bool on, bool self, bool save) override;
    bool RestoreOn() override;
    bool IsOn(bool deep) override;
    bool SetBypass(bool bypass, bool self, bool save) override;
    bool RestoreBypass() override;
    bool IsBypassed(bool deep) override;
    bool IsModified(bool clear, bool deep) override;
    bool IsActive() override;
    int32_t GetTypeId() override { return 1; }
    int32_t GetContainerKind() override { return kContainerChain; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CAudioEffChain)); }
    void Reset() override;
    int32_t GlobalPlayStart() override;
    int32_t GlobalPlayStop() override;
    int32_t LocalPlayStart() override;
    int32_t LocalPlayStop() override;
    void ProcessInPlace(void* buffer, int32_t bytes) override;
    int32_t Read(void* buffer, int32_t bytes, const FillSourceDescription* source) override;
    int32_t ReadAndProcess(void* buffer, int32_t bytes) override;
    const uint32_t* GetStateBlock(int32_t* wordCountOut) override;
    int32_t SetStateBlock(const uint32_t* block, int32_t availableWords) override;
    int32_t GetProcessingWeight() override;
    /// Merges the members of another chain into this one (flags 0x20 keep
    /// this chain's member where the other's is not modified, 0x40 cancels
    /// 0x20, 0x80 neither merge compound effects nor keep members only this
    /// chain has, 0x100 drop members only the other chain has).
    int32_t CopySettingsFrom(CAudioEffect* other, uint32_t flags = 0) override;

    /// Takes over the caller's reference. 0; -2 for null.
    virtual int32_t Append(CAudioEffect* effect);
    virtual int32_t InsertById(int32_t typeId, CAudioEffect* anchor, bool after);
    /// Takes over the caller's reference. Without an anchor the effect goes
    /// to the front; else right after (or before) the anchor, searched into
    /// nested chains; an anchor found nowhere puts a fitting effect at the
    /// end (after) or front. 0; -2 for null.
    virtual int32_t Insert(CAudioEffect* effect, CAudioEffect* anchor, bool after);
    /// Removes, recursively, every member whose kind is not in `ids`; the
    /// number removed.
    virtual int32_t RemoveExceptIds(const int32_t* ids, int32_t count);
    /// Removes, recursively, the members still at their defaults; the number
    /// of members left.
    virtual int32_t PruneDefaults();
    virtual CAudioEffect* ReplaceMember(CAudioEffect* oldMember, CAudioEffect* newEffect, bool releaseOld);
    virtual CAudioEffect* ReplaceMemberById(CAudioEffect* oldMember, int32_t typeId, bool releaseOld);
    virtual CAudioEffect* ReplaceMemberAt(int32_t index, int32_t typeId, bool releaseOld);

    /// Unlinks a member without releasing it; -7 when it is not a member.
    int32_t RemoveMember(CAudioEffect* effect);
    /// Unlinks and releases every member.
    void RemoveAll();
    int32_t GetMemberCount() { return members.count; }
    /// The member at a 0-based index, null past the end (no reference added).
    CAudioEffect* MemberAt(int32_t index);
    /// The first direct member of exactly `typeId` (no reference added).
    CAudioEffect* DirectMemberOfType(int32_t typeId, bool skipHidden);
    /// Inserts an effect for each id the chain lacks; the number inserted,
    /// -1 for an empty list.
    int32_t AddMissingIds(const int32_t* ids, int32_t count);
    /// The fill function of members in pull mode: the member's predecessor
    /// (or, for the first member, the chain's own source) fills the record.
    int32_t PullFromPredecessor(EffectFillRecord* record);
    static int32_t PullFromPredecessorCallback(EffectFillRecord* record);

    CQNList<CAudioEffect> members;

protected:
    /// Places `effect` near `anchor` in this chain or a nested one that may
    /// take it; true when the anchor was found and the effect placed.
    bool PlaceNearAnchor(CAudioEffect* effect, CAudioEffect* anchor, bool after);
    bool Fits(CAudioEffect* effect);
    /// Insert; true when the effect found a place.
    bool InsertPlaced(CAudioEffect* effect, CAudioEffect* anchor, bool after);
    void UnlinkAll(bool release);
    /// Stops members count-1 down to 0 through `stop` (a start that failed
    /// at member `count` is undone).
    void StopFirstMembers(int32_t count, int32_t (CAudioEffect::*stop)());
    /// Stops, through `stop`, every member whose state holds `playingFlag`;
    /// the first failure, or 0.
    int32_t StopPlayingMembers(uint32_t playingFlag, int32_t (CAudioEffect::*stop)());
    /// Switches the members one by one through `set` (SetOn or SetBypass)
    /// until one refuses; true when none refused.
    bool SwitchMembers(bool (CAudioEffect::*set)(bool, bool, bool), bool value, bool save);
};

/// A chain whose members are faces of one effect that processes as a whole:
/// play states and processing go to the compound itself.
class CCompoundEffChain : public CAudioEffChain {
public:
    const char* GetName() override { return "compound effect base class"; }
    int32_t GetTypeId() override { return 3; }
    int32_t GetContainerKind() override { return kContainerCompound; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CCompoundEffChain)); }
    bool IsOn(bool) override { return CAudioEffChain::IsOn(true); }
    bool IsBypassed(bool) override { return CAudioEffChain::IsBypassed(true); }
    int32_t GlobalPlayStart() override { return CAudioEffect::GlobalPlayStart(); }
    int32_t GlobalPlayStop() override { return CAudioEffect::GlobalPlayStop(); }
    int32_t LocalPlayStart() override { return CAudioEffect::LocalPlayStart(); }
    int32_t LocalPlayStop() override { return CAudioEffect::LocalPlayStop(); }
    void ProcessInPlace(void* buffer, int32_t bytes) override { CAudioEffect::ProcessInPlace(buffer, bytes); }
    int32_t Read(void* buffer, int32_t bytes, const FillSourceDescription* source) override
    {
        return CAudioEffect::Read(buffer, bytes, source);
    }
    int32_t ReadAndProcess(void* buffer, int32_t bytes) override { return CAudioEffect::ReadAndProcess(buffer, bytes); }
    /// Each face takes the settings of the other compound's visible face of
    /// its type (flag 0x40, or 0x20 when that face is modified).
    int32_t CopySettingsFrom(CAudioEffect* other, uint32_t flags = 0) override;
};

} // namespace vistrel
