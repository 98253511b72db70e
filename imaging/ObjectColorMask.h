#pragma once
// The colour mask of a picture or video object: three 256-byte tables (768
// bytes, memory type 38) that a project file may carry for an object. The
// restoration dialog neither shows nor edits it; the project loader makes
// it when the file holds one.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// The object's colour mask: the one it has, else a new zero-filled one
/// that the object then holds. Null without an object or memory.
uint8_t* AllocObjectColorMask(PlayListEntry* object);

} // namespace vistrel
