#pragma once
// Layer geometry: where an object's picture lies in its layer (position,
// width, height, zoom and rotation, each a static value or a curve over
// time), the placement of the picture there, the background of the
// uncovered part and the clip rectangle that the blend uses.
//
// Coordinates are frame pixels, top-down, relative to the render area's
// top left. Thread: the renderer's, under the render lock.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;
struct PlacedRows;

/// Where the picture lies: doubles, top-down, and whether a curve or an
/// animated title position takes part.
struct LayerGeometry {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool animated = false;
};

/// The curve factor of a zoom, width or height curve value v: for v > 0,
/// 1 + v / 32768 + (Z - 2) v^2 / 2^30; otherwise 1 + v / 32768. Between
/// a curve's points v is not a whole level.
double CurveFactor(double v);
/// The factor of a static value p: Z (p + 32768) / 65535.
double SwitchFactor(int32_t p);

/// The geometry of `object` at `time` in the render area. `titlePicture`
/// is the rendered title for a title source (its size starts the geometry).
LayerGeometry ComputeGeometry(PlayListEntry& object, SampleInfo* track, int32_t time, const win::RECT& area,
    const PackedDIB* titlePicture = nullptr);

/// The largest width and height, in frame pixels, that the placement of a
/// picture or video gives it over the object's span, when a zoom or pan
/// moves it (a width, height, zoom or position curve), it lies at its own
/// position (not fitted into the area) and is not turned; at least each
/// side's largest (exactly that when one curve sizes it). False otherwise.
bool LargestPlacement(PlayListEntry& object, const win::RECT& area, double& width, double& height);

/// The rotation in degrees: (curve 11 when on) + (parameter 11 when on),
/// times 180 / 32768.
double RotationDegrees(PlayListEntry& object, int32_t time);

/// The background colour (blue, green, red) that the object's key makes
/// transparent, or false when there is none.
bool LayerBackgroundColour(const PlayListEntry& object, bool requested, uint8_t bgr[3]);
/// Fills the layer with that colour, or black.
void FillLayerBackground(const PlayListEntry& object, PackedDIB* layer, bool requested);

/// True for a title source; for a picture whose alpha plane came with its
/// file and whose video flag word has the picture-alpha mode; for a video
/// whose video flag word is not 0 and whose "Rotation" switch is on. With
/// `planeRequired` the source project must also hold an alpha plane.
bool UsesAlphaPlane(const PlayListEntry& object, bool planeRequired);

/// Sets every mask byte to 0xFF for a title source with the inverse-key
/// flag (0x4000 of the video flag word), else to 0x00.
void ResetLayerMask(const PlayListEntry& object, PackedDIB* mask);

/// Places `source` (and, when `keyed` and both planes exist, its alpha plane
/// into `mask`) into the layer. Animated: sub-pixel placement of the double
/// rectangle, then the clip grows by one pixel to the right and upwards
/// where it is inside the layer. Otherwise the integer clip rectangle, with
/// the bilinear scalers when the zoom-quality setting asks for them, else
/// nearest neighbour. Returns 1 on success. `placed`, when given, gets every
/// row of the layer as the sub-pixel placement of a picture without plane
/// leaves it (see PlacedRows); the other placements hand no row over.
int ScaleIntoLayer(PackedDIB* layer, PackedDIB* mask, const PackedDIB* source, const PackedDIB* sourcePlane,
    win::RECT& clip, double left, double top, double width, double height, bool animated, bool keyed,
    const PlacedRows* placed = nullptr);
/// The same with an integer rectangle, not animated.
int ScaleIntoRect(PackedDIB* layer, PackedDIB* mask, const PackedDIB* source, const PackedDIB* sourcePlane,
    win::RECT& rect, bool keyed);

/// Places the source picture into the layer without rotation and sets the
/// clip; the uncovered part gets the key's background colour. `placed` as
/// for ScaleIntoLayer.
void RenderGeometryPlain(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry& object, int32_t time,
    const win::RECT& area, PackedDIB* layer, PackedDIB* mask, win::RECT& clip, const PackedDIB* source,
    const PlacedRows* placed = nullptr);
/// Places the source picture turned by the rotation; the clip becomes the
/// bounding box of the turned rectangle.
void RenderGeometryRotated(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry& object, int32_t time,
    const win::RECT& area, PackedDIB* layer, PackedDIB* mask, win::RECT& clip, const PackedDIB* source);

} // namespace vistrel
