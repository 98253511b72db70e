/*
 * Runs resizing, warping, remapping, morphology and small filters on OpenCV images laid over pixel
 * rows that the caller owns. MatOverDIB and MatOverRows build such images; the other calls take
 * them, check shapes and types first, and then work on the same memory. The results must land in
 * the caller's rows, so the destination has to have its final size and type beforehand. Library
 * calls that write images go through Guarded, which turns an OpenCV exception into false, while
 * Convolve3x3Shift does its sums itself to keep them exact integers.
 */
#include "imaging/ImageProc.h"

#include "imaging/BmpConvert.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

// The type covers both depth and channel count, so images that pass can be walked with one set of
// row and byte offsets.
bool SameShape(const cv::Mat& a, const cv::Mat& b)
{
    return !a.empty() && a.size() == b.size() && a.type() == b.type();
}

// Compares whole row spans, padding included, as half-open ranges: blocks that merely touch are
// distinct. Two side-by-side regions of one picture count as shared, because their spans
// interleave.
bool Distinct(const cv::Mat& a, const cv::Mat& b)
{
    const uint8_t* aEnd = a.data + a.step[0] * size_t(a.rows);
    const uint8_t* bEnd = b.data + b.step[0] * size_t(b.rows);
    return aEnd <= b.data || bEnd <= a.data;
}

