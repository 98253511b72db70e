#pragma once
// The program's table of 32-bit handles for what it hands the disc-authoring
// library inside its records (the callback table, texts, writers, chapter
// streams): a record field is 32 bits wide, a pointer here is not.
//
// Thread: the user-interface thread.

#include "publishing/disclib/DiscLibraryAbi.h"

namespace vistrel {

/// A handle for `object` (the same handle for the same object while it is
/// held); 0 for null.
DiscHandle32 HoldDiscHandle(void* object);
/// The object behind `handle`, or null for 0 and unknown handles.
void* ResolveDiscHandle(DiscHandle32 handle);
/// Forgets `handle`; nothing for 0 or an unknown handle.
void ReleaseDiscHandle(DiscHandle32 handle);

} // namespace vistrel
