/*
 * Tells the mouse tools where tracks and objects lie, and keeps what a drag shows until it ends.
 * The geometry queries mostly turn a track's view record into a region with ViewRegionOf and pass
 * it to the calculations the drawing shares, so that hits match the picture. The drag state sits
 * in three maps keyed by project: the show and hide methods change it and ask for a repaint, and
 * DrawStoryboardDragFeedback reads it while painting. BuildDragImage supplies the picture,
 * ShowDragFeedback its place, and HideDragFeedback drops both together with the drop mark.
 */
#include "shell/arranger/StoryboardLayoutAdapter.h"

#include "shell/arranger/ProjektDrawState.h"

#include "controls/InsertionMarkDrawing.h"
#include "editing/RangesTrackViews.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/ui/MessageWindow.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/BigCursor.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ObjectHotSpots.h"
#include "shell/arranger/StoryboardSkin.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/VolumeLine.h"

#include <QPainter>
#include <QWidget>

#include <map>

namespace vistrel {

namespace {

    // `image` is the rectangle the drag picture is to fill; `mark` counts only while `withMark` is
    // set.
    struct Feedback {
        win::RECT image {};
        InsertionMark mark;
        bool withMark = false;
    };
    // The project pointer serves as a plain key. An entry stays until HideDragFeedback, so a drag
    // has to end with that call.
    std::map<const ProjektInfo*, Feedback> s_feedback;
    // The drop mark of a file dragged over the timeline.
    struct DropMark {
        int32_t track = -1;
        win::RECT rect {};
    };
    std::map<const ProjektInfo*, DropMark> s_dropMark;
    // The drag picture of a drag under way (the skin's drag picture with
    // the slide in its frame), kept until the image is taken away.
    std::map<const ProjektInfo*, QImage> s_dragPicture;

