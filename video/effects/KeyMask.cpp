/*
 * Computes one mask byte per picture pixel from how strongly the pixel matches the object's key.
 * BuildKeyMask picks the key mode and its colour measure, and MeasureMaskValue turns the measure
 * into a soft edge between two thresholds. The two picture functions put the result into the
 * source project's alpha plane, which the project then owns. That plane is refilled on each call
 * and only allocated anew when it does not fit.
 */
#include "video/effects/KeyMask.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/PictureProjects.h"
#include "video/VideoFields.h"

#include <algorithm>
#include <cstring>

namespace vistrel {
namespace {

// `measure` receives red, green, blue, while the bytes lie as blue, green, red. Thresholds are
// scaled from 0..100 to 0..510: 20 and 50 become 102 and 255.
template <class Measure>
void MeasureMask(const PackedDIB* mask, uint8_t* maskPixels, const PackedDIB* picture, const uint8_t* pixels,
    KeyThresholds thresholds, Measure measure)
{
    int32_t const hi = thresholds.upper * 510 / 100;
    int32_t const lo = thresholds.lower * 510 / 100;
    int32_t const width = DIBWidth(picture);
    int64_t const stride = DIBRowStride(width, 24);
    int64_t const maskStride = DIBRowStride(DIBWidth(mask), 8);
    for (int32_t y = 0; y < DIBHeight(picture); ++y) {
        const uint8_t* p = pixels + y * stride;
        uint8_t* m = maskPixels + y * maskStride;
        for (int32_t x = 0; x < width; ++x, p += 3)
            m[x] = MeasureMaskValue(measure(p[2], p[1], p[0]), lo, hi);
    }
}

// Covers the row padding as well, which the per-pixel loops do not reach.
void FillMask(const PackedDIB* mask, uint8_t* maskPixels, uint8_t value)
{
    std::memset(maskPixels, value, size_t(DIBRowStride(DIBWidth(mask), 8) * DIBHeight(mask)));
}

} // namespace

uint8_t MeasureMaskValue(int32_t e, int32_t lo, int32_t hi)
{
    // The slope is 256 / (hi - lo) with 16 fractional bits. When lo is not below hi the constant
    // only avoids a division by zero: every e is then caught by one of the two tests below, giving
    // a hard edge at lo.
    int64_t const c = lo < hi ? 16777216 / (hi - lo) : 65536;
    if (e <= lo)
        return 255;
    if (e > hi)
        return 0;
    // With lo 102 and hi 255, e = 178 is 76 steps in: the ramp position is 127 and the mask value
    // 128. At e = hi the position is 255 and the value 0.
    return uint8_t((65280 - ((e - lo) * c / 65536) * 255) / 256);
}

void BuildKeyMask(const PackedDIB* mask, uint8_t* maskPixels, const PackedDIB* picture,
    const uint8_t* picturePixels, const PlayListEntry& object)
{
    if (!mask || !maskPixels || !picture || !picturePixels || DIBBitCount(picture) != 24 || DIBBitCount(mask) != 8
        || DIBWidth(mask) != DIBWidth(picture) || DIBHeight(mask) != DIBHeight(picture) || DIBWidth(mask) <= 0
        || DIBHeight(mask) <= 0)
        return;
    uint32_t const mode = VideoFlags(object);
    // The first flag found wins, so an object with several key flags is keyed by the earliest in
    // this chain. Each measure peaks at 510 for its own key colour, which makes that colour
    // transparent: white gives 510 here, and black does under the black key.
    if (mode & kVideoWhiteKey) {
        FillMask(mask, maskPixels, 0xFF);
        MeasureMask(mask, maskPixels, picture, picturePixels, WhiteKeyThresholds(object),
            [](int r, int g, int b) { return 2 * (r + g + b) / 3; });
    } else if (mode & kVideoBlackKey) {
        FillMask(mask, maskPixels, 0);
        MeasureMask(mask, maskPixels, picture, picturePixels, BlackKeyThresholds(object),
            [](int r, int g, int b) { return 510 - 2 * (r + g + b) / 3; });
    } else if (mode & kVideoBlueKey) {
        FillMask(mask, maskPixels, 0);
        // Pure blue measures 510 and any grey 0, so brightness alone does not make a pixel
        // transparent.
        MeasureMask(mask, maskPixels, picture, picturePixels, BlueKeyThresholds(object),
            [](int r, int g, int b) { return 2 * b - r - g; });
    } else if (mode & kVideoGreenKey) {
        FillMask(mask, maskPixels, 0);
        MeasureMask(mask, maskPixels, picture, picturePixels, GreenKeyThresholds(object),
            [](int r, int g, int b) { return 2 * g - r - b; });
    } else if (mode & kVideoColourRangeKey) {
        // This fill is needed: the loop writes only the 255s, and a pixel stays transparent only
        // if all three channels are in range. With a low limit of 100, a value of 95 still counts
        // as inside.
        FillMask(mask, maskPixels, 0);
        ColourRange const range = ColourRangeLimits(object);
        auto outside = [](int v, int low, int high) { return v < low - 5 || v > high + 5; };
        int32_t const width = DIBWidth(picture);
        int64_t const stride = DIBRowStride(width, 24);
        int64_t const maskStride = DIBRowStride(width, 8);
        for (int32_t y = 0; y < DIBHeight(picture); ++y) {
            const uint8_t* p = picturePixels + y * stride;
            uint8_t* m = maskPixels + y * maskStride;
            for (int32_t x = 0; x < width; ++x, p += 3)
                if (outside(p[2], range.redLow, range.redHigh) || outside(p[1], range.greenLow, range.greenHigh)
                    || outside(p[0], range.blueLow, range.blueHigh))
                    m[x] = 255;
        }
    } else {
        FillMask(mask, maskPixels, (mode & kVideoOpaque) ? 0xFF : 0x7F);
    }
}

bool BuildPictureKeyMask(PlayListEntry* object, const PackedDIB* picture, const uint8_t* picturePixels)
{
    ProjektInfo* project = object ? object->sourceProjekt : nullptr;
    if (!project || !picture || !picturePixels || DIBBitCount(picture) != 24 || DIBWidth(picture) <= 0
        || DIBHeight(picture) <= 0)
        return false;
    auto* plane = static_cast<PackedDIB*>(project->alphaPlane);
    // A mask made here before for a picture of this size is filled again, so
    // that rendering frame after frame allocates nothing.
    bool const reuse = plane && project->alphaPlaneSize > 0 && DIBBitCount(plane) == 8
        && DIBWidth(plane) == DIBWidth(picture) && DIBHeight(plane) == DIBHeight(picture);
    if (!reuse) {
        // Any previous plane goes, also one the picture file brought:
        // keeping its pointer unfreed would lose the memory, and it comes
        // back when the picture is decoded again.
        FreeProjectAlphaPlane(project);
        // The local pointer still refers to the freed plane. Clearing it lets the test below
        // recognise a failed allocation.
        plane = nullptr;
        int32_t const size = AllocFrameDIB(plane, DIBWidth(picture), DIBHeight(picture), 8);
        if (!plane)
            return false;
        // Pointer and size must be set together, because the reuse test above requires a size
        // above 0.
        project->alphaPlane = plane;
        project->alphaPlaneSize = size;
    }
    BuildKeyMask(plane, PackedDIBPixels(plane), picture, picturePixels, *object);
    return true;
}

// Takes the pixels from the decoded picture itself, while BuildPictureKeyMask accepts a separate
// pixel address.
bool BuildPictureKeyMaskFromProject(PlayListEntry* object)
{
    const PackedDIB* picture = object ? GetProjectPicture(object->sourceProjekt) : nullptr;
    return picture && BuildPictureKeyMask(object, picture, PackedDIBPixels(picture));
}

} // namespace vistrel
