#pragma once
// Read-only queries over the objects and markers of a slideshow: the span of
// the objects, the selected object, free room on a track, and the distances
// to the nearest object edge or marker that the view, the snapping and the
// scroll commands use. Walks take no lock; nothing here changes a project,
// loads a page or allocates. A null project or track gives the "nothing
// found" value of each query.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The greatest end over all objects of all tracks; 0 without objects or
/// for a null project.
int32_t GetArrangementEnd(const ProjektInfo* project);

/// The least start over all objects of all tracks, starting from the project
/// length (so at most the length); 0 for a null project.
int32_t GetArrangementStart(const ProjektInfo* project);

/// The first selected object (flag 0x1) in track order; `trackObjectCount`
/// (may be null) receives the object count of its track. Null when nothing
/// is selected; the count is then that of the last track (0 without tracks).
PlayListEntry* GetSelectedObject(const ProjektInfo* project, int32_t* trackObjectCount);

/// Per track in order, among the objects whose source is audio (sample
/// flags 0x1, 0x2 or 0x20): at the first selected one, the audio object
/// before it on that track, or null when it is the first. Tracks without a
/// selected audio object are passed over; null when none has one.
PlayListEntry* FindMediaObjectBeforeSelected(const ProjektInfo* project);

/// True when no object of track `n` (from 0) has start < pos + len and
/// end > pos. False for a track number outside the project.
bool IsTrackRangeFree(const ProjektInfo* project, int32_t n, int32_t pos, int32_t len);

/// The signed distance from `pos` to the nearest edge of the track's
/// objects, or `best` when none is nearer. Candidates per object: start,
/// end (only when the display end equals the end) and start + snap offset.
/// With a non-zero `mask`, objects whose flags share a bit with it or whose
/// state byte has kEntryStateSelected are left out. Finally -pos (the project
/// start) is given when |pos| < |result|.
int32_t NearestEdgeOnTrack(
    const ProjektInfo* project, const SampleInfo* track, int32_t pos, int32_t best, uint32_t mask);

/// NearestEdgeOnTrack over every track, starting from the project length:
/// the signed distance the snapping adds to `pos`. A project without tracks
/// gives -pos when |pos| is below the project length, else the length.
int32_t NearestObjectEdge(const ProjektInfo* project, int32_t pos, uint32_t mask);

/// Walking the track's objects from the last: the first with end < pos gives
/// pos - end; else one with start + snap offset < pos gives pos - start -
/// snap offset; else one with start < pos gives pos - start. 0 when none.
int32_t PrevEdgeOnTrack(const SampleInfo* track, int32_t pos);

/// The smallest non-zero PrevEdgeOnTrack over all tracks when it lies below
/// the project length, else 0: the distance back from `pos` to the previous
/// object edge.
int32_t NextObjectStartAfter(const ProjektInfo* project, int32_t pos);

/// pos minus the position of the last marker before `pos`; 0 when none.
int32_t DistanceToPrevCursor(const ProjektInfo* project, int32_t pos);
/// The position of the first marker after `pos` minus pos; 0 when none.
int32_t DistanceToNextCursor(const ProjektInfo* project, int32_t pos);

/// The position of the last marker named exactly "S"; 0 when none.
int32_t GetStartCursorPos(const ProjektInfo* project);
/// The position of the first marker named exactly "E"; 0 when none.
int32_t GetEndCursorPos(const ProjektInfo* project);

} // namespace vistrel
