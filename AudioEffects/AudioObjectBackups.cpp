// The backups of an arrangement object's effects: an editor takes one
// before it lets the user try changes, then accepts the changes or restores
// what was there, down to the slideshow's undo copy of that moment. And the
// baking of the standard slot effects into the object's sound.

#include "AudioEffects/AudioObject.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInPlayback.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"

#include <mutex>
#include <new>
#include <vector>

namespace vistrel {

namespace {

    // The undo copy the slideshow shows now (the one at its undo position).
    ProjektInfo* CurrentUndoCopy(ProjektInfo* project)
    {
        // redoCount serves as a position counted from the head of the list: with redoCount 2 the
        // third node is returned. A shorter list gives null.
        int32_t position = 0;
        for (ListNode* n = FirstNode(&project->undoList); n; n = NextNode(n), ++position)
            if (position == project->redoCount)
                return AsProjekt(n);
        return nullptr;
    }

    // Compares addresses only and never reads through `copy`, so it can be asked about a copy that
    // has already left the list; the answer is then -1.
    int32_t UndoPositionOf(ProjektInfo* project, ProjektInfo* copy)
    {
        int32_t position = 0;
        for (ListNode* n = FirstNode(&project->undoList); n; n = NextNode(n), ++position)
            if (AsProjekt(n) == copy)
                return position;
        return -1;
    }

