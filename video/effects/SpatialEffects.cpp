#include "video/effects/SpatialEffects.h"

#include "imaging/ImageProc.h"
#include "imaging/PictureEffects.h"
#include "imaging/PictureLoader.h"
#include "imaging/PixelKernels.h"
#include "imaging/WarpMaps.h"
#include "video/LayerGeometry.h"
#include "video/VideoFields.h"
#include "video/effects/NeighbourKernels.h"
#include "video/effects/ObjectPictureEffects.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace vistrel {
namespace {

struct WarpMapSet {
    NoiseTable noise;
    CIplExplodeMaps sand { noise };
    CIplBonusMaps lense;
    CIplFisheyeMaps fishEye;
    CIplWhirlpoolMaps whirlpool;
};

WarpMapSet& WarpMapInstances()
{
    static WarpMapSet maps;
    return maps;
}

// The clone of a layer or mask for the effects that read one picture and
// write another; grown once and kept.
cv::Mat s_clone, s_maskClone, s_filterSum, s_weightSum, s_ones, s_floatImage;

cv::Mat PlaneMat(PackedDIB* mask)
{
    return mask ? MatOverDIB(mask) : cv::Mat();
}

int32_t Value(PlayListEntry& object, int key, int32_t time, bool& on)
{
    return EffectValue(object, key, time, on);
}

// Copies `image` into the kept scratch and hands the scratch back.
cv::Mat& CloneInto(cv::Mat& scratch, const cv::Mat& image)
{
    image.copyTo(scratch);
    return scratch;
}

void Remap(cv::Mat& layer, cv::Mat& plane, CIplEffectMaps& maps, bool clear)
{
    for (cv::Mat* image : { &layer, &plane }) {
        if (image->empty())
            continue;
        cv::Mat& clone = CloneInto(image == &layer ? s_clone : s_maskClone, *image);
        if (clear)
            image->setTo(0);
        RemapNearest(clone, *image, maps.MapX(), maps.MapY());
    }
}

void Morph(cv::Mat& layer, cv::Mat& plane, int32_t v, bool dilate)
{
    int32_t const n = v / 4096;
    if (n < -6)
        return;
    for (cv::Mat* image : { &layer, &plane })
        if (!image->empty())
            dilate ? DilateInPlace(*image, n + 7) : ErodeInPlace(*image, n + 7);
}

int32_t SelectiveThreshold(const PlayListEntry& object)
{
    return std::max(1, (std::clamp(object.effectParameters[kParamSelectiveFilter], -32768, 32767) + 32768) / 257);
}

// The selective smoothing of radius 3 and 4 (and of any radius where the
// processor kernel is not used): the window clipped at the border, every
// pixel written.
void SelectiveSmoothPlain(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int64_t stride,
    int32_t t, int32_t r)
{
    // The weights add up to b, so the rounded quotient keeps a flat level.
    int64_t const b = int64_t((2 * r + 1) * (2 * r + 1) - 1) * t;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                int32_t const centre = src[y * stride + 3 * x + c];
                int64_t weights = 0, weighted = 0;
                for (int32_t dy = std::max(-r, -y); dy <= std::min(r, height - 1 - y); ++dy)
                    for (int32_t dx = std::max(-r, -x); dx <= std::min(r, width - 1 - x); ++dx) {
                        if (!dx && !dy)
                            continue;
                        int32_t const n = src[(y + dy) * stride + 3 * (x + dx) + c];
                        int32_t const w = std::max(0, t - std::abs(centre - n));
                        weights += w;
                        weighted += int64_t(w) * n;
                    }
                int64_t const value = (weighted + (b - weights) * centre + b / 2) / b;
                dst[y * stride + 3 * x + c] = uint8_t(std::min<int64_t>(255, value));
            }
}

// The layer's bytes, rows padded as in the layer, for the filters that read
// an unchanged copy; grown once and kept.
std::vector<uint8_t> s_layerCopy;

void KeepLayerCopy(const PackedDIB* layer, size_t bytes)
{
    if (s_layerCopy.size() < bytes)
        s_layerCopy.resize(bytes);
    std::memcpy(s_layerCopy.data(), PackedDIBPixels(layer), bytes);
}

