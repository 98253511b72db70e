#pragma once
// View regions and the pixel/time mapping of track views.
//
// Every drawing and hit test of the arranger works on rectangles derived
// from a track view: the whole view (with its header), its inner time area,
// the part covered by one object and that object's content area. On the
// timeline pixels map linearly to time; in the storyboard display every
// object of the project's first track is a slot of equal width, and the
// inner areas of all tracks map time slot by slot.
//
// Rounding: "nearest" is RoundToLong with halves away from zero.
// Thread: the user-interface thread. Nothing here allocates or loads a page.

#include "editing/PlaceSources.h"
#include "editing/RangesTrackViews.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Region kinds.
constexpr int32_t kRegionView = 1; ///< whole view with a header
constexpr int32_t kRegionInner = 2; ///< time area without header
constexpr int32_t kRegionObject = 3;
constexpr int32_t kRegionContent = 4;
/// Coordinate references.
constexpr int32_t kRegionAbsolute = 1;
constexpr int32_t kRegionRelativeToView = 2;
constexpr int32_t kRegionRelativeToObject = 3;
/// Region options.
constexpr int32_t kRegionNoVolume = 0x1; ///< the object region ignores the volume line
constexpr int32_t kRegionUnclipped = 0x2; ///< the object's span is not clipped to the view
constexpr int32_t kRegionKeepLabel = 0x4; ///< the content region keeps the label strip
/// A content region whose object's film strip follows its tile plan
/// (VideoThumbnails.h): the object is drawn in the view the plan was made for.
constexpr int32_t kRegionThumbnailPlan = 0x8;

/// Height of the label strip at the bottom of a timeline object.
constexpr int32_t kLabelStripHeight = 12;

struct ViewRegion {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t topValue = 0;
    int32_t bottomValue = 0;
    int32_t first = 0; ///< time at the left edge
    int32_t last = 0; ///< time at the right edge
    int32_t kind = kRegionInner;
    int32_t reference = kRegionAbsolute;
    int32_t options = 0;
    int32_t headerWidth = 0; ///< of kind kRegionView
    /// Storyboard views only: how many pixels the slot row stands right of
    /// the view's first time, for a view that starts left of the first slot
    /// (so that the first slide's incoming transition shows).
    int32_t scrollOffset = 0;
};

/// The region of a track's view record (words 0 to 7, and 8 to 11 for the
/// kind, reference, options and header width; a kind of 0 reads as an inner
/// area, a reference of 0 as absolute).
ViewRegion RegionOfView(const TrackView& view);

/// True for a project shown in the storyboard display (flag 0x100 of its
/// display type).
bool IsStoryboardDisplay(const ProjektInfo* project);
// IsStoryboardRow (row 0 of a project in the storyboard display) is the
// editing's own (editing/PlaceSources.h).
/// IsStoryboardRow of the track's number.
bool IsStoryboardTrack(const SampleInfo* track, const ProjektInfo* project);
/// Word A bit 0x1 or the second selection flag.
bool IsObjectSelected(const PlayListEntry* object);
/// Index of the object in the track's list; the object count when it is not
/// there; with no track given, the track holding it among the project's
/// tracks is looked up and -1 comes back when none holds it.
int32_t GetEntryIndex(const PlayListEntry* object, const SampleInfo* track, const ProjektInfo* project);

/// The lane of an object on a timeline track: an object whose span holds
/// its neighbour's in the track's list, or lies within it, would hide it or
/// be hidden, so the two share the row: the earlier in the list above (1),
/// the later below (2). Any other object has the row to itself (0).
int ObjectLane(const PlayListEntry* object);

/// The region at `level` (1 to 4) of `view`, for `object` at levels 3 and 4,
/// with `reference` (1 to 3) and `options`. False when the object lies
/// outside the view (unless kRegionUnclipped), has no width, or is missing.
bool CalcViewRegion(ViewRegion& out, const ViewRegion& view, const PlayListEntry* object, const SampleInfo* track,
    const ProjektInfo* project, int32_t level, int32_t reference, int32_t options);

/// Pixel x of time `t`, and back. A kind-1 view is first reduced to its
/// inner area; inner areas of a storyboard display map slot by slot.
/// ViewXToSample on a view without width uses 1/600 for 1/width.
int32_t SampleToViewX(int32_t t, const ViewRegion& view, const ProjektInfo* project);
int32_t ViewXToSample(int32_t x, const ViewRegion& view, const ProjektInfo* project);
/// ViewXToSample clamped to [first, last] of the view.
int32_t ViewXToSampleClamped(int32_t x, const ViewRegion& view, const ProjektInfo* project);
/// y of `value` in the region: 0 when top and bottom value are equal; the
/// bottom edge below the bottom value, the top edge above the top value,
/// else top + trunc((top value - value) x height / (top value - bottom value)).
int32_t RegionValueToY(const ViewRegion& region, int32_t value);

/// Storyboard slots of the project's first track: the time span of an
/// object's slot, whether it has one, and the pixel mapping with slot 0 at
/// pixel 0 (negative pixels count as 0). 0 for projects without storyboard.
int32_t GetSlotTimeStart(const PlayListEntry* object);
int32_t GetSlotTimeEnd(const PlayListEntry* object);
bool HasStoryboardSlot(const PlayListEntry* object);
/// Minus the pixel of the view's first time in the slot layout.
int32_t GetStoryboardSlotOffset(const ViewRegion& view, const ProjektInfo* project);
int32_t StoryboardTimeToX(int32_t t, const ViewRegion& view, const ProjektInfo* project);
int32_t StoryboardXToTime(int32_t x, const ViewRegion& view, const ProjektInfo* project);
int32_t StoryboardTimeToPixel(int32_t t, const ProjektInfo* project);
int32_t StoryboardPixelToTime(int32_t pixel, const ProjektInfo* project);

/// Start before the view's last time and effective end after its first.
bool IsEntryInView(const PlayListEntry* object, const ViewRegion& view);
/// In the storyboard row: the object has a slot that overlaps the view; on
/// the timeline: it starts before the view's last time and its effective
/// end is at or after the first.
bool IsObjectInView(const ViewRegion& view, const PlayListEntry* object, const SampleInfo* track,
    const ProjektInfo* project);

/// The region of repetition `n` of a looped object inside `region` (a
/// content region whose times are source times); false when there is none.
bool CalcLoopRegion(ViewRegion& out, const ViewRegion& region, const PlayListEntry* object, int32_t n);

} // namespace vistrel
