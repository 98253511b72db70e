#pragma once
// Film strips of video objects: a row of tiles across the object's
// rectangle, each tile a frame of the video scaled to the tile height at the
// video's proportions. A tile's frame is the one the object plays at the
// tile's left edge; it comes from the project's thumbnails (its 20 cache
// slots and the thumbnail list) when one is near enough, else it is decoded
// (and kept as a thumbnail for the next drawing). Each tile of an object
// gets the object's picture effects on a copy of its frame.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace gdi {
class DeviceContext;
}

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// What the strip is drawn for: the object's source positions (samples of
/// the video project, before the object's speed switches) at the
/// rectangle's left and right edges, and the view's drawing mode (2: a
/// quick drawing, where the tiles between the first and the last take a
/// cached frame within a twentieth of their duration).
struct FilmStripView {
    int32_t first = 0;
    int32_t last = 0;
    int32_t mode = 0;
};

/// Interrupt flags of DrawVideoFilmStrip: 0 the caller's interrupt test runs
/// after each tile; 1 never; 2 never, and any cached frame will do.
constexpr int32_t kStripMayInterrupt = 0;
constexpr int32_t kStripNoInterrupt = 1;
constexpr int32_t kStripAnyCachedFrame = 2;
/// The strip's result when the interrupt test ended it early.
constexpr int32_t kStripInterrupted = -1;

/// The caller's interrupt test: true when waiting input wants the strip to
/// stop (the input stays queued for the caller).
using StripInterruptTest = bool (*)();

/// The width of a tile `tileHeight` high for frames of `frameWidth` x
/// `frameHeight`: trunc(tileHeight x frameWidth / frameHeight + 1); 0
/// without a frame height.
int32_t FilmStripTileWidth(int32_t tileHeight, int32_t frameWidth, int32_t frameHeight);

/// The video time in milliseconds tile `index` of `object` shows: the
/// source position at the tile's left edge with the object's double and
/// half speed, loop and speed factor, counted from the video's end when the
/// object plays reversed; -1 when the tile lies before the video's start.
int64_t FilmStripTileTime(PlayListEntry* object, const FilmStripView& view, const win::RECT& rect,
    int32_t tileWidth, int32_t index);

/// Draws the film strip of the video project `video` into `rect` of `dc`,
/// tiles `tileHeight` high from the rectangle's top: every tile at
/// `fixedMs` when that is not -1, else at the times of `object` (`track`
/// its track, may be null). With an object each tile gets its picture
/// effects; without one the frame is drawn as it is. Returns the number of tiles drawn, 0 when the project's
/// file is missing, or kStripInterrupted when `interrupt` (looked at after each tile while `interruptFlag` is
/// kStripMayInterrupt) ended it.
int32_t DrawVideoFilmStrip(gdi::DeviceContext& dc, ProjektInfo* video, const FilmStripView& view,
    int64_t fixedMs, const win::RECT& rect, PlayListEntry* object, SampleInfo* track, int32_t tileHeight,
    int32_t interruptFlag, StripInterruptTest interrupt = nullptr);

/// Draws the tiles planned for `object` (its thumbnail fields): tile i at x
/// = `originX` + its planned offset, from `rect`'s top, as high as `rect`,
/// showing the video at its planned time (taken from the thumbnails when
/// one lies within a twentieth of a tile's frames in the quick drawing mode
/// 2, else decoded); each with the object's picture effects. Tiles before
/// the video's start are left out. The result as DrawVideoFilmStrip's.
int32_t DrawPlannedFilmStrip(gdi::DeviceContext& dc, PlayListEntry* object, SampleInfo* track, int32_t originX,
    const win::RECT& rect, int32_t mode, StripInterruptTest interrupt = nullptr);

/// Where a picture or video object's picture of `aspect` (width / height,
/// GetProjectAspect) goes inside its `region`: as high as the region (or as
/// `viewHeight` when the arranger gives the object's own view height, > 0)
/// and trunc(height x aspect) wide, at the region's top left. On the
/// storyboard row (`storyboard`) it stays whole inside the region: a wider
/// picture is shrunk to the tallest whose width fits and centred down, a
/// narrower one centred across. Empty for an aspect or height of 0 or less.
win::RECT ObjectPictureRect(const win::RECT& region, double aspect, bool storyboard, int32_t viewHeight = 0);

/// The rectangle of the one tile a storyboard slot shows of a video with
/// frames of `frameWidth` x `frameHeight`: as high as `slot`, shrunk to its
/// width when wider, centred; empty when no tile fits.
win::RECT StoryboardTileRect(const win::RECT& slot, int32_t frameWidth, int32_t frameHeight);

/// The film strip of a video object over its content rectangle, tiles as
/// high as the rectangle; in a storyboard slot (`storyboard`) the one tile
/// of StoryboardTileRect. The result as DrawVideoFilmStrip's.
int32_t DrawVideoObjectStrip(gdi::DeviceContext& dc, PlayListEntry* object, SampleInfo* track,
    const FilmStripView& view, const win::RECT& rect, StripInterruptTest interrupt = nullptr,
    bool storyboard = false);

} // namespace vistrel
