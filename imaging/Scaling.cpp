/*
 * Checks the headers and the target rectangle, turns the top-down rectangle into blocks of
 * bottom-up pixel rows with 16.16 steps, and hands those blocks to NearestWalk or BilinearWalk,
 * which move the pixels. Entry points that take packed pictures rewrite the destination header
 * after the walk, so a call refused by the checks leaves it untouched. A source of a depth the
 * walk can't read is first copied to 24 bits, and the same entry point is then called again on the
 * copy. No state is kept between calls.
 */
#include "imaging/Scaling.h"

#include "imaging/BmpConvert.h"
#include "imaging/ScalingWalks.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace vistrel {

namespace {

// One whole source pixel per destination pixel. When both steps have exactly this value, the walks
// copy rows instead of resampling.
constexpr int64_t kOne = 65536;

// The fields a scaler checks, read once from a header.
struct Shape {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    // 64-bit so that row offsets are computed in 64 bits: a 24-bit picture with sides of 32767
    // holds over 3.2 thousand million bytes, more than an int32_t can count.
    int64_t stride = 0;
};

// Zero and negative sides fail, so the clamps to side - 1 further down have a valid range.
bool SideOk(int32_t side)
{
    return side >= 1 && side <= kMaxDIBSide;
}

bool ReadSourceShape(const uint8_t* header, Shape& out)
{
    // The null test has to come first, as the size field is read through the same pointer.
    // PlaneBits relies on this size of 40.
    if (!header || LoadLe32(header) != 40)
        return false;
    uint32_t const compression = DIBCompression(header);
    // Only BI_RGB and BI_BITFIELDS get through: the two run-length forms lie between them and are
    // named, and larger values are cut off by the comparison.
    if (compression == win::BI_RLE8 || compression == win::BI_RLE4 || compression > win::BI_BITFIELDS)
        return false;
    Shape s { DIBWidth(header), DIBHeight(header), DIBBitCount(header), 0 };
    if (!SideOk(s.width) || !SideOk(s.height))
        return false;
    s.stride = DIBRowStride(s.width, s.bitCount);
    // Written only on success, so a refused header leaves the caller's Shape as it was.
    out = s;
    return true;
}

// Unlike the source check, this one decides by sides and depth alone and doesn't test the size
// field or the compression.
bool ReadDestinationShape(const uint8_t* header, int32_t bitCount, Shape& out)
{
    if (!header)
        return false;
    Shape s { DIBWidth(header), DIBHeight(header), DIBBitCount(header), 0 };
    if (!SideOk(s.width) || !SideOk(s.height) || s.bitCount != bitCount)
        return false;
    s.stride = DIBRowStride(s.width, bitCount);
    out = s;
    return true;
}

// Must hold before any step is computed, since width and height are divisors. There is no upper
// limit here, which is why the fit tests add in 64 bits.
bool RectOk(int32_t width, int32_t height)
{
    return width > 0 && height > 0;
}

// Called after the walk. The sides stay because the image size is computed from them, and the
// resolution fields at offsets 24 and 28 are not touched either.
void RewriteHeader(uint8_t* header, int32_t bitCount)
{
    int32_t const width = DIBWidth(header);
    int32_t const height = DIBHeight(header);
    StoreLe32(header + 0, 40);
    StoreLe16(header + 12, 1);
    StoreLe16(header + 14, uint16_t(bitCount));
    StoreLe32(header + 16, win::BI_RGB);
    StoreLe32(header + 20, uint32_t(DIBRowStride(width, bitCount) * height));
    StoreLe32(header + 32, 0);
    StoreLe32(header + 36, 0);
}

// Planes carry no colour table: their rows follow the header.
const uint8_t* PlaneBits(const uint8_t* header) { return header + 40; }
uint8_t* PlaneBits(uint8_t* header) { return header + 40; }

PixelBlock Block(const uint8_t* bits, const Shape& s, int32_t bytesPerPixel, int32_t row, int32_t column,
                 int32_t rows, int32_t columns)
{
    // Rows count from the first in memory, the bottom of the picture. With a stride of 16 and 3
    // bytes per pixel, row 2 and column 3 start at byte 2 * 16 + 3 * 3 = 41. The const_cast lets
    // one block type serve both sides; the walks write only through the destination block.
    return { const_cast<uint8_t*>(bits) + row * s.stride + int64_t(column) * bytesPerPixel, int32_t(s.stride),
             bytesPerPixel, rows, columns };
}

// The visible part of a rectangle in the destination and the source range
// it covers, for the clipped operations.
struct Clip {
    int32_t columns = 0, rows = 0;                  // visible in the destination
    int32_t destinationRow = 0, destinationColumn = 0;
    int32_t sourceRow = 0, sourceColumn = 0;        // first source pixel (row bottom-up)
    // Can be 0 under strong enlargement; the step is then 0 and the walk repeats the first source
    // pixel.
    int32_t coveredRows = 0, coveredColumns = 0;
    int64_t xStep = 0, yStep = 0;
};

bool ClipRect(const Shape& src, const Shape& dst, int32_t x, int32_t y, int32_t width, int32_t height, Clip& c)
{
    // Takes the overhang on both sides off the rectangle. With x = -10, width 100 and a
    // destination 60 wide, 30 columns stick out on the right and 10 on the left, so n = 60. A
    // rectangle wholly outside gives 0 or less.
    int64_t const n = int64_t(width) - std::max<int64_t>(0, int64_t(x) + width - dst.width) - std::max(0, -x);
    int64_t const m = int64_t(height) - std::max<int64_t>(0, int64_t(y) + height - dst.height) - std::max(0, -y);
    if (n <= 0 || m <= 0)
        return false;
    // Taken from the full rectangle, not its visible part, so clipping doesn't change the scale of
    // what remains.
    float const fx = float(src.width) / float(width);
    float const fy = float(src.height) / float(height);
    c.columns = int32_t(n);
    c.rows = int32_t(m);
    c.coveredColumns = std::clamp(int32_t(fx * float(n)), 0, src.width);
    c.coveredRows = std::clamp(int32_t(fy * float(m)), 0, src.height);
    // The step follows from the truncated pixel count, not from the factor. A source 10 wide drawn
    // 30 wide with 20 columns visible covers int(6.67) = 6 pixels, so the step is 6 * 65536 / 20 =
    // 19660.
    c.xStep = int64_t(c.coveredColumns) * kOne / n;
    c.yStep = int64_t(c.coveredRows) * kOne / m;
    c.sourceColumn = x < 0 ? int32_t(float(-x) * fx) : 0;
    // Source rows count from the bottom, so both the part cut off at the top and the covered rows
    // are subtracted. For a source 50 high drawn 100 high at y = -10 into 60 rows, 5 rows are cut
    // and 30 covered, giving 50 - 5 - 30 = 15.
    c.sourceRow = src.height - (y < 0 ? int32_t(float(-y) * fy) : 0) - c.coveredRows;
    // Single-precision factors may round a pixel past an edge: keep the
    // first source pixel inside the picture.
    c.sourceColumn = std::clamp(c.sourceColumn, 0, src.width - 1);
    c.sourceRow = std::clamp(c.sourceRow, 0, src.height - 1);
    c.destinationRow = dst.height - c.rows - std::max(0, y);
    c.destinationColumn = std::max(0, x);
    return true;
}

// A temporary 24-bit copy of a picture of another depth (CountedAlloc),
// released with CountedFree.
struct Converted {
    // Pass this struct by reference only: an implicit copy would hold the same block, and both
    // destructors would free it.
    uint8_t* block = nullptr;
    ~Converted() { CountedFree(block); }
};

bool ConvertTo24(const PackedDIB* source, const Shape& s, Converted& out)
{
    const uint8_t* bits = DIBBits(source);
    // The distance to the pixels, so whatever lies between header and pixels, such as a colour
    // table, is counted in.
    size_t const headerBytes = size_t(bits - source);
    size_t const pixelBytes = size_t(s.stride) * size_t(s.height);
    size_t const size = 40 + size_t(DIBRowStride(s.width, 24)) * size_t(s.height);
    out.block = static_cast<uint8_t*>(CountedAlloc(size));
    if (!out.block)
        return false;
    // If the conversion fails, the block stays with `out` and is freed by its destructor.
    return ConvertDIBTo24Into({ out.block, size }, { source, headerBytes }, { bits, pixelBytes }) != 0;
}

using ScaleFn = int (*)(const PackedDIB*, PackedDIB*, int32_t, int32_t, int32_t, int32_t);

// Scales a 24-bit copy of a source of another depth with `scale`.
int ScaleConverted(ScaleFn scale, const PackedDIB* source, const Shape& s, PackedDIB* destination, int32_t x,
                   int32_t y, int32_t width, int32_t height)
{
    // Has to outlive the call to `scale`, which reads from its block. As the copy has 24 bits,
    // `scale` takes its direct path and the recursion ends after one level.
    Converted temp;
    if (!ConvertTo24(source, s, temp))
        return 0;
    return scale(temp.block, destination, x, y, width, height);
}

}  // namespace

