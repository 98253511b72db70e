/*
 * Renders one play-list object into a layer: it fetches the source picture by kind, places it
 * plain or rotated, then runs the picture effects over the result. On the plain path, simple
 * effects can instead be applied to each row as it is placed, through a callback chain that lives
 * on the stack of the render call. A count of the finished rows then decides whether the effects
 * pass is told that this work is done. A separate query goes through the same source and geometry
 * steps without drawing, and hands back the source when placing it would be nothing but a scale
 * over the whole layer.
 */
#include "video/LayerRendering.h"

#include "editing/TimeFormats.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/core/ProgramSettings.h"
#include "imaging/BmpConvert.h"
#include "imaging/FastMem.h"
#include "imaging/SubPixelPlacement.h"
#include "platform/ByteOrder.h"
#include "video/LayerGeometry.h"
#include "video/RenderServices.h"
#include "video/StopWatch.h"
#include "video/VideoFields.h"
#include "video/effects/ObjectPictureEffects.h"
#include "video/effects/PixelEffects.h"

#include <cmath>

namespace vistrel {

namespace {

constexpr int32_t kUpperFieldFirst = 0x10000;
constexpr int32_t kLowerFieldFirst = 0x20000;

// A placed row through the picture effects made row by row, then on to
// whoever takes the finished rows.
struct RowChain {
    // Besides the effect's settings this holds the row count, which is compared with the layer
    // height once placement is over.
    LayerRowFinish finish;
    bool effects = false;
    const PlacedRows* then = nullptr;
};

// The callback behind PlacedRows. Without effects it counts the row itself, so the count still
// reaches the layer height when rows are only passed on.
void FinishChainedRow(void* context, uint8_t* row, int32_t memoryRow)
{
    auto& chain = *static_cast<RowChain*>(context);
    if (chain.effects)
        FinishLayerRow(&chain.finish, row, memoryRow);
    else
        ++chain.finish.rows;
    if (!chain.then || !chain.then->finish)
        return;
    // A smoothed pair's upper row is done only with its lower one: both go
    // on when the lower one comes.
    if (chain.effects && chain.finish.smoothPairs) {
        // Pairs are memory rows 2i and 2i + 1, and the odd row must come first. With height 5 and
        // rows arriving 4 to 0, row 4 has no partner and goes on alone, row 3 waits, then row 2
        // sends on 3 and 2, and row 0 sends on 1 and 0.
        if (memoryRow % 2)
            return;
        if (memoryRow + 1 < chain.finish.height)
            chain.then->finish(chain.then->context, row + chain.finish.stride, memoryRow + 1);
    }
    chain.then->finish(chain.then->context, row, memoryRow);
}

} // namespace

// Overwrites one row of each pair in the frame itself, so the other field's lines are lost. With
// an odd height the last memory row has no partner and stays as it is: for height 5 the pairs are
// 0/1 and 2/3.
void DoubleFieldLines(const PlayListEntry* object, const win::RECT& area, PackedDIB* frame, bool exporting)
{
    if (!frame)
        return;
    int32_t const height = DIBHeight(frame);
    int64_t const stride = DIBRowStride(DIBWidth(frame), DIBBitCount(frame));
    uint8_t* rows = PackedDIBPixels(frame);
    auto copyPairs = [&](bool lowerOverUpper) {
        for (int32_t i = 0; 2 * i + 1 < height; ++i) {
            uint8_t* lower = rows + int64_t(2 * i) * stride;
            uint8_t* upper = lower + stride;
            if (lowerOverUpper)
                FastMemCopy(upper, lower, size_t(stride));
            else
                FastMemCopy(lower, upper, size_t(stride));
        }
    };
    // For an object's frame of 400 rows or more only the project's flags decide. The return also
    // covers the case of neither flag, so such a frame never reaches the area test below. If both
    // flags are set, the upper one wins.
    if (object && height >= 400) {
        const ProjektInfo* project = object->sourceProjekt;
        int32_t const flags = project ? project->projektFlags : 0;
        if (flags & kUpperFieldFirst)
            copyPairs(true);
        else if (flags & kLowerFieldFirst)
            copyPairs(false);
        return;
    }
    if (!exporting && area.bottom - area.top < height)
        copyPairs(true);
}

// The kind bits are tested in the order video, picture, title, and the first match decides. The
// result is null for other kinds and for a video project without a video stream.
const PackedDIB* GetObjectSourceFrame(ProjektInfo* sourceProject, PlayListEntry* object, int32_t sourcePosition,
    int32_t, const win::RECT& area, int32_t)
{
    int32_t const kind = SourceKind(object);
    bool const exporting = RenderHostService().Exporting();
    if (kind & kSampleVideo) {
        if (!MediaFrames().HasVideoStream(sourceProject))
            return nullptr;
        // The inner block ends the read timer before the lines are doubled. A null frame passes
        // through DoubleFieldLines unharmed and is returned as null.
        PackedDIB* frame = nullptr;
        {
            StageTimer read(VideoStage::FrameRead);
            // The picture on screen at the position, to the microsecond: a
            // slideshow's frame may fall a fraction of a millisecond before
            // or at a picture's start.
            auto const us = std::llround(ProjektSamplesToMs(sourceProject, sourcePosition) * 1000.0);
            frame = MediaFrames().VideoFrame(sourceProject, us, exporting);
        }
        DoubleFieldLines(object, area, frame, exporting);
        return frame;
    }
    if (kind & kSamplePicture)
        return PictureSources().ObjectPicture(sourceProject, object, area, exporting);
    if (kind & kSampleTitle)
        return MediaFrames().TitlePicture(sourceProject, object);
    return nullptr;
}

// Returns false, with the layer unwritten, when there is no object, layer, source file or source
// picture. The clip is shared: the geometry step sets it and the effects step then works with it.
bool RenderObjectLayer(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object, int32_t sourcePosition,
    int32_t time, int32_t layerIndex, const win::RECT& area, PackedDIB* layer, PackedDIB* mask, win::RECT* clip,
    int32_t flags, const PlacedRows* finished)
{
    if (!object || !layer)
        return false;
    StageTimer prepare(VideoStage::PrepareGBuff);
    // This comes before the checks that can still return false, so the mask may already be reset
    // although no picture was placed.
    if (mask && UsesAlphaPlane(*object, true))
        ResetLayerMask(*object, mask);
    int32_t const kind = SourceKind(object);
    if (!(kind & kSampleTitle) && !RenderHostService().SourceFileExists(sourceProject))
        return false;
    const PackedDIB* source = GetObjectSourceFrame(sourceProject, object, sourcePosition, time, area, flags);
    if (!source)
        return false;
    // Stands in when the caller wants no clip, since both later steps need one.
    win::RECT ownClip { 0, 0, DIBWidth(layer), DIBHeight(layer) };
    win::RECT& c = clip ? *clip : ownClip;
    {
        StageTimer geometry(VideoStage::MoveZoomRot);
        // The rotated path takes no row callback, so here `finished` is never called and the
        // effects are left to the pass below.
        if (SwitchOn(*object, kParamRotation) || CurveOn(*object, kParamRotation)) {
            RenderGeometryRotated(sourceProject, track, *object, time, area, layer, mask, c, source);
        } else {
            // When the effects only darken the rows and smooth their pairs,
            // each row is finished right after it is placed, while it is in
            // the cache, instead of in a pass over the layer afterwards.
            RowChain chain;
            chain.then = finished;
            // Points at the local chain, so it is valid only during the RenderGeometryPlain call.
            PlacedRows const placed { &FinishChainedRow, &chain };
            bool const byRow = DIBBitCount(layer) == 24
                && RenderEffects().PictureEffectsByRow(
                    object, track, time, flags, chain.finish.factor, chain.finish.smoothPairs);
            // A factor of 256 without smoothing leaves nothing to do to a row; the callback is
            // then passed only if `finished` wants the rows.
            chain.effects = byRow && (chain.finish.factor < 256 || chain.finish.smoothPairs);
            if (byRow) {
                chain.finish.width = DIBWidth(layer);
                chain.finish.height = DIBHeight(layer);
                chain.finish.stride = DIBRowStride(chain.finish.width, 24);
            }
            RenderGeometryPlain(sourceProject, track, *object, time, area, layer, mask, c, source,
                byRow && (chain.effects || finished) ? &placed : nullptr);
            // Placements that hand no rows over leave the count at 0, so the flag stays off and
            // the pass below still does the effects. Skipping this test would lose them.
            if (byRow && chain.finish.rows == chain.finish.height)
                flags |= kEffectsDoneByRow;
        }
    }
    StageTimer effects(VideoStage::DoSingleFX);
    RenderEffects().ApplyObjectPictureEffects(layer, mask, area, &c, object, track, time, layerIndex, flags);
    return true;
}

// Draws nothing into the layer. The cheap tests come first, so the frame is fetched only when
// kind, rotation and effects allow a plain scale.
const PackedDIB* WholeLayerScaleSource(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object,
    int32_t sourcePosition, int32_t time, const win::RECT& area, const PackedDIB* layer, int32_t flags)
{
    if (!object || !layer || DIBBitCount(layer) != 24 || !(Settings().FlagsZoom & 0x1E))
        return nullptr;
    int32_t const kind = SourceKind(object);
    if ((kind & kSampleTitle) || !(kind & (kSampleVideo | kSamplePicture)))
        return nullptr;
    if (SwitchOn(*object, kParamRotation) || CurveOn(*object, kParamRotation))
        return nullptr;
    if (!RenderEffects().PictureEffectsKeepPixels(object, track, time, flags))
        return nullptr;
    if (!RenderHostService().SourceFileExists(sourceProject))
        return nullptr;
    const PackedDIB* source = GetObjectSourceFrame(sourceProject, object, sourcePosition, time, area, flags);
    // The first four bytes of a DIB give its header size; 40 is the plain BITMAPINFOHEADER, so
    // longer headers are turned down.
    if (!source || LoadLe32(source) != 40 || DIBBitCount(source) != 24 || DIBCompression(source) != win::BI_RGB)
        return nullptr;
    int32_t const W = DIBWidth(layer), H = DIBHeight(layer);
    // Equal sizes also give null, as there is nothing to scale.
    if (DIBWidth(source) <= 0 || DIBHeight(source) <= 0 || DIBWidth(source) > kMaxDIBSide
        || DIBHeight(source) > kMaxDIBSide || W <= 0 || H <= 0 || W > kMaxDIBSide || H > kMaxDIBSide
        || (DIBWidth(source) == W && DIBHeight(source) == H))
        return nullptr;
    // RenderGeometryPlain's placement: still, and its rectangle the whole
    // layer and at least the area (no background filled).
    LayerGeometry const g = ComputeGeometry(*object, track, time, area, nullptr);
    if (g.animated)
        return nullptr;
    win::RECT clip;
    // Position and size are rounded separately: left -0.4 and width 719.6 in an area starting at 0
    // give 0 and 720, which matches a layer 720 wide.
    clip.left = area.left + win::LONG(std::lround(g.left));
    clip.top = area.top + win::LONG(std::lround(g.top));
    clip.right = clip.left + win::LONG(std::lround(g.width));
    clip.bottom = clip.top + win::LONG(std::lround(g.height));
    if (clip.left != 0 || clip.top != 0 || clip.right != W || clip.bottom != H)
        return nullptr;
    // The clip equals the layer by now, so this asks that the area lie inside the layer.
    if (clip.left > area.left || clip.top > area.top || clip.right < area.right || clip.bottom < area.bottom)
        return nullptr;
    return source;
}

// The area is the whole layer, without mask, clip or row callback. If no source picture is found,
// the layer keeps its former content.
void RenderObjectLayerFullFrame(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object,
    int32_t sourcePosition, int32_t time, PackedDIB* layer)
{
    if (!layer)
        return;
    win::RECT const area { 0, 0, DIBWidth(layer), DIBHeight(layer) };
    RenderObjectLayer(sourceProject, track, object, sourcePosition, time, 0, area, layer, nullptr, nullptr, 0);
}

} // namespace vistrel
