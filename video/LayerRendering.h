#pragma once
// Rendering one object at one time into a layer picture of the frame size:
// its source picture (a decoded picture, a video frame or a rendered title)
// placed by its geometry, the uncovered part in its key's background colour,
// then its picture effects. Thread: the renderer's, under the render lock.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;
struct PlacedRows;

/// Renders `object` (source `sourceProject`, at `sourcePosition` inside its
/// media and project time `time`) into `layer` over the render area `area`
/// and reports the covered rectangle in `clip` (may be null). `mask` is the
/// 8-bit keying mask or null. A missing source file, stream, frame or title
/// picture leaves the layer as it was and returns false; true when the
/// source picture was placed. `finished`, when given, gets every row of the
/// layer as PlacedRows hands rows over, each once it is placed and through
/// the picture effects, when the effects can be made row by row (the fade
/// and the row-pair smoothing alone) and the placement hands its rows over
/// (the sub-pixel placement of a moving picture); otherwise it gets no row
/// and the layer is finished as a whole.
bool RenderObjectLayer(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object, int32_t sourcePosition,
    int32_t time, int32_t layerIndex, const win::RECT& area, PackedDIB* layer, PackedDIB* mask, win::RECT* clip,
    int32_t flags, const PlacedRows* finished = nullptr);

/// The source picture of `object` when all that RenderObjectLayer without
/// mask would draw into `layer` is that picture scaled by the linear resize
/// over the whole layer (no rotation, placed still over the whole layer, a
/// 24-bit picture of another size, picture effects that keep the pixels,
/// the zoom option for smooth scaling on); else null. Nothing is drawn;
/// the source is fetched as RenderObjectLayer fetches it.
const PackedDIB* WholeLayerScaleSource(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object,
    int32_t sourcePosition, int32_t time, const win::RECT& area, const PackedDIB* layer, int32_t flags);
/// RenderObjectLayer over the whole layer without mask.
void RenderObjectLayerFullFrame(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object,
    int32_t sourcePosition, int32_t time, PackedDIB* layer);

/// The source picture of `object` at `sourcePosition`: a video frame (field
/// doubled as DoubleFieldLines says), the decoded picture for the area, or
/// the rendered title; null when there is none.
const PackedDIB* GetObjectSourceFrame(ProjektInfo* sourceProject, PlayListEntry* object, int32_t sourcePosition,
    int32_t time, const win::RECT& area, int32_t flags);

/// Field doubling of a decoded video frame in place, on its rows in pairs
/// (row 2i is the lower row in memory of pair i): for an object and a frame
/// of at least 400 rows, the project's upper-field flag (0x10000) copies
/// each row 2i over row 2i + 1 and its lower-field flag (0x20000) row 2i + 1
/// over row 2i; otherwise, outside an export, a frame taller than the area
/// gets row 2i copied over row 2i + 1.
void DoubleFieldLines(const PlayListEntry* object, const win::RECT& area, PackedDIB* frame, bool exporting);

} // namespace vistrel
