/*
 * Draws the objects of a track through one cached image per object, held in the object's
 * drawings[0]. DrawTrackObjects brings crossfades and the video thumbnail plan up to date, asks
 * IsStale about each object in view, has RenderObject paint a new image where needed and copies
 * the part inside the clip to the target. RenderObject layers background, content, curves, frame
 * and fade lines, and DrawObjectContent picks the content by the flags of the source track.
 * Storyboard rows branch off at most stages and use a key colour for the pixels that let the track
 * show through.
 */
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/VideoThumbnails.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/PackedDIB.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/Crossfades.h"
#include "shell/arranger/DrawingHelpers.h"
#include "shell/arranger/ObjectFrame.h"
#include "shell/arranger/ArrangementDC.h"
#include "shell/arranger/WaveformDrawing.h"
#include "video/FilmStrips.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace vistrel {

namespace {

    // Means "do not paint". Its top byte is set, so it cannot equal a colour whose top byte is 0.
    constexpr win::COLORREF kNoColour = win::COLORREF(-1);
    // Not owned and possibly null, so each use tests the table and then the entry it needs.
    const ObjectContentDrawers* s_drawers = nullptr;

    // Step colours of the gater pattern, shared with the gater's own window.
    constexpr win::COLORREF kGaterStepColours[16] = { 0x0000C0, 0x0000FF, 0x0040FF, 0x0080FF, 0x00C0FF, 0x00C0C0,
        0x00C080, 0x40C000, 0xC0C000, 0xFFA000, 0xFF8000, 0xFF4000, 0xFF0000, 0xC00000, 0xC00080, 0xC000C0 };

    int ScreenDepth()
    {
        // Without a screen the depth counts as 32, which keeps gradients on.
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->depth() : 32;
    }

    // The picture's thumbnail, scaled to the region's height (whole inside
    // the region in the storyboard), repeated across a timeline block.
    void DrawPictureThumbnail(gdi::DeviceContext& dc, ProjektInfo* source, const ViewRegion& r, bool fit)
    {
        if (!source)
            return;
        // Decoded at first need. The pointer is read again afterwards because it may still be
        // null, and then nothing is drawn.
        if (!source->thumbnail)
            DecodeProjectPicture(source, kPictureQuick);
        const auto* dib = static_cast<const uint8_t*>(source->thumbnail);
        if (!dib || r.width <= 0 || r.height <= 0)
            return;
        const int w = DIBWidth(dib);
        // A DIB with top-down rows has a negative height.
        const int h = std::abs(DIBHeight(dib));
        if (w <= 0 || h <= 0)
            return;
        int dh = r.height;
        // A 400 x 300 picture in a region 60 high becomes 80 x 60; fitted into a width of 50 it
        // becomes 50 x 37. The minimum of 1 keeps dw usable as a divisor below.
        int dw = std::max(1, w * dh / h);
        if (fit && dw > r.width) {
            dw = r.width;
            dh = std::max(1, h * dw / w);
        }
        const size_t bytes = size_t(DIBRowStride(w, DIBBitCount(dib))) * size_t(h);
        const int top = r.top + (r.height - dh) / 2;
        if (fit) {
            dc.StretchDIBits(r.left + (r.width - dw) / 2, top, dw, dh, 0, 0, w, h, DIBBits(dib), bytes, dib,
                gdi::SRCCOPY);
            return;
        }
        // Copies stand 2 pixels apart. The last one is cropped, not squeezed: with dw 80 and 30
        // pixels left, a source 400 wide gives its first 150 columns.
        for (int x = r.left; x < r.left + r.width; x += dw + 2) {
            const int cw = std::min(dw, r.left + r.width - x);
            dc.StretchDIBits(x, top, cw, dh, 0, 0, std::max(1, w * cw / dw), h, DIBBits(dib), bytes, dib,
                gdi::SRCCOPY);
        }
    }

