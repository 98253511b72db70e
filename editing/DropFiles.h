#pragma once
// Dropping a file on a slideshow: what happens depends on the file's type id.
// Takes and object files are read in as objects, and every media file is
// opened as a source project and placed (editing/PlaceSources.h).
//
// The arranger's drag-and-drop hands each dropped file to
// InsertFileAtPosition, one after another, with the track and timeline
// position under the drop (or kEndMark, and on a storyboard row the cell
// index).
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Options of InsertFileAtPosition: import pictures with import kind 2;
/// do not redraw.
constexpr int32_t kDropImportKind2 = 0x1;

/// Places the file `path` on `slideshow` at `track` and `position` (kEndMark:
/// behind the last object of the track). `text` becomes the object's text;
/// `mayReuse` lets an open project that stands for the file serve as its
/// source. Null `slideshow`: the program's active project (none exists
/// without the arranger; then null). The object inserted, or null (also
/// when the drop was handled without a new object).
PlayListEntry* InsertFileAtPosition(const std::string& path, const char* text, int32_t track, int32_t position,
    ProjektInfo* slideshow, int32_t insertionFlags, bool mayReuse, uint32_t secondFlags, int32_t options);

/// The object a drop at `index` of `track` falls on. Off a storyboard row
/// the object of the track at that position; on the row `index` is a cell
/// index: the first object for an index not above 0 (or 1 when the first
/// object is attached), the last one (its predecessor when it is attached)
/// for an index at or beyond the count (or one less when the last is
/// attached), with `atEnd` (may be null) set; otherwise the object `index`
/// steps after the first, or the one after it when that one is attached.
PlayListEntry* GetStoryboardEntry(ProjektInfo* slideshow, int32_t index, int32_t track, bool* atEnd);
/// GetStoryboardEntry; on a storyboard row its soundtrack partner on the
/// next track. The object only when its source is sound.
PlayListEntry* GetStoryboardAudioEntry(ProjektInfo* slideshow, int32_t index, int32_t track, bool* atEnd);

} // namespace vistrel