int StretchDIBTo24(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                   int32_t height)
{
    Shape src, dst;
    if (!ReadSourceShape(source, src) || !ReadDestinationShape(destination, 24, dst) || !RectOk(width, height))
        return 0;
    // Flips y into a memory row: height 100, y = 10 and a rectangle 30 high give row 60. A
    // rectangle reaching below the bottom edge is clamped to row 0 and so moves up, keeping its
    // size.
    int32_t const row = std::max(0, dst.height - y - height);
    int32_t const column = std::max(0, x);
    if (int64_t(row) + height > dst.height || int64_t(column) + width > dst.width)
        return 0;
    // 32-bit sources need no copy, because the nearest walk takes the first three bytes of each
    // pixel and steps over the fourth. The test follows the fit check, so a refused rectangle
    // costs no conversion.
    if (src.bitCount != 24 && src.bitCount != 32)
        return ScaleConverted(StretchDIBTo24, source, src, destination, x, y, width, height);
    int32_t const bpp = src.bitCount / 8;
    // Steps are truncated: 100 columns drawn as 300 give 21845. Halving 4 columns gives 131072,
    // with which the walk picks source columns 1 and 3.
    NearestWalk(Block(DIBBits(source), src, bpp, 0, 0, src.height, src.width),
                Block(DIBBits(destination), dst, 3, row, column, height, width), 3,
                int64_t(src.width) * kOne / width, int64_t(src.height) * kOne / height);
    RewriteHeader(destination, 24);
    return 1;
}

