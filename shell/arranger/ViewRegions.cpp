/*
 * Derives the nested rectangles of a track view (whole view, time area, object, content), each
 * with its time and value range, and converts between times and pixels. CalcViewRegion builds the
 * levels one from another, placing the object by SampleToViewX. That function and its inverse
 * first strip the view's header, then map either linearly or, in the storyboard display, by
 * walking the slots of the project's first track. Both slot mappings use the same walk and the
 * same origin, which keeps them consistent with each other. Nothing is cached: slot positions are
 * worked out again on every call, and results go only to the caller.
 */
#include "shell/arranger/ViewRegions.h"

#include "editing/RangeEditing.h"
#include "editing/Snapping.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/VolumeLine.h"

#include <algorithm>

namespace vistrel {

namespace {

    int32_t NearestRegionPixel(double x) { return RoundToLong(x, 0.5); }

    ViewRegion InnerRegion(const ViewRegion& view)
    {
        // A view at left 10, 500 wide with a header of 60, becomes left 70, width 440. The time
        // range stays, as it belongs to the area beside the header. The changed kind and cleared
        // header width make a second call harmless.
        ViewRegion inner = view;
        if (inner.kind == kRegionView) {
            inner.left += inner.headerWidth;
            inner.width -= inner.headerWidth;
            inner.headerWidth = 0;
            inner.kind = kRegionInner;
        }
        return inner;
    }

    // One slot of the storyboard row: its object, index and time span.
    struct Slot {
        const PlayListEntry* object = nullptr;
        int32_t index = 0;
        int32_t start = 0;
        int32_t end = 0;
    };

    // The slots of the project's first track in list order; `visit` returns
    // false to stop the walk.
    template <typename Visit> void ForEachSlot(const ProjektInfo* project, Visit visit)
    {
        const SampleInfo* first = FirstTrack(project);
        if (!first)
            return;
        int32_t index = 0;
        for (const PlayListEntry* e = FirstObject(first); e; e = NextObject(e)) {
            // Skipped before the index is advanced, so slots are numbered without holes and an
            // index here can differ from the object's place in the track's list.
            if (!HasStoryboardSlot(e))
                continue;
            if (!visit(Slot { e, index, GetSlotTimeStart(e), GetSlotTimeEnd(e) }))
                return;
            ++index;
        }
    }

    // The storyboard mapping with the slots starting at `origin` (the view's
    // left plus the slot offset).
    int32_t SlotTimeToX(int32_t t, int32_t origin, int32_t fallback, const ProjektInfo* project)
    {
        const int32_t w = StoryboardSlotWidth(true);
        if (w <= 0)
            return fallback;
        bool any = false;
        bool done = false;
        int32_t x = fallback;
        int32_t lastRight = 0;
        int32_t lastEnd = 0;
        ForEachSlot(project, [&](const Slot& slot) {
            any = true;
            const int32_t left = slot.index * w + origin;
            const int32_t right = left + w;
            // Before this slot (in the gap after the previous one, or before
            // the first): the slot's start.
            if (t < slot.start) {
                x = left;
                done = true;
                return false;
            }
            if (t < slot.end) {
                // The tests above leave t inside the slot, so the divisor is positive. With slots
                // 100 wide and origin 20, slot 1 starts at 120; if it spans 1000 to 3000, time
                // 1500 lies at 120 + 100 * 500 / 2000 = 145.
                x = left + NearestRegionPixel(double(right - left) * (double(t) - slot.start) / (double(slot.end) - slot.start));
                done = true;
                return false;
            }
            lastRight = right;
            lastEnd = slot.end;
            return true;
        });
        if (!any)
            return fallback;
        // Past the last slot one time unit counts as one pixel: with the last slot ending at time
        // 3000 and pixel 220, time 3010 gives 230. SlotXToTime continues the same way, so the two
        // stay inverse there.
        if (!done)
            x = lastRight + (t - lastEnd);
        return x;
    }

