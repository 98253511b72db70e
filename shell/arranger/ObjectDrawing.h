#pragma once
// Drawing the objects of a track into a track view: on the timeline each
// object is a coloured block over its content (waveform, picture, film
// strip, MIDI or effect picture) under its frame; in the storyboard row each
// object is a slide in its slot. Every object keeps an image of its last
// rendering (in plain memory, hung on the object), so that a repaint renders
// only the objects whose geometry or content changed. Also the backgrounds
// of track views and objects.
//
// The target is a track's off-screen image, in view coordinates. Content of
// other subsystems (MIDI, visual effects, effect curves) comes through
// ObjectContentDrawers; where none is registered nothing is drawn. Film
// strips are the video subsystem's (video/FilmStrips.h) unless a drawer
// stands in for them.
//
// Thread: the user-interface thread. Rendering may load sample pages and
// decode picture thumbnails.

#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/ViewRegions.h"

#include <QImage>

#include <functional>

namespace vistrel {

/// Object flags of the drawing calls: overview drawing (content only, no
/// frame; the label strip is kept).
constexpr int32_t kDrawOverview = 0x100;
/// Content result that stops the repetitions of a looped object (the drawer
/// gave up; what the window shows is kept).
constexpr int kContentGaveUp = -1;

/// The image of an object's last rendering and the geometry it was drawn
/// with (kept in the object's first drawing slot).
struct ObjectImageCache {
    QImage image;
    int32_t width = 0;
    int32_t height = 0;
    int32_t start = 0;
    int32_t displayEnd = 0;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    int32_t sourceStart = 0;
    int32_t sourceEnd = 0;
    int32_t viewFirst = 0;
    int32_t viewLast = 0;
    int32_t mode = 0;
    int renders = 0; ///< how often the object was rendered
    bool dimmed = false; ///< the image is dimmed; `whole` is it undimmed
    bool keepDimmed = false; ///< every new rendering is dimmed too
    QImage whole;
};

/// The cache of `object`, or null.
ObjectImageCache* GetObjectImageCache(const PlayListEntry* object);
/// Frees the cache of `object`; for the shell's object release.
void FreeObjectImageCache(PlayListEntry& object);

/// The object's image scaled to 127/256 of its brightness per channel (the
/// key colour of a storyboard slot's corners stays) and stored back; it
/// stays dimmed through later renderings until RestoreObjectThumbnail.
void DimObjectThumbnail(PlayListEntry* object);
/// Ends DimObjectThumbnail: the image is whole again and the object is
/// flagged changed, so that its next drawing renders it anew. Nothing for
/// an object that is not dimmed.
void RestoreObjectThumbnail(PlayListEntry* object);

/// Drawers of content that other subsystems own; each gets the target, the
/// content region, the object, its project and the repetition flag, and
/// returns 0 or kContentGaveUp. The curves drawer gets the content region
/// (relative to the object) with the top and height of the track's row.
struct ObjectContentDrawers {
    std::function<int(gdi::DeviceContext&, const ViewRegion&, PlayListEntry*, const ProjektInfo*, bool)> filmStrip;
    std::function<int(gdi::DeviceContext&, const ViewRegion&, PlayListEntry*, const ProjektInfo*, bool)> midi;
    std::function<int(gdi::DeviceContext&, const ViewRegion&, PlayListEntry*, const ProjektInfo*, bool)> visualEffect;
    std::function<void(gdi::DeviceContext&, const ViewRegion&, PlayListEntry*, const ProjektInfo*)> curves;
};
/// Registers the drawers (null: placeholders); the caller keeps them alive.
void RegisterObjectContentDrawers(const ObjectContentDrawers* drawers);

/// Draws every visible object of `track` in `view` into `target` inside
/// `clip` (view coordinates). `window` holds what the window shows (for
/// drawers that give up); may be null.
void DrawTrackObjects(const QImage* window, const ViewRegion& view, gdi::DeviceContext& target,
    const win::RECT& clip, ProjektInfo* project, SampleInfo* track, int32_t objectFlags, int32_t mode);
/// Renders `object` into `objectDC` (region relative to the object); the
/// content result.
int RenderObject(const ViewRegion& view, gdi::DeviceContext& objectDC, const ViewRegion& region,
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t objectFlags, int32_t mode);
/// The content of `object` in `region` by the kind of its source.
int DrawObjectContent(gdi::DeviceContext& dc, ProjektInfo* sourceProject, SampleInfo* sourceTrack,
    const ViewRegion& region, PlayListEntry* object, win::COLORREF waveColour, bool repetition,
    int32_t displayFlags, const ProjektInfo* project);

/// Track colours of a slideshow, two dark greys of the skin a step apart
/// (#2A2C30 for odd visible numbers, #25272B for even ones) so that the
/// objects carry the colour and the rows still alternate.
constexpr win::COLORREF kSlideshowTrackOdd = 0x302C2A;
constexpr win::COLORREF kSlideshowTrackEven = 0x2B2725;
win::COLORREF GetSlideshowTrackColor(int32_t visibleNumber);
/// The background of a track view: a slideshow's track colour, the
/// storyboard row's skin picture, else `colour`.
void DrawTrackBackground(gdi::DeviceContext& dc, const ProjektInfo* project, const SampleInfo* track,
    const ViewRegion& view, win::COLORREF colour);
/// Fills a slideshow track view in its track colour.
void FillTrackBackground(gdi::DeviceContext& dc, const ProjektInfo* project, const SampleInfo* track,
    const ViewRegion& view);
/// A flat fill of the view plus 1 pixel right and 3 down.
void FillViewBackground(gdi::DeviceContext& dc, const ViewRegion& view, win::COLORREF colour);
/// Sixteen bands from each edge toward the middle, lighter inward.
void FillViewGradient(gdi::DeviceContext& dc, const ViewRegion& region, win::COLORREF colour);
/// The background of an object region: flat or gradient.
void DrawObjectBackground(gdi::DeviceContext& dc, const ViewRegion& region, const PlayListEntry* object,
    win::COLORREF colour, int32_t objectFlags, bool storyboardRow);
/// `count` bars of sixteen coloured steps across the view.
void DrawGaterBackground(gdi::DeviceContext& dc, const ViewRegion& view, int32_t count);
/// One storyboard slot: the slide picture (the selected one for a selected
/// object) and its label; nothing without a skin.
void DrawStoryboardSlide(gdi::DeviceContext& dc, const ViewRegion& region, PlayListEntry* object,
    const ProjektInfo* project, const SampleInfo* track);

} // namespace vistrel
