#include "imaging/Warp.h"

#include "imaging/ImageProc.h"
#include "imaging/SubPixelPlacement.h"
#include "platform/ByteOrder.h"

namespace vistrel {

namespace {

// A source must have the standard header and no run-length compression.
cv::Mat OverSource(const PackedDIB* dib)
{
    if (!dib || LoadLe32(dib) != 40)
        return {};
    uint32_t const compression = DIBCompression(dib);
    if (compression == win::BI_RLE8 || compression == win::BI_RLE4)
        return {};
    // Only read through this image.
    return MatOverDIB(const_cast<PackedDIB*>(dib));
}

}  // namespace

int IplResizeDIB(const PackedDIB* source, PackedDIB* destination)
{
    cv::Mat const from = OverSource(source);
    cv::Mat to = MatOverDIB(destination);
    return ResizeLinear(from, to) ? 1 : 0;
}

int EnsureFrameDIB(const PackedDIB* source, PackedDIB*& slot, int32_t width, int32_t height)
{
    if (!source || width <= 0 || height <= 0)
        return 0;
    if (!slot || DIBWidth(slot) != width || DIBHeight(slot) != height || DIBBitCount(slot) != 24) {
        FreeFrameDIB(slot);
        slot = nullptr;
        if (AllocFrameDIB(slot, width, height, 24) == 0)
            return 0;
    }
    return IplResizeDIB(source, slot);
}

int ResizeDIBIpl(const PackedDIB* source, const PackedDIB* sourcePlane, PackedDIB* destination,
                 PackedDIB* destinationPlane, int32_t width, int32_t height)
{
    if (!destination || DIBWidth(destination) != width || DIBHeight(destination) != height)
        return 0;
    // Linear interpolation treats each channel alone, so resizing the plane
    // on its own gives the bytes a resize of picture and plane interleaved
    // would give, without the interleaved copies.
    if (!IplResizeDIB(source, destination))
        return 0;
    if (sourcePlane && destinationPlane) {
        if (DIBWidth(destinationPlane) != width || DIBHeight(destinationPlane) != height ||
            DIBBitCount(sourcePlane) != 8 || DIBBitCount(destinationPlane) != 8)
            return 0;
        if (!IplResizeDIB(sourcePlane, destinationPlane))
            return 0;
    }
    return 1;
}

int WarpDIBToRect(const PackedDIB* source, const PackedDIB* sourcePlane, PackedDIB* destination,
                  PackedDIB* destinationPlane, double left, double top, double width, double height)
{
    // The quadrangle of the placement is always an upright rectangle (its
    // top-down top edge is memory row H - top), so the affine warp is a
    // scale and a shift: the sub-pixel placement does it with the same
    // linear interpolation and smoothed edges, on one thread without the
    // library's temporary images.
    cv::Mat const from = OverSource(source);
    cv::Mat to = MatOverDIB(destination);
    if (from.empty() || to.empty() || from.channels() != to.channels() || !(width > 0) || !(height > 0))
        return 0;
    PixelPlane planeFrom, planeTo;
    bool const withPlane = sourcePlane && destinationPlane;
    if (withPlane) {
        cv::Mat const pf = OverSource(sourcePlane);
        cv::Mat const pt = MatOverDIB(destinationPlane);
        if (pf.channels() != 1 || pt.channels() != 1 || pf.size() != from.size() || pt.size() != to.size())
            return 0;
        planeFrom = { pf.data, pf.cols, pf.rows, int64_t(pf.step), 1 };
        planeTo = { pt.data, pt.cols, pt.rows, int64_t(pt.step), 1 };
    }
    bool const packed24 = from.channels() == 3 && from.data == PackedDIBPixels(source) &&
                          to.data == PackedDIBPixels(destination);
    int ok = packed24 ? PlaceSubPixel(source, destination, left, top, width, height)
                      : PlaceSubPixelRows({ from.data, from.cols, from.rows, int64_t(from.step), from.channels() },
                                          { to.data, to.cols, to.rows, int64_t(to.step), to.channels() }, left,
                                          top, width, height);
    if (ok && withPlane)
        ok = PlaceSubPixelRows(planeFrom, planeTo, left, top, width, height);
    return ok ? 1 : 0;
}

}  // namespace vistrel
