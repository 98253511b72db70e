#pragma once
// Inserting an object file (a take, an object preset or an insert clip) into
// a slideshow: its source table is resolved, its objects are read onto the
// slideshow's tracks at the position asked for, and each object is placed
// through the drag engine. Also the placement of an insert clip on the
// tracks and times that are free for it.
//
// The file formats and their writers are in engine/projectfile/ObjectFiles.h.
//
// Thread: the user-interface thread.

#include "platform/win/Mmio.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct InsertClipHeader;
struct PlayListEntry;
struct ProjektInfo;

/// Flags of InsertObjectFile: redraw after each object list; update the
/// slideshow's length after each object.
constexpr int32_t kObjectFileRedraw = 0x1;
constexpr int32_t kObjectFileUpdateLength = 0x2;

/// Second flag word bit of an object read from an object file.
constexpr uint32_t kEntryFromObjectFile = 0x1000;

/// Adapts an insert clip's `track` and `position` to `slideshow`: the clip's
/// tracks are kept within the slideshow, and the position moves on behind
/// every object of those tracks that would overlap the clip's length (the
/// end mark: behind the last object of those tracks). True when either
/// changed.
bool ClampInsertTracks(ProjektInfo* slideshow, const InsertClipHeader& header, int32_t& track, int32_t& position);

/// Reads the object file open in `file` (`path` names it) into `slideshow`:
/// its objects go to track `trackIndex` (-1: the default track for the file
/// type of the last source read) and on, one track per object list, or for
/// an insert clip to the tracks its header gives; at `position` (kEndMark:
/// behind the last object of the track, not before the marked range's
/// start). Each object is named after the file, gets the file's path as its
/// text, a fresh group id when it had one, and is placed through the drag
/// engine. Object lists beyond the slideshow's last track are left out. The
/// object made last, or null (no "PRDL" form, no header before the first
/// list, a short read, or no object).
PlayListEntry* InsertObjectFile(const std::string& path, win::HMMIO file, ProjektInfo* slideshow,
    int32_t trackIndex, int32_t position, int32_t reserved, int32_t flags);

} // namespace vistrel
