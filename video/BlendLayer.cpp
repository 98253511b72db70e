/*
 * Puts one rendered layer over the frame in a single mode, picked by a fixed order of tests:
 * matte, plug-in transition, relief, mask, colour key, opaque, then plain addition. BlendLayer
 * works on whole pictures. BlendOverScaledMatte and ScaledMatteRowsFor take over the matte case
 * without a scaled matte, and BlendAddsLayer tells whether AddLayerRow may do the addition row by
 * row instead. The alpha and the blend timing are kept per thread, so SetGlobalAlpha has to run on
 * the blending thread before its blend. Pixel rows are stored bottom-up and padded to four bytes,
 * while clips are top-down.
 */
#include "video/BlendLayer.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "video/BlendKernels.h"
#include "video/LayerGeometry.h"
#include "video/RenderServices.h"
#include "video/ScaledMatte.h"
#include "video/StopWatch.h"
#include "video/VideoFields.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace vistrel {

namespace {

// Each thread that composes frames blends with its own alpha: it is set by
// the fade of a layer and read by that layer's blend on the same thread.
thread_local int32_t s_globalAlpha = 255;
// Goes up on each SetGlobalAlpha call, even when the value stays the same, so comparing two
// readings shows whether an alpha was set in between.
thread_local int64_t s_alphaSetCount = 0;

// The blend times behind the "Mischen" read-out.
struct BlendTiming {
    // The minimum starts at a huge value so that the first recorded time replaces it.
    double sum = 0, minimum = 1e32, maximum = 0;
    int32_t count = 0;
};
thread_local BlendTiming s_timing;

// Maps a percentage to 0..510, twice the 8-bit range, in whole numbers: 50 gives 255, 100 gives
// 510, and 33 gives 168 because the division cuts off.
int32_t ThresholdScale(int32_t percent) { return percent * 510 / 100; }

// Collects five times, writes their mean, minimum and maximum to the read-out, and starts again.
// BlendLayer's early exits are recorded too, so very short times can be calls that blended
// nothing.
void RecordBlendTime(double ms)
{
    s_timing.sum += ms;
    s_timing.minimum = std::min(s_timing.minimum, ms);
    s_timing.maximum = std::max(s_timing.maximum, ms);
    if (++s_timing.count < 5)
        return;
    VideoPerformanceTexts& texts = TheVideoPerformanceTexts();
    // The text is written only off the worker threads and once the texts exist. The reset below
    // happens in either case, so a worker's five times are dropped rather than piling up.
    if (texts.created && !IsFrameWorkerThread()) {
        char text[96];
        std::snprintf(text, sizeof text, "%8.4lf  (%8.4lf ,%8.4lf  )", s_timing.sum / s_timing.count,
            s_timing.minimum, s_timing.maximum);
        texts.mixing = text;
    }
    s_timing = BlendTiming {};
}

// The first key bit found decides when several are set, in the order blue, green, white, black.
// The colour range is the fallback without a test of its own, so callers must make sure that one
// of the five key bits is set.
void ColourKeyBlend(const BlendRegion& region, const PlayListEntry& object, uint32_t mode, int32_t alpha)
{
    auto measure = [&](MeasureKey key, KeyThresholds t) {
        MeasureKeyBlend(region, key, ThresholdScale(t.lower), ThresholdScale(t.upper), alpha);
    };
    if (mode & kVideoBlueKey)
        measure(MeasureKey::Blue, BlueKeyThresholds(object));
    else if (mode & kVideoGreenKey)
        measure(MeasureKey::Green, GreenKeyThresholds(object));
    else if (mode & kVideoWhiteKey)
        measure(MeasureKey::White, WhiteKeyThresholds(object));
    else if (mode & kVideoBlackKey)
        measure(MeasureKey::Black, BlackKeyThresholds(object));
    else {
        ColourRange const c = ColourRangeLimits(object);
        ColourRangeKeyBlend(region, { c.redLow, c.redHigh, c.greenLow, c.greenHigh, c.blueLow, c.blueHigh }, alpha);
    }
}

// Whether a frame, its layer and a matte picture scaled to the frame can be
// mixed by the scaled matte: all 24-bit, the layer the frame's size, and the
// matte's scaling the toolkit's own.
bool ScaledMatteFits(const PackedDIB* frame, const PackedDIB* layer, const PackedDIB* matteSource,
    const PlayListEntry* object)
{
    // The null tests have to come first, since the bit counts are read from the same pointers.
    if (!frame || !layer || !matteSource || !object || DIBBitCount(frame) != 24 || DIBBitCount(layer) != 24
        || DIBBitCount(matteSource) != 24)
        return false;
    int32_t const width = DIBWidth(frame), height = DIBHeight(frame);
    return DIBWidth(layer) == width && DIBHeight(layer) == height
        && ScaleLinearMatchesToolkit(DIBWidth(matteSource), DIBHeight(matteSource), width, height);
}

} // namespace