// OpenCV reports its failures as exceptions; the calls here report them as
// false.
template <typename Fn>
bool Guarded(Fn fn)
{
    // Only cv::Exception becomes false; an exception of another type passes on to the caller.
    try {
        fn();
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace

cv::Mat MatOverRows(uint8_t* bits, int32_t columns, int32_t rows, int32_t stride, int32_t channels)
{
    // The row size is computed in 64 bits: 600,000,000 columns of 4 channels need 2,400,000,000
    // bytes, beyond int32_t. A negative stride fails the same test.
    if (!bits || columns <= 0 || rows <= 0 || (channels != 1 && channels != 3 && channels != 4) ||
        int64_t(stride) < int64_t(columns) * channels)
        return {};
    // An image built on outside memory neither owns nor frees it, and copies of the image still
    // point at the same rows.
    return cv::Mat(rows, columns, CV_8UC(channels), bits, size_t(stride));
}

cv::Mat MatOverDIB(PackedDIB* dib)
{
    if (!dib)
        return {};
    int32_t const bitCount = DIBBitCount(dib);
    int32_t const width = DIBWidth(dib), height = DIBHeight(dib);
    // The sides are bounded before the stride is computed from them and narrowed to 32 bits.
    if (width < 1 || width > kMaxDIBSide || height < 1 || height > kMaxDIBSide)
        return {};
    if (bitCount != 8 && bitCount != 24 && bitCount != 32)
        return {};
    // An 8-bit plane's pixels start right behind the 40-byte header, with no colour table to skip;
    // the other depths ask DIBBits.
    uint8_t* bits = bitCount == 8 ? dib + 40 : DIBBits(dib);
    return MatOverRows(bits, width, height, int32_t(DIBRowStride(width, bitCount)), bitCount / 8);
}

bool ResizeLinear(const cv::Mat& source, cv::Mat& destination)
{
    if (source.empty() || destination.empty() || source.type() != destination.type())
        return false;
    // OpenCV allocates a new block when an output does not fit its needs. The result would then
    // miss the caller's rows, so a changed data pointer counts as failure.
    uint8_t* const before = destination.data;
    bool const ok = Guarded([&] { cv::resize(source, destination, destination.size(), 0, 0, cv::INTER_LINEAR); });
    // Same size and type: the library writes into the destination's memory.
    return ok && destination.data == before;
}

// Three point pairs give six equations for the six unknowns. A 100 x 50 source sent to (10, 20),
// (210, 20), (210, 120) yields x' = 2x + 10 and y' = 2y + 20.
cv::Matx23d AffineForQuad(int32_t width, int32_t height, const cv::Point2d quad[4])
{
    cv::Point2f const from[3] = { { 0.f, 0.f }, { float(width), 0.f }, { float(width), float(height) } };
    cv::Point2f const to[3] = { cv::Point2f(quad[0]), cv::Point2f(quad[1]), cv::Point2f(quad[2]) };
    cv::Mat const m = cv::getAffineTransform(from, to);
    return cv::Matx23d(m);
}

bool WarpAffineSmooth(const cv::Mat& source, cv::Mat& destination, const cv::Matx23d& map)
{
    if (source.empty() || destination.empty() || source.type() != destination.type() || source.depth() != CV_8U)
        return false;
    // OpenCV places pixel centres at whole coordinates; the map is between
    // pixel edges. Centre map: d + 0.5 = A (s + 0.5) + t.
    cv::Matx23d m = map;
    // Solved for d, the offset gains half of the row's two factors less 0.5. With scale 2 and
    // offset 10 it becomes 10 + 1 - 0.5 = 10.5.
    m(0, 2) += 0.5 * (map(0, 0) + map(0, 1)) - 0.5;
    m(1, 2) += 0.5 * (map(1, 0) + map(1, 1)) - 0.5;

    // Work only on the bounding box of the warped source inside the destination.
    cv::Point2d const corners[4] = { { 0, 0 }, { double(source.cols), 0 },
                                     { double(source.cols), double(source.rows) }, { 0, double(source.rows) } };
    // The limits start inverted so that the first corner replaces them all.
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const cv::Point2d& p : corners) {
        double const x = map(0, 0) * p.x + map(0, 1) * p.y + map(0, 2);
        double const y = map(1, 0) * p.x + map(1, 1) * p.y + map(1, 2);
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // Written as negated comparisons so that limits no corner could update, as with NaN in the
    // map, are refused along with a box of no width or height.
    if (!(right > left) || !(bottom > top))
        return false;
    // The box is rounded outwards and widened by one pixel for the soft edge that interpolation
    // leaves outside the exact outline, then cut to the destination.
    int const x0 = std::max(0, int(std::floor(left)) - 1);
    int const y0 = std::max(0, int(std::floor(top)) - 1);
    int const x1 = std::min(destination.cols, int(std::ceil(right)) + 1);
    int const y1 = std::min(destination.rows, int(std::ceil(bottom)) + 1);
    if (x1 <= x0 || y1 <= y0)
        return true;  // wholly outside: nothing to draw
    // The warp below writes into an image whose origin is the box corner, so the offset moves with
    // it: 10.5 with x0 = 9 becomes 1.5.
    m(0, 2) -= x0;
    m(1, 2) -= y0;

    return Guarded([&] {
        // This is a view into the destination, so the blend below writes the caller's pixels. Both
        // warps go to separate images first; if one throws, the destination is still unchanged.
        cv::Mat area = destination(cv::Rect(x0, y0, x1 - x0, y1 - y0));
        // With a black border the interpolated colour is already weighted by
        // coverage; the warped all-255 mask gives that coverage.
        cv::Mat warped, coverage;
        cv::warpAffine(source, warped, cv::Mat(m), area.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar::all(0));
        // One channel is enough whatever the source has, since all channels of a pixel share one
        // coverage.
        cv::Mat const full(source.size(), CV_8UC1, cv::Scalar(255));
        cv::warpAffine(full, coverage, cv::Mat(m), area.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(0));
        int const channels = area.channels();
        for (int y = 0; y < area.rows; ++y) {
            uint8_t* d = area.ptr<uint8_t>(y);
            const uint8_t* w = warped.ptr<uint8_t>(y);
            const uint8_t* c = coverage.ptr<uint8_t>(y);
            for (int x = 0; x < area.cols; ++x) {
                int const share = c[x];
                if (share == 0)
                    continue;
                if (share == 255) {
                    // Fully covered: the blend below gives the warped bytes.
                    std::memcpy(d + x * channels, w + x * channels, size_t(channels));
                    continue;
                }
                // Only the old byte is weighted here, as the warped one already is. With share
                // 128, warped 100 and old 50: 100 + (50 x 127 + 127) / 255 = 125. The cap covers
                // the separate roundings of the two warps.
                for (int k = 0; k < channels; ++k) {
                    int const v = w[x * channels + k] + (d[x * channels + k] * (255 - share) + 127) / 255;
                    d[x * channels + k] = uint8_t(std::min(255, v));
                }
            }
        }
    });
}

bool RemapNearest(const cv::Mat& source, cv::Mat& destination, const cv::Mat& mapX, const cv::Mat& mapY)
{
    // Source and destination may differ in size, but must not overlap, or pixels already written
    // could be read back as source.
    if (source.empty() || destination.empty() || source.type() != destination.type() ||
        mapX.type() != CV_32FC1 || mapY.type() != CV_32FC1 || mapX.size() != destination.size() ||
        mapY.size() != destination.size() || !Distinct(source, destination))
        return false;
    return Guarded([&] {
        cv::remap(source, destination, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
    });
}

bool DilateInPlace(cv::Mat& image, int32_t iterations)
{
    if (image.empty() || iterations < 0)
        return false;
    // An empty kernel stands for the 3 x 3 square and (-1, -1) for its centre. Each round widens
    // the reach by one pixel: two rounds take the maximum over 5 x 5.
    return Guarded([&] {
        cv::dilate(image, image, cv::Mat(), cv::Point(-1, -1), iterations, cv::BORDER_REPLICATE);
    });
}

bool ErodeInPlace(cv::Mat& image, int32_t iterations)
{
    if (image.empty() || iterations < 0)
        return false;
    // Mirrors DilateInPlace with the minimum, so dark areas grow by one pixel a round.
    return Guarded([&] {
        cv::erode(image, image, cv::Mat(), cv::Point(-1, -1), iterations, cv::BORDER_REPLICATE);
    });
}

bool Convolve3x3Shift(const cv::Mat& source, cv::Mat& destination, const int32_t kernel[9], int32_t shift)
{
    if (!SameShape(source, destination) || source.depth() != CV_8U || !kernel || shift < 0 || shift > 31 ||
        !Distinct(source, destination))
        return false;
    int const rows = source.rows, columns = source.cols, channels = source.channels();
    // Sums fit 32 bits when the kernel's weights, each times 255, do: then
    // the inside of each row is summed byte by byte in 32 bits (the same
    // values as in 64), a channel's neighbours `channels` bytes apart.
    int64_t weight = 0;
    // Absolute values bound every partial sum too, whatever the signs. The limit is a total weight
    // of 8,421,504, as 8,421,504 x 255 = 2,147,483,520 still fits.
    for (int i = 0; i < 9; ++i)
        weight += std::abs(int64_t(kernel[i]));
    bool const narrow = weight * 255 <= INT32_MAX;
    for (int y = 0; y < rows; ++y) {
        // Replicated border: rows and columns outside are those at the edge.
        const uint8_t* line[3];
        // In the top row this picks rows 0, 0, 1; in an image of one row, all three are row 0.
        for (int r = 0; r < 3; ++r)
            line[r] = source.ptr<uint8_t>(std::clamp(y + r - 1, 0, rows - 1));
        uint8_t* out = destination.ptr<uint8_t>(y);
        // The general form, with clamped columns and 64-bit sums: it serves the edge pixels, and
        // whole rows when the fast loop cannot.
        auto pixel = [&](int x) {
            int const column[3] = { std::max(x - 1, 0), x, std::min(x + 1, columns - 1) };
            for (int k = 0; k < channels; ++k) {
                int64_t sum = 0;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        sum += int64_t(kernel[3 * r + c]) * line[r][column[c] * channels + k];
                // The shift rounds down, so a negative sum stays negative and clamps to 0.
                // Clamping must precede the cast, which would turn 300 into 44.
                out[x * channels + k] = uint8_t(std::clamp<int64_t>(sum >> shift, 0, 255));
            }
        };
        // With fewer than three columns no pixel has both neighbours inside the row.
        if (!narrow || columns < 3) {
            for (int x = 0; x < columns; ++x)
                pixel(x);
            continue;
        }
        pixel(0);
        int32_t const k0 = kernel[0], k1 = kernel[1], k2 = kernel[2], k3 = kernel[3], k4 = kernel[4],
                      k5 = kernel[5], k6 = kernel[6], k7 = kernel[7], k8 = kernel[8];
        const uint8_t* a = line[0];
        const uint8_t* b = line[1];
        const uint8_t* c = line[2];
        int const step = channels;
        // Covers the bytes of all pixels but the first and last, so i - step and i + step stay in
        // the row: 5 columns of 3 channels give bytes 3 to 11.
        for (int i = channels, end = (columns - 1) * channels; i < end; ++i) {
            int32_t const sum = k0 * a[i - step] + k1 * a[i] + k2 * a[i + step] + k3 * b[i - step] + k4 * b[i]
                + k5 * b[i + step] + k6 * c[i - step] + k7 * c[i] + k8 * c[i + step];
            out[i] = uint8_t(std::clamp(sum >> shift, 0, 255));
        }
        pixel(columns - 1);
    }
    return true;
}

bool ApplyFixedFilter(const cv::Mat& source, cv::Mat& destination, FixedFilter filter)
{
    if (!SameShape(source, destination) || source.depth() != CV_8U || !Distinct(source, destination))
        return false;
    // Each kernel's weights add up to 0, so flat areas turn black. Negative sums clamp to 0, so an
    // edge shows in one direction only: here 10 to 50 from left to right gives 4 x 40 = 160, and
    // 50 to 10 gives 0.
    static const float kSobelVertical[9] = { -1, 0, 1, -2, 0, 2, -1, 0, 1 };
    static const float kSobelHorizontal[9] = { 1, 2, 1, 0, 0, 0, -1, -2, -1 };
    static const float kLaplacian3[9] = { -1, -1, -1, -1, 8, -1, -1, -1, -1 };
    static const float kLaplacian5[25] = { -1, -3, -4, -3, -1, -3, 0, 6, 0, -3, -4, 6, 20,
                                           6,  -4, -3, 0, 6, 0, -3, -1, -3, -4, -3, -1 };
    cv::Mat kernel;
    switch (filter) {
    // The kernel image only points at the static table, which the filter reads; the cast is there
    // because the constructor takes a non-const pointer.
    case FixedFilter::SobelVertical: kernel = cv::Mat(3, 3, CV_32F, const_cast<float*>(kSobelVertical)); break;
    case FixedFilter::SobelHorizontal: kernel = cv::Mat(3, 3, CV_32F, const_cast<float*>(kSobelHorizontal)); break;
    case FixedFilter::Laplacian3x3: kernel = cv::Mat(3, 3, CV_32F, const_cast<float*>(kLaplacian3)); break;
    case FixedFilter::Laplacian5x5: kernel = cv::Mat(5, 5, CV_32F, const_cast<float*>(kLaplacian5)); break;
    // An enum can hold a number outside its named values; such a filter is refused before the
    // destination is touched.
    default: return false;
    }
    uint8_t* const before = destination.data;
    // filter2D correlates (no kernel flip) and saturates to 0..255.
    bool const ok = Guarded([&] {
        cv::filter2D(source, destination, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    });
    return ok && destination.data == before;
}

}  // namespace vistrel