    bool IsStale(const ObjectImageCache* cache, const PlayListEntry* o, const ViewRegion& r, const ViewRegion& view,
        bool storyboardRow, int32_t displayType, int32_t mode)
    {
        // The redraw flag overrides every comparison below, so a change these do not cover must
        // set it.
        if (!cache || cache->image.isNull() || (o->flags & kEntryNeedsRedraw))
            return true;
        if (storyboardRow) {
            if (r.width < StoryboardSlideSpacing())
                return false;
            // Stale when the view shares nothing with the one last drawn. Size, fades and source
            // times are not compared for storyboard rows.
            return !(cache->viewFirst <= view.last && cache->viewLast >= view.first);
        }
        if (r.height != cache->height)
            return true;
        // A changed span means another zoom; plain scrolling keeps the span.
        if (view.last - view.first != cache->viewLast - cache->viewFirst)
            return true;
        // An object that begins at or before the left edge of the view is cut there, so scrolling
        // or moving it changes what its image shows. One that begins inside the view can move
        // together with its image.
        if (view.first >= o->start && (o->start != cache->start || view.first != cache->viewFirst))
            return true;
        if (o->fadeIn != cache->fadeIn || o->fadeOut != cache->fadeOut)
            return true;
        // A nonzero mode field has the object rendered at each draw.
        if (ObjectModeField(o) != 0)
            return true;
        // Mode 2 also marks images whose content gave up; they are replaced once a draw comes in
        // mode 0 or 1.
        if (cache->mode == 2 && mode <= 1)
            return true;
        if (o->sourceStart != cache->sourceStart)
            return true;
        if (displayType == 0 && o->sourceEnd != cache->sourceEnd) {
            return true;
        }
        // Here a narrower object keeps its image and shows the left part of it; growth alone needs
        // a new one.
        if (mode == 2 && displayType != 0)
            return r.width > cache->width;
        return r.width != cache->width;
    }

} // namespace

ObjectImageCache* GetObjectImageCache(const PlayListEntry* object)
{
    return object ? static_cast<ObjectImageCache*>(object->drawings[0]) : nullptr;
}

// The slot is cleared so that the next draw finds no cache and makes a new one instead of using
// freed memory.
void FreeObjectImageCache(PlayListEntry& object)
{
    delete static_cast<ObjectImageCache*>(object.drawings[0]);
    object.drawings[0] = nullptr;
}

namespace {

    // Each channel scaled to 127/256; pixels of the key colour (the image's
    // top-left pixel in a storyboard slot) stay as they are.
    void DimImage(ObjectImageCache& cache, bool keepKey)
    {
        QImage& image = cache.image;
        // A second pass would darken the image again and overwrite the bright copy in `whole`.
        if (cache.dimmed || image.isNull())
            return;
        // The loop below reads scan lines as QRgb, which needs 32-bit pixels.
        if (image.format() != QImage::Format_RGB32)
            image = image.convertToFormat(QImage::Format_RGB32);
        // QImage shares its pixels until one side writes. scanLine() then detaches `image`, so
        // `whole` keeps the bright pixels.
        cache.whole = image;
        // Read before the loop, which may change this very pixel.
        const QRgb key = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (keepKey && row[x] == key)
                    continue;
                const QRgb c = row[x];
                // The integer division rounds down: 255 becomes 126.
                row[x] = qRgb(qRed(c) * 127 / 256, qGreen(c) * 127 / 256, qBlue(c) * 127 / 256);
            }
        }
        cache.dimmed = true;
    }

} // namespace

void DimObjectThumbnail(PlayListEntry* object)
{
    if (!object)
        return;
    ObjectImageCache* cache = GetObjectImageCache(object);
    // The cache is made even before there is an image, so that keepDimmed is remembered and
    // DrawTrackObjects dims the first one it renders.
    if (!cache) {
        cache = new ObjectImageCache;
        object->drawings[0] = cache;
    }
    cache->keepDimmed = true;
    DimImage(*cache, true);
}

