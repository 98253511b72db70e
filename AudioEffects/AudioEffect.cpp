/*
 * Implements the part of an effect that does not touch samples: lifetime, formats, switching,
 * copying and editing. An effect counts its references; Clone either adds one or builds a second
 * effect, and Release deletes the effect only after play has stopped and the state is back at
 * EFFECT_OPENED. On/off and bypass changes funnel through SetStateWord, which applies the
 * permission flags and runs the play hooks. An edit swaps a copy into a chain or slot and keeps
 * the replaced effect alive through an edit record, which AcceptEdit and RevertEdit then settle.
 */
#include "AudioEffects/AudioEffect.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectMemory.h"

#include <cstring>
#include <new>

namespace vistrel {

// The processing format starts at 4 and gains 1 for float and 2 for stereo, so a flags word with
// FXF_FLOAT and FXF_STEREO gives 7, kFormatFloatStereo.
CAudioEffect::CAudioEffect(uint16_t switchWord_, uint16_t flagsWord_)
    : switchWord(switchWord_)
    , flagsWord(uint16_t(flagsWord_ | FXF_SAVE_BYPASS | FXF_SAVE_ON))
    , processingFormat(uint8_t(4 + ((flagsWord_ & FXF_FLOAT) ? 1 : 0) + ((flagsWord_ & FXF_STEREO) ? 2 : 0)))
{
    stateWord = EFFECT_OPENED | EFFECT_DEFAULT;
}

CAudioEffect::~CAudioEffect()
{
    // The fill source and look-ahead go first, while the rest of the effect is still whole.
    // Virtual calls made from here, such as DeleteAllPresets, reach this class's version because
    // derived parts are already destroyed.
    DropFillSource();
    DropLookAhead();
    for (int32_t i = 0; i < parameterCount; ++i)
        delete parameters[i];
    delete[] parameters;
    delete stateBlock;
    delete[] controlIndexes;
    DeleteAllPresets();
    delete presets;
    if (buffers) {
        // GetFirst is asked again on each pass because the item it returned has just been
        // unlinked; unlinking precedes the delete so the list does not hold a dead pointer.
        while (CAudioParameterBuffer* b = buffers->GetFirst()) {
            buffers->RemoveCurrent();
            delete b;
        }
        delete buffers;
    }
    if (editRecord)
        EndEdit();
}

int32_t CAudioEffect::SetFormat(int32_t selector, int32_t value)
{
    switch (selector) {
    case 1:
        sampleRate = value;
        return 0;
    case 4:
        // A value outside 4..7 is refused and also wipes the earlier input format to 0, while
        // processingFormat keeps its old value.
        if (value < 4 || value > 7) {
            inputFormat = 0;
            return AFX_ERR_FORMAT;
        }
        inputFormat = uint8_t(value);
        // The flags can only add float or stereo to the input format, never take them away: input
        // 4 on an effect with FXF_STEREO is processed as 6, and input 7 stays 7 whatever the
        // flags.
        processingFormat = uint8_t(value | ((flagsWord & FXF_FLOAT) ? 1 : 0) | ((flagsWord & FXF_STEREO) ? 2 : 0));
        return 0;
    case 5:
        if (value < 4 || value > 7) {
            outputFormat = 0;
            return AFX_ERR_FORMAT;
        }
        outputFormat = uint8_t(value);
        return 0;
    default: return AFX_ERR_UNSUPPORTED;
    }
}

int32_t CAudioEffect::GetFormat(int32_t selector, int32_t* out)
{
    if (!out)
        return AFX_ERR_NULL;
    switch (selector) {
    case 1: *out = sampleRate; return 0;
    // Selectors 2 and 3 decode the processing format, not the input: bit 2 gives the channel
    // count, and bit 1 gives 2 for float or 1 for integer samples.
    case 2: *out = (processingFormat & 2) ? 2 : 1; return 0;
    case 3: *out = (processingFormat & 1) ? 2 : 1; return 0;
    case 4: *out = inputFormat; return 0;
    case 5: *out = outputFormat; return 0;
    default: return AFX_ERR_UNSUPPORTED;
    }
}

const char* CAudioEffect::GetName() { return GetEffectTypeName(GetTypeId()); }

int32_t CAudioEffect::Release()
{
    EnterLock(1);
    // While other references remain, only the count drops; play and state are left alone.
    if (refCount > 1) {
        int32_t const left = --refCount;
        LeaveLock(1);
        return left;
    }
    if (HasFlags(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    if (HasFlags(EFFECT_GLOBAL_PLAYING))
        GlobalPlayStop();
    // Checked after both stops, since an effect that is not back in EFFECT_OPENED must not be
    // deleted. The count is still 1 here, so the caller keeps its reference and may try again.
    if (GetState() != EFFECT_OPENED) {
        LeaveLock(1);
        return -1;
    }
    // Queue entries still outstanding block the deletion. With the count put to 2, the next
    // Release merely brings it down to 1, and the one after that tries to delete again.
    if (queueEntryCount > 0) {
        releasePending = 1;
        refCount = 2;
        LeaveLock(1);
        return 2;
    }
    SetState(EFFECT_CLOSED);
    // The lock belongs to the effect, so it has to be left before the object goes away.
    LeaveLock(1);
    delete this;
    return 0;
}

CAudioEffect* CAudioEffect::FindFirst(int32_t typeOrGroup, uint32_t flags)
{
    return MatchesTypeOrGroup(this, typeOrGroup, flags);
}

// A plain effect is a walk of one item: FindFirst offers the effect itself and there is nothing
// after it.
CAudioEffect* CAudioEffect::FindNext(int32_t, uint32_t) { return nullptr; }

void CAudioEffect::Lock() { EnterLock(0); }

void CAudioEffect::Unlock() { LeaveLock(0); }

const int32_t* CAudioEffect::SetControlPosition(int32_t, float)
{
    // The returned array stays owned by the effect, and the next call or the destructor frees it,
    // so callers must not keep or delete the pointer.
    delete[] controlIndexes;
    controlIndexes = new int32_t[1] { -1 };
    return controlIndexes;
}

float CAudioEffect::GetControlPosition(int32_t index)
{
    if (index == 0)
        return controlPosition0;
    if (index == 1)
        return controlPosition1;
    return -1.0f;
}

int32_t CAudioEffect::GetControlRange(int32_t index, float* minimum, float* maximum, float* defaultValue)
{
    if (index != 0 && index != 1)
        return 0;
    if (minimum)
        *minimum = 0.0f;
    if (maximum)
        *maximum = 240.0f;
    if (defaultValue)
        *defaultValue = 120.0f;
    return 1;
}

// Both effects must be valid and kept from changing by the caller, as no lock is taken here. The
// order matters: values and buffers first, then the flags word, then the switch word, and the
// default and modified bits last.
void CAudioEffect::CopyEffectSettings(CAudioEffect* from, CAudioEffect* to)
{
    int32_t const count = from->GetParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        float lo, hi, def;
        if (from->GetParameterInfo(i, &lo, &hi, &def))
            to->SetParameterValue(i, from->GetParameterValue(i));
    }
    if (from->buffers) {
        from->buffers->PushCursor();
        for (CAudioParameterBuffer* b = from->buffers->GetFirst(); b; b = from->buffers->GetNextItem()) {
            if (CAudioParameterBuffer* mine = to->FindParameterBuffer(b->id)) {
                mine->SetData(b->GetData(), b->GetByteSize());
                // Balances the use that FindParameterBuffer added; without it the buffer's use
                // count would grow with each copy.
                mine->DropUse();
            }
        }
        from->buffers->PopCursor();
    }
    to->ClearFlagsWordBits(0xFFFF);
    if (from->flagsWord)
        to->SetFlagsWordBits(from->flagsWord);
    // Comes after the flags word because SetStateWord masks its argument with the target's
    // FXF_NEVER_BYPASS and FXF_NEVER_OFF.
    to->SetStateWord(from->switchWord, true);
    if (from->HasFlags(EFFECT_DEFAULT))
        to->SetFlags(EFFECT_DEFAULT);
    else
        to->ClearFlags(EFFECT_DEFAULT);
    // Done last because the setters above can mark the target modified, for example when
    // FXF_HIDDEN changes. A copy of an unmodified effect thus ends unmodified.
    if (!from->HasFlags(EFFECT_MODIFIED))
        to->ClearFlags(EFFECT_MODIFIED);
}

CAudioEffect* CAudioEffect::Clone(uint32_t flags)
{
    bool const copy = (flags & kCloneCopy) || ((flags & kCloneCopyIfEditCopy) && IsEditCopy());
    EnterLock(2);
    if (!copy) {
        ++refCount;
        LeaveLock(2);
        return this;
    }
    if (HasFlags(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    // Remembered before the stop, so that the copy can take over global play from this effect.
    // ReplaceEffectInSlot, called later by an edit, then finds the old effect no longer playing.
    bool const wasGlobal = HasFlags(EFFECT_GLOBAL_PLAYING);
    if (wasGlobal)
        GlobalPlayStop();
    CAudioEffect* result = nullptr;
    if (GetState() == EFFECT_OPENED)
        result = CreateAudioEffect(GetTypeId());
    if (result) {
        CopyEffectSettings(this, result);
        if (wasGlobal)
            result->GlobalPlayStart();
    }
    LeaveLock(2);
    return result;
}

// The result points into nameBuffer, so it is overwritten by the next call and dies with the
// effect.
const char* CAudioEffect::GetLocalizedName()
{
    GetPresetDisplayName(GetTypeId(), 0, GetEffectTypeName(GetTypeId()), nameBuffer);
    return nameBuffer;
}

// Returns the word really stored, which can differ from the request: asking for FXSW_OFF on an
// effect with FXF_NEVER_OFF leaves it on.
uint16_t CAudioEffect::SetStateWord(uint16_t word, bool notify)
{
    if (flagsWord & FXF_NEVER_BYPASS)
        word &= uint16_t(~FXSW_BYPASS);
    if (flagsWord & FXF_NEVER_OFF)
        word &= uint16_t(~FXSW_OFF);
    EnterLock(3);
    uint16_t const old = switchWord;
    switchWord = word;
    // The XOR picks out a real change of the off bit. Going from 0x02 to 0x01 gives 0x03, which
    // contains FXSW_OFF, so the start hooks run; going from 0x00 to 0x01 touches only bypass and
    // runs none.
    if ((old ^ word) & FXSW_OFF) {
        if (!(word & FXSW_OFF)) {
            if (HasFlags(EFFECT_GLOBAL_PLAYING))
                RunGlobalStartHook();
            if (HasFlags(EFFECT_LOCAL_PLAYING))
                RunLocalStartHook();
        } else if (HasFlags(EFFECT_LOCAL_PLAYING)) {
            RunLocalStopHook();
        }
    }
    LeaveLock(3);
    // Sent after this method's own lock level is left, and only when the stored word changed;
    // callers such as SetOn still hold an outer level.
    if (notify && old != word)
        ParametersChanged(-1);
    return word;
}

uint16_t CAudioEffect::SetStateBits(uint16_t bits) { return SetStateWord(uint16_t(switchWord | bits), true); }

uint16_t CAudioEffect::ClearStateBits(uint16_t bits) { return SetStateWord(uint16_t(switchWord & ~bits), true); }

bool CAudioEffect::TestStateBits(uint16_t bits) { return (switchWord & bits) != 0; }

bool CAudioEffect::SetOn(bool on, bool, bool save)
{
    // SetStateWord enters the same lock again further down, so the lock must admit its holder more
    // than once.
    EnterLock(20);
    // Saves the current state before it changes. Starting from 0x00, switching off with save gives
    // 0x10 and then 0x12; RestoreOn drops 0x10, finds FXSW_SAVED_OFF clear and switches on, back
    // to 0x00. A second save before the restore overwrites the first.
    if (save && (flagsWord & FXF_SAVE_ON)) {
        uint16_t w = uint16_t(switchWord | FXSW_ON_SAVED);
        w = (switchWord & FXSW_OFF) ? uint16_t(w | FXSW_SAVED_OFF) : uint16_t(w & ~FXSW_SAVED_OFF);
        switchWord = w;
    }
    if (on)
        ClearStateBits(FXSW_OFF);
    else
        SetStateBits(FXSW_OFF);
    SetFlags(EFFECT_MODIFIED);
    // Compares the outcome with the request, so the caller gets false when FXF_NEVER_OFF refused
    // the switch.
    bool const result = ((switchWord & FXSW_OFF) == 0) == on;
    LeaveLock(20);
    return result;
}

bool CAudioEffect::RestoreOn()
{
    if ((flagsWord & FXF_SAVE_ON) && (switchWord & FXSW_ON_SAVED)) {
        EnterLock(21);
        // The marker is used up here, so a second RestoreOn without a new save changes nothing.
        switchWord &= uint16_t(~FXSW_ON_SAVED);
        LeaveLock(21);
        SetOn(!(switchWord & FXSW_SAVED_OFF), false, false);
    }
    return IsOn(false);
}

bool CAudioEffect::IsOn(bool) { return (switchWord & FXSW_OFF) == 0; }

bool CAudioEffect::SetBypass(bool bypass, bool, bool save)
{
    EnterLock(22);
    // Works like the save in SetOn, with its own bits. From 0x01, lifting bypass with save gives
    // 0x25 and then 0x24; RestoreBypass turns that into 0x04 and sets bypass again, ending at
    // 0x05.
    if (save && (flagsWord & FXF_SAVE_BYPASS)) {
        uint16_t w = uint16_t(switchWord | FXSW_BYPASS_SAVED);
        w = (switchWord & FXSW_BYPASS) ? uint16_t(w | FXSW_SAVED_BYPASS) : uint16_t(w & ~FXSW_SAVED_BYPASS);
        switchWord = w;
    }
    if (bypass)
        SetStateBits(FXSW_BYPASS);
    else
        ClearStateBits(FXSW_BYPASS);
    SetFlags(EFFECT_MODIFIED);
    bool const result = ((switchWord & FXSW_BYPASS) != 0) == bypass;
    LeaveLock(22);
    return result;
}

bool CAudioEffect::RestoreBypass()
{
    if ((flagsWord & FXF_SAVE_BYPASS) && (switchWord & FXSW_BYPASS_SAVED)) {
        EnterLock(23);
        switchWord &= uint16_t(~FXSW_BYPASS_SAVED);
        LeaveLock(23);
        SetBypass((switchWord & FXSW_SAVED_BYPASS) != 0, false, false);
    }
    return IsBypassed(false);
}

bool CAudioEffect::IsBypassed(bool) { return (switchWord & FXSW_BYPASS) != 0; }

bool CAudioEffect::IsModified(bool clear, bool)
{
    bool const modified = HasFlags(EFFECT_MODIFIED);
    if (clear)
        ClearFlags(EFFECT_MODIFIED);
    return modified;
}

bool CAudioEffect::WasReset(bool clear)
{
    bool const reset = HasFlags(EFFECT_WAS_RESETED);
    if (clear)
        ClearFlags(EFFECT_WAS_RESETED);
    return reset;
}

bool CAudioEffect::IsActive() { return IsOn(false); }

void CAudioEffect::Reset()
{
    for (int32_t i = 0; i < parameterCount; ++i)
        parameters[i]->ResetValue();
    if (buffers) {
        buffers->PushCursor();
        for (CAudioParameterBuffer* b = buffers->GetFirst(); b; b = buffers->GetNextItem()) {
            // The use is held around the reset so the buffer stays in use while its data is
            // rewritten.
            b->AddUse();
            b->ResetData();
            b->DropUse();
        }
        buffers->PopCursor();
    }
    OnReset();
    if (IsOn(false))
        ParametersChanged(-1);
    SetFlags(EFFECT_WAS_RESETED);
    // Cleared at the end, so that nothing done during the reset leaves the effect marked as
    // modified.
    ClearFlags(EFFECT_MODIFIED);
}

int32_t CAudioEffect::GetProcessingWeight() { return ProcessingWeightOf(GetTypeId()); }

void CAudioEffect::SetFlagsWordBits(uint16_t bits)
{
    uint16_t const old = flagsWord;
    flagsWord |= bits;
    // Only a real change of FXF_HIDDEN counts as a modification; setting a bit that is already
    // set, or FXF_EDITOR_OPENED, does not.
    if ((old ^ flagsWord) & FXF_HIDDEN)
        SetFlags(EFFECT_MODIFIED);
}

void CAudioEffect::ClearFlagsWordBits(uint16_t bits)
{
    uint16_t const old = flagsWord;
    flagsWord &= uint16_t(~bits);
    if ((old ^ flagsWord) & FXF_HIDDEN)
        SetFlags(EFFECT_MODIFIED);
}

int32_t CAudioEffect::RunEditor(intptr_t argument)
{
    SetFlagsWordBits(FXF_EDITOR_OPENED);
    return EngineCommand(argument);
}

int32_t CAudioEffect::CopySettingsFrom(CAudioEffect* from, uint32_t)
{
    if (!from)
        return AFX_ERR_NULL;
    // Held until the copy is finished, because the find walk runs in `from` and the member found
    // belongs to it. The locks nest as `from`, this effect, then the member.
    from->Lock();
    CAudioEffect* member = from->FindFirst(GetTypeId(), 0);
    // A find can also match by group, so the walk goes on until the type is exactly the same.
    while (member && member->GetTypeId() != GetTypeId())
        member = from->FindNext(GetTypeId(), 0);
    if (!member) {
        from->Unlock();
        return AFX_ERR_NOT_FOUND;
    }
    EnterLock(28);
    if (HasFlags(EFFECT_LOCAL_PLAYING))
        LocalPlayStop();
    int32_t result = AFX_ERR_FAILED;
    if (GetState() == EFFECT_OPENED) {
        member->EnterLock(28);
        CopyEffectSettings(member, this);
        member->LeaveLock(28);
        result = 0;
    }
    LeaveLock(28);
    from->Unlock();
    return result;
}

// Edit copies: an editor works on a copy that is put in place at once;
// accepting keeps it, reverting puts the replaced effect back.

CAudioEffect* CAudioEffect::BeginEditInChain(CAudioEffect* chain)
{
    // The kind check is what makes the later cast to CAudioEffChain valid.
    if (!chain || chain->GetContainerKind() != kContainerChain)
        return nullptr;
    chain->Lock();
    // Looks for this very object, not just its type. Hidden members are skipped, so a hidden
    // effect cannot be edited this way.
    CAudioEffect* found = chain->FindFirst(GetTypeId(), kFindSkipHidden);
    while (found && found != this)
        found = chain->FindNext(GetTypeId(), kFindSkipHidden);
    chain->Unlock();
    if (!found)
        return nullptr;
    CAudioEffect* copy = Clone(kCloneCopy);
    if (!copy)
        return nullptr;
    // The references are taken before the replacement, so this effect and the chain outlive it for
    // a later revert.
    auto* record = new EffectEditRecord { Clone(0), chain->Clone(0), nullptr };
    auto* owner = static_cast<CAudioEffChain*>(chain);
    owner->Lock();
    owner->ReplaceMember(this, copy, true);
    owner->IsModified(true, false);
    owner->Unlock();
    copy->editRecord = record;
    return copy;
}

CAudioEffect* CAudioEffect::BeginEditInSlot(CAudioEffect** slot)
{
    if (!slot)
        return nullptr;
    CAudioEffect* copy = Clone(kCloneCopy);
    if (!copy)
        return nullptr;
    // Taken before the swap, which releases the slot's reference. With only the slot holding the
    // effect, the count goes 1, 2, 1, so the effect is still alive when LeaveLock runs below.
    auto* record = new EffectEditRecord { Clone(0), nullptr, slot };
    EnterLock(24);
    ReplaceEffectInSlot(slot, copy, true);
    LeaveLock(24);
    copy->editRecord = record;
    return copy;
}

void CAudioEffect::EndEdit()
{
    EffectEditRecord* record = editRecord;
    editRecord = nullptr;
    if (!record)
        return;
    // Handles a copy of a copy. If B replaced A and C replaced B, accepting C moves B's record to
    // C, so C now stands in for A and a later revert can still reach A. Emptying B's field keeps
    // its destructor from ending that outer edit.
    if (record->source && record->source->editRecord) {
        editRecord = record->source->editRecord;
        record->source->editRecord = nullptr;
    }
    if (record->source)
        record->source->Release();
    if (record->chain)
        record->chain->Release();
    delete record;
}

int32_t CAudioEffect::AcceptEdit()
{
    if (!editRecord)
        return AFX_ERR_FAILED;
    EndEdit();
    return 0;
}

// With a slot or a chain, the new reference goes to the container and the returned pointer is
// borrowed; with neither, the caller owns the returned reference. A failed replacement returns
// null, yet the edit is over all the same.
CAudioEffect* CAudioEffect::RevertEdit(CAudioEffect** slot)
{
    if (!editRecord || !editRecord->source)
        return nullptr;
    CAudioEffect* source = editRecord->source;
    CAudioEffect* result = nullptr;
    if (slot) {
        CAudioEffect* ref = source->Clone(0);
        // The old effect is not released by the swap, since this copy must survive until EndEdit
        // has run.
        if (ReplaceEffectInSlot(slot, ref, false))
            result = source;
        else
            ref->Release();
    } else if (editRecord->chain) {
        auto* owner = static_cast<CAudioEffChain*>(editRecord->chain);
        CAudioEffect* ref = source->Clone(0);
        owner->Lock();
        CAudioEffect* put = owner->ReplaceMember(this, ref, false);
        owner->IsModified(true, false);
        owner->Unlock();
        if (put)
            result = source;
        else
            ref->Release();
    } else {
        result = source->Clone(0);
    }
    EndEdit();
    if (result)
        Release();
    return result;
}

// Takes over the caller's reference to `newEffect` without adding one; on false the caller still
// owns it. The new effect is not put into local play.
bool ReplaceEffectInSlot(CAudioEffect** slot, CAudioEffect* newEffect, bool releaseOld)
{
    if (!slot || !*slot || !newEffect)
        return false;
    CAudioEffect* old = *slot;
    old->EnterLock(29);
    if (old->HasFlags(EFFECT_LOCAL_PLAYING))
        old->LocalPlayStop();
    if (old->HasFlags(EFFECT_GLOBAL_PLAYING)) {
        old->GlobalPlayStop();
        newEffect->GlobalPlayStart();
    }
    *slot = newEffect;
    old->LeaveLock(29);
    // Must follow LeaveLock, since the last release deletes the effect together with its lock.
    if (releaseOld)
        old->Release();
    return true;
}

} // namespace vistrel
