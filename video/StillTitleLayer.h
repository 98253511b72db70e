#pragma once
// A still title is drawn into its layer once and blended from there on
// every frame while nothing it depends on changes: its object's record, its
// title record and rendered picture, its track, the fade level, where it is
// placed and the render area. Each thread that composes frames keeps the
// layer and mask of the last title it drew, so the export's pool threads
// keep their own. Titles whose layer may change from one frame to the next
// by itself (curves, picture effects, keys built on the mask, relief) are
// drawn every frame as before.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

struct FrameBuffers;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The layer of title `object` at `time` as RenderObjectLayer gives it into
/// a layer and mask of the buffers' sizes: false when the title is not one
/// that is kept (the caller renders it itself). Otherwise `layer` and `mask`
/// are the kept pictures to blend, null when the title gives no picture,
/// and `clip` is set as the rendering sets it. The fade's side effects (the
/// global blend alpha, the title's opacity) are made on every frame.
bool StillTitleLayer(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object, int32_t sourcePosition,
    int32_t time, int32_t layerIndex, const win::RECT& area, const FrameBuffers& buffers, win::RECT& clip,
    const PackedDIB*& layer, const PackedDIB*& mask);

/// Lets every thread's kept title layer go at its next use; called when a
/// title's picture is drawn again.
void ForgetStillTitleLayers();

} // namespace vistrel
