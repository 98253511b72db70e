// The chain as one effect: finding, switching, play states and processing
// that pass through to the members.

#include "AudioEffects/AudioEffChain.h"

#include "AudioEffects/EffectFactory.h"

#include <vector>

namespace vistrel {

CAudioEffChain::CAudioEffChain()
    : CAudioEffect(0, FXF_READ | FXF_IN_PLACE)
{
}

// Members normally leave through the last Release; a chain destroyed
// otherwise still gives its references back.
CAudioEffChain::~CAudioEffChain() { UnlinkAll(true); }

// A member is unlinked before its Release, which may destroy it, so the list never holds a dead
// pointer. With `release` false the references stay counted and become the caller's to give back.
void CAudioEffChain::UnlinkAll(bool release)
{
    while (CAudioEffect* m = members.GetFirst()) {
        members.RemoveCurrent();
        if (release)
            m->Release();
    }
}

// Each call walks from the head and then restores the cursor, so a search in progress between
// FindFirst and FindNext keeps its place.
CAudioEffect* CAudioEffChain::MemberAt(int32_t index)
{
    if (index < 0)
        return nullptr;
    members.PushCursor();
    CAudioEffect* m = members.GetFirst();
    for (int32_t i = 0; m && i < index; ++i)
        m = members.GetNextItem();
    members.PopCursor();
    return m;
}

int32_t CAudioEffChain::Release()
{
    // With the last reference about to go, the members are released while the chain is still a
    // complete object; its destructor then finds an empty list.
    if (refCount == 1) {
        EnterLock(101);
        Lock();
        UnlinkAll(true);
        Unlock();
        LeaveLock(101);
    }
    return CAudioEffect::Release();
}

void CAudioEffChain::Lock()
{
    EnterLock(0);
    members.PushCursor();
}

void CAudioEffChain::Unlock()
{
    members.PopCursor();
    LeaveLock(0);
}

namespace {

