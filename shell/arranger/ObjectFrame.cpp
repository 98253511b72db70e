/*
 * Paints what lies on top of a timeline object's content, and the texts of a storyboard slide. The
 * timeline frame first gets its rectangles from CalcObjectHotSpots and then paints from the bottom
 * layer up: label strip, outline, handles, effect icon, label. The rectangles decide what appears,
 * since one marked invalid is skipped. The left edge is blended from pixels already in the target,
 * so the content has to be drawn before the frame. Fade lines are a separate call that works from
 * times instead of hot spots.
 */
#include "shell/arranger/ObjectFrame.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/TempoService.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/DrawingHelpers.h"
#include "shell/arranger/ArrangementDC.h"
#include "shell/arranger/VolumeLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr win::COLORREF kWhite = 0xFFFFFF;
    constexpr win::COLORREF kBlack = 0x000000;

    // Both ends are drawn: x0 = 10 and x1 = 12 fill three pixels. With x1 left of x0 nothing is
    // drawn.
    void HLine(gdi::DeviceContext& dc, int x0, int x1, int y, win::COLORREF c)
    {
        if (x1 >= x0)
            dc.FillSolidRect(x0, y, x1 - x0 + 1, 1, c);
    }

    void VLine(gdi::DeviceContext& dc, int x, int y0, int y1, win::COLORREF c)
    {
        DrawLineOrDot(dc, x, y0, y1, c);
    }

    // Right and bottom are exclusive, so the far border lines lie one pixel inside them. Unset and
    // empty rectangles are skipped here, which lets callers pass a hot spot without checking it.
    void DrawHandleRect(gdi::DeviceContext& dc, const win::RECT& r, win::COLORREF fill)
    {
        if (!IsRectSet(r) || r.right <= r.left || r.bottom <= r.top)
            return;
        dc.FillSolidRect(r, fill);
        HLine(dc, r.left, r.right - 1, r.top, kBlack);
        HLine(dc, r.left, r.right - 1, r.bottom - 1, kBlack);
        VLine(dc, r.left, r.top, r.bottom - 1, kBlack);
        VLine(dc, r.right - 1, r.top, r.bottom - 1, kBlack);
    }

    // The menu button inside the label strip, where hit tests find it.
    void DrawObjectMenuButton(gdi::DeviceContext& dc, const win::RECT& hot)
    {
        if (!IsRectSet(hot))
            return;
        // The button is drawn narrower than its hot spot: one from 0 to 20 gives a box from 1 to
        // 18, with the triangle spanning 5 to 13 around the middle 9.
        const win::RECT box { hot.left + 1, hot.top, hot.right - 2, hot.bottom };
        if (box.right <= box.left)
            return;
        dc.FillSolidRect(box, kMenuButtonFill);
        HLine(dc, box.left, box.right - 1, box.top, kMenuButtonLine);
        HLine(dc, box.left, box.right - 1, box.bottom - 1, kMenuButtonLine);
        VLine(dc, box.left, box.top, box.bottom - 1, kMenuButtonLine);
        VLine(dc, box.right - 1, box.top, box.bottom - 1, kMenuButtonLine);
        const int mid = (box.left + box.right) / 2;
        const int midHeight = (box.top + box.bottom) / 2;
        QPainter& p = dc.Painter();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(gdi::ToQColor(kMenuButtonLine));
        const QPoint triangle[3] = { QPoint(mid - 4, midHeight - 2), QPoint(mid + 4, midHeight - 2),
            QPoint(mid, midHeight + 2) };
        p.drawPolygon(triangle, 3);
        // The triangle is painted through the QPainter instead of the context's own calls, so the
        // area is reported as drawn here.
        dc.MarkDrawn(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top));
    }

    // x of time t in the object region (its time range is the clipped span).
    double RegionX(const ViewRegion& r, double t)
    {
        // A region without duration would divide by zero below; everything then falls on its left
        // edge. Otherwise the mapping is linear: with left 0, width 200 and times 1000 to 3000,
        // time 1500 lands on x = 50.
        if (r.last == r.first)
            return r.left;
        return r.left + (t - r.first) * r.width / (double(r.last) - r.first);
    }

    // A fade line from (t0, y0) to (t1, y1), cut to the region's times.
    void FadeLine(gdi::DeviceContext& dc, const ViewRegion& r, double t0, int y0, double t1, int y1)
    {
        if (t1 <= t0)
            return;
        const double a = std::max(t0, double(r.first));
        const double b = std::min(t1, double(r.last));
        if (b < a)
            return;
        // The height is taken from the whole fade, not from the cut part, so that clipping keeps
        // the slope. A fade from y 0 to y 50 over times 0 to 100 that is cut at time 40 starts at
        // y 20. The early return for t1 <= t0 keeps the divisor positive.
        auto yAt = [&](double t) { return int(std::lround(y0 + (y1 - y0) * (t - t0) / (t1 - t0))); };
        gdi::Pen white;
        white.color = kWhite;
        dc.SelectPen(white);
        const int xa = int(std::lround(RegionX(r, a)));
        const int xb = int(std::lround(RegionX(r, b)));
        dc.MoveTo(xa, yAt(a));
        dc.LineTo(xb, yAt(b));
        // LineTo stops short of its end point, as in GDI, so the last pixel is set separately.
        dc.SetPixel(xb, yAt(b), kWhite);
    }

    // The result points into `path` and is valid only as long as that string; the caller below
    // copies it into a std::string within the same statement. A path without a slash is returned
    // whole.
    const char* BaseName(const char* path)
    {
        const char* slash = std::strrchr(path, '/');
        return slash ? slash + 1 : path;
    }

} // namespace