// `header` gives the size of both row sets.
void SelectiveSmoothRows(const PackedDIB* header, const uint8_t* src, uint8_t* dst, int32_t t, int32_t r)
{
    int32_t const width = DIBWidth(header), height = DIBHeight(header);
    if (r <= 2 && PixelKernelVariant() != KernelVariant::Plain && width > 2 * r && height > 2 * r) {
        // The kernel writes all but the border of width r, which keeps the
        // source's pixels.
        if (src != dst)
            std::memcpy(dst, src, size_t(DIBRowStride(width, 24) * height));
        if (!SelectiveSmoothInterior(src, dst, DIBRowStride(width, 24), width, height, t, r))
            SelectiveSmooth24(header, src, header, dst, t, r);
        return;
    }
    SelectiveSmoothPlain(src, dst, width, height, DIBRowStride(width, 24), t, r);
}

void EdgeSharpenRows(const PackedDIB* header, const uint8_t* src, uint8_t* dst, int32_t threshold, int32_t strength)
{
    int32_t const width = DIBWidth(header), height = DIBHeight(header);
    int64_t const stride = DIBRowStride(width, 24);
    int32_t const limit = 8 * threshold;
    // s x c - (s - 1) / 8 x (sum of neighbours), kept within 0..255 and
    // truncated: with eighths counted as integers, the same value as the
    // formula in doubles (every term is a whole number of eighths).
    auto sharpened = [strength](int32_t centre, int32_t neighbours) {
        int32_t const eighths = 8 * strength * centre - (strength - 1) * neighbours;
        return uint8_t(std::clamp(eighths, 0, 8 * 255) / 8);
    };
    // The window clipped at the picture's border.
    auto borderPixel = [&](int32_t y, int32_t x) {
        for (int c = 0; c < 3; ++c) {
            int32_t const centre = src[y * stride + 3 * x + c];
            int32_t differences = 0, neighbours = 0;
            for (int32_t dy = std::max(-1, -y); dy <= std::min(1, height - 1 - y); ++dy)
                for (int32_t dx = std::max(-1, -x); dx <= std::min(1, width - 1 - x); ++dx) {
                    if (!dx && !dy)
                        continue;
                    int32_t const n = src[(y + dy) * stride + 3 * (x + dx) + c];
                    differences += std::abs(centre - n);
                    neighbours += n;
                }
            dst[y * stride + 3 * x + c] = differences >= limit ? sharpened(centre, neighbours) : uint8_t(centre);
        }
    };
    if (EdgeSharpenInterior(src, dst, stride, width, height, threshold, strength)) {
        for (int32_t y = 0; y < height; ++y)
            if (y == 0 || y == height - 1)
                for (int32_t x = 0; x < width; ++x)
                    borderPixel(y, x);
            else
                borderPixel(y, 0), borderPixel(y, width - 1);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        if (y == 0 || y == height - 1 || width < 3) {
            for (int32_t x = 0; x < width; ++x)
                borderPixel(y, x);
            continue;
        }
        borderPixel(y, 0);
        const uint8_t* up = src + (y - 1) * stride;
        const uint8_t* row = src + y * stride;
        const uint8_t* down = src + (y + 1) * stride;
        uint8_t* out = dst + y * stride;
        // The whole interior of the row byte by byte: a channel's
        // neighbours lie 3 bytes apart along the row and a stride above and
        // below.
        for (int64_t i = 3; i < 3 * int64_t(width - 1); ++i) {
            int32_t const centre = row[i];
            int32_t const n[8] = { up[i - 3], up[i], up[i + 3], row[i - 3], row[i + 3], down[i - 3], down[i],
                down[i + 3] };
            int32_t differences = 0, neighbours = 0;
            for (int32_t v : n) {
                differences += std::abs(centre - v);
                neighbours += v;
            }
            out[i] = differences >= limit ? sharpened(centre, neighbours) : uint8_t(centre);
        }
        borderPixel(y, width - 1);
    }
}

