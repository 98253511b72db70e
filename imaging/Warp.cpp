#include "imaging/Warp.h"

#include "imaging/ImageProc.h"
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
    cv::Mat const from = OverSource(source);
    cv::Mat to = MatOverDIB(destination);
    if (from.empty() || to.empty() || !(width > 0) || !(height > 0))
        return 0;
    // The rectangle in memory rows: its top-down top edge is row H - top.
    double const H = to.rows;
    cv::Point2d const quad[4] = { { left, H - top - height },
                                  { left + width, H - top - height },
                                  { left + width, H - top },
                                  { left, H - top } };
    cv::Matx23d const map = AffineForQuad(from.cols, from.rows, quad);
    bool ok = WarpAffineSmooth(from, to, map);
    if (ok && sourcePlane && destinationPlane) {
        cv::Mat const planeFrom = OverSource(sourcePlane);
        cv::Mat planeTo = MatOverDIB(destinationPlane);
        ok = planeFrom.channels() == 1 && planeTo.channels() == 1 && planeFrom.size() == from.size() &&
             planeTo.size() == to.size() && WarpAffineSmooth(planeFrom, planeTo, map);
    }
    return ok ? 1 : 0;
}

}  // namespace vistrel