void RestoreObjectThumbnail(PlayListEntry* object)
{
    ObjectImageCache* cache = GetObjectImageCache(object);
    // A null object ends here too, since GetObjectImageCache gives null for it.
    if (!cache || !cache->keepDimmed)
        return;
    cache->keepDimmed = false;
    if (cache->dimmed) {
        // The bright copy is back at once, and the redraw flag set below also has the next draw
        // render the object anew.
        cache->image = cache->whole;
        cache->whole = QImage();
        cache->dimmed = false;
    }
    object->flags |= kEntryNeedsRedraw;
}

// Keeps the pointer, not a copy: the table must live as long as it is registered. Null goes back
// to the built-in drawing.
void RegisterObjectContentDrawers(const ObjectContentDrawers* drawers) { s_drawers = drawers; }

win::COLORREF GetSlideshowTrackColor(int32_t visibleNumber)
{
    // A negative odd number leaves -1 and so still counts as odd.
    return visibleNumber % 2 ? kSlideshowTrackOdd : kSlideshowTrackEven;
}

void FillViewBackground(gdi::DeviceContext& dc, const ViewRegion& view, win::COLORREF colour)
{
    dc.FillSolidRect(view.left, view.top, view.width + 1, view.height + 3, colour);
}

void FillViewGradient(gdi::DeviceContext& dc, const ViewRegion& region, win::COLORREF colour)
{
    const double step = region.height / 32.0;
    // Sixteen bands run down from the top and sixteen up from the bottom to meet in the middle.
    // Each is up to a pixel taller than the step, so rounding leaves no gaps: height 64 gives step
    // 2 and band 3.
    const int band = int(step) + 1;
    int c[3] = { int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF) };
    int increment[3];
    for (int i = 0; i < 3; ++i) {
        // Each channel heads for a lighter value in sixteenths: 100 aims at 164 and gains 4 per
        // band, so the innermost band has 160. A channel at 255 stays.
        const int target = c[i] < 64 ? 128 : c[i] < 192 ? c[i] + 64 : 255;
        increment[i] = (target - c[i]) / 16;
    }
    const int bottom = region.top + region.height;
    for (int k = 0; k < 16; ++k) {
        const win::COLORREF now = win::RGB(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]));
        dc.FillSolidRect(region.left, region.top + int(k * step), region.width, band, now);
        dc.FillSolidRect(region.left, bottom - int(k * step) - band, region.width, band, now);
        for (int i = 0; i < 3; ++i)
            c[i] = std::clamp(c[i] + increment[i], 0, 255);
    }
}

void DrawObjectBackground(gdi::DeviceContext& dc, const ViewRegion& region, const PlayListEntry* object,
    win::COLORREF colour, int32_t objectFlags, bool storyboardRow)
{
    if (storyboardRow) {
        FillViewBackground(dc, region, 0);
        return;
    }
    if (colour == kNoColour)
        return;
    // One flat fill replaces the gradient's 32 on shallow screens, in narrow regions, in the
    // overview and for outline-only objects.
    if (ScreenDepth() < 16 || region.width < 25 || (objectFlags & kDrawOverview)
        || (object->flags & kEntryOutlineOnly))
        FillViewBackground(dc, region, colour);
    else
        FillViewGradient(dc, region, colour);
}

