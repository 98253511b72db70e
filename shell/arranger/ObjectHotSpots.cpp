/*
 * Works out where the handles, buttons and icon of an object lie, in the coordinates of the region
 * the caller passes. All rectangles start out invalid and only those that apply are filled in, so
 * callers must test them with IsRectSet. A storyboard slide takes its places from the skin, a
 * timeline object from its times and size. On the timeline the edges come first because the menu
 * button depends on them, and the fade and volume handles are separated once all three are placed.
 */
#include "shell/arranger/ObjectHotSpots.h"

#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/VolumeLine.h"

#include <algorithm>

namespace vistrel {

namespace {

    win::RECT Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return win::RECT { l, t, r, b }; }

    win::RECT Moved(const win::RECT& r, int32_t dx, int32_t dy)
    {
        return Rect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
    }

    bool HasWidth(const win::RECT& r) { return IsRectSet(r) && r.right > r.left; }

    // Keeps the fade and volume handles apart.
    void ResolveHandleOverlap(ObjectHotSpots& hs, const PlayListEntry* object, int32_t x0, int32_t x1)
    {
        win::RECT& in = hs.rect[kHotFadeIn];
        win::RECT& out = hs.rect[kHotFadeOut];
        win::RECT& volume = hs.rect[kHotVolume];
        // With both fade handles present, each is first pushed back inside the object, and only
        // then are they compared with each other.
        if (IsRectSet(out)) {
            if (in.right > x1) {
                in.left -= in.right - x1;
                in.right = x1;
            }
            if (out.left < x0) {
                out.right += x0 - out.left;
                out.left = x0;
            }
            // The handles collide, so the volume handle goes and the shorter fade gives way, the
            // fade-in on a tie. With the fade-in at 50 to 60 and a shorter fade-out at 55 to 65,
            // the fade-out shrinks to 60 to 65. A handle left without width is removed.
            if (out.left < in.right) {
                SetRectInvalid(volume);
                if (object->fadeOut < object->fadeIn)
                    out.left = in.right;
                else
                    in.right = out.left;
                if (!HasWidth(in))
                    SetRectInvalid(in);
                if (!HasWidth(out))
                    SetRectInvalid(out);
            } else if (out.left - in.right <= kHandleWidth) {
                // The gap is at most one handle wide, so the volume handle fills it exactly. In a
                // gap of 0 it stays set but has no width.
                if (IsRectSet(volume)) {
                    volume.left = in.right;
                    volume.right = out.left;
                }
            } else if (IsRectSet(volume)) {
                // There is room enough: the volume handle moves clear of the fade-in, regains its
                // full width if that fits, and is cut at the fade-out.
                volume.left = std::max(volume.left, in.right);
                if (volume.left + kHandleWidth <= out.left)
                    volume.right = volume.left + kHandleWidth;
                volume.right = std::min(volume.right, out.left);
            }
            return;
        }
        if (in.right > x1) {
            in.left -= in.right - x1;
            in.right = x1;
        }
        if (IsRectSet(volume) && volume.left < in.right)
            volume.left = in.right;
    }

} // namespace

// Four times -1 is the mark for "not there". A rectangle with only some sides at -1 still counts
// as set, as can happen in relative coordinates.
void SetRectInvalid(win::RECT& rect) { rect = Rect(-1, -1, -1, -1); }

bool IsRectSet(const win::RECT& rect)
{
    return !(rect.left == -1 && rect.top == -1 && rect.right == -1 && rect.bottom == -1);
}

