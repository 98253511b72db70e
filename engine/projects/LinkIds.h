#pragma once
// Link ids tie objects and markers of the open slideshows into linked sets.
// A set's leading member has link kind 1. Ids come from the clock (seconds
// since 1970 up to 0x7FFFFFFE), so that they stay unique across the open
// slideshows and across files saved at different times; 0 means not linked.
//
// Thread: the user-interface thread; the walks take no lock.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// 1 when a marker or an object of the project carries `id`; 0 for a null
/// project or id 0.
int ProjektUsesLinkId(const ProjektInfo* project, int32_t id);

/// The first value from the clock's seconds on that no open slideshow
/// carries; 0 when the clock lies at 0x7FFFFFFF or later or every value up to
/// 0x7FFFFFFE is taken.
int32_t NewLinkId();

/// Links the non-null objects of `objects[0..count)` under a new link id and
/// gives the leader (the first entry when null) link kind 1; the other kinds
/// stay. Gives the id, or 0 (nothing changed) for a null array, a count of 0
/// or when no id can be had.
int32_t LinkObjects(PlayListEntry** objects, int32_t count, PlayListEntry* leader);

/// Gives every carrier of `oldId` in every open slideshow one fresh id (0,
/// out of the set, when none can be had); kinds stay. Nothing for id 0.
void RenewLinkId(int32_t oldId);

/// Appends `entry` to an array of `*count` pointers (counted memory, type
/// 12): gives the new array of *count + 1 and raises the count; the old array
/// is freed. When memory runs out the old array is freed too, the count
/// becomes 0 and the result is null. Free a result with FreeObjectArray.
PlayListEntry** AppendToObjectArray(PlayListEntry** array, int32_t* count, PlayListEntry* entry);

/// Frees an array of AppendToObjectArray or CollectLinkedObjects holding
/// `count` pointers; nothing for null.
void FreeObjectArray(PlayListEntry** array, int32_t count);

/// The carriers of `id` in the project: its markers, then the objects of
/// each track in track and list order. Null with *count 0 for a null
/// project, id 0, no carrier or a failed allocation; null (count untouched)
/// for a null count.
PlayListEntry** CollectLinkedObjects(const ProjektInfo* project, int32_t id, int32_t* count);

} // namespace vistrel