void DrawTrackBackground(gdi::DeviceContext& dc, const ProjektInfo* project, const SampleInfo* track,
    const ViewRegion& view, win::COLORREF colour)
{
    if (!project || !track)
        return;
    const int32_t first = project->firstVisibleTrack[0];
    const int32_t n = track->trackNumber - first;
    // Tracks before the first visible one or from trackSpan[0] on are not painted.
    if (n < 0 || track->trackNumber >= project->trackSpan[0])
        return;
    if (project->kind != kProjektSlideshow) {
        FillViewBackground(dc, view, colour);
        return;
    }
    const ArrangerDrawSkin* skin = GetArrangerDrawSkin();
    if (IsStoryboardTrack(track, project) && skin) {
        const QImage& picture = n % 2 ? skin->storyboardRowOdd : skin->storyboardRowEven;
        if (!picture.isNull()) {
            const int sourceHeight = std::min(picture.height(), view.height);
            // A picture taller than the row gives its bottom part: 120 rows for a view of 90 start
            // at row 30. A smaller picture is stretched to the view instead.
            const int sourceY = std::max(0, picture.height() - sourceHeight);
            dc.SetStretchBltMode(gdi::HALFTONE);
            dc.DrawImage(QRect(view.left, view.top, view.width, view.height), picture,
                QRect(0, sourceY, std::min(picture.width(), view.width), sourceHeight));
            return;
        }
    }
    FillViewBackground(dc, view, GetSlideshowTrackColor(n));
}

void FillTrackBackground(gdi::DeviceContext& dc, const ProjektInfo* project, const SampleInfo* track,
    const ViewRegion& view)
{
    // Unlike DrawTrackBackground this uses neither the skin pictures nor the visible range, and it
    // leaves projects of other kinds unpainted.
    if (project && track && project->kind == kProjektSlideshow)
        FillViewBackground(dc, view, GetSlideshowTrackColor(track->trackNumber - project->firstVisibleTrack[0]));
}

void DrawGaterBackground(gdi::DeviceContext& dc, const ViewRegion& view, int32_t count)
{
    if (count <= 0 || view.width <= 0)
        return;
    const int steps = 16 * count;
    const int stepWidth = view.width / steps;
    const int leftover = view.width - stepWidth * steps;
    int x = view.left;
    for (int bar = 0; bar < count; ++bar) {
        // Pixels lost to rounding go to the last step of each bar, the first bars taking one more
        // if they do not divide evenly. Width 100 with 2 bars gives steps of 3 and 4 left over, so
        // each bar is 48 + 2 wide.
        const int extra = leftover / count + (bar < leftover % count ? 1 : 0);
        for (int k = 0; k < 16; ++k) {
            const int w = stepWidth + (k == 15 ? extra : 0);
            const bool last = bar == count - 1 && k == 15;
            // The very last step is a pixel wider, which makes the whole as large as
            // FillViewBackground's fill.
            dc.FillSolidRect(x, view.top, w + (last ? 1 : 0), view.height + 3, kGaterStepColours[k]);
            x += w;
        }
    }
}

void DrawStoryboardSlide(gdi::DeviceContext& dc, const ViewRegion& region, PlayListEntry* object,
    const ProjektInfo* project, const SampleInfo* track)
{
    const ArrangerDrawSkin* skin = GetArrangerDrawSkin();
    if (!skin)
        return;
    const bool selected = IsObjectSelected(object);
    // Records the selection state that this image shows.
    object->flags = selected ? object->flags | kEntryDrawnSelected : object->flags & ~kEntryDrawnSelected;
    // The content is already in the image, and it shows through the key-coloured pixels of the
    // slide picture. The label comes last, on top of both.
    DrawKeyedPicture(dc, region.left + skin->slideSpacing / 2, region.top, selected ? skin->selectedSlide : skin->slide,
        kKeyColour);
    DrawObjectLabel(dc, project, track, region, object, nullptr);
}