    int32_t SlotXToTime(int32_t x, int32_t origin, const ProjektInfo* project)
    {
        const int32_t w = StoryboardSlotWidth(true);
        if (w <= 0)
            return std::max(0, x - origin);
        bool any = false;
        bool done = false;
        int32_t t = 0;
        // With no slots at all these starting values make the result x - origin.
        int32_t lastRight = origin;
        int32_t lastEnd = 0;
        ForEachSlot(project, [&](const Slot& slot) {
            const int32_t left = slot.index * w + origin;
            const int32_t right = left + w;
            // Left of the first slot the first slot's line is extended.
            if (x < right || (!any && x < left)) {
                // Times in a gap between two slots have no pixel of their own: if one slot ends at
                // 1000 and the next starts at 1200, the shared border maps to 1200. Converting a
                // gap time to x and back therefore gives the next slot's start.
                t = slot.start + NearestRegionPixel((double(slot.end) - slot.start) * (double(x) - left) / double(right - left));
                done = true;
                return false;
            }
            any = true;
            lastRight = right;
            lastEnd = slot.end;
            return true;
        });
        if (!done)
            t = x - lastRight + lastEnd;
        return t;
    }

    // Linear mapping of a region's time range onto its pixels.
    int32_t LinearX(int32_t t, const ViewRegion& r)
    {
        // An empty time range would divide by zero; its times all fall on the left edge.
        if (r.first == r.last)
            return r.left;
        // Not clamped, so times outside the range land outside the region. With left 70, width 440
        // and a range of 0 to 8800, time 2200 gives 70 + 110 = 180.
        return r.left + NearestRegionPixel((double(t) - r.first) * r.width / (double(r.last) - r.first));
    }

    const PlayListEntry* PreviousEntry(const PlayListEntry* e) { return PrevObject(e); }
    const PlayListEntry* FollowingEntry(const PlayListEntry* e) { return NextObject(e); }

    // Level 3: the object's region in the inner view `v`.
    // One of the two lies wholly within the other's span (neither laid over
    // the others as a transition is).
    bool StackedOnTrack(const PlayListEntry* a, const PlayListEntry* b)
    {
        if (!a || !b || (a->flags2 & kEntryAttached) || (b->flags2 & kEntryAttached))
            return false;
        // Equal borders count as within, so two objects with the same span are stacked. 0 to 100
        // and 20 to 60 are stacked; 0 to 100 and 50 to 150 only overlap and are not.
        return (a->start <= b->start && b->end <= a->end) || (b->start <= a->start && a->end <= b->end);
    }

} // namespace

int ObjectLane(const PlayListEntry* object)
{
    // The earlier neighbour is asked first, so an object stacked with both neighbours goes to the
    // lower lane. For 0 to 100, 20 to 60 and 30 to 50 in list order the lanes are 1, 2 and 2.
    if (StackedOnTrack(object, PrevEntry(object)))
        return 2;
    if (StackedOnTrack(object, NextEntry(object)))
        return 1;
    return 0;
}

namespace {