namespace {

int NearestIntoRect(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                    int32_t height, bool planes)
{
    Shape src, dst;
    int32_t const outBits = planes ? 8 : 24;
    if (!ReadSourceShape(source, src) || !ReadDestinationShape(destination, outBits, dst) ||
        !RectOk(width, height))
        return 0;
    if (planes && src.bitCount != 8)
        return 0;
    Clip c;
    if (!ClipRect(src, dst, x, y, width, height, c))
        return 0;
    // Passes on the original rectangle, not the clipped one; the copy has the same sides, so the
    // second call arrives at the same clip.
    if (!planes && src.bitCount != 24 && src.bitCount != 32)
        return ScaleConverted(ScaleDIBIntoRect, source, src, destination, x, y, width, height);
    int32_t const bpp = src.bitCount / 8;
    int32_t const out = outBits / 8;
    const uint8_t* srcBits = planes ? PlaneBits(source) : DIBBits(source);
    uint8_t* dstBits = planes ? PlaneBits(destination) : DIBBits(destination);
    // The source block runs from the first visible pixel to the far edge of the picture, beyond
    // the covered part, so the walk's own clamping acts at the real edge.
    NearestWalk(Block(srcBits, src, bpp, c.sourceRow, c.sourceColumn, src.height - c.sourceRow,
                      src.width - c.sourceColumn),
                Block(dstBits, dst, out, c.destinationRow, c.destinationColumn, c.rows, c.columns), out, c.xStep,
                c.yStep);
    RewriteHeader(destination, outBits);
    return 1;
}

int BilinearIntoRect(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                     int32_t height, bool planes)
{
    Shape src, dst;
    int32_t const outBits = planes ? 8 : 24;
    if (!ReadSourceShape(source, src) || !ReadDestinationShape(destination, outBits, dst) ||
        !RectOk(width, height))
        return 0;
    if (planes && src.bitCount != 8)
        return 0;
    Clip c;
    if (!ClipRect(src, dst, x, y, width, height, c))
        return 0;
    // 32-bit sources are converted here too, since the bilinear walk uses one channel count as the
    // pixel size of both source and destination.
    if (!planes && src.bitCount != 24)
        return ScaleConverted(StretchDIB24ToRect, source, src, destination, x, y, width, height);
    int32_t const channels = outBits / 8;
    const uint8_t* srcBits = planes ? PlaneBits(source) : DIBBits(source);
    uint8_t* dstBits = planes ? PlaneBits(destination) : DIBBits(destination);
    // With a vertical step of 21845, rows 0 and 3 are computed, rows 1 and 2 repeat row 0, and row
    // 2 is then averaged with row 3.
    BilinearWalk(Block(srcBits, src, channels, c.sourceRow, c.sourceColumn, src.height - c.sourceRow,
                       src.width - c.sourceColumn),
                 Block(dstBits, dst, channels, c.destinationRow, c.destinationColumn, c.rows, c.columns),
                 channels, c.xStep, c.yStep);
    RewriteHeader(destination, outBits);
    return 1;
}

}  // namespace

int ScaleDIBIntoRect(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                     int32_t height)
{
    return NearestIntoRect(source, destination, x, y, width, height, false);
}

