#pragma once
// What the mouse tools of the arranger need of the view's layout: the
// rectangles of the storyboard slots and track views, the hot spots of an
// object, the skin's drag measures and the drag feedback drawn over the
// view. The layout is the shell's (its view regions and skin); the shell
// registers its own service when the main window is made
// (RegisterStoryboardLayoutService). Until then there is no view: every
// rectangle is missing, no object is hit and no feedback is drawn, so the
// tools answer false and change nothing.
//
// Beside the service: the storyboard layout helpers of the tools and of the
// file manager's drop (slot under a point, the insertion mark).
//
// Coordinates are the view window's client pixels.
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "platform/win/WinTypes.h"

#include <array>
#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The hot spots of an object, in the order of the view's own numbering:
/// start edge, end edge, volume, fade-in, fade-out, menu button (the
/// storyboard's effects button), audio button, rotate button, time text,
/// title button, effect icon, transition mark. An absent one is -1 on every
/// side.
enum ObjectHotSpot : int {
    kSpotStartEdge = 0,
    kSpotEndEdge,
    kSpotVolume,
    kSpotFadeIn,
    kSpotFadeOut,
    kSpotEffectsButton,
    kSpotAudioButton,
    kSpotRotateButton,
    kSpotTime,
    kSpotTitleButton,
    kSpotEffectIcon,
    kSpotTransition,
    kSpotCount,
};
using ObjectHotSpotRects = std::array<win::RECT, kSpotCount>;

/// The storyboard skin's measures the drag image is placed with; all 0 when
/// the skin lacks its slide or drag-and-drop slide picture.
struct StoryboardDragMetrics {
    int32_t dragWidth = 0; ///< the drag-and-drop slide picture
    int32_t dragHeight = 0;
    int32_t slideHeight = 0; ///< the slide picture
    int32_t dragOffsetY = 0; ///< vertical value of DRAGDROP_OFFSET
    int32_t transitionTop = 0; ///< the transition mark's top within a slide
    int32_t transitionHeight = 0; ///< height of the transition picture's visible rows
    int32_t slotWidth = 0; ///< one slot with its spacing
};

/// The insertion mark: a vertical line at `x` from `top` to `bottom`,
/// broken over the gap band [gapTop, gapBottom) when gapBottom > gapTop.
struct InsertionMark {
    int32_t x = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t gapTop = 0;
    int32_t gapBottom = 0;
};

class StoryboardLayoutService {
public:
    virtual ~StoryboardLayoutService() = default;
    /// True for a project shown in the storyboard display.
    virtual bool IsStoryboardDisplay(const ProjektInfo* project);
    /// True for the storyboard row of such a project.
    virtual bool IsStoryboardTrack(const SampleInfo* track, const ProjektInfo* project);
    /// The visible region of `object` in the current view of `track`; false
    /// when it is not in view.
    virtual bool ObjectRect(const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object,
        win::RECT& out);
    /// The time area of the current view of `track`; false without one.
    virtual bool TrackViewRect(const ProjektInfo* project, const SampleInfo* track, win::RECT& out);
    /// Hit test of `object` at (x, y) in its track's current view, with its
    /// hot spots; false when the point misses it (a storyboard transition
    /// object is never hit).
    virtual bool HitTestObject(const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object,
        int32_t x, int32_t y, ObjectHotSpotRects& spots);
    /// The width in pixels that the object's displayed length takes.
    virtual int32_t ObjectPixelWidth(const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object);
    /// The timeline sample under x in the current view of `track`.
    virtual int32_t SampleAtX(const ProjektInfo* project, const SampleInfo* track, int32_t x);
    /// Sets the object's level (volume) from the height y of the view
    /// window within its row in the current view of `track`, as its volume
    /// line shows it; the level. The default has no rows: the level stays.
    virtual int32_t SetObjectLevelFromHeight(
        const ProjektInfo* project, const SampleInfo* track, PlayListEntry* object, int32_t y);
    /// The value of the height y within the row of `track` in its current
    /// view: 32767 at the row's top to -32768 at its bottom. The default has
    /// no rows: 0.
    virtual int32_t ValueAtHeight(const ProjektInfo* project, const SampleInfo* track, int32_t y);
    /// The sample under x in view `view` of `track` (the arranger's mapping:
    /// slots in the storyboard, linear on the timeline); false when the
    /// track has no such view on the screen.
    virtual bool ViewXToSample(const ProjektInfo* project, const SampleInfo* track, int view, int32_t x, int32_t& sample);
    virtual StoryboardDragMetrics DragMetrics();
    /// Shows the drag image of `object` (none for a file) at `image` and the
    /// insertion mark `mark` (none when `withMark` is false) over the view,
    /// in place of what was shown before.
    virtual void ShowDragFeedback(ProjektInfo* project, const PlayListEntry* object, const win::RECT& image,
        const InsertionMark& mark, bool withMark);
    /// Takes the drag image and mark away; the view shows its tracks again,
    /// a slide dimmed for the drag whole again. The drop mark goes too.
    virtual void HideDragFeedback(ProjektInfo* project);
    /// Shows the drop mark of a file dragged over the timeline at `rect`
    /// over track `track`, in place of the one shown before.
    virtual void ShowDropMark(ProjektInfo* project, int32_t track, const win::RECT& rect);
    /// Builds the drag image of `project`'s drag: the skin's drag picture
    /// with the slide of `object` in its frame, an empty frame for a file
    /// (null).
    virtual void BuildDragImage(ProjektInfo* project, const PlayListEntry* object);
    /// Shows the slide of `object` dimmed in its slot until the drag image
    /// is taken away.
    virtual void DimObjectThumbnail(ProjektInfo* project, PlayListEntry* object);
};

/// The registered service, or the default.
StoryboardLayoutService& StoryboardLayout();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterStoryboardLayoutService(StoryboardLayoutService* service);

/// Index of `object` in its track's list (transition objects counted), the
/// object count when it is not there.
int32_t StoryboardEntryIndex(const SampleInfo* track, const PlayListEntry* object);

/// The storyboard slot under x: the object count (after the last) unless a
/// visible object's slot takes it: at or right of its centre (and left of
/// centre + width) the index after it; left of the first visible object's
/// centre and right of its left edge, 0. `track` null: the first track.
int32_t SlotIndexAtX(const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object, int32_t x);
/// SlotIndexAtX at the horizontal centre of `rect`.
int32_t SlotIndexAtRect(
    const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object, const win::RECT& rect);
/// The insertion mark of slot `index` (a zero-width rectangle over the
/// object's height at its left edge, its right edge after the last); on an
/// empty track at the left of the storyboard row. False without a layout.
bool InsertionMarkRect(
    win::RECT& out, const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object, int32_t index);

} // namespace vistrel
