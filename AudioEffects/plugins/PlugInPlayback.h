#pragma once
// Plug-in graphs in playback: the pushes of the mixer (a track's, the
// master's or an insert slot's buffer, and an object's block) and the
// starting and stopping of single graphs at play start and stop. The owners'
// slots (tracks, master, insert slots) are walked by playback
// (audio/PlugInGraphs.h); objects hold their graph themselves.
//
// A push only tries the host lock (PlugInHostLock): while the user-interface
// thread changes a slot or a chain the buffer passes unprocessed, and a
// pointer that is no live graph (a graph destroyed meanwhile, or the raw
// data a file left without a host) is never entered.
//
// Thread: pushes on the thread that fills the playback buffers; the rest on
// the user-interface thread.

#include <cstdint>

namespace vistrel {

struct FilterGraph;
struct PlayListEntry;
struct SampleInfo;

/// Pushes `bytes` of interleaved 16-bit stereo audio through `graph` in
/// place. A graph found stopped (and not held) is started and this buffer
/// passes unprocessed.
void SendBufferToPlugInGraph(int16_t* buffer, int bytes, void* graph);
/// Pushes an object's block through the object's graph in place. A graph
/// not running is started on this first block (stopping the graphs of the
/// objects of `track` that ended before this one begins), and the block is
/// processed.
void ProcessObjectPlugInGraph(PlayListEntry* object, SampleInfo* track, int16_t* buffer, int bytes);

/// The graph in `slot` when it is a live graph, else null. Under the host lock.
FilterGraph* LiveGraphIn(void* const* slot);
/// Refreshes the format of the live graph in `slot` and runs it (`run`), or
/// only refreshes it.
void StartGraphInSlot(void* const* slot, bool run);
/// Stops the live graph in `slot`.
void StopGraphInSlot(void* const* slot);
/// Destroys the live graph in `slot` (closing its editor) and empties the
/// slot; a slot that only shares another owner's graph is just emptied.
void DestroyGraphInSlot(void** slot);

/// The host-wide playback flag: the graphs were started and not yet stopped.
bool PlugInGraphsPlaying();
void SetPlugInGraphsPlaying(bool playing);

/// Rebuilds the graph of every object of `track` from its persisted copy.
void ReloadTrackPlugInGraphs(SampleInfo* track);
/// Frees a graph left without plug-ins (closing its editor); of a graph
/// that stays, closes the editor, keeping its placement.
void CloseGraphEditor(void** slot);

} // namespace vistrel