int ScalePlaneIntoRect(const PackedDIB* sourcePlane, PackedDIB* destinationPlane, int32_t x, int32_t y,
                       int32_t width, int32_t height)
{
    return NearestIntoRect(sourcePlane, destinationPlane, x, y, width, height, true);
}

int ScaleDIBWithAlpha(const PackedDIB* picture, const PackedDIB* plane, PackedDIB* destinationPicture,
                      PackedDIB* destinationPlane, int32_t x, int32_t y, int32_t width, int32_t height)
{
    int const result = ScaleDIBIntoRect(picture, destinationPicture, x, y, width, height);
    // The plane is scaled even if the picture failed, and a plane failure returns 0 after the
    // picture may have been drawn, so 0 doesn't mean that both destinations are unchanged.
    if (plane && destinationPlane && !ScalePlaneIntoRect(plane, destinationPlane, x, y, width, height))
        return 0;
    return result;
}

int StretchDIB24ToRect(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                       int32_t height)
{
    return BilinearIntoRect(source, destination, x, y, width, height, false);
}

int StretchPlaneToRect(const PackedDIB* sourcePlane, PackedDIB* destinationPlane, int32_t x, int32_t y,
                       int32_t width, int32_t height)
{
    return BilinearIntoRect(sourcePlane, destinationPlane, x, y, width, height, true);
}

int StretchDIBToRect(const PackedDIB* source, PackedDIB* destination, int32_t x, int32_t y, int32_t width,
                     int32_t height)
{
    // Needed here because the depths are read below, before the header checks of the called
    // functions.
    if (!destination || !source)
        return 0;
    // An 8-bit source with a 24-bit destination goes the picture way and is converted, while a
    // 24-bit source with an 8-bit destination is refused there.
    if (DIBBitCount(source) == 8 && DIBBitCount(destination) == 8)
        return StretchPlaneToRect(source, destination, x, y, width, height);
    return StretchDIB24ToRect(source, destination, x, y, width, height);
}

int StretchDIBPairToRect(const PackedDIB* picture, const PackedDIB* plane, PackedDIB* destinationPicture,
                         PackedDIB* destinationPlane, int32_t x, int32_t y, int32_t width, int32_t height)
{
    int const result = StretchDIBToRect(picture, destinationPicture, x, y, width, height);
    // Picture and plane each choose their path by their own depths.
    if (plane && destinationPlane && !StretchDIBToRect(plane, destinationPlane, x, y, width, height))
        return 0;
    return result;
}

int ScaleDIB24FromRect(const uint8_t* sourceHeader, const uint8_t* sourcePixels,
                       const uint8_t* destinationHeader, uint8_t* destinationPixels, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                       int32_t sourceHeight)
{
    Shape src, dst;
    if (!ReadSourceShape(sourceHeader, src) || !sourcePixels || !destinationPixels || !RectOk(width, height) ||
        !RectOk(sourceWidth, sourceHeight))
        return 0;
    // Comes before the destination header is read, so another depth returns 1 whatever that header
    // holds; missing pixels or an empty rectangle have already returned 0.
    if (src.bitCount != 24)
        return 1;
    if (!ReadDestinationShape(destinationHeader, 24, dst))
        return 0;
    int32_t const row = std::max(0, dst.height - y - height);
    int32_t const column = std::max(0, x);
    // The same flip as for the destination: source height 100, sourceY 20 and sourceHeight 30 give
    // row 50.
    int32_t const sourceRow = std::max(0, src.height - sourceY - sourceHeight);
    int32_t const sourceColumn = std::max(0, sourceX);
    if (int64_t(row) + height > dst.height || int64_t(column) + width > dst.width ||
        int64_t(sourceRow) + sourceHeight > src.height || int64_t(sourceColumn) + sourceWidth > src.width)
        return 0;
    // The source block ends at the source rectangle, so pixels outside it are not blended in at
    // its edges.
    BilinearWalk(Block(sourcePixels, src, 3, sourceRow, sourceColumn, sourceHeight, sourceWidth),
                 Block(destinationPixels, dst, 3, row, column, height, width), 3,
                 int64_t(sourceWidth) * kOne / width, int64_t(sourceHeight) * kOne / height);
    return 1;
}

int ScaleDIB24(const uint8_t* sourceHeader, const uint8_t* sourcePixels, const uint8_t* destinationHeader,
               uint8_t* destinationPixels, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Read only for the sides, which make the whole picture the source rectangle; the called
    // function checks the header again.
    Shape src;
    if (!ReadSourceShape(sourceHeader, src))
        return 0;
    return ScaleDIB24FromRect(sourceHeader, sourcePixels, destinationHeader, destinationPixels, x, y, width,
                              height, 0, 0, src.width, src.height);
}

}  // namespace vistrel