// Joins up to three parts: source name, object name and a speed tag. The first two depend on the
// display flags, the tag only on the object, so with both flags off an object at normal speed has
// an empty label.
std::string ObjectLabelText(const ProjektInfo* project, const PlayListEntry* object)
{
    const int32_t display = DisplayFlags(project);
    const bool effect = (SourceFlags(object) & kSampleVisualEffect) != 0;
    std::string text;
    if (display & kDisplaySourceNames) {
        // The object's own file first, then its source's.
        if (effect)
            text = object->name;
        else
            text = BaseName(Tempo().GetObjectName(object).c_str());
        text += " ";
    }
    if (display & kDisplayObjectNames) {
        text += object->name;
        text += " ";
    }
    // The tolerance keeps rounding noise from counting as a speed change: 1.000001 gets no tag,
    // 1.01 does. The resampling tag needs stretch kind 1 and a plain audio source; any other
    // changed speed is tagged as stretched.
    if (std::abs(ObjectSpeed(object) - 1.0) >= 0.00001) {
        // Resampled (the pitch follows the speed) or time-stretched.
        const bool pcm = (SourceFlags(object) & (kSampleInMemory | kSampleInFile))
            && !(SourceFlags(object) & (kSampleMidi | kSampleVideo | kSamplePicture | kSampleVisualEffect | kSampleTitle));
        text += object->playState.stretchKind == 1 && pcm ? " RES" : " TS";
    }
    return text;
}

// Takes one of two layouts. A storyboard slide gets centred text and duration in the boxes of the
// skin, and nothing without a skin; `hotSpots` is not used there. A timeline object gets
// left-aligned text in the bottom 13 pixels, where `hotSpots` may be null and then only the
// default margins apply.
void DrawObjectLabel(gdi::DeviceContext& dc, const ProjektInfo* project, const SampleInfo* track,
    const ViewRegion& region, const PlayListEntry* object, const ObjectHotSpots* hotSpots)
{
    dc.SelectFont(ObjectLabelFont());
    dc.SetBkMode(gdi::TRANSPARENT);
    const std::string text = ObjectLabelText(project, object);
    if (IsStoryboardTrack(track, project)) {
        const ArrangerDrawSkin* skin = GetArrangerDrawSkin();
        if (!skin)
            return;
        // The label rectangles are in slide coordinates; the slide sits half
        // the spacing into the slot.
        const int dx = region.left + skin->slideSpacing / 2;
        const int dy = region.top;
        const win::RECT& t = skin->textRect;
        dc.SetTextColor(kWhite);
        DrawTextFitted(dc, text, { t.left + dx, t.top + dy, t.right + dx, t.bottom + dy },
            gdi::DT_CENTER | gdi::DT_VCENTER);
        // Without a project or a positive sample rate the duration is left out, which also avoids
        // a division by zero.
        if (project && project->rate > 0) {
            // The duration as minutes and seconds, to fit the small box.
            const int64_t seconds = (int64_t(object->end) - object->start) / project->rate;
            // Fractions of a second are cut off and the seconds padded to two digits: 65 seconds
            // give 1:05, 75 give 1:15.
            const std::string duration
                = std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60);
            const win::RECT& d = skin->timeRect;
            DrawTextFitted(dc, duration, { d.left + dx, d.top + dy, d.right + dx, d.bottom + dy },
                gdi::DT_CENTER | gdi::DT_VCENTER);
        }
        return;
    }
    const int bottom = region.top + region.height;
    const int x0 = region.left;
    // The text ends before the space of the end handle, or before the menu button where there is
    // one.
    int right = region.left + region.width - kHandleWidth;
    if (hotSpots && IsRectSet(hotSpots->rect[kHotMenuButton]))
        right = hotSpots->rect[kHotMenuButton].left;
    const bool outlineOnly = (object->flags & kEntryOutlineOnly) != 0;
    // A visible start handle covers the left end of the strip, so the text moves from 5 to 15
    // pixels in. Outline-only objects have no handles drawn and keep the 5.
    const int shift = hotSpots && IsRectSet(hotSpots->rect[kHotStartEdge]) && !outlineOnly ? 15 : 5;
    dc.SetTextColor(IsObjectSelected(object) ? kWhite : MixColors(object->firstColour, kWhite, 40));
    DrawTextFitted(dc, text, { x0 + shift, bottom - 13, right, bottom }, gdi::DT_LEFT | gdi::DT_VCENTER);
}