    bool CalcObjectRegion(ViewRegion& r, const ViewRegion& v, const PlayListEntry* object, const SampleInfo* track,
        const ProjektInfo* project, int32_t options)
    {
        const bool storyboardRow = IsStoryboardTrack(track, project);
        int32_t spanStart = object->start;
        int32_t spanEnd = object->displayEnd;
        if (storyboardRow) {
            spanStart = GetSlotTimeStart(object);
            spanEnd = GetSlotTimeEnd(object);
        }
        if (!(options & kRegionUnclipped)) {
            // An object ending exactly at the view's first time passes this test, but clipping
            // leaves it no width and it is turned down below.
            if (spanStart >= v.last || spanEnd < v.first)
                return false;
            spanStart = std::max(spanStart, v.first);
            spanEnd = std::min(spanEnd, v.last);
        }
        // The clipped times are the ones mapped, so the region's first and last always belong to
        // its left and right pixel edges.
        const int32_t x0 = SampleToViewX(spanStart, v, project);
        const int32_t x1 = SampleToViewX(spanEnd, v, project);
        if (x1 - x0 <= 0)
            return false;
        r = v;
        r.left = x0;
        r.width = x1 - x0;
        r.first = spanStart;
        r.last = spanEnd;
        int32_t value = 0xFFFF;
        if (storyboardRow) {
            const int32_t h = StoryboardSlideHeight();
            r.top = v.top + (v.height - h) / 2;
            r.height = h;
        } else {
            r.top = v.top;
            // The volume line moves only the top edge; the bottom is fixed first and the height
            // follows from the two.
            const int32_t bottom = RegionValueToY(v, v.bottomValue);
            if (!(options & kRegionNoVolume) && track && (track->trackFlags & kTrackShowsVolumes)) {
                r.top = v.top + VolumeLineOffset(object, track, v, project);
                value = object->volume;
            }
            r.height = bottom - r.top;
            if (int const lane = ObjectLane(object)) {
                // The lower lane takes the odd pixel, so the two lanes fill the height without a
                // gap: 101 pixels split into 50 above and 51 below.
                int32_t const upper = r.height / 2;
                if (lane == 2)
                    r.top += upper;
                r.height = lane == 2 ? r.height - upper : upper;
            }
        }
        // Shifts the unsigned volume to the signed range of sample values: 0xC000 becomes 0x4000,
        // and anything from 0x10000 up is held at 0x7FFF.
        r.topValue = value < 0x10000 ? value - 0x8000 : 0x7FFF;
        r.kind = kRegionObject;
        return true;
    }

} // namespace

bool IsStoryboardDisplay(const ProjektInfo* project)
{
    return project && (DisplayFlags(project) & kDisplayStoryboard) != 0;
}

ViewRegion RegionOfView(const TrackView& view)
{
    ViewRegion r;
    r.left = view[kViewLeft];
    r.top = view[kViewTop];
    r.width = view[kViewWidth];
    r.height = view[kViewHeight];
    r.topValue = view[kViewTopValue];
    r.bottomValue = view[kViewBottomValue];
    r.first = view[kViewFirstSample];
    r.last = view[kViewRightSample];
    r.kind = view[8] == 0 ? kRegionInner : view[8];
    r.reference = view[9] == 0 ? kRegionAbsolute : view[9];
    r.options = view[10];
    r.headerWidth = view[11];
    // scrollOffset is not taken from the record and stays 0 in the result.
    return r;
}

bool IsStoryboardTrack(const SampleInfo* track, const ProjektInfo* project)
{
    return track && IsStoryboardRow(track->trackNumber, project);
}

bool IsObjectSelected(const PlayListEntry* object)
{
    return object && ((object->flags & kEntrySelected) || (object->stateByte & kEntryStateSelected));
}

int32_t GetEntryIndex(const PlayListEntry* object, const SampleInfo* track, const ProjektInfo* project)
{
    if (!track) {
        if (!project)
            return -1;
        for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
            const SampleInfo* candidate = AsTrack(node);
            for (const PlayListEntry* e = FirstObject(candidate); e; e = NextObject(e))
                if (e == object)
                    return GetEntryIndex(object, candidate, project);
        }
        // The search above calls this function again only with a track that holds the object, so
        // the recursion is one level deep.
        return -1;
    }
    int32_t index = 0;
    for (const PlayListEntry* e = FirstObject(track); e; e = NextObject(e), ++index)
        if (e == object)
            return index;
    return track->entryCount;
}

int32_t RegionValueToY(const ViewRegion& region, int32_t value)
{
    const int32_t top = region.topValue;
    const int32_t bottom = region.bottomValue;
    if (top == bottom)
        return 0;
    if (value < bottom)
        return region.top + region.height;
    if (value > top)
        return region.top;
    // Larger values lie higher, and the product is formed in 64 bits. In a region at top 10, 100
    // high, with values from 100 down to -100, the value 50 gives 10 + 50 * 100 / 200 = 35.
    return region.top + int32_t((int64_t(top) - value) * region.height / (int64_t(top) - bottom));
}

int32_t GetSlotTimeStart(const PlayListEntry* object)
{
    int32_t s = object->start;
    const PlayListEntry* previous = PreviousEntry(object);
    // An overlap with the previous object is shared half and half: a start of 1000 under a
    // previous end of 1100 moves to 1050.
    if ((object->flags & kEntryAutoCrossfade) && previous && previous->end > s)
        s += (previous->end - s) / 2;
    return s;
}

int32_t GetSlotTimeEnd(const PlayListEntry* object)
{
    int32_t e = object->displayEnd;
    const PlayListEntry* next = FollowingEntry(object);
    // The added 1 rounds this half up where GetSlotTimeStart rounds its half down, so neighbouring
    // slots meet even on an odd overlap: with 1000 and 1101 both arrive at 1050, provided the
    // display end equals the end.
    if ((object->flags & kEntryFadesIntoNext) && next && next->start < e)
        e -= (e - next->start + 1) / 2;
    return e;
}

bool HasStoryboardSlot(const PlayListEntry* object)
{
    return object && object->start < object->displayEnd && !IsAttached(object);
}

