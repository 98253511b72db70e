// Changing a chain's members: adding, inserting, replacing, removing,
// pruning, merging, copying and the chain's state block.

#include "AudioEffects/AudioEffChain.h"

#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/VirtualAudioEffect.h"

#include <vector>

namespace vistrel {

namespace {

    bool IsFace(CAudioEffect* e) { return e->GetContainerKind() == kContainerFace; }

    bool Listed(const int32_t* ids, int32_t count, int32_t id)
    {
        for (int32_t i = 0; i < count; ++i)
            if (ids[i] == id)
                return true;
        return false;
    }

    // A reference that keeps an anchor alive; for a face, its compound.
    CAudioEffect* HoldAnchor(CAudioEffect* anchor)
    {
        if (!anchor)
            return nullptr;
        if (auto* face = dynamic_cast<CVirtualAudioEffect*>(anchor))
            return face->GetOwnerReference();
        return anchor->Clone(0);
    }

} // namespace

CAudioEffect* CAudioEffChain::DirectMemberOfType(int32_t typeId, bool skipHidden)
{
    CAudioEffect* found = nullptr;
    members.PushCursor();
    for (CAudioEffect* m = members.GetFirst(); m && !found; m = members.GetNextItem())
        if (m->GetTypeId() == typeId && !(skipHidden && m->TestFlagsWordBits(FXF_HIDDEN)))
            found = m;
    members.PopCursor();
    return found;
}

int32_t CAudioEffChain::Append(CAudioEffect* effect)
{
    if (!effect)
        return AFX_ERR_FAILED;
    EnterLock(109);
    // LocalPlayStart gives each member its formats and source by position, and a new last member
    // changes that layout, so local play ends and is not restarted here. Global play goes on, and
    // the newcomer is started to match. Faces are left out, as play states go to their compound.
    if (HasFlags(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    if (HasFlags(EFFECT_GLOBAL_PLAYING) && !IsFace(effect))
        effect->GlobalPlayStart();
    members.AddTail(effect);
    SetFlags(EFFECT_MODIFIED);
    LeaveLock(109);
    return 0;
}

int32_t CAudioEffChain::InsertById(int32_t typeId, CAudioEffect* anchor, bool after)
{
    CAudioEffect* effect = CreateAudioEffect(typeId);
    if (!effect)
        return AFX_ERR_FAILED;
    // An effect that found no place is kept nowhere.
    if (!InsertPlaced(effect, anchor, after))
        effect->Release();
    return 0;
}

// Decides about the fallback place alone: a chain takes plain effects, a compound takes faces. A
// nested chain or compound whose anchor is not found is therefore not placed.
bool CAudioEffChain::Fits(CAudioEffect* effect)
{
    int32_t const kind = effect->GetContainerKind();
    if (GetContainerKind() == kContainerChain)
        return kind == kContainerPlain;
    return GetContainerKind() == kContainerCompound && kind == kContainerFace;
}

bool CAudioEffChain::PlaceNearAnchor(CAudioEffect* effect, CAudioEffect* anchor, bool after)
{
    bool placed = false;
    members.PushCursor();
    for (CAudioEffect* m = members.GetFirst(); m && !placed; m = members.GetNextItem()) {
        // Both inserts work at the cursor, which stands on the anchor at this moment; nothing may
        // move it between the comparison and the insert.
        if (m == anchor) {
            if (after)
                members.InsertAfterCursor(effect);
            else
                members.InsertBeforeCursor(effect);
            placed = true;
            break;
        }
        int32_t const kind = m->GetContainerKind();
        // A nested container is entered if it could hold the effect: a chain for anything but a
        // face, a compound for a face. A plain effect anchored to a face inside a compound thus
        // finds no anchor. The cast below holds because both kinds are CAudioEffChain objects.
        bool const mayTake = (kind == kContainerChain && !IsFace(effect))
            || (kind == kContainerCompound && IsFace(effect));
        if (mayTake)
            placed = static_cast<CAudioEffChain*>(m)->PlaceNearAnchor(effect, anchor, after);
    }
    members.PopCursor();
    return placed;
}

int32_t CAudioEffChain::Insert(CAudioEffect* effect, CAudioEffect* anchor, bool after)
{
    if (!effect)
        return AFX_ERR_FAILED;
    InsertPlaced(effect, anchor, after);
    return 0;
}

bool CAudioEffChain::InsertPlaced(CAudioEffect* effect, CAudioEffect* anchor, bool after)
{
    // Taken before anything is stopped or unlinked and given back after the lock is left, so the
    // anchor outlives the whole insertion.
    CAudioEffect* held = HoldAnchor(anchor);
    EnterLock(110);
    if (HasFlags(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    if (HasFlags(EFFECT_GLOBAL_PLAYING) && !IsFace(effect))
        effect->GlobalPlayStart();
    members.PushCursor();
    // An effect that is already a direct member is moved rather than linked twice. If it is its
    // own anchor, the search then fails and the fallback below decides.
    if (members.Seek(effect))
        members.RemoveCurrent();
    members.PopCursor();
    bool placed = false;
    // Without an anchor the effect goes to the front whatever its kind; Fits is asked just when a
    // given anchor was not found.
    if (!anchor) {
        members.AddHead(effect);
        placed = true;
    } else {
        placed = PlaceNearAnchor(effect, anchor, after);
    }
    if (!placed && Fits(effect)) {
        if (after)
            members.AddTail(effect);
        else
            members.AddHead(effect);
        placed = true;
    }
    SetFlags(EFFECT_MODIFIED);
    LeaveLock(110);
    if (held)
        held->Release();
    return placed;
}

int32_t CAudioEffChain::AddMissingIds(const int32_t* ids, int32_t count)
{
    if (!ids || count <= 0)
        return -1;
    int32_t inserted = 0;
    Lock();
    CAudioEffect* anchor = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        int32_t const id = ids[i];
        // Ids 46, 62 and 122 are looked up as 40, 60 and 120, so any effect that FindFirst accepts
        // for the group counts as present and no second one is added.
        int32_t const search = id == 46 ? 40 : id == 62 ? 60 : id == 122 ? 120 : id;
        if (CAudioEffect* found = FindFirst(search, 0))
            anchor = found;
        else if (InsertById(id, anchor, true) == 0)
            ++inserted;
    }
    Unlock();
    return inserted;
}

int32_t CAudioEffChain::RemoveExceptIds(const int32_t* ids, int32_t count)
{
    if (!ids || count <= 0)
        return 0;
    // Members are collected first and unlinked in a second loop: removing one during the indexed
    // loop would shift the next into its slot, and that one would be skipped.
    std::vector<CAudioEffect*> going;
    Lock();
    for (int32_t i = 0; CAudioEffect* m = MemberAt(i); ++i) {
        bool goes = false;
        switch (m->GetContainerKind()) {
        case kContainerPlain: {
            int32_t const t = m->GetTypeId();
            // The reverse of the mapping in AddMissingIds: a member of group 40 is checked as 46,
            // so listing 46 keeps each direct member of that group, provided its own type can
            // still be created.
            int32_t const key = TypeInGroup(t, 120) ? 122 : TypeInGroup(t, 60) ? 62 : TypeInGroup(t, 40) ? 46 : t;
            goes = !Listed(ids, count, key) || !IsCreatableEffectId(t);
            break;
        }
        case kContainerChain: {
            auto* nested = static_cast<CAudioEffChain*>(m);
            // Thinned out with the same list first; the nested chain itself goes when nothing is
            // left in it, which includes one that was empty from the start.
            nested->RemoveExceptIds(ids, count);
            goes = nested->GetMemberCount() == 0;
            break;
        }
        case kContainerCompound: goes = !Listed(ids, count, m->GetTypeId()); break;
        default: goes = true; break;
        }
        if (goes)
            going.push_back(m);
    }
    for (CAudioEffect* m : going) {
        members.PushCursor();
        if (members.Seek(m))
            members.RemoveCurrent();
        members.PopCursor();
    }
    if (!going.empty())
        SetFlags(EFFECT_MODIFIED);
    Unlock();
    for (CAudioEffect* m : going)
        m->Release();
    return int32_t(going.size());
}

namespace {

    // Off, reset since and not modified; the flag tests clear what they test
    // and run only while the earlier ones hold.
    bool AtDefaults(CAudioEffect* e) { return !e->IsOn(false) && e->WasReset(true) && !e->IsModified(true, false); }

} // namespace

int32_t CAudioEffChain::PruneDefaults()
{
    std::vector<CAudioEffect*> going;
    Lock();
    for (int32_t i = 0; CAudioEffect* m = MemberAt(i); ++i) {
        bool goes = false;
        switch (m->GetContainerKind()) {
        case kContainerPlain: goes = AtDefaults(m); break;
        case kContainerChain: {
            auto* nested = static_cast<CAudioEffChain*>(m);
            nested->PruneDefaults();
            goes = nested->GetMemberCount() == 0;
            break;
        }
        case kContainerCompound: {
            auto* compound = static_cast<CAudioEffChain*>(m);
            goes = true;
            // A compound goes when all its faces are at their defaults, or when it has none. The
            // first face that is not ends the loop, so the faces after it keep the flags that
            // AtDefaults would clear.
            for (int32_t k = 0; goes; ++k) {
                CAudioEffect* face = compound->MemberAt(k);
                if (!face)
                    break;
                goes = AtDefaults(face);
            }
            break;
        }
        default: goes = true; break;
        }
        if (goes)
            going.push_back(m);
    }
    // Play stops while the members to go are still linked, since the stop calls reach them through
    // the list. Global play then restarts for those that stay; local play does not.
    if (!going.empty()) {
        if (HasFlags(EFFECT_LOCAL_PLAYING))
            LocalPlayStop();
        bool const wasGlobal = HasFlags(EFFECT_GLOBAL_PLAYING);
        if (wasGlobal)
            GlobalPlayStop();
        for (CAudioEffect* m : going) {
            members.PushCursor();
            if (members.Seek(m))
                members.RemoveCurrent();
            members.PopCursor();
        }
        if (wasGlobal)
            GlobalPlayStart();
    }
    int32_t const left = members.count;
    Unlock();
    for (CAudioEffect* m : going)
        m->Release();
    return left;
}

// Returns newEffect when oldMember was found here or in a nested chain, and that chain then owns
// the new reference; after null the caller still owns it. Compounds are not searched. With
// `releaseOld` false the old member's reference is left to the caller.
CAudioEffect* CAudioEffChain::ReplaceMember(CAudioEffect* oldMember, CAudioEffect* newEffect, bool releaseOld)
{
    if (!oldMember || !newEffect)
        return nullptr;
    EnterLock(128);
    Lock();
    if (HasFlags(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    CAudioEffect* result = nullptr;
    bool replacedHere = false;
    for (CAudioEffect* m = members.GetFirst(); m && !result; m = members.GetNextItem()) {
        if (m == oldMember) {
            if (HasFlags(EFFECT_GLOBAL_PLAYING) && !IsFace(newEffect))
                newEffect->GlobalPlayStart();
            members.ReplaceCurrent(newEffect);
            result = newEffect;
            replacedHere = true;
        } else if (m->GetContainerKind() == kContainerChain) {
            result = static_cast<CAudioEffChain*>(m)->ReplaceMember(oldMember, newEffect, releaseOld);
        }
    }
    SetFlags(EFFECT_MODIFIED);
    Unlock();
    LeaveLock(128);
    // If a nested chain did the replacing, it has already released the old member; `replacedHere`
    // prevents a second release.
    if (replacedHere && releaseOld)
        oldMember->Release();
    return result;
}

CAudioEffect* CAudioEffChain::ReplaceMemberById(CAudioEffect* oldMember, int32_t typeId, bool releaseOld)
{
    if (!oldMember)
        return nullptr;
    CAudioEffect* effect = CreateAudioEffect(typeId);
    if (!effect)
        return nullptr;
    CAudioEffect* result = ReplaceMember(oldMember, effect, releaseOld);
    if (!result)
        effect->Release();
    return result;
}

CAudioEffect* CAudioEffChain::ReplaceMemberAt(int32_t index, int32_t typeId, bool releaseOld)
{
    CAudioEffect* old = MemberAt(index);
    return old ? ReplaceMemberById(old, typeId, releaseOld) : nullptr;
}

int32_t CAudioEffChain::RemoveMember(CAudioEffect* effect)
{
    EnterLock(111);
    // Both play states end for the whole chain while the member is still linked, so it is stopped
    // along with the others. Nothing restarts them here. The reference passes to the caller, which
    // is why CopySettingsFrom releases the member afterwards.
    if (HasFlags(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    if (HasFlags(EFFECT_GLOBAL_PLAYING))
        GlobalPlayStop();
    members.PushCursor();
    bool const found = effect && members.Seek(effect);
    if (found)
        members.RemoveCurrent();
    members.PopCursor();
    SetFlags(EFFECT_MODIFIED);
    LeaveLock(111);
    return found ? 0 : AFX_ERR_NOT_FOUND;
}

void CAudioEffChain::RemoveAll()
{
    EnterLock(114);
    if (HasFlags(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    if (HasFlags(EFFECT_GLOBAL_PLAYING))
        GlobalPlayStop();
    // The stops above must come first: once unlinked, the members are out of reach for
    // StopPlayingMembers.
    UnlinkAll(true);
    SetFlags(EFFECT_MODIFIED);
    LeaveLock(114);
}

CAudioEffect* CAudioEffChain::Clone(uint32_t flags)
{
    bool const copy = (flags & kCloneCopy) || ((flags & kCloneCopyIfEditCopy) && IsEditCopy());
    if (!copy)
        return CAudioEffect::Clone(flags);
    EnterLock(102);
    auto* made = static_cast<CAudioEffChain*>(CAudioEffect::Clone(flags));
    if (made) {
        // Member calls may move the shared cursor: each step finds its member anew.
        for (int32_t i = 0; CAudioEffect* m = MemberAt(i); ++i) {
            if (GetContainerKind() == kContainerCompound) {
                // The new compound has faces of its own, so parameter values and switches are
                // copied into the face of the same type instead of appending a clone; a type it
                // lacks is passed over.
                CAudioEffect* face = made->DirectMemberOfType(m->GetTypeId(), false);
                if (!face)
                    continue;
                for (int32_t p = 0; p < m->GetParameterCount(); ++p)
                    face->SetParameterValueByIndex(p, m->GetParameterValueByIndex(p), false, false);
                face->SetStateWord(m->GetSwitchWord(), false);
            } else if (CAudioEffect* member = m->Clone(flags)) {
                made->Append(member);
            }
        }
    }
    LeaveLock(102);
    return made;
}

// State block: [0] words, [1] type id, [2] switch word, [3] member count,
// [4] the members' words, then per member its index and its block.

const uint32_t* CAudioEffChain::GetStateBlock(int32_t* wordCountOut)
{
    std::vector<std::vector<uint32_t>> blocks;
    uint64_t sum = 0;
    Lock();
    bool ok = true;
    for (CAudioEffect* m = members.GetFirst(); m && ok; m = members.GetNextItem()) {
        int32_t n = 0;
        const uint32_t* b = m->GetStateBlock(&n);
        ok = b != nullptr;
        if (ok) {
            blocks.emplace_back(b, b + n);
            sum += uint64_t(n);
        }
        delete m->stateBlock;
        m->stateBlock = nullptr;
    }
    Unlock();
    if (!ok)
        return nullptr;
    // out[0] is filled in once the size is known. Members with blocks of 6 and 8 words give out[4]
    // = 14 and a total of 5 + 7 + 9 = 21: each member's index word adds one, which out[4] leaves
    // out.
    std::vector<uint32_t> out { 0, uint32_t(GetTypeId()), switchWord, uint32_t(blocks.size()), uint32_t(sum) };
    for (size_t i = 0; i < blocks.size(); ++i) {
        out.push_back(uint32_t(i));
        if (blocks[i].size() > 3)
            out.insert(out.end(), blocks[i].begin(), blocks[i].end());
        else
            out.insert(out.end(), { 4u, 0u, 0u, 0u, 0u });
    }
    out[0] = uint32_t(out.size());
    if (!stateBlock)
        stateBlock = new std::vector<uint32_t>;
    *stateBlock = std::move(out);
    if (wordCountOut)
        *wordCountOut = int32_t(stateBlock->size());
    // The data belongs to this object's stateBlock. It holds until the next call, or until a
    // parent chain frees the block while collecting its own.
    return stateBlock->data();
}

int32_t CAudioEffChain::SetStateBlock(const uint32_t* block, int32_t availableWords)
{
    if (!block)
        return AFX_ERR_NULL;
    if (availableWords < 4 || block[0] < 4 || block[0] > uint32_t(availableWords)
        || block[1] != uint32_t(GetTypeId()))
        return AFX_ERR_FAILED;
    uint32_t const words = block[0];
    SetStateWord(uint16_t(block[2]), true);
    uint32_t pos = 5;
    for (uint32_t k = 0; k < block[3]; ++k) {
        // There must be room for the index word and the first word of the member's block; this
        // also keeps words - pos - 1 below from wrapping. In a block of 21 words with members of 6
        // and 8 words, pos runs 5, 12, 21, and the second member just fits: 21 - 12 - 1 = 8.
        if (pos + 1 >= words)
            return AFX_ERR_FAILED;
        const uint32_t* sub = block + pos + 1;
        uint32_t const subWords = sub[0];
        if (subWords < 5 || subWords > words - pos - 1)
            return AFX_ERR_FAILED;
        int32_t const type = int32_t(sub[1]);
        // A compound's faces exist already and are set in place, so an unknown type fails. A chain
        // creates each member from its type id and appends it behind those it has. After a failure
        // midway, the members handled earlier stay as they are.
        if (GetContainerKind() == kContainerCompound) {
            CAudioEffect* face = DirectMemberOfType(type, false);
            if (!face || face->SetStateBlock(sub, int32_t(subWords)) != 0)
                return AFX_ERR_FAILED;
        } else {
            CAudioEffect* member = CreateAudioEffect(type);
            if (!member)
                return AFX_ERR_FAILED;
            if (member->SetStateBlock(sub, int32_t(subWords)) != 0) {
                member->Release();
                return AFX_ERR_FAILED;
            }
            Append(member);
        }
        pos += 1 + subWords;
    }
    return 0;
}

// Merging

int32_t CAudioEffChain::CopySettingsFrom(CAudioEffect* other, uint32_t flags)
{
    if (!other)
        return AFX_ERR_NULL;
    if (other == this || other->GetContainerKind() != kContainerChain)
        return 0;
    bool const keepMine = (flags & 0x20) && !(flags & 0x40);
    // The merged list is built in this copy, so `other` keeps its own list and this chain keeps
    // its members until the result is complete.
    auto* copy = static_cast<CAudioEffChain*>(other->Clone(kCloneCopy));
    if (!copy)
        return AFX_ERR_FAILED;

    copy->Lock();
    // The index advances at the end of the body, because after a removal the next member has moved
    // into slot i.
    for (int32_t i = 0; CAudioEffect* m = copy->MemberAt(i);) {
        CAudioEffect* mine = DirectMemberOfType(m->GetTypeId(), false);
        if (!mine) {
            if ((flags & 0x100) || (keepMine && !m->IsModified(false, true))) {
                copy->RemoveMember(m);
                m->Release();
                continue;
            }
        } else if (m->GetContainerKind() == kContainerCompound && !(flags & 0x80)) {
            // This chain's compound takes the settings over itself and then replaces `m` in the
            // copy. Clone(0) gives the copy a reference of its own, which keeps `mine` alive
            // through RemoveAll below.
            mine->CopySettingsFrom(m, flags);
            copy->ReplaceMember(m, mine->Clone(0), true);
        } else if (keepMine && !m->IsModified(false, true)) {
            copy->ReplaceMember(m, mine->Clone(0), true);
        }
        ++i;
    }
    copy->Unlock();

    if (!(flags & 0x80)) {
        Lock();
        for (int32_t j = 0; CAudioEffect* m = MemberAt(j); ++j) {
            if (m->TestFlagsWordBits(FXF_HIDDEN) || copy->DirectMemberOfType(m->GetTypeId(), false))
                continue;
            // Here `other` is an edit copy that lacks a type its source still has, which counts as
            // a removal made while editing, so the member is not brought back. This applies while
            // the chain's own modified flag is set.
            if (IsModified(false, false) && other->IsEditCopy() && other->editRecord->source
                && other->editRecord->source->FindFirst(m->GetTypeId(), 0))
                continue;
            // Finds the nearest later neighbour that the copy also has, to keep the order: with A,
            // X, B here and A, B in the copy, X goes in before B.
            CAudioEffect* before = nullptr;
            for (int32_t k = j + 1; CAudioEffect* f = MemberAt(k); ++k)
                if ((before = copy->DirectMemberOfType(f->GetTypeId(), false)))
                    break;
            copy->members.PushCursor();
            if (before && copy->members.Seek(before))
                copy->members.InsertBeforeCursor(m->Clone(0));
            else
                copy->members.AddHead(m->Clone(0));
            copy->members.PopCursor();
        }
        Unlock();
    }

    // Members taken over into the copy survive this, as the copy holds references to them. Each
    // Append then receives a further reference, and releasing the copy drops the copy's share.
    RemoveAll();
    for (int32_t i = 0; CAudioEffect* m = copy->MemberAt(i); ++i)
        Append(m->Clone(0));
    copy->Release();
    return 0;
}

int32_t CCompoundEffChain::CopySettingsFrom(CAudioEffect* other, uint32_t flags)
{
    if (!other)
        return AFX_ERR_NULL;
    if (other == this)
        return 0;
    auto* from = dynamic_cast<CAudioEffChain*>(other);
    if (!from)
        return 0;
    Lock();
    from->Lock();
    for (int32_t i = 0; CAudioEffect* face = MemberAt(i); ++i) {
        CAudioEffect* theirs = from->DirectMemberOfType(face->GetTypeId(), true);
        if (!theirs)
            continue;
        // With neither 0x20 nor 0x40 set no face changes, so a merge with flags 0 leaves this
        // compound's settings as they are.
        if ((flags & 0x40) || ((flags & 0x20) && theirs->IsModified(false, false))) {
            face->EnterLock(28);
            face->CopySettingsFrom(from, 0);
            face->LeaveLock(28);
        }
    }
    from->Unlock();
    Unlock();
    return 0;
}

} // namespace vistrel