void SetGlobalAlpha(int32_t alpha)
{
    s_globalAlpha = std::clamp(alpha, 0, 255);
    ++s_alphaSetCount;
}

int32_t GlobalAlpha() { return s_globalAlpha; }
int64_t GlobalAlphaSetCount() { return s_alphaSetCount; }

// Right and bottom have no lower limit, so the result can be empty or inverted. Callers must test
// the width and height before they address pixels with it.
win::RECT ClampRect(const win::RECT* clip, int32_t width, int32_t height)
{
    win::RECT r { 0, 0, width, height };
    if (!clip)
        return r;
    r.left = (clip->left >= 0 && clip->left <= width) ? clip->left : 0;
    r.top = (clip->top >= 0 && clip->top <= height) ? clip->top : 0;
    r.right = std::min<win::LONG>(clip->right, width);
    r.bottom = std::min<win::LONG>(clip->bottom, height);
    return r;
}

bool KeyedOnMask(const PlayListEntry& object)
{
    uint32_t const mode = VideoFlags(object);
    // The colour range key is not among these bits: an object with that key alone is not keyed on
    // the mask and normally reaches ColourKeyBlend.
    if (!(mode & (kVideoBlueKey | kVideoBlackKey | kVideoWhiteKey | kVideoGreenKey)))
        return false;
    int32_t const kind = SourceKind(&object);
    if (kind & kSampleTitle)
        return false;
    // The picture source is asked last, only for pictures that have the picture-alpha mode.
    if ((kind & kSamplePicture) && (mode & kVideoPictureAlpha)
        && PictureSources().AlphaPlaneFromFile(object.sourceProjekt))
        return false;
    return true;
}