int32_t GetStoryboardSlotOffset(const ViewRegion& view, const ProjektInfo* project)
{
    const int32_t w = StoryboardSlotWidth(true);
    const int32_t f = view.first;
    int32_t offset = 0;
    ForEachSlot(project, [&](const Slot& slot) {
        // A view starting in a gap, or before the first slot, has the next slot at its left edge.
        if (f < slot.start) {
            offset = -slot.index * w;
            return false;
        }
        if (f < slot.end) {
            // Shifts the row left until the view's first time meets its left edge. With slots 100
            // wide, slot 2 spanning 4000 to 6000 and a first time of 4500, the offset is -25 - 200
            // = -225.
            offset = NearestRegionPixel((double(slot.start) - f) * w / (double(slot.end) - slot.start)) - slot.index * w;
            return false;
        }
        return true;
    });
    return offset;
}

int32_t StoryboardTimeToX(int32_t t, const ViewRegion& view, const ProjektInfo* project)
{
    return SlotTimeToX(t, view.left + view.scrollOffset + GetStoryboardSlotOffset(view, project), view.left, project);
}

int32_t StoryboardXToTime(int32_t x, const ViewRegion& view, const ProjektInfo* project)
{
    return SlotXToTime(x, view.left + view.scrollOffset + GetStoryboardSlotOffset(view, project), project);
}

int32_t StoryboardTimeToPixel(int32_t t, const ProjektInfo* project)
{
    if (!IsStoryboardDisplay(project))
        return 0;
    return SlotTimeToX(t, 0, 0, project);
}

int32_t StoryboardPixelToTime(int32_t pixel, const ProjektInfo* project)
{
    if (!IsStoryboardDisplay(project))
        return 0;
    return SlotXToTime(std::max(0, pixel), 0, project);
}

int32_t SampleToViewX(int32_t t, const ViewRegion& view, const ProjektInfo* project)
{
    const ViewRegion v = InnerRegion(view);
    // Only time areas go through the slots. Object and content regions map linearly even in the
    // storyboard display, since each lies within a single object.
    if (v.kind == kRegionInner && IsStoryboardDisplay(project))
        return StoryboardTimeToX(t, v, project);
    return LinearX(t, v);
}

int32_t ViewXToSample(int32_t x, const ViewRegion& view, const ProjektInfo* project)
{
    const ViewRegion v = InnerRegion(view);
    if (v.kind == kRegionInner && IsStoryboardDisplay(project))
        return StoryboardXToTime(x, v, project);
    const double scale = v.width > 0 ? 1.0 / v.width : 1.0 / 600.0;
    return v.first + NearestRegionPixel((double(v.last) - v.first) * (double(x) - v.left) * scale);
}

int32_t ViewXToSampleClamped(int32_t x, const ViewRegion& view, const ProjektInfo* project)
{
    const int32_t t = ViewXToSample(x, view, project);
    // The borders are sorted because std::clamp requires the lower one first, which a region with
    // first after last would violate.
    return std::clamp(t, std::min(view.first, view.last), std::max(view.first, view.last));
}