// The integer weights of the fixed 3 x 3 filters (ApplyFixedFilter's, whose
// sums of whole numbers are exact and clamped as the convolution's are); null
// for the others.
const int32_t* FixedFilterKernel3x3(FixedFilter filter)
{
    static const int32_t kSobelVertical[9] = { -1, 0, 1, -2, 0, 2, -1, 0, 1 };
    static const int32_t kSobelHorizontal[9] = { 1, 2, 1, 0, 0, 0, -1, -2, -1 };
    static const int32_t kLaplacian3[9] = { -1, -1, -1, -1, 8, -1, -1, -1, -1 };
    switch (filter) {
    case FixedFilter::SobelVertical: return kSobelVertical;
    case FixedFilter::SobelHorizontal: return kSobelHorizontal;
    case FixedFilter::Laplacian3x3: return kLaplacian3;
    default: return nullptr;
    }
}

// The blur's shares of the kernel inside the picture, kept between frames:
// those of a picture of ones of at most n x n (the float filter of it, as
// the filter below makes the shares), for one size and kernel. Every pixel's
// share is one of them (BlurBytes).
struct BlurShares {
    int32_t rows = 0, columns = 0, n = 0;
    float c = 0, d = 0;
    cv::Mat shares;
};
BlurShares s_blurShares;

// Whether the vector sums give the float filter's sums bit for bit for this
// kernel on this processor and library (the library chooses its own vector
// code), tried once on a small probe of each channel count.
struct BlurProbe {
    int32_t n = 0, channels = 0;
    float c = 0, d = 0;
    bool same = false;
};
BlurProbe s_blurProbes[5]; // by channel count

