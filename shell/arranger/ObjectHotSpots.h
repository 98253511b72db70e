#pragma once
// The screen rectangles of an object that drawing, hit tests and cursor
// shapes share: edge, volume and fade handles, the menu button and the
// effect icon on the timeline; the slide buttons, the duration box and the
// transition icon in the storyboard row.
//
// Thread: the user-interface thread. Nothing here allocates.

#include "platform/win/WinTypes.h"
#include "shell/arranger/ViewRegions.h"

namespace vistrel {

/// Indices of the twelve rectangles (0-based; the numbering of the hot
/// spots starts at 1).
enum HotSpot : int {
    kHotStartEdge = 0,
    kHotEndEdge = 1,
    kHotVolume = 2,
    kHotFadeIn = 3,
    kHotFadeOut = 4,
    kHotMenuButton = 5, ///< storyboard: the effect button
    kHotAudioButton = 6,
    kHotRotateButton = 7,
    kHotTime = 8,
    kHotTitleButton = 9,
    kHotEffectIcon = 10,
    kHotTransition = 11,
    kHotSpotCount = 12,
};

/// Width of the edge and fade handles, and of the menu button.
constexpr int32_t kHandleWidth = 12;
/// Objects narrower than this have no hot spots and no handles.
constexpr int32_t kMinHotSpotWidth = 25;

struct ObjectHotSpots {
    win::RECT rect[kHotSpotCount];
};

/// Sets a rectangle to -1 on every side: absent.
void SetRectInvalid(win::RECT& rect);
/// True for a rectangle that is not absent.
bool IsRectSet(const win::RECT& rect);

/// Fills `out` for `object` in `view`, in the coordinates (the reference
/// type) of `region`. Everything absent when nothing applies.
void CalcObjectHotSpots(ObjectHotSpots& out, const PlayListEntry* object, const ViewRegion& region,
    const ViewRegion& view, const SampleInfo* track, const ProjektInfo* project);

} // namespace vistrel