int DrawObjectContent(gdi::DeviceContext& dc, ProjektInfo* sourceProject, SampleInfo* sourceTrack,
    const ViewRegion& region, PlayListEntry* object, win::COLORREF waveColour, bool repetition,
    int32_t displayFlags, const ProjektInfo* project)
{
    if (!sourceTrack)
        return 0;
    const int32_t flags = sourceTrack->sampleFlags;
    // With contents switched off, tracks with any flag stop here. Audio has no flags and goes on
    // with the colour it was given.
    if (!(displayFlags & kDisplayContents) && flags)
        return 0;
    const bool typeOne = project && project->displayType == 1;
    if (flags & kSampleMidi)
        return s_drawers && s_drawers->midi ? s_drawers->midi(dc, region, object, project, repetition) : 0;
    if (flags & kSampleVisualEffect)
        return s_drawers && s_drawers->visualEffect ? s_drawers->visualEffect(dc, region, object, project, repetition)
                                                    : 0;
    if (flags & kSampleVideo) {
        if (repetition && typeOne)
            return 0;
        // A registered film strip drawer takes the place of both built-in ways below.
        if (s_drawers && s_drawers->filmStrip)
            return s_drawers->filmStrip(dc, region, object, project, repetition);
        win::RECT const rect { region.left, region.top, region.left + region.width, region.top + region.height };
        if (object && (region.options & kRegionThumbnailPlan)) {
            // The plan covers the whole visible span, loop repetitions included.
            if (repetition)
                return 0;
            // An interrupted strip is reported upwards, so that DrawTrackObjects can fill the
            // image from the window picture.
            return DrawPlannedFilmStrip(dc, object, nullptr, region.left, rect, 0) == kStripInterrupted
                ? kContentGaveUp
                : 0;
        }
        FilmStripView const strip { region.first, region.last, 0 };
        return DrawVideoObjectStrip(dc, object, nullptr, strip, rect, nullptr, IsStoryboardDisplay(project))
                == kStripInterrupted
            ? kContentGaveUp
            : 0;
    }
    if (flags & kSamplePicture) {
        if (!(repetition && typeOne))
            DrawPictureThumbnail(dc, sourceProject, region, IsStoryboardDisplay(project));
        return 0;
    }
    if (flags & kSampleTitle)
        return 0;
    // Audio.
    ViewRegion r = region;
    const double speed = ObjectSpeed(object);
    // The region counts in played time. At speed 2 the span 1000 to 3000 reads source frames 2000
    // to 6000.
    if (speed != 1.0) {
        r.first = int32_t(r.first * speed);
        r.last = int32_t(r.last * speed);
    }
    SampleInfo* track = sourceTrack;
    bool overview = false;
    auto perPixel = [&] { return r.width > 0 ? (double(r.last) - r.first) / r.width : 0.0; };
    // Moves to a coarser overview while a pixel covers more than kOverviewFactor frames, two
    // levels at most. The span shrinks by the same factor, and perPixel sees this because it
    // captures r by reference. A zero width gives 0 and stays on the full track.
    for (int level = 0; level < 2 && track->overview && perPixel() > kOverviewFactor; ++level) {
        track = track->overview;
        r.first /= kOverviewFactor;
        r.last /= kOverviewFactor;
        overview = true;
    }
    if (overview && waveColour == kNoColour)
        return 0;
    DrawWaveformChannels(dc, sourceProject, track, r, waveColour, overview ? kNoColour : 0);
    return 0;
}

