#pragma once
// A still title is drawn into its layer once and blended from there on
// every frame while nothing it depends on changes: its object's record, its
// title record and rendered picture, its track, the fade level, where it is
// placed and the render area. Each thread that composes frames keeps the
// layer and mask of the last title it drew, so the export's pool threads
// keep their own. From the layer's second use on, the blend visits only the
// runs of pixels the title covers (FindMaskRuns): a three-line title covers
// a few per cent of a 1080p frame, and most of what it covers is opaque.
// Titles whose layer may change from one frame to the next by itself
// (curves, picture effects, keys built on the mask, relief) are drawn every
// frame as before.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"
#include "video/BlendKernels.h"

#include <cstdint>
#include <vector>

namespace vistrel {

struct FrameBuffers;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The layer of title `object` at `time` as RenderObjectLayer gives it into
/// a layer and mask of the buffers' sizes: false when the title is not one
/// that is kept (the caller renders it itself). Otherwise `layer` and `mask`
/// are the kept pictures to blend, null when the title gives no picture,
/// and `clip` is set as the rendering sets it; `runs` are the runs of the
/// kept mask (FindMaskRuns) for the blend, null when the layer was drawn
/// just now. The fade's side effects (the global blend alpha, the title's
/// opacity) are made on every frame.
bool StillTitleLayer(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object, int32_t sourcePosition,
    int32_t time, int32_t layerIndex, const win::RECT& area, const FrameBuffers& buffers, win::RECT& clip,
    const PackedDIB*& layer, const PackedDIB*& mask, const std::vector<MaskRun>*& runs);

/// The runs of an 8-bit mask of `width` x `height` whose rows are
/// `maskStride` apart, row by row from the first in memory: opaque runs of
/// at least 8 pixels, and mixed runs of consecutive 16-pixel blocks (from
/// the row's first pixel on) that hold a pixel above 2 outside the opaque
/// runs. Every pixel above 2 lies in a run; mixed runs do not overlap; a
/// pixel in two runs is opaque.
std::vector<MaskRun> FindMaskRuns(const uint8_t* mask, int32_t width, int32_t height, int32_t maskStride);

/// Lets every thread's kept title layer go at its next use; called when a
/// title's picture is drawn again.
void ForgetStillTitleLayers();

} // namespace vistrel
