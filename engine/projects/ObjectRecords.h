#pragma once
// Objects, markers and stored ranges as records: taken from the engine's
// play-list entry pool with the creation defaults of an object, and given
// back with everything they own released.
//
// Thread: the user-interface thread.

#include "engine/core/Lists.h"

namespace vistrel {

struct PlayListEntry;

/// A play-list entry cleared to zero; unless `raw`, given the creation
/// defaults of an object. Null after a reported failure. `sourceFile` and
/// `line` name the caller in failure reports.
PlayListEntry* CreatePlayListEntry(const char* sourceFile, long line, bool raw);
/// Releases what `entry` owns (the arranger's drawings of it, its picture
/// block, effect pair, play state, colour table, auxiliary record, media
/// stream, title data, curves, chapter data), tells the effects editor that
/// the object is gone, and gives the record back. Null reports "No
/// PlayListEntry in FreePlayListEntry".
void FreePlayListEntry(PlayListEntry* entry);
/// Removes every entry of a play list from its head, unlocks its source
/// track and frees it. The list's count is not maintained.
void FreePlayList(ListHeader* list);

} // namespace vistrel