// Draws in layers, so the order of the steps matters. The object is modified: both ways out record
// in its flags whether it was drawn selected.
void DrawTimelineObjectFrame(gdi::DeviceContext& dc, const ProjektInfo* project, const SampleInfo* track,
    const ViewRegion& region, PlayListEntry* object, const ViewRegion& view)
{
    ObjectHotSpots hs;
    CalcObjectHotSpots(hs, object, region, view, track, project);
    const bool selected = IsObjectSelected(object);
    const win::COLORREF colour = object->firstColour;
    const win::COLORREF light = MixColors(colour, kWhite, 40);
    const win::COLORREF dark = MixColors(colour, kBlack, 50);
    const int x0 = region.left;
    const int x1 = region.left + region.width; // exclusive
    const int top = region.top;
    const int bottom = region.top + region.height; // exclusive
    const PlayListEntry* next = NextObject(object);
    const bool fadesIntoNext = next && next->start < object->end;

    // Label strip.
    const win::COLORREF strip = selected && region.width <= 24 ? kSelectionColour : dark;
    // A selected object of at most 24 pixels shows its selection through the strip colour; a wider
    // one shows it through handles and label.
    dc.FillSolidRect(x0, bottom - kLabelStripHeight, x1 - x0, kLabelStripHeight, strip);

    // Outline and volume line.
    int y = top;
    // Only a region as high as the view still needs the offset down to the volume line. A lower
    // one is taken to start there already.
    if (region.height >= view.height)
        y = top + VolumeLineOffset(object, track, view, project);
    if (object->flags & kEntryOutlineOnly) {
        HLine(dc, x0, x1 - 1, y, light);
        HLine(dc, x0, x1 - 1, bottom - 1, light);
        VLine(dc, x0, y, bottom - 1, light);
        VLine(dc, x1 - 1, y, bottom - 1, light);
    } else {
        VLine(dc, x0, bottom - 13, bottom - 1, MixColors(strip, kWhite, 40));
        // The left edge lightens the pixels beneath it instead of covering them. The line drawn
        // afterwards leaves `light` in this corner, so finding it here means the frame is already
        // in the image, and blending again would brighten the edge further. This test must
        // therefore stay ahead of that line.
        if (dc.GetPixel(x0, y) != light) {
            for (int row = bottom - 13; row >= y; --row) {
                const win::COLORREF pixel = dc.GetPixel(x0, row);
                // GetPixel answers -1 where it has no pixel to give, and such rows are skipped.
                if (pixel != win::COLORREF(-1))
                    dc.SetPixel(x0, row, MixColors(pixel, kWhite, 40));
            }
        }
        HLine(dc, x0, x1 - 1, y, light);
        if (selected) {
            // Where the next object starts before this one ends, the right edge is left out so
            // that no line cuts through the overlap.
            if (!fadesIntoNext)
                VLine(dc, x1 - 1, y, bottom - 1, light);
            HLine(dc, x0, x1 - 1, bottom - 1, light);
        } else {
            VLine(dc, x1 - 1, y, bottom - kLabelStripHeight, dark);
            const win::COLORREF shade = MixColors(strip, kBlack, 50);
            VLine(dc, x1 - 1, bottom - kLabelStripHeight, bottom - 1, shade);
            HLine(dc, x0, x1 - 1, bottom - 1, shade);
        }
    }
    // Too narrow for handles, icon or label; the selection flag still has to be recorded before
    // leaving.
    if (region.width < kMinHotSpotWidth) {
        object->flags = selected ? object->flags | kEntryDrawnSelected : object->flags & ~kEntryDrawnSelected;
        return;
    }

    // Handles.
    if (!(object->flags & kEntryOutlineOnly)) {
        DrawObjectMenuButton(dc, hs.rect[kHotMenuButton]);
        const win::COLORREF handle = selected ? kSelectionColour : light;
        DrawHandleRect(dc, hs.rect[kHotStartEdge], handle);
        DrawHandleRect(dc, hs.rect[kHotEndEdge], handle);
        if (!(SourceFlags(object) & kSampleVisualEffect)) {
            DrawHandleRect(dc, hs.rect[kHotVolume], handle);
            DrawHandleRect(dc, hs.rect[kHotFadeIn], handle);
            DrawHandleRect(dc, hs.rect[kHotFadeOut], handle);
            const win::RECT& v = hs.rect[kHotVolume];
            // Joins the handles along the volume line by inverting a row one pixel high, which
            // stays visible on light and dark content alike. The row is the middle of the volume
            // handle: a handle from 36 to 44 gives row 40. Each half needs its own fade handle.
            if (UsesLogVolumeLine(object) && !IsSimpleMode() && object->volume != 0 && IsRectSet(v)) {
                CTDC oriented(dc);
                const int lineY = (v.top + v.bottom) / 2;
                if (IsRectSet(hs.rect[kHotFadeIn]))
                    oriented.InvertRectOriented({ hs.rect[kHotFadeIn].right, lineY, v.left, lineY + 1 }, project);
                if (IsRectSet(hs.rect[kHotFadeOut]))
                    oriented.InvertRectOriented({ v.right, lineY, hs.rect[kHotFadeOut].left, lineY + 1 }, project);
            }
        }
    }

    // Effect icon.
    const win::RECT& icon = hs.rect[kHotEffectIcon];
    const ArrangerDrawSkin* skin = GetArrangerDrawSkin();
    if (IsRectSet(icon) && skin && region.height > 32
        && ((SourceFlags(object) & kSampleVisualEffect) || HasPictureEffects(object))) {
        // The kind gives 0 or 2 and the selection adds 1, so a selected object of the second kind
        // takes icon 3. The skin must supply all four.
        const int index = ((object->flags & kEntrySecondIconKind) ? 2 : 0) + (selected ? 1 : 0);
        DrawKeyedPicture(dc, icon.left, icon.top, skin->effectIcons[index], kKeyColour);
    }

    DrawObjectLabel(dc, project, track, region, object, &hs);
    object->flags = selected ? object->flags | kEntryDrawnSelected : object->flags & ~kEntryDrawnSelected;
}

