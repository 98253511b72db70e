/*
 * Builds, replaces and frees the two-chain pairs of objects and projects. An object owns a heap
 * array that its slot count vouches for, while a project embeds its two entries, so freeing a
 * project's pair only empties them. FillPair and ReleasePair swap pointers under the engine lock
 * and leave building and releasing chains outside their own locked step, which keeps that step
 * short. The add and remove functions compare the chains with the default lists, and the last two
 * take an object's effects away, with or without rendering them into its sound first.
 */
#include "AudioEffects/EffectPairs.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "editing/ObjectProcessing.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EffectsService.h"
#include "engine/services/ShellService.h"

#include <new>

namespace vistrel {

// Row 0 fills chain 0 and row 1 chain 1, in processing order; the zeros are padding that chain
// creation skips. The same rows decide what AddMissing inserts and what RemoveNonDefault keeps, so
// a change here also changes existing projects when they are read.
const int32_t kProjectDefaultEffects[kEffectPairCount][4] = { { 84, 101, 171, 0 }, { 24, 46, 190, 0 } };
const int32_t kObjectDefaultEffects[kEffectPairCount][4] = { { 203, 84, 101, 171 }, { 24, 46, 191, 0 } };

namespace {

    // Fills each entry of `pair` with a new chain; the old chain of an entry
    // is released under the engine lock.
    void FillPair(CAudioEffect** pair, const int32_t (*defaults)[4], const int32_t* ids, int32_t count)
    {
        for (int32_t i = 0; i < kEffectPairCount; ++i) {
            CAudioEffect* chain = nullptr;
            // The defaults count only for -1; with any other count both chains are built alike. A
            // chain that cannot be built is null, and the entry then becomes empty while its old
            // chain is still released.
            if (count == -1)
                chain = CreateEffectChainFromIds(defaults[i], 4);
            else if (count == 0)
                chain = CreateAudioEffect(1);
            else
                chain = CreateEffectChainFromIds(ids, count);
            CAudioEffect* old = nullptr;
            {
                win::CriticalSectionGuard guard(EngineLock());
                old = pair[i];
                pair[i] = chain;
            }
            if (old)
                old->Release();
        }
    }

    void ReleasePair(CAudioEffect** pair)
    {
        // Both entries are detached in one locked step, so whoever holds the lock sees either the
        // full pair or an empty one.
        CAudioEffect* old[kEffectPairCount] = {};
        {
            win::CriticalSectionGuard guard(EngineLock());
            for (int32_t i = 0; i < kEffectPairCount; ++i) {
                old[i] = pair[i];
                pair[i] = nullptr;
            }
        }
        for (CAudioEffect* e : old)
            if (e)
                e->Release();
    }

    CAudioEffChain* PlainChain(CAudioEffect* e)
    {
        // A compound effect is refused although it is a container too, so its members are neither
        // added to nor removed by the callers.
        return e && e->GetContainerKind() == kContainerChain ? static_cast<CAudioEffChain*>(e) : nullptr;
    }

    bool AddMissing(CAudioEffect** pair, const int32_t (*defaults)[4])
    {
        bool all = true;
        // The call stands before `&& all`, so the second chain is still completed after the first
        // one failed. Entries that are not plain chains are skipped and do not count as failures.
        for (int32_t i = 0; i < kEffectPairCount; ++i)
            if (CAudioEffChain* chain = PlainChain(pair[i]))
                all = chain->AddMissingIds(defaults[i], 4) >= 0 && all;
        return all;
    }