bool BlurSumsAsTheFilter(const cv::Mat& kernel, const float* weights, int32_t channels)
{
    int32_t const n = kernel.rows;
    float const c = weights[0], d = weights[n + 1];
    BlurProbe& probed = s_blurProbes[channels];
    if (probed.n == n && probed.channels == channels && probed.c == c && probed.d == d)
        return probed.same;
    // 41 pixels: the vector form's runs of 64 and 8 floats and its tail.
    cv::Mat probe(9, 41, CV_8UC(channels)), floats, sums;
    uint32_t seed = 7;
    for (int32_t y = 0; y < probe.rows; ++y)
        for (int32_t i = 0; i < probe.cols * channels; ++i) {
            seed = seed * 1664525u + 1013904223u;
            probe.ptr<uint8_t>(y)[i] = uint8_t(seed >> 24);
        }
    probe.convertTo(floats, CV_32F);
    cv::filter2D(floats, sums, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
    std::vector<float> mine(size_t(probe.rows) * probe.cols * channels);
    bool const same = BlurSums(probe.data, int64_t(probe.step), probe.cols, probe.rows, channels, weights, n,
                          mine.data())
        && sums.isContinuous() && std::memcmp(sums.data, mine.data(), mine.size() * sizeof(float)) == 0;
    probed = { n, channels, c, d, same };
    return same;
}

// The blur in one pass of vector sums, when they are the float filter's:
// the same bytes as the filter's sums divided by the shares.
bool BlurInOneRun(cv::Mat& image, const cv::Mat& kernel)
{
    int32_t const n = kernel.rows;
    float weights[7 * 7];
    for (int32_t i = 0; i < n * n; ++i)
        weights[i] = float(kernel.at<double>(i / n, i % n));
    int32_t const channels = image.channels();
    if (channels > 4 || !NeighbourKernelsRun() || !BlurSumsAsTheFilter(kernel, weights, channels))
        return false;
    BlurShares& kept = s_blurShares;
    float const c = weights[0], d = weights[n + 1];
    if (kept.rows != image.rows || kept.columns != image.cols || kept.n != n || kept.c != c || kept.d != d) {
        cv::Mat const ones(std::min(image.rows, n), std::min(image.cols, n), CV_32F, cv::Scalar(1));
        cv::filter2D(ones, kept.shares, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
        kept.rows = image.rows, kept.columns = image.cols, kept.n = n, kept.c = c, kept.d = d;
    }
    if (!kept.shares.isContinuous())
        return false;
    return BlurBytes(image.data, int64_t(image.step), image.cols, image.rows, channels, weights, n,
        kept.shares.ptr<float>(0));
}

} // namespace

void WarpAndMorph(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, int32_t time)
{
    if (!layer || !object || DIBBitCount(layer) != 24)
        return;
    std::lock_guard lock(EffectLock());
    cv::Mat image = MatOverDIB(layer);
    cv::Mat plane = PlaneMat(mask);
    if (image.empty())
        return;
    int32_t const width = image.cols, height = image.rows;
    WarpMapSet& maps = WarpMapInstances();
    bool on = false;
    int32_t v = Value(*object, kParamDilate, time, on);
    if (on)
        Morph(image, plane, v, true);
    v = Value(*object, kParamErosion, time, on);
    if (on)
        Morph(image, plane, v, false);
    v = Value(*object, kParamSand, time, on);
    if (on) {
        maps.sand.BuildIfChanged(width, height, (v + 32768) / 4369);
        Remap(image, plane, maps.sand, false);
    }
    v = Value(*object, kParamLense, time, on);
    if (on) {
        maps.lense.BuildIfChanged(width, height, int32_t(int64_t(40000 - v) * height / 65536));
        Remap(image, plane, maps.lense, true);
    }
    v = Value(*object, kParamFishEye, time, on);
    if (on) {
        maps.fishEye.BuildIfChanged(width, height, v / 2048 + 16);
        Remap(image, plane, maps.fishEye, true);
    }
    v = Value(*object, kParamWhirlpool, time, on);
    if (on) {
        maps.whirlpool.BuildIfChanged(width, height, v);
        Remap(image, plane, maps.whirlpool, true);
    }
}

void BlurKernelFilter(cv::Mat& image, int32_t v)
{
    if (image.empty())
        return;
    int32_t const g = std::clamp(v, -32768, 32767) + 32768;
    int32_t const n = g / 25000 * 2 + 3;
    double const c = (g % 25000) * 0.00004 / (n * n);
    double const d = (1 - (4 * n - 4) * c) / ((n - 2) * (n - 2));
    double weights[7 * 7];
    cv::Mat kernel(n, n, CV_64F, weights); // over the stack array: nothing allocated
    kernel.setTo(c);
    kernel(cv::Rect(1, 1, n - 2, n - 2)).setTo(d);
    if (BlurInOneRun(image, kernel))
        return;
    // Zero outside the picture, then divided by the share of the kernel that
    // lay inside: the kernel renormalised to a sum of 1 at the edges.
    image.convertTo(s_floatImage, CV_32F);
    cv::filter2D(s_floatImage, s_filterSum, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
    s_ones.create(image.rows, image.cols, CV_32F);
    s_ones.setTo(1);
    cv::filter2D(s_ones, s_weightSum, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
    for (int32_t y = 0; y < image.rows; ++y) {
        const float* sum = s_filterSum.ptr<float>(y);
        const float* weight = s_weightSum.ptr<float>(y);
        uint8_t* out = image.ptr<uint8_t>(y);
        int const channels = image.channels();
        for (int32_t x = 0; x < image.cols; ++x)
            for (int ch = 0; ch < channels; ++ch)
                out[x * channels + ch] = cv::saturate_cast<uint8_t>(sum[x * channels + ch] / weight[x]);
    }
}

void SelectiveSmooth(const PackedDIB* source, PackedDIB* destination, int32_t threshold, int32_t radius)
{
    if (!source || !destination || DIBBitCount(source) != 24 || DIBBitCount(destination) != 24
        || DIBWidth(source) != DIBWidth(destination) || DIBHeight(source) != DIBHeight(destination))
        return;
    SelectiveSmoothRows(destination, PackedDIBPixels(source), PackedDIBPixels(destination), threshold, radius);
}

void EdgeSharpen(const PackedDIB* source, PackedDIB* destination, int32_t threshold, int32_t strength)
{
    if (!source || !destination || strength < 1 || DIBBitCount(source) != 24 || DIBBitCount(destination) != 24
        || DIBWidth(source) != DIBWidth(destination) || DIBHeight(source) != DIBHeight(destination))
        return;
    EdgeSharpenRows(destination, PackedDIBPixels(source), PackedDIBPixels(destination), threshold, strength);
}

void BlurAndSoften(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, int32_t time)
{
    if (!layer || !object || DIBBitCount(layer) != 24)
        return;
    bool const selective = SwitchOn(*object, kParamSelectiveFilter);
    std::lock_guard lock(EffectLock());
    cv::Mat image = MatOverDIB(layer);
    cv::Mat plane = PlaneMat(mask);
    if (image.empty())
        return;
    size_t const bytes = size_t(DIBRowStride(image.cols, 24) * image.rows);
    bool on = false;
    int32_t v = Value(*object, kParamBlur, time, on);
    if (on) {
        if (!selective) {
            BlurKernelFilter(image, v);
            BlurKernelFilter(plane, v);
        } else if (v >= -32767) {
            int32_t const radius = std::min(v + 32768, 65535) * 3 / 65535 + 1;
            KeepLayerCopy(layer, bytes);
            SelectiveSmoothRows(layer, s_layerCopy.data(), PackedDIBPixels(layer), SelectiveThreshold(*object), radius);
        }
    }
    v = Value(*object, kParamSoften, time, on);
    if (on && v >= -32767) {
        int32_t const g = std::min(v, 32767) + 32768;
        if (selective) {
            KeepLayerCopy(layer, bytes);
            EdgeSharpenRows(layer, s_layerCopy.data(), PackedDIBPixels(layer), SelectiveThreshold(*object), g / 21845 + 1);
        } else {
            int32_t const k = g / 683;
            int32_t const h = k % 8;
            int32_t const outer = -(k - h) / 8;
            int32_t const kernel[9] = { outer, outer, outer, outer, k - h + 32, outer, outer, outer, outer };
            for (cv::Mat* target : { &image, &plane }) {
                if (target->empty())
                    continue;
                cv::Mat& clone = CloneInto(target == &image ? s_clone : s_maskClone, *target);
                if (!Convolve3x3Rows(clone.data, int64_t(clone.step), target->data, int64_t(target->step),
                        target->cols, target->rows, target->channels(), kernel, 5))
                    Convolve3x3Shift(clone, *target, kernel, 5);
            }
        }
    }
}

void ContourFilters(PackedDIB* layer, PlayListEntry* object)
{
    if (!layer || !object || DIBBitCount(layer) != 24)
        return;
    std::lock_guard lock(EffectLock());
    cv::Mat image = MatOverDIB(layer);
    if (image.empty())
        return;
    struct Filter {
        int key;
        FixedFilter filter;
    };
    for (Filter f : { Filter { kParamContour3x3, FixedFilter::Laplacian3x3 },
             Filter { kParamContour5x5, FixedFilter::Laplacian5x5 },
             Filter { kParamContourHorizontal, FixedFilter::SobelHorizontal },
             Filter { kParamContourVertical, FixedFilter::SobelVertical } })
        if (SwitchOn(*object, f.key)) {
            image.copyTo(s_clone);
            const int32_t* kernel = FixedFilterKernel3x3(f.filter);
            if (!kernel
                || !Convolve3x3Rows(s_clone.data, int64_t(s_clone.step), image.data, int64_t(image.step), image.cols,
                    image.rows, image.channels(), kernel, 0))
                ApplyFixedFilter(s_clone, image, f.filter);
        }
}

void MosaicEffect(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, int32_t time)
{
    if (!layer || !object || DIBBitCount(layer) != 24)
        return;
    bool on = false;
    int32_t const v = Value(*object, kParamMosaic, time, on);
    if (!on)
        return;
    int32_t const tile = v * 25 / 32768 + 25;
    if (tile <= 0)
        return;
    std::lock_guard lock(EffectLock());
    bool const withAlpha = mask && UsesAlphaPlane(*object, true);
    const uint8_t* planeHeader = withAlpha ? mask : nullptr;
    uint8_t* planePixels = withAlpha ? PackedDIBPixels(mask) : nullptr;
    ToolkitBitmapPtr bitmap = DIBToLeadBitmap(layer, PackedDIBPixels(layer), planeHeader, planePixels, withAlpha);
    if (!bitmap)
        return;
    (void)MosaicBitmap(*bitmap, tile);
    LeadBitmapToDIB(PackedDIBPixels(layer), planeHeader, planePixels, std::move(bitmap));
}

} // namespace vistrel