void DrawFadeLines(gdi::DeviceContext& dc, const ProjektInfo* /*project*/, const SampleInfo* track,
    const ViewRegion& region, const PlayListEntry* object, const ViewRegion& /*view*/, bool neighbour)
{
    if (!track || !(track->trackFlags & kTrackShowsFades) || (SourceFlags(object) & kSampleVisualEffect))
        return;
    // The region of a track showing volumes already starts at the volume
    // line.
    const int lineBottom = region.top + region.height - 13;
    const int lineTop = region.top;
    const PlayListEntry* next = NextObject(object);
    // The flag alone is not enough: the two objects must also overlap, otherwise the fade-out is
    // treated as an ordinary one.
    const bool fadesIntoNext = (object->flags & kEntryFadesIntoNext) && next && next->start < object->end;
    const double end = object->displayEnd;
    // In a crossfade this line is left to the call with `neighbour` set, so an object's own pass
    // does not draw it as well. It falls from the top at the start of the fade to the bottom at
    // the display end.
    if (object->drawnFadeOut > 0 && (!fadesIntoNext || neighbour))
        FadeLine(dc, region, end - object->drawnFadeOut, lineTop, end, lineBottom);
    // Rises from the bottom at the object's start: with start 1000 and a fade of 500 it reaches
    // the top at time 1500.
    if (object->drawnFadeIn > 0 && !neighbour)
        FadeLine(dc, region, object->start, lineBottom, double(object->start) + object->drawnFadeIn, lineTop);
}

} // namespace vistrel