int RenderObject(const ViewRegion& view, gdi::DeviceContext& objectDC, const ViewRegion& region,
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t objectFlags, int32_t mode)
{
    (void)mode;
    const bool storyboardRow = IsStoryboardTrack(track, project);
    ViewRegion content;
    const int32_t options = (objectFlags & kDrawOverview ? kRegionKeepLabel : 0)
        | (storyboardRow ? kRegionUnclipped : 0);
    if (!CalcViewRegion(content, view, object, track, project, kRegionContent, kRegionRelativeToObject, options))
        return 0;
    // Tells DrawObjectContent to draw from the plan that PlanVideoThumbnails made for the track.
    if (!storyboardRow && HasThumbnailPlanFor(object, view))
        content.options |= kRegionThumbnailPlan;
    const int32_t display = DisplayFlags(project);
    const win::COLORREF wave = display & kDisplayContents ? object->secondColour : kNoColour;
    const win::COLORREF fill = display & kDisplayObjectColours ? object->firstColour : kNoColour;
    // A lasting change to the source project, which other objects may share; it is set before the
    // content is drawn.
    if (object->sourceProjekt)
        object->sourceProjekt->displayType = project->displayType;
    int result = 0;
    // Rows of 3 pixels or less get no background or content, but the curves and frame below still
    // run.
    if (region.height > 3 && content.height > 0) {
        if (storyboardRow)
            objectDC.FillSolidRect(region.left, region.top, region.width, region.height, kKeyColour);
        else
            DrawObjectBackground(objectDC, region, object, fill, objectFlags, false);
        // Black under the content, because key-coloured pixels left beside a fitted picture would
        // drop out when the image is copied to the track.
        if (storyboardRow)
            objectDC.FillSolidRect(content.left, content.top, content.width, content.height, 0);
        if ((object->flags & kEntryLoop) && !storyboardRow) {
            CTDC oriented(objectDC);
            for (int32_t n = 0;; ++n) {
                ViewRegion repetition;
                // The number of repetitions is not known beforehand; CalcLoopRegion ends the loop
                // by refusing the next one.
                if (!CalcLoopRegion(repetition, content, object, n))
                    break;
                result = DrawObjectContent(objectDC, object->sourceProjekt, object->sourceTrack, repetition, object,
                    wave, n > 0, display, project);
                // Stopping here also keeps the result from being overwritten by a later
                // repetition.
                if (result == kContentGaveUp)
                    break;
                // The last pixel column of each repetition is inverted to mark the join.
                const int x = repetition.left + repetition.width - 1;
                oriented.InvertRectOriented({ x, content.top, x + 1, content.top + content.height }, project);
            }
        } else {
            result = DrawObjectContent(
                objectDC, object->sourceProjekt, object->sourceTrack, content, object, wave, false, display, project);
        }
    }
    if (!storyboardRow && s_drawers && s_drawers->curves) {
        // The curves take the whole height of the track's row, wherever the
        // object's volume line puts its top.
        ViewRegion inner;
        ViewRegion placed;
        if (CalcViewRegion(inner, view, nullptr, track, project, kRegionInner, kRegionAbsolute, 0)
            && CalcViewRegion(placed, view, object, track, project, kRegionObject, kRegionAbsolute, options)) {
            ViewRegion lane = content;
            // Turns the row's absolute top into image coordinates: a row at 40 and an object at 55
            // give -15.
            lane.top = inner.top - placed.top;
            lane.height = inner.height;
            s_drawers->curves(objectDC, lane, object, project);
        }
    }
    // The overview gets no frame, label or fade lines.
    if (objectFlags & kDrawOverview)
        return result;
    if (storyboardRow) {
        DrawStoryboardSlide(objectDC, region, object, project, track);
        return result;
    }
    DrawTimelineObjectFrame(objectDC, project, track, region, object, view);
    if ((object->fadeIn || object->fadeOut || object->drawnFadeIn || object->drawnFadeOut
            || (object->flags & (kEntryFadesIntoNext | kEntryAutoCrossfade)))
        && !IsSimpleMode())
        DrawFadeLines(objectDC, project, track, region, object, view, false);
    return result;
}