    // The skin's drag picture with the slide of `object` (its image as its
    // slot shows it, the slide frame moved right by half the spacing) in
    // the drag frame; an empty (black) frame for a file or an object not
    // drawn yet.
    QImage ComposeDragPicture(const PlayListEntry* object)
    {
        SkinPicture* picture = GetStoryboardDragPicture();
        if (!picture)
            return {};
        QImage image = picture->ToImage().convertToFormat(QImage::Format_RGB32);
        win::RECT frame, slide;
        // Without a usable drag frame the skin's picture is returned as it is, with no slide in
        // it.
        if (image.isNull() || !GetStoryboardDragFrame(&frame) || !IsRectSet(frame))
            return image;
        const QRect target(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
        const ObjectImageCache* cache = object ? GetObjectImageCache(object) : nullptr;
        // While the cache is flagged as dimmed the slide comes from `whole`, otherwise from
        // `image`. The conditional yields a temporary, which the const reference keeps alive to
        // the end of the function.
        const QImage& drawn = cache ? (cache->dimmed ? cache->whole : cache->image) : QImage();
        QPainter painter(&image);
        if (!drawn.isNull() && GetStoryboardSlideFrame(&slide) && IsRectSet(slide)) {
            // With a slide frame starting at x 10 and a spacing of 8, the source starts at x 14.
            // The source is scaled to the drag frame, which may differ from it in size.
            const QRect source(slide.left + GetStoryboardSlideSpacing() / 2, slide.top, slide.right - slide.left,
                slide.bottom - slide.top);
            painter.drawImage(target, drawn, source);
        } else {
            painter.fillRect(target, Qt::black);
        }
        return image;
    }

    void RestoreThumbnails(ProjektInfo* project)
    {
        // Goes over all objects of all tracks, so the caller need not know which one was dimmed.
        // The project must not be null.
        for (int32_t t = 0; t < project->trackCount; ++t)
            for (PlayListEntry* o = FirstObject(TrackAt(project, t)); o; o = NextObject(o))
                RestoreObjectThumbnail(o);
    }

    bool ViewRegionOf(const ProjektInfo* project, const SampleInfo* track, ViewRegion& out)
    {
        const int32_t* view = track ? GetTrackViewOf(project, const_cast<SampleInfo*>(track)) : nullptr;
        if (!view)
            return false;
        // The region as the drawing has it, scrolled storyboard included, so
        // that a press meets what the user sees.
        const ptrdiff_t index = (view - &track->views[0][0]) / kTrackViewWords;
        // The distance in words from the track's first record, divided by the record size, gives
        // the view index. A record outside the track's own set has no such index and is converted
        // directly.
        out = index >= 0 && index < kTrackViewCount ? TrackViewRegion(track, int32_t(index))
                                                     : RegionOfView(*reinterpret_cast<const TrackView*>(view));
        // CalcViewRegion and the other callers below get window coordinates, so the region is
        // marked absolute. An empty region counts as no region.
        out.reference = kRegionAbsolute;
        return out.width > 0 && out.height > 0;
    }

    // The rows of a transition picture that show its mark: the picture is
    // as high as a slide, and its transparent or key-coloured rows show
    // what lies beneath.
    void VisibleRows(const QImage& picture, int32_t& top, int32_t& height)
    {
        // With a picture 100 rows high whose visible pixels lie in rows 30 to 49, the result is
        // top 30 and height 20. A picture with no visible pixel counts as visible over its full
        // height.
        const QImage rgb = picture.convertToFormat(QImage::Format_ARGB32);
        int32_t first = -1, last = -1;
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb pixel = rgb.pixel(x, y);
                // The alpha byte is masked off before the comparison, because the key is a plain
                // colour. One visible pixel is enough for the row, so the scan leaves it at once.
                if (qAlpha(pixel) != 0 && (pixel & 0xFFFFFF) != kDragImageKey) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        top = first < 0 ? 0 : first;
        height = first < 0 ? rgb.height() : last - first + 1;
    }

    void Repaint(ProjektInfo* project)
    {
        // The view is reached as a QWidget and cast across to its message side; a null view or one
        // of another kind is passed over silently.
        if (auto* target = dynamic_cast<ui::MessageTarget*>(static_cast<QWidget*>(project->view)))
            target->Invalidate();
    }

    class Layout final : public StoryboardLayoutService {
    public:
        // The qualification is needed: inside the class the plain name means this method, which
        // would then call itself without end.
        bool IsStoryboardDisplay(const ProjektInfo* project) override { return vistrel::IsStoryboardDisplay(project); }
        bool IsStoryboardTrack(const SampleInfo* track, const ProjektInfo* project) override
        {
            return vistrel::IsStoryboardTrack(track, project);
        }
        bool ObjectRect(const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object,
            win::RECT& out) override
        {
            ViewRegion view, region;
            if (!ViewRegionOf(project, track, view)
                || !CalcViewRegion(region, view, object, track, project, kRegionObject, kRegionAbsolute, 0))
                return false;
            // Right and bottom are exclusive, one past the last pixel. On failure `out` is left
            // untouched.
            out = { region.left, region.top, region.left + region.width, region.top + region.height };
            return true;
        }
        bool TrackViewRect(const ProjektInfo* project, const SampleInfo* track, win::RECT& out) override
        {
            ViewRegion view;
            if (!ViewRegionOf(project, track, view))
                return false;
            out = { view.left, view.top, view.left + view.width, view.top + view.height };
            return true;
        }
        // Tests the transition mark first, then the same mark one slot to the left, then the
        // object's own area. `spots` is filled before these tests, so it is valid even when the
        // point misses the object.
        bool HitTestObject(const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object,
            int32_t x, int32_t y, ObjectHotSpotRects& spots) override
        {
            ViewRegion view;
            if (!ViewRegionOf(project, track, view))
                return false;
            const bool storyboardRow = vistrel::IsStoryboardTrack(track, project);
            // Attached entries give no hit in the storyboard, and `spots` is not written for them.
            if (storyboardRow && (object->flags2 & kEntryAttached))
                return false;
            ObjectHotSpots hs;
            CalcObjectHotSpots(hs, object, view, view, track, project);
            for (int i = 0; i < kSpotCount; ++i)
                spots[size_t(i)] = hs.rect[i];
            const win::RECT& mark = hs.rect[kHotTransition];
            // An unset rectangle is never hit. Left and top belong to the rectangle, right and
            // bottom do not, so adjoining rectangles do not both claim a pixel.
            const auto inside = [&](const win::RECT& r, int32_t dx) {
                return IsRectSet(r) && x >= r.left + dx && x < r.right + dx && y >= r.top && y < r.bottom;
            };
            if (inside(mark, 0))
                return true;
            // The mark moved left by one slot is the place before the object. With slots 120 wide,
            // a mark at 110 to 130 is also tried at -10 to 10. The first object in the list takes
            // that place; a later one refuses it, even where its own area would cover the point.
            if (inside(mark, -GetStoryboardSlotWidth(true)))
                return PrevEntry(object) == nullptr;
            ViewRegion region;
            if (!CalcViewRegion(region, view, object, track, project, kRegionObject, kRegionAbsolute, 0))
                return false;
            // Objects that share the row each answer in their own half.
            int32_t top = view.top, bottom = view.top + view.height;
            // Lane 0 uses the full height, lane 1 the upper half and any other lane the lower
            // half. In a view with top 100 and height 60, lane 1 answers for y 100 to 129 and the
            // lower half for 130 to 159.
            if (int const lane = storyboardRow ? 0 : ObjectLane(object))
                (lane == 1 ? bottom : top) = view.top + view.height / 2;
            return x >= region.left && x < region.left + region.width && y >= top && y < bottom;
        }
        int32_t ObjectPixelWidth(const ProjektInfo* project, const SampleInfo* track, const PlayListEntry* object) override
        {
            // Works on the raw view record, since a width needs the scale but not the place of the
            // view. The length runs from `start` to `displayEnd`, not to `end`.
            const int32_t* view = track ? GetTrackViewOf(project, const_cast<SampleInfo*>(track)) : nullptr;
            if (!view)
                return 0;
            return SamplesToPixels(*reinterpret_cast<const TrackView*>(view), object->displayEnd - object->start);
        }
        int32_t SampleAtX(const ProjektInfo* project, const SampleInfo* track, int32_t x) override
        {
            ViewRegion view;
            // 0 also stands for a track without a usable view, so the caller can't tell that from
            // the first sample.
            return ViewRegionOf(project, track, view) ? vistrel::ViewXToSample(x, view, project) : 0;
        }
        bool ViewXToSample(const ProjektInfo* project, const SampleInfo* track, int view, int32_t x,
            int32_t& sample) override
        {
            // Unlike SampleAtX, this takes the view by index and reports failure, leaving `sample`
            // unchanged.
            if (!track || view < 0 || view >= kTrackViewCount)
                return false;
            ViewRegion region = RegionOfView(*reinterpret_cast<const TrackView*>(track->views[view]));
            if (region.width <= 0 || region.height <= 0)
                return false;
            region.reference = kRegionAbsolute;
            // The storyboard maps its slots; on the timeline the views keep
            // the span their zoom and scroll gave them.
            if (!vistrel::IsStoryboardDisplay(project))
                return false;
            sample = vistrel::ViewXToSample(x, region, project);
            return true;
        }
        int32_t SetObjectLevelFromHeight(
            const ProjektInfo* project, const SampleInfo* track, PlayListEntry* object, int32_t y) override
        {
            // Despite its name the method returns the level and assigns nothing to the object
            // itself. Without a view it gives the object's present volume, without an object 0.
            ViewRegion view;
            if (!object || !ViewRegionOf(project, track, view))
                return object ? object->volume : 0;
            return LineYToVolume(object, track, view, project, y - view.top);
        }
        int32_t ValueAtHeight(const ProjektInfo* project, const SampleInfo* track, int32_t y) override
        {
            ViewRegion view;
            if (!ViewRegionOf(project, track, view) || view.height <= 0)
                return 0;
            // The top edge gives 32767 and the bottom edge -32768. In a view 100 high, 50 pixels
            // down gives 32767 - 32767 = 0. A y outside the view runs past these ends, hence the
            // clamp, and the 64-bit product leaves room for it.
            int64_t const value = 32767 - (int64_t(y) - view.top) * 65535 / view.height;
            return int32_t(std::clamp<int64_t>(value, -32768, 32767));
        }
        StoryboardDragMetrics DragMetrics() override
        {
            StoryboardDragMetrics m;
            StoryboardSkin* skin = GetStoryboardSkin();
            // Both pictures are needed for the measures; without them the caller gets the defaults
            // of the structure.
            if (!skin || !skin->dragSlide || !skin->slide)
                return m;
            m.dragWidth = skin->dragSlide->GetWidth();
            m.dragHeight = skin->dragSlide->GetHeight();
            m.slideHeight = skin->slide->GetHeight();
            m.dragOffsetY = skin->dragOffsetY;
            // The transition mark as the hot spots and the drawing place it:
            // the rows of its picture that show it.
            if (const ArrangerDrawSkin* draw = GetArrangerDrawSkin()) {
                int32_t top = 0;
                VisibleRows(draw->transition, top, m.transitionHeight);
                // The hidden rows above the mark are added to the picture's offset: an offset of 5
                // and 30 hidden rows put the mark at 35.
                m.transitionTop = draw->transitionOffsetY + top;
            }
            m.slotWidth = GetStoryboardSlotWidth(true);
            return m;
        }
        void ShowDragFeedback(ProjektInfo* project, const PlayListEntry*, const win::RECT& image,
            const InsertionMark& mark, bool withMark) override
        {
            // Replaces the place from the last call, so it can be called for each mouse move. The
            // picture itself is not built here; without a BuildDragImage before it the skin's
            // plain drag picture is drawn.
            s_feedback[project] = Feedback { image, mark, withMark };
            Repaint(project);
        }
        void HideDragFeedback(ProjektInfo* project) override
        {
            // All drag state goes before the repaint, so the next drawing finds neither image nor
            // marks, and the slide's slot is no longer dimmed.
            s_dragPicture.erase(project);
            RestoreThumbnails(project);
            s_feedback.erase(project);
            s_dropMark.erase(project);
            Repaint(project);
        }
        void ShowDropMark(ProjektInfo* project, int32_t track, const win::RECT& rect) override
        {
            s_dropMark[project] = DropMark { track, rect };
            Repaint(project);
        }
        void BuildDragImage(ProjektInfo* project, const PlayListEntry* object) override
        {
            // Stores the picture without a repaint, because it has no place until ShowDragFeedback
            // gives it one. A null `object` gives the empty frame.
            s_dragPicture[project] = ComposeDragPicture(object);
        }
        void DimObjectThumbnail(ProjektInfo* project, PlayListEntry* object) override
        {
            vistrel::DimObjectThumbnail(object);
            Repaint(project);
        }
    };

    // Has static lifetime, because the registration hands out its address.
    Layout s_layout;

} // namespace

void RegisterArrangerStoryboardLayout() { RegisterStoryboardLayoutService(&s_layout); }

// A drop mark alone does not count as a drag image here.
bool HasStoryboardDragFeedback(const ProjektInfo* project) { return s_feedback.count(project) != 0; }

bool DropMarkOf(const ProjektInfo* project, int32_t& track, win::RECT& rect)
{
    const auto found = s_dropMark.find(project);
    if (found == s_dropMark.end())
        return false;
    track = found->second.track;
    rect = found->second.rect;
    return true;
}

// Draws from back to front: drop mark, drag picture, insertion mark. The maps are only read, so
// repeated painting is harmless to the drag.
void DrawStoryboardDragFeedback(gdi::DeviceContext& dc, const ProjektInfo* project)
{
    // The drop mark: the place the file will take, tinted with the accent
    // colour and outlined 2 px, within the tracks' views.
    if (const auto mark = s_dropMark.find(project); mark != s_dropMark.end()) {
        const win::RECT& r = mark->second.rect;
        const win::RECT area = StoryboardArea(project);
        const QColor accent(0x4A, 0x9E, 0xFF);
        QPainter& painter = dc.Painter();
        painter.save();
        painter.setClipRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRect place(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // Alpha 64 of 255 tints the place by about a quarter, so the track stays visible through
        // it.
        painter.fillRect(place, QColor(accent.red(), accent.green(), accent.blue(), 64));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        // The outline is four filled bars without a pen. QRect's right() and bottom() are the last
        // pixels inside: for left 100 and width 50 right() is 149, so the bar from 148 covers
        // columns 148 and 149.
        painter.drawRect(QRect(place.left(), place.top(), 2, place.height()));
        painter.drawRect(QRect(place.right() - 1, place.top(), 2, place.height()));
        painter.drawRect(QRect(place.left(), place.top(), place.width(), 2));
        painter.drawRect(QRect(place.left(), place.bottom() - 1, place.width(), 2));
        painter.restore();
    }
    const auto found = s_feedback.find(project);
    if (found == s_feedback.end())
        return;
    const Feedback& f = found->second;
    const auto built = s_dragPicture.find(project);
    SkinPicture* skin = GetStoryboardDragPicture();
    // The composed picture has priority; the skin's own is used when none was built for this
    // project.
    const QImage picture = built != s_dragPicture.end() ? built->second : skin ? skin->ToImage() : QImage();
    if (!picture.isNull() && f.image.right > f.image.left) {
        const win::RECT at = MoveIntoArea(f.image, StoryboardArea(project));
        // The size comes from the rectangle after MoveIntoArea, so place and size belong together.
        // The name here means the free drawing function, not the service's method.
        const QImage image = BuildDragImage(picture, at.right - at.left, at.bottom - at.top, kDragImageKey);
        if (!image.isNull()) {
            QPainter& painter = dc.Painter();
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(QPoint(at.left, at.top), image);
            painter.restore();
        }
    }
    // Drawn last so that it lies over the drag picture, and also when there is no picture to draw.
    if (f.withMark)
        DrawInsertionMark(dc, f.mark);
}

} // namespace vistrel
