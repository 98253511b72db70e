#pragma once
// The source of a plug-in graph. It has no thread of its own: a push runs on
// the caller's thread, travels through the plug-ins synchronously and is
// back in the caller's buffer (realtime) or in the tracks (offline) when the
// call returns.
//
// Realtime: the first push after a run (the run makes it itself) and the
// first after a failed push deliver a primer instead of the caller's audio:
// min(buffer size, 1000) bytes of silence with the times 0 to 0, after which
// the caller's buffer is left unprocessed. With the graph's force-mono
// option each stereo frame is folded to one value ((left >> 1) + (right
// >> 1), or the left value alone with left-only) and written back into both
// channels (or the left one).
//
// Thread: the caller's; one delivery of a graph at a time (its stream lock).

#include "AudioEffects/plugins/GraphTypes.h"

#include <cstdint>

namespace vistrel {

struct FilterGraph;

/// Gives the source the caller's buffer (null: none) of `size` bytes.
void SetSourceBuffer(FilterGraph* graph, int16_t* buffer, int size);
/// Where the next offline blocks are read (the block counter starts at 0).
void SetSourceOfflineSource(FilterGraph* graph, const OfflineSource& source);
/// Where the processed offline blocks are written.
void SetSinkOfflineTarget(FilterGraph* graph, const OfflineTarget& target);

/// Pushes the caller buffer set on source and sink and, when the delivery
/// succeeded, checks what the sink received (CheckRealtimeResult). 0 on
/// success; 1 when the graph does not run (nothing pushed, the buffer
/// unprocessed); a negative code when the delivery failed (the next push
/// primes again).
int DeliverCallerBuffer(FilterGraph* graph);

/// Pushes `bytes` of interleaved 16-bit audio in `buffer` through the graph
/// in place: sets it on source and sink, then DeliverCallerBuffer.
int PushPlugInGraph(FilterGraph* graph, int16_t* buffer, int bytes);

/// Posts the block message, reads the next offline block, pushes it and
/// writes the result. 0 on success; 1 once the pass's blocks are done (the
/// counter starts again) or when nothing could be delivered.
int DeliverOfflineBlock(FilterGraph* graph);

} // namespace vistrel
