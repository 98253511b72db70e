#include "video/LayerRendering.h"

#include "editing/TimeFormats.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/FastMem.h"
#include "video/LayerGeometry.h"
#include "video/RenderServices.h"
#include "video/StopWatch.h"
#include "video/VideoFields.h"

namespace vistrel {

namespace {

constexpr int32_t kUpperFieldFirst = 0x10000;
constexpr int32_t kLowerFieldFirst = 0x20000;

} // namespace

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

const PackedDIB* GetObjectSourceFrame(ProjektInfo* sourceProject, PlayListEntry* object, int32_t sourcePosition,
    int32_t, const win::RECT& area, int32_t)
{
    int32_t const kind = SourceKind(object);
    bool const exporting = RenderHostService().Exporting();
    if (kind & kSampleVideo) {
        if (!MediaFrames().HasVideoStream(sourceProject))
            return nullptr;
        PackedDIB* frame = nullptr;
        {
            StageTimer read(VideoStage::FrameRead);
            auto const ms = int64_t(ProjektSamplesToMs(sourceProject, sourcePosition)) + 1;
            frame = MediaFrames().VideoFrame(sourceProject, ms, exporting);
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

bool RenderObjectLayer(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object, int32_t sourcePosition,
    int32_t time, int32_t layerIndex, const win::RECT& area, PackedDIB* layer, PackedDIB* mask, win::RECT* clip,
    int32_t flags)
{
    if (!object || !layer)
        return false;
    StageTimer prepare(VideoStage::PrepareGBuff);
    if (mask && UsesAlphaPlane(*object, true))
        ResetLayerMask(*object, mask);
    int32_t const kind = SourceKind(object);
    if (!(kind & kSampleTitle) && !RenderHostService().SourceFileExists(sourceProject))
        return false;
    const PackedDIB* source = GetObjectSourceFrame(sourceProject, object, sourcePosition, time, area, flags);
    if (!source)
        return false;
    win::RECT ownClip { 0, 0, DIBWidth(layer), DIBHeight(layer) };
    win::RECT& c = clip ? *clip : ownClip;
    {
        StageTimer geometry(VideoStage::MoveZoomRot);
        if (SwitchOn(*object, kParamRotation) || CurveOn(*object, kParamRotation))
            RenderGeometryRotated(sourceProject, track, *object, time, area, layer, mask, c, source);
        else
            RenderGeometryPlain(sourceProject, track, *object, time, area, layer, mask, c, source);
    }
    StageTimer effects(VideoStage::DoSingleFX);
    RenderEffects().ApplyObjectPictureEffects(layer, mask, area, &c, object, track, time, layerIndex, flags);
    return true;
}

void RenderObjectLayerFullFrame(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object,
    int32_t sourcePosition, int32_t time, PackedDIB* layer)
{
    if (!layer)
        return;
    win::RECT const area { 0, 0, DIBWidth(layer), DIBHeight(layer) };
    RenderObjectLayer(sourceProject, track, object, sourcePosition, time, 0, area, layer, nullptr, nullptr, 0);
}

} // namespace vistrel