void DrawTrackObjects(const QImage* window, const ViewRegion& view, gdi::DeviceContext& target,
    const win::RECT& clip, ProjektInfo* project, SampleInfo* track, int32_t objectFlags, int32_t mode)
{
    if (!project || !track || clip.bottom - clip.top < 7)
        return;
    // Both calls must come before the loop: rendering reads the fades computed here and looks for
    // the thumbnail plan.
    CalcTrackCrossfades(project, track);
    PlanVideoThumbnails(project, track);
    const bool storyboardRow = IsStoryboardTrack(track, project);
    const int32_t regionOptions = storyboardRow ? kRegionUnclipped : 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
        if (!IsObjectInView(view, o, track, project))
            continue;
        ViewRegion own;
        ViewRegion placed;
        // `own` sizes the object's image, and `placed` says where it goes in the target.
        if (!CalcViewRegion(own, view, o, track, project, kRegionObject, kRegionRelativeToObject, regionOptions)
            || !CalcViewRegion(placed, view, o, track, project, kRegionObject, kRegionAbsolute, regionOptions))
            continue;
        if (own.width <= 0 || own.height <= 0)
            continue;
        ObjectImageCache* cache = GetObjectImageCache(o);
        if (IsStale(cache, o, own, view, storyboardRow, project->displayType, mode)) {
            if (!cache) {
                cache = new ObjectImageCache;
                o->drawings[0] = cache;
            }
            QImage image(own.width, own.height, QImage::Format_RGB32);
            // The size is positive here, so a null image means memory ran short. The object is
            // skipped with its flags unchanged, and a later draw tries again.
            if (image.isNull())
                continue;
            image.fill(Qt::black);
            int result = 0;
            {
                // The block ends this device context before a QPainter opens on the same image, as
                // Qt allows one painter on a device at a time.
                gdi::DeviceContext dc(image);
                result = RenderObject(view, dc, own, project, track, o, objectFlags, mode);
            }
            cache->mode = mode;
            if (result == kContentGaveUp && window) {
                const int inset = storyboardRow ? StoryboardSlideSpacing() / 2 : 0;
                QPainter p(&image);
                // Takes the window's pixels from the object's own place. In a storyboard slot the
                // insets leave the key-coloured margins alone.
                p.drawImage(QRect(inset, 0, own.width - 2 * inset, own.height), *window,
                    QRect(placed.left + inset, placed.top, own.width - 2 * inset, own.height));
                cache->mode = 2;
            }
            cache->image = image;
            // The new image is bright, so the state of the old one is dropped first; with `dimmed`
            // still set, DimImage would return at once.
            cache->whole = QImage();
            cache->dimmed = false;
            if (cache->keepDimmed)
                DimImage(*cache, storyboardRow);
            // IsStale compares most of these values at the next draw, so a field added to its
            // tests must be stored here as well.
            cache->width = own.width;
            cache->height = own.height;
            cache->start = o->start;
            cache->displayEnd = o->displayEnd;
            cache->fadeIn = o->fadeIn;
            cache->fadeOut = o->fadeOut;
            cache->sourceStart = o->sourceStart;
            cache->sourceEnd = o->sourceEnd;
            cache->renders += 1;
            o->flags &= ~(kEntryNeedsRedraw | kEntryDrawChanged);
        } else {
            o->flags &= ~kEntryDrawChanged;
        }
        // Stored for reused images too, so the next test compares with the view last drawn. A
        // storyboard scrolled in overlapping steps thus keeps its images.
        cache->viewFirst = view.first;
        cache->viewLast = view.last;
        const QRect destination(placed.left, placed.top, own.width, own.height);
        const QRect clipRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        const QRect visible = destination.intersected(clipRect);
        if (visible.isEmpty())
            continue;
        // From target to image coordinates: an object at x = 50 clipped at 80 is copied from
        // column 30 on.
        const QRect source = visible.translated(-destination.topLeft());
        if (storyboardRow) {
            // The slot's corners keep the track background: the key colour
            // is the image's top-left pixel.
            const QRgb corner = cache->image.pixel(0, 0) & 0xFFFFFF;
            const win::COLORREF key = win::RGB(uint8_t(qRed(corner)), uint8_t(qGreen(corner)), uint8_t(qBlue(corner)));
            DrawKeyedPicture(target, visible.left(), visible.top(), cache->image.copy(source), key);
        } else {
            // Timeline images are copied whole, without a key colour.
            target.DrawImage(visible, cache->image, source);
        }
    }
}

} // namespace vistrel