    bool Hidden(CAudioEffect* e, uint32_t flags)
    {
        return (flags & kFindSkipHidden) && e->TestFlagsWordBits(FXF_HIDDEN);
    }

} // namespace

// Leaves the list cursor on the member that matched, or that holds the match deeper down, because
// FindNext resumes from there; the loop step repeats `m` for that reason instead of moving on.
// Type 4 matches any direct member, so a nested chain is then returned whole and not searched.
// With kFindSkipHidden a hidden member is skipped together with its contents.
CAudioEffect* CAudioEffChain::FindFirst(int32_t typeOrGroup, uint32_t flags)
{
    EnterLock(0);
    CAudioEffect* found = nullptr;
    for (CAudioEffect* m = members.GetFirst(); m && !found; m = found ? m : members.GetNextItem()) {
        if (Hidden(m, flags))
            continue;
        if (typeOrGroup == 4 || m->GetTypeId() == typeOrGroup)
            found = m;
        else
            found = m->FindFirst(typeOrGroup, flags);
    }
    LeaveLock(0);
    return found;
}

// Resumes at the cursor that FindFirst left. A current member that is a container is asked first,
// as it may hold further matches; if it has none, the search moves to the next member. For type 4
// this step is left out, since direct members alone count there.
CAudioEffect* CAudioEffChain::FindNext(int32_t typeOrGroup, uint32_t flags)
{
    EnterLock(0);
    CAudioEffect* found = nullptr;
    CAudioEffect* current = members.GetCurrent();
    if (current && typeOrGroup != 4) {
        int32_t const kind = current->GetContainerKind();
        if (kind == kContainerChain || kind == kContainerCompound)
            found = current->FindNext(typeOrGroup, flags);
    }
    if (current) {
        for (CAudioEffect* m = found ? nullptr : members.GetNextItem(); m && !found;
             m = found ? m : members.GetNextItem()) {
            if (Hidden(m, flags))
                continue;
            if (typeOrGroup == 4 || m->GetTypeId() == typeOrGroup)
                found = m;
            else
                found = m->FindFirst(typeOrGroup, flags);
        }
    }
    LeaveLock(0);
    return found;
}

// Switching

uint16_t CAudioEffChain::SetStateWord(uint16_t word, bool notify)
{
    EnterLock(118);
    uint16_t const result = CAudioEffect::SetStateWord(word, notify);
    LeaveLock(118);
    return result;
}

// The pointer names a virtual method, so a nested chain's override runs and, with `self` false,
// passes the switch on to its own members. The first refusal ends the loop, and members already
// switched keep the new value. An empty chain gives true.
bool CAudioEffChain::SwitchMembers(bool (CAudioEffect::*set)(bool, bool, bool), bool value, bool save)
{
    bool all = true;
    Lock();
    for (CAudioEffect* m = members.GetFirst(); m && all; m = members.GetNextItem())
        all = (m->*set)(value, false, save);
    Unlock();
    return all;
}

bool CAudioEffChain::SetOn(bool on, bool self, bool save)
{
    if (self) {
        CAudioEffect::SetOn(on, false, save);
        return true;
    }
    return SwitchMembers(&CAudioEffect::SetOn, on, save);
}

bool CAudioEffChain::SetBypass(bool bypass, bool self, bool save)
{
    if (self) {
        CAudioEffect::SetBypass(bypass, false, save);
        return true;
    }
    return SwitchMembers(&CAudioEffect::SetBypass, bypass, save);
}

bool CAudioEffChain::RestoreOn()
{
    CAudioEffect::RestoreOn();
    Lock();
    for (CAudioEffect* m = members.GetFirst(); m; m = members.GetNextItem())
        if (m->TestStateBits(FXSW_ON_SAVED))
            m->RestoreOn();
    Unlock();
    return IsOn(true);
}

bool CAudioEffChain::RestoreBypass()
{
    CAudioEffect::RestoreBypass();
    Lock();
    for (CAudioEffect* m = members.GetFirst(); m; m = members.GetNextItem())
        if (m->TestStateBits(FXSW_BYPASS_SAVED))
            m->RestoreBypass();
    Unlock();
    return IsBypassed(true);
}

bool CAudioEffChain::IsOn(bool deep)
{
    bool on = CAudioEffect::IsOn(false);
    // Asked deep, a chain is on when its own switch is on and at least one member is on, so an
    // empty chain is off.
    if (deep && on) {
        on = false;
        Lock();
        for (CAudioEffect* m = members.GetFirst(); m && !on; m = members.GetNextItem())
            on = m->IsOn(true);
        Unlock();
    }
    return on;
}

bool CAudioEffChain::IsBypassed(bool deep)
{
    if (CAudioEffect::IsBypassed(false))
        return true;
    if (!deep)
        return false;
    Lock();
    // Starting from the count keeps an empty chain from passing as bypassed.
    bool all = members.count > 0;
    for (CAudioEffect* m = members.GetFirst(); m && all; m = members.GetNextItem())
        all = m->IsBypassed(true);
    Unlock();
    return all;
}

bool CAudioEffChain::IsModified(bool clear, bool deep)
{
    bool modified = CAudioEffect::IsModified(clear, false);
    if (deep) {
        Lock();
        // The member is asked before `modified` is tested, so `clear` reaches it even when the
        // answer is already known; the other order would skip members after the first modified
        // one.
        for (CAudioEffect* m = members.GetFirst(); m; m = members.GetNextItem())
            modified = m->IsModified(clear, true) || modified;
        Unlock();
    }
    return modified;
}

bool CAudioEffChain::IsActive()
{
    if (!CAudioEffect::IsOn(false))
        return false;
    bool active = false;
    Lock();
    for (CAudioEffect* m = members.GetFirst(); m && !active; m = members.GetNextItem())
        active = m->IsActive() || m->bytesRead != m->bytesDelivered;
    Unlock();
    return active;
}

void CAudioEffChain::Reset()
{
    EnterLock(115);
    Lock();
    for (CAudioEffect* m = members.GetFirst(); m; m = members.GetNextItem())
        m->Reset();
    Unlock();
    SetFlags(EFFECT_MODIFIED);
    LeaveLock(115);
}

int32_t CAudioEffChain::GetProcessingWeight()
{
    int32_t weight = 0;
    Lock();
    for (CAudioEffect* m = members.GetFirst(); m; m = members.GetNextItem())
        if (m->IsOn(false))
            weight += m->GetProcessingWeight();
    Unlock();
    return weight;
}

// Play states

void CAudioEffChain::StopFirstMembers(int32_t count, int32_t (CAudioEffect::*stop)())
{
    // Each index must name a member, as MemberAt's result is used unchecked. After a failure at
    // member 2, member 1 is stopped and then member 0; member 2 itself is not.
    for (int32_t k = count - 1; k >= 0; --k)
        (MemberAt(k)->*stop)();
}

int32_t CAudioEffChain::StopPlayingMembers(uint32_t playingFlag, int32_t (CAudioEffect::*stop)())
{
    int32_t result = 0;
    // A failing stop does not keep the later members from being stopped. The callers hold the list
    // lock.
    for (CAudioEffect* m = members.GetFirst(); m; m = members.GetNextItem())
        if (m->HasFlags(playingFlag)) {
            int32_t const r = (m->*stop)();
            if (result == 0)
                result = r;
        }
    return result;
}

int32_t CAudioEffChain::GlobalPlayStart()
{
    int32_t result = CAudioEffect::GlobalPlayStart();
    if (result != 0)
        return result;
    EnterLock(103);
    Lock();
    for (int32_t i = 0; CAudioEffect* m = MemberAt(i); ++i) {
        result = m->GlobalPlayStart();
        if (result != 0) {
            StopFirstMembers(i, &CAudioEffect::GlobalPlayStop);
            CAudioEffect::GlobalPlayStop();
            break;
        }
    }
    Unlock();
    LeaveLock(103);
    return result;
}

int32_t CAudioEffChain::GlobalPlayStop()
{
    EnterLock(104);
    Lock();
    // Members stop before the chain itself, the reverse of the start order, and a member's failure
    // is reported ahead of the chain's own.
    int32_t const result = StopPlayingMembers(EFFECT_GLOBAL_PLAYING, &CAudioEffect::GlobalPlayStop);
    Unlock();
    int32_t const own = CAudioEffect::GlobalPlayStop();
    LeaveLock(104);
    return result != 0 ? result : own;
}

int32_t CAudioEffChain::LocalPlayStart()
{
    EnterLock(105);
    Lock();
    int32_t result = CAudioEffect::LocalPlayStart();
    if (result == 0) {
        int32_t const count = members.count;
        uint8_t in = inputFormat;
        for (int32_t i = 0; i < count; ++i) {
            CAudioEffect* m = MemberAt(i);
            // In pull mode each member reads the format the one before it writes. With three
            // members, the first reads the chain's inputFormat and writes what it picks for that,
            // the second picks from the first one's output, and the third must write the chain's
            // outputFormat. Without a fill record the members share one buffer in ProcessInPlace,
            // so both sides get inputFormat.
            uint8_t const out = !fillRecord ? inputFormat : i == count - 1 ? outputFormat : m->ProcessingFormatFor(in);
            m->SetFormat(4, in);
            m->SetFormat(5, out);
            if (fillRecord) {
                // The member pulls its input through the chain: the callback finds `m` and `this`
                // again as record->member and record->owner. A negative startPosition counts as 0.
                FillSourceDescription pull { { m, this, nullptr, nullptr, nullptr, nullptr } };
                m->SetFillSource(&pull, kFillSourceMember, startPosition >= 0 ? startPosition : 0,
                    &CAudioEffChain::PullFromPredecessorCallback);
            }
            result = m->LocalPlayStart();
            if (result != 0) {
                StopFirstMembers(i, &CAudioEffect::LocalPlayStop);
                CAudioEffect::LocalPlayStop();
                break;
            }
            in = out;
        }
    }
    Unlock();
    LeaveLock(105);
    return result;
}

int32_t CAudioEffChain::LocalPlayStop()
{
    EnterLock(106);
    Lock();
    int32_t const result = StopPlayingMembers(EFFECT_LOCAL_PLAYING, &CAudioEffect::LocalPlayStop);
    Unlock();
    CAudioEffect::LocalPlayStop();
    LeaveLock(106);
    return result;
}

// Processing

void CAudioEffChain::ProcessInPlace(void* buffer, int32_t bytes)
{
    EnterLock(107);
    Lock();
    // Members work on the same buffer in turn, so list order is processing order. A nested chain
    // is judged by its own switches here, whereas a compound ignores the argument and looks at its
    // faces too.
    for (CAudioEffect* m = members.GetFirst(); m; m = members.GetNextItem())
        if (!m->IsBypassed(false) && m->IsOn(false))
            m->ProcessInPlace(buffer, bytes);
    Unlock();
    LeaveLock(107);
}

int32_t CAudioEffChain::Read(void* buffer, int32_t bytes, const FillSourceDescription* source)
{
    if (!buffer)
        return AFX_ERR_NULL;
    if (bytes == 0)
        return 0;
    EnterLock(108);
    int32_t const result = CAudioEffect::Read(buffer, bytes, source);
    LeaveLock(108);
    return result;
}

namespace {