void BlendLayer(PackedDIB* frame, const PackedDIB* layer, const PackedDIB* mask, const PackedDIB* matte,
    const PlugInTransitionStep* transition, PlayListEntry* object, const win::RECT* clip,
    const std::vector<MaskRun>* titleRuns)
{
    CStopWatch& watch = VideoStopWatch(VideoStage::Mix);
    watch.Start();
    int64_t const started = PerformanceCounter();
    PackedDIB* ownFrame = nullptr;
    // Each return below has to go through this, or the watch keeps running and an own frame leaks.
    // The own frame is captured by reference, so one allocated later is freed as well.
    auto finish = [&] {
        FreeFrameDIB(ownFrame);
        watch.Stop();
        RecordBlendTime(double(PerformanceCounter() - started) * 1000.0 / double(PerformanceFrequency()));
    };
    if (!layer) {
        finish();
        return;
    }
    if (!frame) {
        // A frame of the object's picture rectangle, blended into and given
        // back: what the caller gets is only the blend's side effects.
        if (!object || object->linkWords[2] <= 0 || object->linkWords[3] <= 0) {
            finish();
            return;
        }
        ownFrame = AllocClearedFrameDIB(object->linkWords[2], object->linkWords[3], 24);
        frame = ownFrame;
        if (!frame) {
            finish();
            return;
        }
    }
    int32_t const width = DIBWidth(frame);
    int32_t const height = DIBHeight(frame);
    // A layer of another size is skipped whole, because the same pixel offset and row length are
    // used for both pictures further down.
    if (DIBWidth(layer) != width || DIBHeight(layer) != height) {
        finish();
        return;
    }
    win::RECT const c = ClampRect(clip, width, height);
    uint32_t const mode = object ? VideoFlags(*object) : 0;
    uint8_t* framePixels = PackedDIBPixels(frame);
    const uint8_t* layerPixels = PackedDIBPixels(layer);
    // Three bytes a pixel, rounded up to a multiple of four: a width of 5 gives 15, stored as 16.
    // The 64-bit product keeps the rounding from overflowing.
    int32_t const rowBytes = int32_t((int64_t(width) * 3 + 3) & ~int64_t(3));

    // A matte settles the call even when its size is wrong or there is no object: then nothing is
    // mixed and no other mode is tried. The clip plays no part here, nor in the plug-in
    // transition.
    if (matte) {
        if (DIBWidth(matte) == width && DIBHeight(matte) == height && object) {
            KeyThresholds const t = MatteThresholds(*object);
            MatteMix(framePixels, layerPixels, PackedDIBPixels(matte), width, height, rowBytes, t.lower, t.upper);
        }
        finish();
        return;
    }
    if (transition) {
        RenderEffects().MixPlugInTransition(frame, layer, object, transition->track, transition->time);
        finish();
        return;
    }
    int32_t const regionWidth = c.right - c.left;
    int32_t const regionHeight = c.bottom - c.top;
    if (regionWidth <= 0 || regionHeight <= 0) {
        finish();
        return;
    }
    // The region's first pixel: rows count from the bottom of memory.
    int64_t const offset = int64_t(height - c.bottom) * rowBytes + int64_t(c.left) * 3;
    // Frame and layer start at the same offset. With a height of 100, a clip bottom of 80 and a
    // left of 10, that is 20 rows plus 30 bytes into the pixels.
    BlendRegion region { framePixels + offset, layerPixels + offset, regionWidth, regionHeight, rowBytes };
    int32_t const alpha = GlobalAlpha();
    // Relief comes before mask and colour keys. It gets the whole frame, not the region, so the
    // clip matters only in that an empty one has already returned above.
    if (object && (mode & kVideoRelief)) {
        // The relief works on a copy's worth of layer rows in place; the
        // layer buffer is the renderer's scratch, so it may change.
        CReliefEff relief(ReliefThreshold(*object), ReliefShift(*object));
        relief.Apply(framePixels, const_cast<uint8_t*>(layerPixels), width, height);
        finish();
        return;
    }
    if (mask && object) {
        bool const maskBuilt = SecondVideoFlags(*object) & kVideoMaskBuilt;
        // A mask alone is not enough. If none of these three holds, it is ignored and the blend
        // goes by the mode bits below.
        if (KeyedOnMask(*object) || UsesAlphaPlane(*object, true) || maskBuilt) {
            // The mask has one byte a pixel, so its padded row differs from the frame's: a width
            // of 5 gives 8 bytes here and 16 there.
            int32_t const maskStride = int32_t((int64_t(width) + 3) & ~int64_t(3));
            const uint8_t* maskPixels
                = PackedDIBPixels(mask) + int64_t(height - c.bottom) * maskStride + c.left;
            int32_t const kind = SourceKind(object);
            // A white-keyed title takes its opacity straight from the placement record, scaled to
            // 0..1, and counts as fully opaque without one. The thread's alpha is not used.
            if ((kind & kSampleTitle) && (mode & kVideoWhiteKey)) {
                double h, v, opacity;
                bool const hasRecord = MediaFrames().TitlePlacement(object, h, v, opacity);
                InverseTitleBlend(region, maskPixels, maskStride, hasRecord ? opacity / 65535.0 : 1.0);
            } else {
                int32_t a = alpha;
                if (kind & kSampleTitle) {
                    double h, v, opacity;
                    if (MediaFrames().TitlePlacement(object, h, v, opacity)) {
                        // Brings a 16-bit opacity to 8 bits with rounding: 65535 gives 255 and
                        // 32768 gives 128. The value goes through the global alpha, so it stays
                        // set on this thread after the blend and counts as a set.
                        SetGlobalAlpha(std::min(255, int32_t(opacity / 257 + 0.5)));
                        a = GlobalAlpha();
                    }
                }
                if (titleRuns && (kind & kSampleTitle))
                    AlphaKeyTitleRuns(region, maskPixels, maskStride, c.left, height - c.bottom, *titleRuns, a);
                else
                    AlphaKeyWhereBlackIsTransparent(region, maskPixels, maskStride, kind & kSampleTitle, a);
            }
            // The flag serves one blend: unless it is set again, the next call takes the mask path
            // only for a key or an alpha plane.
            SecondVideoFlags(*object) &= ~kVideoMaskBuilt;
            finish();
            return;
        }
    }
    // Without an object the mode is 0, so that case falls through to the addition and the object
    // is dereferenced only when it exists. A colour key wins over the opaque bit.
    if (mode & (kVideoGreenKey | kVideoWhiteKey | kVideoBlackKey | kVideoColourRangeKey | kVideoBlueKey))
        ColourKeyBlend(region, *object, mode, alpha);
    else if (mode & kVideoOpaque)
        OpaqueBlend(region, alpha);
    else
        AddBlend(region);
    finish();
}

bool BlendOverScaledMatte(PackedDIB* frame, const PackedDIB* layer, const PackedDIB* matteSource,
    PlayListEntry* object)
{
    // Tested before the watch starts, so a refused call records no time and the caller's
    // replacement blend is the one measured.
    if (!ScaledMatteFits(frame, layer, matteSource, object))
        return false;
    int32_t const width = DIBWidth(frame), height = DIBHeight(frame);
    int32_t const sourceWidth = DIBWidth(matteSource), sourceHeight = DIBHeight(matteSource);
    CStopWatch& watch = VideoStopWatch(VideoStage::Mix);
    watch.Start();
    int64_t const started = PerformanceCounter();
    KeyThresholds const t = MatteThresholds(*object);
    ScaledMatteMix(PackedDIBPixels(frame), PackedDIBPixels(layer), width, height,
        int32_t((int64_t(width) * 3 + 3) & ~int64_t(3)), PackedDIBPixels(matteSource), sourceWidth, sourceHeight,
        int32_t((int64_t(sourceWidth) * 3 + 3) & ~int64_t(3)), t.lower, t.upper);
    watch.Stop();
    RecordBlendTime(double(PerformanceCounter() - started) * 1000.0 / double(PerformanceFrequency()));
    return true;
}