void CalcObjectHotSpots(ObjectHotSpots& out, const PlayListEntry* object, const ViewRegion& region,
    const ViewRegion& view, const SampleInfo* track, const ProjektInfo* project)
{
    for (win::RECT& r : out.rect)
        SetRectInvalid(r);
    // An attached object without any displayed length has no hot spots; for a null object, too,
    // all stay invalid.
    if (!object || (object->start >= object->displayEnd && IsAttached(object)))
        return;
    const bool storyboardRow = IsStoryboardTrack(track, project);
    const int32_t options = storyboardRow ? kRegionUnclipped : 0;
    ViewRegion r;
    ViewRegion absolute;
    if (!CalcViewRegion(r, view, object, track, project, kRegionObject, region.reference, options)
        || !CalcViewRegion(absolute, view, object, track, project, kRegionObject, kRegionAbsolute, options))
        return;
    if (r.width < kMinHotSpotWidth)
        return;
    // Absolute positions move into the coordinates asked for by this much.
    const int32_t dx = r.left - absolute.left;
    const int32_t dy = r.top - absolute.top;
    const int32_t x0 = r.left;
    const int32_t x1 = r.left + r.width;
    const int32_t top = r.top;
    const int32_t bottom = r.top + r.height;

    if (storyboardRow) {
        const ArrangerDrawSkin* skin = GetArrangerDrawSkin();
        if (!skin)
            return;
        // The slide begins half the spacing into its slot, the same shift DrawObjectLabel uses for
        // its texts.
        const int32_t bx = x0 + skin->slideSpacing / 2;
        out.rect[kHotMenuButton] = Moved(skin->fxButton, bx, top);
        out.rect[kHotAudioButton] = Moved(skin->audioButton, bx, top);
        out.rect[kHotRotateButton] = Moved(skin->rotateButton, bx, top);
        out.rect[kHotTime] = Moved(skin->timeRect, bx, top);
        out.rect[kHotTitleButton] = Moved(skin->titleButton, bx, top);
        const int32_t tw = skin->transition.width();
        const int32_t th = skin->transition.height();
        // The transition is centred one spacing plus one slide width into the slot, beyond the
        // slide's right edge. With spacing 20, slide width 120 and a picture 30 wide it spans 125
        // to 155, while the slide ends at 130.
        const int32_t tl = skin->slideSpacing + skin->slide.width() - tw / 2;
        out.rect[kHotTransition] = Rect(tl + x0, skin->transitionOffsetY + top, tl + tw + x0,
            skin->transitionOffsetY + th + top);
        return;
    }

    const PlayListEntry* next = NextEntry(object);
    // Edge handles run the full height only on objects wider than three handles. On narrower ones
    // they shrink to squares at the bottom, leaving the area above free.
    const int32_t handleTop = r.width > 3 * kHandleWidth ? top : bottom - kHandleWidth;
    win::RECT& startEdge = out.rect[kHotStartEdge];
    win::RECT& endEdge = out.rect[kHotEndEdge];
    // An edge scrolled out of the view gets no handle. The end edge also has none where the next
    // object starts before the display end.
    if (object->start >= view.first)
        startEdge = Rect(x0, handleTop, x0 + kHandleWidth, bottom);
    if (object->displayEnd <= view.last && !(next && next->start < object->displayEnd))
        endEdge = Rect(x1 - kHandleWidth, handleTop, x1, bottom);

    if (!IsSimpleMode()) {
        const int32_t fadeIn = object->drawnFadeIn;
        const int32_t fadeOut = object->drawnFadeOut;
        const bool logLine = UsesLogVolumeLine(object);
        win::RECT& volume = out.rect[kHotVolume];
        // The volume handle sits in the middle of the visible part between the fades. With a view
        // of 0 to 10000, an object from 2000 to 20000 and fades of 1000 and 500, that part is 3000
        // to 10000 and the middle 6500. The sums are 64-bit so that late positions cannot
        // overflow.
        const int64_t a = std::max<int64_t>(view.first, int64_t(object->start) + fadeIn);
        const int64_t b = std::min<int64_t>(int64_t(object->displayEnd) - fadeOut, view.last);
        const int32_t vx = SampleToViewX(int32_t((a + b) / 2), view, project) + dx;
        volume = Rect(vx - 6, top, vx + 6, top + 8);
        if ((Settings().ArrangerModeFlags & kArrangerPanLine) && !logLine
            && (SourceFlags(object) & kAudioSourceFlags)) {
            // With the pan line shown the handle follows the balance instead of staying at the
            // top, centred on the line with 4 pixels either way.
            const int32_t y = RegionValueToY(view, int32_t(double(EntryBalance(*object)) * 10922.667)) + dy;
            volume.top = y - 4;
            volume.bottom = y + 4;
        } else if (logLine) {
            const ViewRegion inner = [&] {
                ViewRegion v = view;
                if (v.kind == kRegionView) {
                    v.left += v.headerWidth;
                    v.width -= v.headerWidth;
                }
                return v;
            }();
            // The lower limit of top + 4 keeps the upper half of the handle inside the object when
            // the line runs at its top.
            const int32_t y = std::max(VolumeToLineY(object, track, view, project) + inner.top + dy, top + 4);
            volume.top = y - 4;
            volume.bottom = y + 4;
        }
        const int32_t fadeTop = logLine ? volume.top : top;
        // The fade handles share the height of the volume line, but end one handle width above the
        // bottom to keep clear of the square edge handles.
        const int32_t fadeBottom = std::min(fadeTop + 8, bottom - kHandleWidth);
        const int32_t inAt = object->start + fadeIn;
        if (inAt >= view.first && inAt <= view.last) {
            int32_t x = SampleToViewX(inAt, view, project) + dx;
            // This handle extends to the right from the end of the fade, so it is moved left when
            // it would pass the object's edge. The fade-out handle mirrors this.
            if (x + kHandleWidth > x1)
                x = x1 - kHandleWidth;
            out.rect[kHotFadeIn] = Rect(x, fadeTop, x + kHandleWidth, fadeBottom);
        }
        const int32_t outAt = object->displayEnd - fadeOut;
        // A next object that starts before the fade-out begins leaves no handle: with the fade-out
        // at 4000, a start at 3500 removes it and one at 4000 does not.
        if (!(next && next->start < outAt) && outAt >= view.first && outAt <= view.last) {
            int32_t x = SampleToViewX(outAt, view, project) + dx;
            if (x - kHandleWidth < x0)
                x = x0 + kHandleWidth;
            out.rect[kHotFadeOut] = Rect(x - kHandleWidth, fadeTop, x, fadeBottom);
        }
        if (IsRectSet(out.rect[kHotFadeIn]))
            ResolveHandleOverlap(out, object, x0, x1);
    }

    const int32_t sourceFlags = SourceFlags(object);
    const bool effectSource = (sourceFlags & kSampleVisualEffect)
        || ((sourceFlags & kSampleVideo) && HasPictureEffects(object));
    // The icon needs the object's start in view and more than 20 pixels both in width and in
    // height above the label strip, as it is 20 high itself.
    if (effectSource && !(DisplayFlags(project) & kDisplayStoryboard) && object->start >= view.first
        && r.width > 20 && r.height - kLabelStripHeight > 20) {
        const int32_t centre = (top + bottom - kLabelStripHeight) / 2;
        out.rect[kHotEffectIcon] = Rect(x0 + 10, centre - 10, x0 + 20, centre + 10);
    }

    // The button takes the 20 pixels of the strip left of the end handle. Both edges must be
    // present, so an object cut by the view or overlapped by the next one has no menu button.
    if (IsRectSet(startEdge) && IsRectSet(endEdge) && endEdge.left - startEdge.right > 20) {
        const int32_t g = endEdge.left;
        out.rect[kHotMenuButton] = Rect(g - 20, bottom - kLabelStripHeight, g, bottom);
    }
}

} // namespace vistrel
