/*
 * Ties playlist entries together by storing one shared nonzero id in each, with no separate record
 * of the group. Finding or renumbering a group therefore means walking the markers and track
 * objects of a project. New ids start from the clock and are checked against all slideshows of the
 * engine. Collected groups come back as arrays of pointers that the caller frees with their exact
 * count.
 */
#include "engine/projects/LinkIds.h"

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/Clock.h"

#include <cstring>

namespace vistrel {

namespace {

    // Exclusive bound, so the highest id handed out is 0x7FFFFFFE. The 64-bit type lets the
    // counter reach it without overflow.
    constexpr int64_t kLinkIdEnd = 0x7FFFFFFF;

    // Calls `visit` for every marker, then every object of every track, until
    // it gives true; gives whether one did.
    template <typename Visit> bool AnyCarrier(const ProjektInfo& project, Visit visit)
    {
        // The next node is read after the visit, so a visitor must not unlink or free the entry it
        // is given.
        for (ListNode* m = FirstNode(&project.markers); m; m = NextNode(m)) {
            if (visit(*reinterpret_cast<PlayListEntry*>(m)))
                return true;
        }
        for (ListNode* t = FirstNode(&project.tracks); t; t = NextNode(t)) {
            auto const* track = reinterpret_cast<const SampleInfo*>(t);
            for (ListNode* o = FirstNode(&track->playList); o; o = NextNode(o)) {
                if (visit(*reinterpret_cast<PlayListEntry*>(o)))
                    return true;
            }
        }
        return false;
    }

    bool AnySlideshowUses(int32_t id)
    {
        EngineInfo const* engine = Engine();
        if (!engine)
            return false;
        for (ListNode* p = FirstNode(&engine->slideshows); p; p = NextNode(p)) {
            if (ProjektUsesLinkId(reinterpret_cast<const ProjektInfo*>(p), id))
                return true;
        }
        return false;
    }

    int32_t ArrayBytes(int32_t count) { return int32_t(sizeof(PlayListEntry*)) * count; }

} // namespace

int ProjektUsesLinkId(const ProjektInfo* project, int32_t id)
{
    if (!project || id == 0)
        return 0;
    return AnyCarrier(*project, [id](const PlayListEntry& entry) { return entry.linkId == id; }) ? 1 : 0;
}

int32_t NewLinkId()
{
    for (int64_t candidate = ClockSecondsSince1970(); candidate < kLinkIdEnd; ++candidate) {
        // A clock before 1970 gives no valid id: 0 and below mean not linked.
        if (candidate <= 0)
            return 0;
        // With the clock at 1000 and ids 1000 and 1001 taken, the result is 1002. Nothing reserves
        // the id: until it is stored in an entry, another call may return it again.
        if (!AnySlideshowUses(int32_t(candidate)))
            return int32_t(candidate);
    }
    return 0;
}

int32_t LinkObjects(PlayListEntry** objects, int32_t count, PlayListEntry* leader)
{
    if (!objects || count <= 0)
        return 0;
    // Without a named leader the first object takes the role.
    if (!leader)
        leader = objects[0];
    int32_t const id = NewLinkId();
    if (id == 0)
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        PlayListEntry* entry = objects[i];
        if (!entry)
            continue;
        entry->linkId = id;
        if (entry == leader)
            entry->linkKind = 1;
    }
    return id;
}

void RenewLinkId(int32_t oldId)
{
    if (oldId == 0)
        return;
    int32_t const newId = NewLinkId();
    EngineInfo const* engine = Engine();
    if (!engine)
        return;
    for (ListNode* p = FirstNode(&engine->slideshows); p; p = NextNode(p)) {
        AnyCarrier(*reinterpret_cast<const ProjektInfo*>(p), [oldId, newId](PlayListEntry& entry) {
            if (entry.linkId == oldId)
                entry.linkId = newId;
            // Giving false keeps the walk going, so all carriers of the old id are renumbered.
            return false;
        });
    }
}

PlayListEntry** AppendToObjectArray(PlayListEntry** array, int32_t* count, PlayListEntry* entry)
{
    int32_t const old = *count;
    auto** grown = static_cast<PlayListEntry**>(MyGlobalAllocMemPtr(ArrayBytes(old + 1), kMemTemporary));
    if (!grown) {
        // The old array is released on failure too, so the caller must replace its pointer with
        // the result in either case.
        FreeObjectArray(array, old);
        *count = 0;
        return nullptr;
    }
    if (array && old > 0)
        std::memcpy(grown, array, size_t(ArrayBytes(old)));
    grown[old] = entry;
    *count = old + 1;
    // Freed only after the copy, and with the old count, because the size passed must match the
    // allocation.
    FreeObjectArray(array, old);
    return grown;
}

void FreeObjectArray(PlayListEntry** array, int32_t count)
{
    if (array)
        MyGlobalFreeMem(array, ArrayBytes(count), kMemTemporary);
}

PlayListEntry** CollectLinkedObjects(const ProjektInfo* project, int32_t id, int32_t* count)
{
    if (!count)
        return nullptr;
    *count = 0;
    if (!project || id == 0)
        return nullptr;
    PlayListEntry** array = nullptr;
    // A failed append has dropped what was collected; the walk stops there.
    AnyCarrier(*project, [&](PlayListEntry& entry) {
        if (entry.linkId != id)
            return false;
        array = AppendToObjectArray(array, count, &entry);
        // A null array here means the append failed and already reset the count to 0, so the
        // caller sees the same result as for no matches.
        return array == nullptr;
    });
    return array;
}

} // namespace vistrel