// Has to follow BlendLayer's choice of mode: a new mode handled there must be excluded here too,
// or rows would be added that BlendLayer blends otherwise. Ask before the blend, since BlendLayer
// clears the mask-built flag this reads.
bool BlendAddsLayer(PlayListEntry& object, const PackedDIB* mask)
{
    uint32_t const mode = VideoFlags(object);
    if (mode
        & (kVideoRelief | kVideoGreenKey | kVideoWhiteKey | kVideoBlackKey | kVideoColourRangeKey | kVideoBlueKey
            | kVideoOpaque | kVideoPictureKey))
        return false;
    return !mask
        || !(KeyedOnMask(object) || UsesAlphaPlane(object, true) || (SecondVideoFlags(object) & kVideoMaskBuilt));
}

void AddLayerRow(PackedDIB* frame, const uint8_t* layerRow, int32_t memoryRow, const win::RECT* clip)
{
    if (!frame || !layerRow)
        return;
    int32_t const width = DIBWidth(frame), height = DIBHeight(frame);
    win::RECT const c = ClampRect(clip, width, height);
    // Turns the top-down clip into memory rows: with a height of 100, a top of 10 and a bottom of
    // 80, rows 20 to 89 are added and others are left alone.
    if (c.right <= c.left || c.bottom <= c.top || memoryRow < height - c.bottom || memoryRow >= height - c.top)
        return;
    int32_t const rowBytes = int32_t((int64_t(width) * 3 + 3) & ~int64_t(3));
    int64_t const at = int64_t(c.left) * 3;
    uint8_t* const frameRow = PackedDIBPixels(frame) + int64_t(memoryRow) * rowBytes;
    // The layer pointer is already at its row, so only the left offset is added to it, while the
    // frame pointer was moved by whole rows first. The prefetch below stops at the region's lowest
    // row, so it never reaches for a row before the pixels.
    AddBlend({ frameRow + at, layerRow + at, c.right - c.left, 1, rowBytes });
    // The rows come top-down: the frame's row below this one is fetched
    // while the next layer row is placed, instead of being waited for then.
    if (memoryRow > height - c.bottom)
        for (int64_t i = at; i < int64_t(c.right) * 3; i += 64)
            __builtin_prefetch(frameRow - rowBytes + i, 1, 3);
}

bool ScaledMatteRowsFor(PackedDIB* frame, const PackedDIB* layer, const PackedDIB* matteSource,
    PlayListEntry* object, std::optional<ScaledMatteRows>& rows)
{
    if (!ScaledMatteFits(frame, layer, matteSource, object))
        return false;
    int32_t const width = DIBWidth(frame), height = DIBHeight(frame);
    int32_t const sourceWidth = DIBWidth(matteSource), sourceHeight = DIBHeight(matteSource);
    KeyThresholds const t = MatteThresholds(*object);
    // Replaces any mixer already in `rows`. The mixing happens after this returns, so frame and
    // layer must stay allocated until the last row is mixed.
    rows.emplace(PackedDIBPixels(frame), PackedDIBPixels(layer), width, height,
        int32_t((int64_t(width) * 3 + 3) & ~int64_t(3)), PackedDIBPixels(matteSource), sourceWidth, sourceHeight,
        int32_t((int64_t(sourceWidth) * 3 + 3) & ~int64_t(3)), t.lower, t.upper);
    return true;
}

int32_t KeyModeIndicator(const PlayListEntry* object)
{
    int32_t const kind = SourceKind(object);
    if (!(kind & (kSampleVideo | kSamplePicture | kSampleTitle)))
        return -1;
    uint32_t const mode = VideoFlags(*object);
    struct Indicator {
        uint32_t bit;
        int32_t id;
    };
    // The first match wins, so the order is the precedence: an object with both the blue key and
    // the opaque bit shows 61375. Relief and the keys stand in the order in which the blend tests
    // them.
    static constexpr Indicator kIndicators[] = { { kVideoRelief, 61374 }, { kVideoBlueKey, 61375 },
        { kVideoGreenKey, 61376 }, { kVideoWhiteKey, 61377 }, { kVideoBlackKey, 61378 },
        { kVideoColourRangeKey, 61379 }, { kVideoTransition, 61380 }, { kVideoOpaque, 61381 } };
    for (const Indicator& i : kIndicators)
        if (mode & i.bit)
            return i.id;
    return -1;
}

} // namespace vistrel