    // Destroys the graph only while it is still live, but clears the slot in either case, so no
    // stale pointer stays behind.
    void DestroyGraph(void** slot)
    {
        std::lock_guard host(PlugInHostLock());
        auto* graph = static_cast<FilterGraph*>(*slot);
        if (graph && IsLiveGraph(graph))
            DestroyPlugInGraph(reinterpret_cast<FilterGraph**>(slot), true);
        *slot = nullptr;
    }

} // namespace

void CPlayListEntryAudioObject::PointPairAt(CAudioEffChain* chain)
{
    CAudioEffect** pair = owner ? ObjectFxPair(*owner) : nullptr;
    if (!pair || !chain)
        return;
    win::CriticalSectionGuard engine(EngineLock());
    // The counter runs on across the pair members, so each one gets the next visible effect. A
    // chain of hidden H, then A and B, gives pair[0] = A and pair[1] = B.
    int32_t member = 0;
    for (int32_t i = 0; i < kEffectPairCount; ++i) {
        CAudioEffect* visible = nullptr;
        while (CAudioEffect* m = chain->MemberAt(member++)) {
            if (!m->TestFlagsWordBits(FXF_HIDDEN)) {
                visible = m;
                break;
            }
        }
        // When the chain runs out, the remaining pair members keep what they had.
        if (!visible)
            break;
        if (pair[i] == visible)
            continue;
        CAudioEffect* reference = visible->Clone(0);
        // The pair takes over the new reference. If the replacement is refused, the reference is
        // still ours and is released.
        if (!pair[i])
            pair[i] = reference;
        else if (!ReplaceEffectInSlot(&pair[i], reference, true))
            reference->Release();
    }
}

// Only the first backup saves any state. Those taken while it is pending are empty records that
// keep the count of nested edits. Returns 0 if there is no root chain, owner or memory.
int32_t CPlayListEntryAudioObject::TakeBackup()
{
    if (!rootChain || !owner)
        return 0;
    auto* record = new (std::nothrow) TAudioFXBackup();
    if (!record)
        return 0;
    if (backups.count == 0) {
        ProjektInfo* project = GetOwnerProjekt();
        if (project) {
            if (ProjektInfo* copy = CurrentUndoCopy(project)) {
                // The flag stays set until AcceptBackup or RestoreBackup clears it through the
                // record's pointer.
                copy->undoFlags |= kUndoCopyHeld;
                record->markedUndoCopy = copy;
            }
        }
        // The record keeps the chain as it is; the object goes on with a
        // copy of the same settings.
        record->rootChain = rootChain;
        CAudioEffect* copy = rootChain->Clone(kCloneCopy);
        if (copy && copy->GetContainerKind() == kContainerChain) {
            rootChain = static_cast<CAudioEffChain*>(copy);
            // The owner's pair must follow the copy. Otherwise the user's changes would go into
            // the very effects the record is meant to preserve.
            PointPairAt(rootChain);
        } else {
            if (copy)
                copy->Release();
            // Without a copy the object keeps its chain, so the record must give up its pointer,
            // or the same reference would be released twice.
            record->rootChain = nullptr;
        }
        record->play = ReadObjectPlayValues(*owner);
        record->playSaved = true;
        record->leftGain = GetChannelGain(0);
        record->rightGain = GetChannelGain(1);

        if (owner->plugInGraph) {
            win::CriticalSectionGuard engine(EngineLock());
            // The editor is closed before its graph changes hands. It gets the address of the
            // slot, so the pointer is read again afterwards.
            CloseGraphEditor(&owner->plugInGraph);
            std::lock_guard host(PlugInHostLock());
            auto* graph = static_cast<FilterGraph*>(owner->plugInGraph);
            if (graph && IsLiveGraph(graph)) {
                record->plugInGraph = graph;
                // The record now owns the original graph, and the emptied slot receives the copy
                // the user will work on.
                owner->plugInGraph = nullptr;
                int32_t const changes = project ? project->changeCounter : 0;
                auto** slot = reinterpret_cast<FilterGraph**>(&owner->plugInGraph);
                CopyObjectPlugInGraph(project ? project : owner->sourceProjekt, graph, slot);
                if (*slot)
                    ReloadPlugInGraph(*slot);
                // Copying the graph is no change by the user, so a counter that moved is set back.
                if (project && project->changeCounter != changes)
                    project->changeCounter = changes;
            }
        }
        // The slots still point at members of the recorded chain and have to be bound to the new
        // one.
        UpdateStandardSlots(kAllStandardSlots, true);
    }
    lock.Enter();
    backups.AddTail(record);
    lock.Leave();
    return 1;
}

// The changes are already in the owner, so accepting only drops the saved state.
int32_t CPlayListEntryAudioObject::AcceptBackup()
{
    lock.Enter();
    TAudioFXBackup* record = backups.GetFirst();
    if (record)
        backups.RemoveCurrent();
    // Read under the same lock as the removal, so it is the count right after it.
    int32_t const left = backups.count;
    lock.Leave();
    if (!record)
        return 0;
    if (record->rootChain)
        record->rootChain->Release();
    if (record->plugInGraph)
        DestroyGraph(&record->plugInGraph);
    if (record->markedUndoCopy)
        record->markedUndoCopy->undoFlags &= ~kUndoCopyHeld;
    delete record;
    // One undo step covers the whole nested edit: with two backups pending, the first accept
    // leaves 1 and creates none, the second leaves 0 and creates it.
    if (left == 0)
        if (ProjektInfo* project = GetOwnerProjekt())
            CreateUndoProjekt(project);
    OnSlotChanged(kAllStandardSlots, true);
    return 1;
}

// Puts the saved state back into the object, then returns the slideshow to the marked undo copy.
// After that second part this audio object has no owner and can take no further backups.
int32_t CPlayListEntryAudioObject::RestoreBackup()
{
    lock.Enter();
    TAudioFXBackup* record = backups.GetFirst();
    lock.Leave();
    if (!record)
        return 0;
    // Fetched early, because the owner may be cleared below while the project is still needed for
    // the redraw.
    ProjektInfo* project = GetOwnerProjekt();

    if (owner && ObjectFxPair(*owner) && record->rootChain) {
        PointPairAt(record->rootChain);
        SetChannelGain(0, record->leftGain);
        SetChannelGain(1, record->rightGain);
        {
            win::CriticalSectionGuard engine(EngineLock());
            if (owner->plugInGraph)
                DestroyGraph(&owner->plugInGraph);
            owner->plugInGraph = record->plugInGraph;
            // The graph belongs to the object again. Clearing the record's pointer keeps the
            // cleanup below from destroying it.
            record->plugInGraph = nullptr;
        }
        if (record->playSaved)
            WriteObjectPlayValues(*owner, record->play);
        if (rootChain)
            rootChain->Release();
        rootChain = record->rootChain;
        // The same transfer for the chain: its reference moves to rootChain and must not be
        // released with the record.
        record->rootChain = nullptr;
        UpdateStandardSlots(kAllStandardSlots, true);
    }
    // What was not put back goes with the record.
    if (record->rootChain)
        record->rootChain->Release();
    if (record->plugInGraph)
        DestroyGraph(&record->plugInGraph);

    lock.Enter();
    // The list was unlocked during the restore, so its current position may have moved; the record
    // is sought again before removal.
    if (backups.Seek(record))
        backups.RemoveCurrent();
    lock.Leave();

    if (record->markedUndoCopy && project) {
        ProjektInfo* copy = record->markedUndoCopy;
        int32_t const position = UndoPositionOf(project, copy);
        // A copy that is no longer in the undo list is not touched at all, not even to clear its
        // flag.
        if (position >= 0) {
            Audio().StopPlayback();
            win::CriticalSectionGuard engine(EngineLock());
            // The slideshow gets new object records: this audio object
            // loses its owner.
            owner = nullptr;
            ownerState = nullptr;
            RestoreUndoProjekt(project, copy);
            copy->undoFlags &= ~kUndoCopyHeld;
            // The position becomes the current one again: a copy found at index 2 sets redoCount
            // to 2, which is where CurrentUndoCopy looks.
            project->redoCount = position;
            DropRedoSteps(project);
        }
    }
    if (project)
        Shell().RedrawProjekt(project);
    delete record;
    return 1;
}

int32_t CPlayListEntryAudioObject::BakeEffectsIntoSource(bool keepPlugIns)
{
    ProjektInfo* project = GetOwnerProjekt();
    CAudioEffect** pair = owner ? ObjectFxPair(*owner) : nullptr;
    if (!project || !pair)
        return 0;
    // True only for an effect that is bound to a standard slot and also active.
    auto isKeptSlot = [this](CAudioEffect* effect) {
        for (CAudioEffect* slot : standardSlots)
            if (slot == effect)
                return effect->IsActive();
        return false;
    };
    // Only the active standard slot effects go into the sound: every other
    // member is switched off for the run, each holding a reference.
    std::vector<CAudioEffect*> switchedOff;
    for (int32_t c = 0; c < kEffectPairCount; ++c) {
        if (!pair[c] || pair[c]->GetContainerKind() != kContainerChain)
            continue;
        auto* chain = static_cast<CAudioEffChain*>(pair[c]);
        chain->EnterLock(140);
        for (int32_t i = 0; CAudioEffect* m = chain->MemberAt(i); ++i) {
            bool keep = isKeptSlot(m);
            // A compound counts as kept if at least one of its faces is an active slot effect,
            // since switching off the whole would silence that face too.
            if (!keep && m->GetContainerKind() == kContainerCompound) {
                auto* compound = static_cast<CAudioEffChain*>(m);
                for (int32_t f = 0; CAudioEffect* face = compound->MemberAt(f); ++f)
                    keep = keep || isKeptSlot(face);
            }
            if (!keep) {
                m->SetOn(false, true, true);
                // The reference keeps the member alive until RestoreOn below, even if the chain
                // lets go of it during the run.
                switchedOff.push_back(m->Clone(0));
            }
        }
        chain->LeaveLock(140);
    }
    void* detached = nullptr;
    // Without keepPlugIns the graph is taken off the object for the run, so that it does not go
    // into the sound, and is put back afterwards.
    if (!keepPlugIns) {
        win::CriticalSectionGuard engine(EngineLock());
        detached = owner->plugInGraph;
        owner->plugInGraph = nullptr;
    }
    PlayListEntry* object = owner;
    bool const baked = ApplyObjectEffectsToSource(project, object);
    // The switches are restored whether or not the baking succeeded.
    for (CAudioEffect* m : switchedOff) {
        m->RestoreOn();
        m->Release();
    }
    if (detached) {
        win::CriticalSectionGuard engine(EngineLock());
        object->plugInGraph = detached;
    }
    OnSlotChanged(kAllStandardSlots, true);
    return baked ? 1 : 0;
}

} // namespace vistrel
