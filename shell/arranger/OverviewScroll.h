#pragma once
// Scrolling through the overview bar, and the storyboard's own scrolling.
//
// A view's overview bar stands for the whole project: on the timeline the
// samples 0 to the project length (16000 when that is 0); in the storyboard
// display the slot row in pixels, from -h to the storyboard width - h, h
// being half the default transition picture: a storyboard view may start up
// to h pixels left of the first slot, so that the first slide's incoming
// transition icon shows. Such a view keeps time 0 as its first time and the
// pixels left of the slot row as its scroll offset (in the view records'
// drawing state of every track).
//
// The operations change view `viewIndex` of the project's first track and
// copy its range to every track; they draw nothing (the caller redraws).
//
// Thread: the user-interface thread.

#include "shell/arranger/ViewRegions.h"

#include <cstdint>

namespace vistrel {

/// Half the default transition picture's width; 0 without a skin.
int32_t StoryboardLeadIn();
/// The slot width with spacing times (the objects of the first track that
/// are not attached to another one, plus 1); one slot width without a
/// project.
int32_t GetStoryboardWidth(const ProjektInfo* project);

/// The storyboard pixels a view shows: its first time's pixel less its
/// scroll offset, and its last time's pixel.
void StoryboardViewPixels(const ProjektInfo* project, const ViewRegion& view, int32_t& start, int32_t& end);

/// The storyboard scroll offset of a view scrolled to time 0: h + the bar's
/// left - the left of the thumb of the view starting h pixels before the
/// first slot, when that is positive, else 0; 0 for other views and outside
/// the storyboard display.
int32_t GetStoryboardScrollOffset(const ProjektInfo* project, const ViewRegion& view, const ViewRegion& bar);

/// After the layout has placed view `viewIndex` of `track`: its storyboard
/// scroll offset anew (GetStoryboardScrollOffset over the view's overview
/// bar) and both of its update flags set.
void FinishTrackViewLayout(ProjektInfo* project, SampleInfo* track, int32_t viewIndex);

/// Puts view `viewIndex`'s start at storyboard pixel `start`: at least -h,
/// its end at most the bar's end (the start moved back for it); the first
/// and last time and the scroll offset follow, the project length grows to
/// the new last time.
void SetViewStartClamped(ProjektInfo* project, int32_t viewIndex, int32_t start);
/// Moves a storyboard view by `percent` of its visible width.
void ScrollViewByPercent(ProjektInfo* project, int32_t viewIndex, int32_t percent);
/// Where ScrollViewToPosition puts the position.
enum ViewPlacement : int32_t { kPlaceAtStart = 0, kPlaceAtCentre = 1, kPlaceAtEnd = 2 };
/// Puts time `position` at the storyboard view's start, centre or end.
void ScrollViewToPosition(ProjektInfo* project, int32_t viewIndex, int32_t position, int32_t placement);

/// Turns a moved thumb back into the view's range and applies it; nothing
/// changes when the thumb fills the bar.
void ThumbRectToViewRange(ProjektInfo* project, int32_t viewIndex, const win::RECT& thumb);
/// Moves the view's thumb by `dx` pixels, kept inside the bar, and applies
/// the range it stands for; the project length grows to the new last time.
void MoveOverviewThumb(ProjektInfo* project, int32_t viewIndex, int32_t dx);

} // namespace vistrel