    // Bypasses `member` for the life of the guard when `bypass` is set.
    class BypassForCall {
    public:
        // `member` must not be null even when `bypass` is false, since its switch word is read
        // either way.
        BypassForCall(CAudioEffect* member, bool bypass)
            : m_member(bypass ? member : nullptr)
            , m_saved(member->GetSwitchWord())
        {
            if (m_member)
                m_member->SetStateWord(uint16_t(m_saved | FXSW_BYPASS), false);
        }
        ~BypassForCall()
        {
            if (m_member)
                m_member->SetStateWord(m_saved, false);
        }

    private:
        CAudioEffect* m_member;
        uint16_t m_saved;
    };

} // namespace

int32_t CAudioEffChain::ReadAndProcess(void* buffer, int32_t bytes)
{
    if (!buffer || bytes <= 0)
        return AFX_ERR_NULL;
    CAudioEffect* last = members.GetLast();
    // Reading the last member starts a backward pull: its fill function calls PullFromPredecessor,
    // which reads the member before it, until the first one takes from the chain's source. For
    // members A, B, C the requests go C, B, A and the data comes back through A, B, C.
    if (CAudioEffect::IsOn(false) && last) {
        // A bypassed chain still reads through its members; here and in PullFromPredecessor each
        // one is bypassed just for its own read.
        BypassForCall bypass(last, CAudioEffect::IsBypassed(false));
        if (last->outputFormat == outputFormat)
            return last->Read(buffer, bytes, nullptr);
        int32_t const n = SourceBytesFor(bytes, last->outputFormat, outputFormat);
        if (n == 0)
            return AFX_ERR_FAILED;
        int32_t const result = last->Read(buffer, n, nullptr);
        return result != 0 ? result : ConvertFormat(buffer, bytes, last->outputFormat, outputFormat);
    }
    // A chain that is off or empty hands its source's data straight on, converted from inputFormat
    // to outputFormat.
    int32_t const n = SourceBytesFor(bytes, inputFormat, outputFormat);
    if (n == 0)
        return AFX_ERR_FAILED;
    int32_t const result = CallFillSource(buffer, n);
    return result != 0 ? result : ConvertFormat(buffer, bytes, inputFormat, outputFormat);
}

int32_t CAudioEffChain::PullFromPredecessorCallback(EffectFillRecord* record)
{
    return record && record->owner ? record->owner->PullFromPredecessor(record) : 0;
}

int32_t CAudioEffChain::PullFromPredecessor(EffectFillRecord* record)
{
    if (!record || record->kind != kFillSourceMember || !record->buffer || record->bytes <= 0)
        return 0;
    Lock();
    // The first member has no predecessor and takes from the chain's own source. For a nested
    // chain in pull mode that source is the outer chain's PullFromPredecessor, so the pull climbs
    // out level by level.
    CAudioEffect* predecessor = members.Before(record->member);
    if (predecessor) {
        BypassForCall bypass(predecessor, CAudioEffect::IsBypassed(false));
        predecessor->Read(record->buffer, record->bytes, nullptr);
    } else {
        CallFillSource(record->buffer, record->bytes);
    }
    Unlock();
    return 0;
}

} // namespace vistrel
