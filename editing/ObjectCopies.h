#pragma once
// Deep copies of arrangement objects: a second object equal to the first that
// owns its own buffers (picture-effect block, title data, effect pair,
// plug-in graph, curves, colour table, auxiliary record), so that either can
// be changed or freed without touching the other.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// Copy mode bits: handed on to the effect-pair copy; kCopySkipPlayState
/// suppresses the setup of the play state. Splits, range copies, pastes and
/// duplicates use 5, clipboard copies of selected objects 4, marker copies 0.
constexpr int32_t kCopySkipPlayState = 0x8;
constexpr int32_t kCopyModeDuplicate = 5;

/// Fills `destination` (a record the caller took from the pool and does not
/// link anywhere yet) with a deep copy of `source`. The copy loses the focus
/// flag and any running playback, and the link id and link kind unless it is
/// made for undo (kUndoCopyMode or kUndoRestoreMode); it keeps the
/// play state's stretch kind, speed, pitch and sample format, and gets a set
/// up play state when its source is audio, the mode allows and the program's
/// switch is on. Parts that cannot be had (memory) stay empty. Cached
/// drawings and disc chapter data are not copied.
void CopyPlayListEntry(PlayListEntry* destination, const PlayListEntry* source, int32_t mode);

/// A new object made a deep copy of `entry` (mode 5), holding a user lock on
/// its source track, with the text copied and no group. Null for null or
/// when the pool is exhausted.
PlayListEntry* DuplicatePlayListEntry(const PlayListEntry* entry);

} // namespace vistrel