    int32_t RemoveNonDefault(CAudioEffect** pair, const int32_t (*defaults)[4])
    {
        if (!pair)
            return -1;
        int32_t removed = 0;
        for (int32_t i = 0; i < kEffectPairCount; ++i) {
            CAudioEffChain* chain = PlainChain(pair[i]);
            if (!chain)
                continue;
            int32_t const n = chain->RemoveExceptIds(defaults[i], 4);
            // What was removed from an earlier chain stays removed when a later one fails.
            if (n < 0)
                return -1;
            removed += n;
        }
        return removed;
    }

} // namespace

CAudioEffect** ObjectFxPair(const PlayListEntry& object)
{
    // The slot count tells a real pair from other data in the same link, so the cast is made only
    // when it is 2.
    return object.fxSlotCount == kEffectPairCount ? static_cast<CAudioEffect**>(object.fxPair) : nullptr;
}

CAudioEffect** ProjectFxPair(ProjektInfo& project)
{
    // One filled entry is enough for a pair, so callers must expect null in the other.
    if (!project.effectPair[0] && !project.effectPair[1])
        return nullptr;
    return reinterpret_cast<CAudioEffect**>(project.effectPair);
}

void CreateObjectFxPair(PlayListEntry* object, const int32_t* ids, int32_t count)
{
    if (!object)
        return;
    if (!ObjectFxPair(*object)) {
        // Only the effects subsystem's own pairs count slots; anything else
        // in the link (raw chunks kept before) goes first.
        if (object->fxPair)
            Effects().FreeObjectFxPair(*object);
        // The braces set both entries to null, which FillPair needs because it releases whatever
        // it finds there.
        auto* pair = new (std::nothrow) CAudioEffect* [kEffectPairCount] {};
        if (!pair) {
            object->fxSlotCount = 0;
            return;
        }
        // The link and its count change together under the lock, because ObjectFxPair trusts the
        // count. The guard ends with this block, before the chains are built.
        win::CriticalSectionGuard guard(EngineLock());
        object->fxPair = pair;
        object->fxSlotCount = kEffectPairCount;
    }
    FillPair(ObjectFxPair(*object), kObjectDefaultEffects, ids, count);
}

void CreateProjectFxPair(ProjektInfo* project)
{
    // Passes the embedded entries directly, since ProjectFxPair would answer null for the empty
    // pair that is to be filled.
    if (project)
        FillPair(reinterpret_cast<CAudioEffect**>(project->effectPair), kProjectDefaultEffects, nullptr, -1);
}

void CreateEmptyProjectFxPair(ProjektInfo* project)
{
    if (project)
        FillPair(reinterpret_cast<CAudioEffect**>(project->effectPair), kProjectDefaultEffects, nullptr, 0);
}

void FreeObjectFxPair(PlayListEntry* object)
{
    if (!object)
        return;
    CAudioEffect** pair = ObjectFxPair(*object);
    if (!pair)
        return;
    // The chains go first, then the link is cleared under the lock, and only then is the array
    // deleted, so the object does not point to freed memory.
    ReleasePair(pair);
    {
        win::CriticalSectionGuard guard(EngineLock());
        object->fxPair = nullptr;
        object->fxSlotCount = 0;
    }
    delete[] pair;
}

void FreeProjectFxPair(ProjektInfo* project)
{
    if (project)
        ReleasePair(reinterpret_cast<CAudioEffect**>(project->effectPair));
}

bool AddMissingObjectEffects(PlayListEntry* object)
{
    if (!object)
        return false;
    if (!ObjectFxPair(*object))
        CreateObjectFxPair(object, nullptr, -1);
    // Asked for again because creating the pair can fail for lack of memory.
    CAudioEffect** pair = ObjectFxPair(*object);
    return pair && AddMissing(pair, kObjectDefaultEffects);
}

bool AddMissingProjectEffects(ProjektInfo* project)
{
    if (!project)
        return false;
    if (!ProjectFxPair(*project))
        CreateProjectFxPair(project);
    CAudioEffect** pair = ProjectFxPair(*project);
    return pair && AddMissing(pair, kProjectDefaultEffects);
}

int32_t RemoveNonDefaultObjectEffects(PlayListEntry* object)
{
    return object ? RemoveNonDefault(ObjectFxPair(*object), kObjectDefaultEffects) : -1;
}

int32_t RemoveNonDefaultProjectEffects(ProjektInfo* project)
{
    return project ? RemoveNonDefault(ProjectFxPair(*project), kProjectDefaultEffects) : -1;
}

CAudioEffect* CloneEffect(CAudioEffect* effect, uint32_t flags) { return effect ? effect->Clone(flags) : nullptr; }

CAudioEffect** CloneEffectArray(CAudioEffect* const* array, int32_t count, uint32_t flags)
{
    if (!array || count <= 0)
        return nullptr;
    auto* copy = new (std::nothrow) CAudioEffect* [size_t(count)] {};
    if (!copy)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        copy[i] = CloneEffect(array[i], flags);
        // An empty entry fails the whole copy just as a failed clone does. The clones made so far
        // are released: a failure at index 2 gives back 0 and 1.
        if (!copy[i]) {
            for (int32_t j = 0; j < i; ++j)
                copy[j]->Release();
            delete[] copy;
            return nullptr;
        }
    }
    return copy;
}

void RemoveObjectEffects(PlayListEntry* object, ProjektInfo* project, bool noRedraw)
{
    if (!object)
        return;
    if (!project)
        project = FindProjektOfEntry(object);
    bool marked = false;
    {
        // FreeObjectFxPair takes the same lock again inside this block, which works because a
        // Windows critical section can be re-entered by the thread that holds it.
        win::CriticalSectionGuard guard(EngineLock());
        SetObjectVolumeDb(object, 0.0, true);
        if (ObjectFxPair(*object)) {
            FreeObjectFxPair(object);
            object->flags |= kEntryChanged;
        }
        for (int32_t key : { 69, 70, 71 })
            DeleteRubberCurve(object, key);
        // Read while still locked. The flag may also have been set before this call, and the
        // redraw then happens even if the object had no pair.
        marked = (object->flags & kEntryChanged) != 0;
    }
    if (marked && !noRedraw)
        Shell().RedrawDirtyTrackViews(project);
}

bool ApplyObjectEffectsToSource(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || project->kind != kProjektSlideshow || !object || !ObjectFxPair(*object))
        return false;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            PlayListEntry* other = AsEntry(n);
            // The selected flag is swapped for the stashed one, which remembers who was selected
            // while the object alone is processed.
            if (other != object && (other->flags & kEntrySelected))
                other->flags = (other->flags & ~kEntrySelected) | kEntrySelectionStashed;
        }
    object->flags |= kEntrySelected;
    ProcessCommand command;
    command.project = project;
    command.command = kCommandRenderObjectEffects;
    ProcessOutcome const outcome = ProcessSelectedObjects(command, true);
    // A single failed track is enough to keep the effects, even when others were rendered.
    if (outcome.processed == 0 || outcome.failed > 0) {
        MessageBoxText("The effects could not be rendered into the sound of the object. The object keeps them.");
        return false;
    }
    // Must follow the successful rendering: left in place, the effects would be applied a second
    // time to sound that already contains them.
    RemoveObjectEffects(object, project, false);
    return true;
}

} // namespace vistrel