bool CalcViewRegion(ViewRegion& out, const ViewRegion& view, const PlayListEntry* object, const SampleInfo* track,
    const ProjektInfo* project, int32_t level, int32_t reference, int32_t options)
{
    ViewRegion r = view;
    if (level >= 2)
        r = InnerRegion(view);
    // Kept apart from r because it serves as the origin for view-relative coordinates and as the
    // clipping range of the content. At level 1 it is still the whole view with its header.
    const ViewRegion inner = r;
    ViewRegion objectRegion;
    if (level >= 3) {
        if (!project || !object)
            return false;
        if (!CalcObjectRegion(objectRegion, inner, object, track, project, options))
            return false;
        r = objectRegion;
    }
    if (level >= 4) {
        const bool storyboardRow = IsStoryboardTrack(track, project);
        if (!(options & kRegionKeepLabel))
            r.height -= kLabelStripHeight;
        if (storyboardRow) {
            const ArrangerDrawSkin* skin = GetArrangerDrawSkin();
            if (!skin)
                return false;
            const win::RECT& frame = skin->slideFrame;
            // Half the slide spacing lies to the left of the slide, and the skin's frame is placed
            // from there. The frame's size replaces the slot's width and height, including the
            // label deduction made above.
            r.left += skin->slideSpacing / 2 + frame.left;
            r.top += frame.top;
            r.width = frame.right - frame.left;
            r.height = frame.bottom - frame.top;
            r.first = object->sourceStart;
            r.last = object->sourceEnd - (object->end - object->displayEnd);
        } else {
            // What the view cuts off is also cut from the source range. An object starting at 1000
            // with source start 200, in a view from 1500, shows its source from 700. The end loses
            // the part behind the display end and whatever lies past the view's last time.
            r.first = object->sourceStart + std::max(0, inner.first - object->start);
            r.last = object->sourceEnd - (object->end - object->displayEnd)
                - std::max(0, object->displayEnd - inner.last);
        }
        const SampleInfo* source = object->sourceTrack;
        r.topValue = source ? source->maxValue : 0;
        r.bottomValue = source ? source->minValue : 0;
        if (DisplayFlags(project) & kDisplayZeroBottom)
            r.bottomValue = 0;
        r.kind = kRegionContent;
    }
    if (reference == kRegionRelativeToView) {
        r.left -= inner.left;
        r.top -= inner.top;
    } else if (reference == kRegionRelativeToObject && level >= 3) {
        // The object region is filled only from level 3 on, hence the level test. At level 3
        // itself left and top become 0.
        r.left -= objectRegion.left;
        r.top -= objectRegion.top;
    }
    r.kind = level == 1 ? view.kind : r.kind;
    r.reference = reference;
    r.options = options;
    // Written only on success and after the last use of the view, so a failed call leaves the
    // caller's region as it was.
    out = r;
    return true;
}

bool IsEntryInView(const PlayListEntry* object, const ViewRegion& view)
{
    return object->start < view.last && object->displayEnd > view.first;
}

bool IsObjectInView(const ViewRegion& view, const PlayListEntry* object, const SampleInfo* track,
    const ProjektInfo* project)
{
    if (!object)
        return false;
    if (IsStoryboardTrack(track, project)) {
        if (!HasStoryboardSlot(object))
            return false;
        ViewRegion r;
        // Taken unclipped because the decision is made on pixels: the slot row can be shifted by
        // scrollOffset, so slots outside the view's time range may still show.
        if (!CalcViewRegion(r, view, object, track, project, kRegionObject, kRegionAbsolute, kRegionUnclipped))
            return false;
        const ViewRegion v = InnerRegion(view);
        return r.left < v.left + v.width && r.left + r.width > v.left;
    }
    return object->start < view.last && object->displayEnd >= view.first;
}

bool CalcLoopRegion(ViewRegion& out, const ViewRegion& region, const PlayListEntry* object, int32_t n)
{
    const int64_t ls = object->loopStart;
    const int64_t le = object->loopEnd;
    const int64_t length = le - ls;
    const int64_t f = region.first;
    const int64_t l = region.last;
    auto x = [&](int64_t t) { return LinearX(int32_t(t), region); };
    ViewRegion r = region;
    // An object without a loop has just one pass, number 0, covering the whole region.
    if (length <= 0) {
        if (n != 0)
            return false;
        out = region;
        return true;
    }
    if (f < ls && n == 0) {
        // The part before the loop.
        const int64_t end = std::min(ls, l);
        r.last = int32_t(end);
        r.width = x(end) - region.left;
        if (r.width <= 0)
            return false;
        out = r;
        return true;
    }
    // Before the loop, repetition 1 is the loop's first pass.
    const int64_t m = f < ls ? ls + length * (n - 1) : ls + length * (n + (f - ls) / length);
    if (m >= l)
        return false;
    int32_t left = region.left;
    // A repetition already running at the left edge starts inside the loop: in that example n = 0
    // begins at source time 100 + 450 % 200 = 150, the later ones at 100.
    if (m > f) {
        left = x(m);
        r.first = int32_t(ls);
    } else {
        r.first = int32_t(ls + (f - ls) % length);
    }
    int32_t right = region.left + region.width;
    if (m + length < l) {
        right = x(m + length);
        r.last = int32_t(le);
    } else {
        // The last repetition is cut at the region's end: n = 2 starts at 900 and runs to 1000, so
        // it ends at source time 200.
        r.last = int32_t(ls + (l - m));
    }
    r.left = left;
    r.width = right - left;
    // A very short repetition can round to no width while a later one still gets a pixel, so false
    // for one n does not prove that the following ones are empty.
    if (r.width <= 0)
        return false;
    out = r;
    return true;
}

} // namespace vistrel
