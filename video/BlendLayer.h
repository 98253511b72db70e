#pragma once
// Layer blending: puts one rendered layer over the frame composed so far, as
// the layer object's keying and blending mode says (matte transition,
// plug-in transition, warp-map blend, relief, mask blend, one of the colour
// keys, opaque blend, or a saturating addition). Every blend honours the
// global blend alpha, which the picture effects set for each layer just
// before its blend.
//
// Thread: the renderer's, under the render lock; the global alpha is
// process-wide and not locked.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"
#include "video/ScaledMatte.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vistrel {

struct MaskRun;
struct PlayListEntry;
struct SampleInfo;

/// Sets the global blend alpha (0..255, clamped). The alpha is the calling
/// thread's: a thread that composes frames sets and reads its own.
void SetGlobalAlpha(int32_t alpha);
int32_t GlobalAlpha();
/// How often the calling thread set the global alpha.
int64_t GlobalAlphaSetCount();

/// The clip inside a frame of `width` x `height`: left and top stay when
/// within 0..width (height) and become 0 otherwise; right and bottom are
/// limited to width and height. Without a clip, the whole frame.
win::RECT ClampRect(const win::RECT* clip, int32_t width, int32_t height);

/// A plug-in transition step: the track whose transition state mixes, and
/// the time.
struct PlugInTransitionStep {
    SampleInfo* track = nullptr;
    int32_t time = 0;
};

/// Blends `layer` over `frame` (both 24-bit of the frame size) in the mode
/// of `object` (none: the saturating addition) within `clip` (top-down
/// frame pixels; none: the whole frame). `mask` is the 8-bit keying mask of
/// the frame size or null; `matte` a transition matte (a matte transition:
/// A in the frame, B in the layer) or null; `transition` a plug-in
/// transition step or null. Without layer nothing happens. Clears the
/// object's mask-built flag when it blends through the mask. Allocates
/// nothing, except a frame of the object's picture rectangle when `frame`
/// is null. `titleRuns`, when given, are the runs of `mask` (FindMaskRuns):
/// a title keyed through its mask visits only them, with the same bytes.
void BlendLayer(PackedDIB* frame, const PackedDIB* layer, const PackedDIB* mask, const PackedDIB* matte,
    const PlugInTransitionStep* transition, PlayListEntry* object, const win::RECT* clip,
    const std::vector<MaskRun>* titleRuns = nullptr);

/// The matte transition's blend (A in `frame`, B in `layer`) over the matte
/// `matteSource` scaled linearly to the frame's size, without the scaled
/// matte: the bytes of scaling it by the linear resize and BlendLayer with
/// it as the matte. False, and nothing blended, when this machine's linear
/// resize rounds otherwise than ScaleLinear24 for these sizes (the caller
/// scales the matte and blends).
bool BlendOverScaledMatte(PackedDIB* frame, const PackedDIB* layer, const PackedDIB* matteSource,
    PlayListEntry* object);

/// True when BlendLayer(frame, layer, `mask`, no matte, no transition,
/// `object`, clip) adds the layer to the frame (the saturating addition over
/// the clip), whatever picture the layer holds.
bool BlendAddsLayer(PlayListEntry& object, const PackedDIB* mask);

/// That addition for memory row `memoryRow` (0 the bottom row) alone, the
/// layer's row at `layerRow`: the row's part of the clip, clamped to the
/// frame as BlendLayer clamps it. Every row of a layer added so gives
/// BlendLayer's bytes.
void AddLayerRow(PackedDIB* frame, const uint8_t* layerRow, int32_t memoryRow, const win::RECT* clip);

/// BlendOverScaledMatte row by row, for picture B's rows as they come from
/// the placement: true, and `rows` made for the mix into `frame` over
/// `layer`, when BlendOverScaledMatte would mix these pictures; else false
/// and `rows` untouched. Each memory row mixed once by rows->MixRow gives
/// BlendOverScaledMatte's bytes.
bool ScaledMatteRowsFor(PackedDIB* frame, const PackedDIB* layer, const PackedDIB* matteSource,
    PlayListEntry* object, std::optional<ScaledMatteRows>& rows);

/// True when the object keys through its mask: a measure-key mode is set and
/// its source is neither a title nor a picture using its file's alpha with
/// the picture-alpha mode.
bool KeyedOnMask(const PlayListEntry& object);

/// The resource id of the key-mode indicator drawn on the object in the
/// arranger, or -1.
int32_t KeyModeIndicator(const PlayListEntry* object);

} // namespace vistrel
