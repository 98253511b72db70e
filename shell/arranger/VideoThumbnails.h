#pragma once
// Where the film strips of video objects on the timeline put their tiles:
// on the major ticks of the ruler of the track's first view, so that the
// tiles of neighbouring objects line up with the time scale and one another.
// The plan is made before a track's objects are drawn and kept in each video
// object (the thumbnail fields of PlayListEntry); the film strip draws from
// it when the object is drawn in the view the plan was made for.
//
// Thread: the user-interface thread. Planning reads the video's frame rate;
// it decodes nothing.

#include "shell/arranger/ViewRegions.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The width in pixels of a thumbnail of a video with frames of `frameWidth`
/// x `frameHeight` in an object region `regionHeight` high (the tiles fill
/// the region less its label strip): trunc(width / height x (regionHeight -
/// 12) + 1); 0 without a frame size.
int32_t ThumbnailWidthPixels(int32_t frameWidth, int32_t frameHeight, int32_t regionHeight);

/// The widest thumbnail, plus one pixel, over the video objects of all
/// tracks of `project`, in samples of `view` (its height taken as the
/// objects' region height); 0 when no object plays a video.
double GetWidestThumbnailSamples(const ProjektInfo* project, const ViewRegion& view);

/// Plans the tiles of every video object of `track` for the track's first
/// view V, when the track lies in the visible range of view 0: tiles at the
/// object's start (or, when that lies left of V, the tile that still
/// reaches into V), at each major tick inside the object's visible span
/// once the object is two tiles long, and a last one ending at the
/// object's effective end when that lies in V (or less than a tile beyond
/// it), which shows the frame just before the end and drops the one or two
/// tick tiles it would overlap. At most kEntryThumbnailCount tiles; the
/// others are cleared.
void PlanVideoThumbnails(ProjektInfo* project, SampleInfo* track);

/// True when the plan of `object` was made for `view` (its span and width).
bool HasThumbnailPlanFor(const PlayListEntry* object, const ViewRegion& view);

} // namespace vistrel
