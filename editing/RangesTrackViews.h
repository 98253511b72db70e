#pragma once
// The track views: up to three view records per track that map the pixels of
// the view window to sample positions and values, their hit tests, their
// resets and redraws, the position line in them, and the mute and solo state
// the views show.
//
// A view record is eighteen signed 32-bit words kept inside the track record
// (SampleInfo::views); the functions here take it as a TrackView.
//
// Thread: the user-interface thread. Nothing here allocates or loads a page.

#include "engine/samples/SampleInfo.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// One view record of a track.
using TrackView = int32_t[kTrackViewWords];

/// Words of a view record.
enum TrackViewWord : int {
    kViewLeft = 0, ///< left x in the view window, pixels
    kViewTop = 1, ///< top y, pixels
    kViewWidth = 2,
    kViewHeight = 3,
    kViewTopValue = 4, ///< value shown at the top edge
    kViewBottomValue = 5, ///< value shown at the bottom edge
    kViewFirstSample = 6, ///< sample at the left edge
    kViewRightSample = 7, ///< sample at the right edge
    kViewPreviousTopValue = 12, ///< words 12 to 15: words 4 to 7 as last drawn
    kViewPreviousBottomValue = 13,
    kViewPreviousFirstSample = 14,
    kViewPreviousRightSample = 15,
    kViewActive = 16, ///< 1 in the active view of every track
};

/// Mixer flags in the first word of a track's mixer settings, and the track
/// state bits derived from them.
constexpr int32_t kMixMuted = 0x2;
constexpr int32_t kMixSolo = 0x4;
constexpr int32_t kTrackStateMuted = 0x1;
constexpr int32_t kTrackStateSolo = 0x4;
constexpr int32_t kTrackStateSilencedBySolo = 0x10;

/// Coordinate mapping of a view with left x, top y, width w, height h, top
/// value T, bottom value B, first sample F and right sample R. Products and
/// quotients are taken in extended precision and truncated toward zero into
/// the signed 32-bit range. A view without a span (R = F, w = 0 or h = 0)
/// maps to 0 where the formula would divide by it.

/// trunc(w x n / (R - F)).
int32_t SamplesToPixels(const TrackView& view, int32_t samples);
/// trunc((R - F) x n / w).
int32_t PixelsToSamples(const TrackView& view, int32_t pixels);
/// F + trunc((R - F) x (px - x) / w); 0 when that is negative or w = 0.
int32_t XToSample(const TrackView& view, int32_t px);
/// T - trunc((T - B) x (py - y) / h); T when h = 0.
int32_t YToValue(const TrackView& view, int32_t py);
/// The pixel of sample `s`: x at or left of F, x + w right of R, else
/// trunc((s - F) x w / (R - F) + x + 0.5).
int32_t SampleToX(const TrackView& view, int32_t s);
/// The pixel of value `value`: 0 when T = B; y + h below B, y above T, else
/// y + trunc((T - value) x h / (T - B)).
int32_t ValueToY(const TrackView& view, int32_t value);

/// The view record hit by the point (edges included) among the views of the
/// tracks visible in view 0, the first hit winning; with `track` given, it
/// receives the hit view's track. Null (and a null track) when nothing is hit.
int32_t* ViewAtPoint(ProjektInfo* project, int32_t px, int32_t py, SampleInfo** track);
/// The index of the track whose view the point hits, or -1.
int32_t TrackAtPoint(ProjektInfo* project, int32_t px, int32_t py);
/// TrackAtPoint at the mouse position in the view window; -1 without a
/// project or view window.
int32_t TrackAtCursor(ProjektInfo* project);

/// Clears the marked range (bounds half the first track's largest and
/// smallest value) and shows the whole project in every view of every track.
void ResetRangeAndViews(ProjektInfo* project);
/// Words 12 to 15 := words 4 to 7.
void SaveViewRange(TrackView& view);
/// Copies words 4 to 7 of view `viewIndex` from the first track to every
/// other track.
void CopyViewLayoutToTracks(ProjektInfo* project, int32_t viewIndex);
/// Marks the active view (the current view; below 1 counts as 0) of every
/// track: word 16 is 1 there and 0 in the other views.
void FlagActiveTrackView(ProjektInfo* project);

/// Redraws the views of the visible tracks: all of them, or with
/// `onlyChanged` those whose values or samples differ from the ones last
/// drawn (words 12 to 15). With `bars`, the scroll bars of the first visible
/// track follow what changed. Ends with the position line at the range start.
void RedrawChangedViews(ProjektInfo* project, bool bars, bool onlyChanged);
/// Moves the position line from `oldPosition` to `newPosition` in every view
/// of every visible track, unless a drawing lock is set.
void DrawCursorInViews(ProjektInfo* project, int32_t newPosition, int32_t oldPosition);
/// DrawCursorInViews in the project's view window; nothing without one.
void DrawCursorLine(ProjektInfo* project, int32_t newPosition, int32_t oldPosition);

/// Recomputes the mute and solo bits of every track's state word from its
/// mixer settings: muted tracks get bit 0x1; soloed tracks bit 0x4; while any
/// track is soloed, the others get bit 0x10.
void UpdateTrackSoloState(ProjektInfo* project);

} // namespace vistrel
