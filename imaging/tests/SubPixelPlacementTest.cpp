/*
 * Places a source picture into a fractional rectangle of a small destination and checks the bytes
 * that come out. The plain kernel is the reference: one test holds it to a bilinear formula worked
 * out here in doubles, and others hold the vector kernels and the plain-rows form to its bytes.
 * Destinations to be compared are filled from the same seed, so untouched and blended pixels start
 * out equal. The parameterised tests run once per table row; separate tests cover edge coverage,
 * the hand-over of finished rows and refused arguments.
 */
#include "imaging/SubPixelPlacement.h"

#include "imaging/tests/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace vistrel {
namespace {

// Owns one 24-bit DIB from construction to destruction. Copying is deleted because two owners
// would free the same block twice. The const methods still give writable pixels, since constness
// covers the pointer and not the picture behind it.
struct Picture {
    Picture(int32_t width, int32_t height)
    {
        AllocFrameDIB(dib, width, height, 24);
    }
    ~Picture() { FreeFrameDIB(dib); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int32_t Width() const { return DIBWidth(dib); }
    int32_t Height() const { return DIBHeight(dib); }
    // Counts whole rows with their padding: 61 pixels take 183 bytes, but a DIB row is rounded up
    // to 184.
    size_t Bytes() const { return size_t(DIBRowStride(Width(), 24) * Height()); }
    uint8_t* Bits() const { return PackedDIBPixels(dib); }
    // Channel c of top-down pixel (x, y).
    uint8_t& At(int32_t x, int32_t y, int c) const
    {
        // The rows lie bottom-up in memory, so y = 0 of a 43-row picture is memory row 42. The row
        // index is widened first, so the product with the stride is taken in 64 bits.
        return Bits()[int64_t(Height() - 1 - y) * DIBRowStride(Width(), 24) + x * 3 + c];
    }
    void Fill(uint32_t seed) const
    {
        // std::mt19937 yields the same sequence for a seed everywhere, so two pictures of one size
        // and seed hold identical bytes, padding included. The tests rely on this instead of
        // copying pictures.
        std::mt19937 random(seed);
        std::generate(Bits(), Bits() + Bytes(), [&] { return uint8_t(random()); });
    }

    PackedDIB* dib = nullptr;
};

using testing::Placement;

// A 61 x 43 destination; sources of random bytes.
const Placement kSubPixelPlacements[] = {
    { "SameSizeWholePixels", 61, 43, 0, 0, 61, 43 },
    { "SameSizeHalfPixelOff", 61, 43, 0.5, 0.25, 61, 43 },
    { "ZoomInPastEveryEdge", 40, 30, -7.3, -5.6, 75.9, 55.2 },
    { "ZoomOutInside", 200, 150, 3.7, 2.2, 51.1, 37.9 },
    { "ShrinkSlightly", 75, 52, 0.3, 0.6, 60.2, 41.7 },
    { "ShrinkByAThird", 80, 57, 0.8, 0.4, 59.6, 42.3 },
    { "ShrinkMoreThanThreeTimes", 230, 170, 1.4, 1.9, 55.3, 40.2 },
    { "WideSourceNarrowRect", 400, 20, 10.1, 4.5, 9.8, 30.3 },
    { "OddRunOfColumns", 33, 17, 2.0, 3.0, 37.0, 19.0 },
    { "PastRightAndBottom", 50, 40, 30.25, 20.75, 50.0, 40.0 },
    { "OneColumnPartlyCovered", 9, 9, 20.2, 5.0, 0.6, 20.0 },
    { "TwoPartlyCoveredColumns", 9, 9, 20.5, 5.5, 1.0, 20.0 },
    { "SourceOnePixel", 1, 1, 4.5, 4.5, 30.0, 20.0 },
    { "SourceOneRow", 25, 1, 0.0, 10.3, 61.0, 8.4 },
};

class SubPixelPlacementTable : public ::testing::TestWithParam<Placement> {};

// Every form writes the same bytes, and leaves the same bytes alone.
TEST_P(SubPixelPlacementTable, VectorFormsEqualThePlainForm)
{
    Placement const p = GetParam();
    Picture source(p.sourceWidth, p.sourceHeight);
    source.Fill(7);
    Picture plain(61, 43);
    plain.Fill(11);
    ASSERT_EQ(PlaceSubPixel(source.dib, plain.dib, p.left, p.top, p.width, p.height, PlacementKernel::Plain), 1);
    for (PlacementKernel kernel : { PlacementKernel::Ssse3, PlacementKernel::Avx2 }) {
        // A kernel that cannot run here is passed over without failing, so the number of forms
        // compared depends on the machine.
        if (!PlacementKernelRunnable(kernel))
            continue;
        // Must have the seed of the plain picture: partly covered pixels blend with what was
        // there, and pixels outside the rectangle keep it.
        Picture vector(61, 43);
        vector.Fill(11);
        ASSERT_EQ(PlaceSubPixel(source.dib, vector.dib, p.left, p.top, p.width, p.height, kernel), 1);
        // Going through At leaves the row padding out of the comparison.
        for (int32_t y = 0; y < 43; ++y)
            for (int32_t x = 0; x < 61; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(vector.At(x, y, c), plain.At(x, y, c))
                        << "kernel " << int(kernel) << " at " << x << "," << y << " channel " << c;
    }
}

// Each row handed over once the placement is done with it: every row of the
// destination once, from the top row down, those outside the rectangle
// too. A row turned over (255 - b) as it comes gives the bytes of the
// placement with every row turned over afterwards, in every form: a row
// handed over before its last byte was placed, or written after, would not.
TEST_P(SubPixelPlacementTable, RowsAreHandedOverTopDownOnceDone)
{
    Placement const p = GetParam();
    Picture source(p.sourceWidth, p.sourceHeight);
    source.Fill(19);
    struct Handed {
        std::vector<int32_t> rows;
        int32_t width = 0;
    };
    // Captures nothing, so it can convert to a plain function pointer; its state travels through
    // the context pointer. It turns over 3 * 61 = 183 bytes and leaves the padding byte alone.
    auto const turnOver = [](void* context, uint8_t* row, int32_t memoryRow) {
        auto& handed = *static_cast<Handed*>(context);
        handed.rows.push_back(memoryRow);
        for (int32_t i = 0; i < 3 * handed.width; ++i)
            row[i] = uint8_t(255 - row[i]);
    };
    // The table's rectangles, and one wholly outside the destination.
    for (double left : { p.left, 70.0 })
        for (PlacementKernel kernel : { PlacementKernel::Plain, PlacementKernel::Ssse3, PlacementKernel::Avx2 }) {
            if (!PlacementKernelRunnable(kernel))
                continue;
            Picture after(61, 43), handedOver(61, 43);
            after.Fill(23);
            handedOver.Fill(23);
            // With left at 70.0 the rectangle starts beyond column 60. The call must still return
            // 1, and the one below must still hand over all 43 rows.
            ASSERT_EQ(PlaceSubPixel(source.dib, after.dib, left, p.top, p.width, p.height, kernel), 1);
            for (int32_t y = 0; y < 43; ++y)
                for (int32_t x = 0; x < 61; ++x)
                    for (int c = 0; c < 3; ++c)
                        after.At(x, y, c) = uint8_t(255 - after.At(x, y, c));
            // Fresh for each run, so rows of an earlier kernel are not counted again. It has to
            // outlive the call, as placed only points to it.
            Handed handed;
            handed.width = 61;
            PlacedRows const placed { turnOver, &handed };
            ASSERT_EQ(PlaceSubPixel(source.dib, handedOver.dib, left, p.top, p.width, p.height, kernel, &placed), 1);
            // Stops the test before the loop below could index past the end of a short list.
            ASSERT_EQ(handed.rows.size(), 43u) << "left " << left << ", kernel " << int(kernel);
            // Rows are reported by their place in memory, so top-down means 42 first and 0 last.
            for (int32_t i = 0; i < 43; ++i)
                ASSERT_EQ(handed.rows[size_t(i)], 42 - i) << "the " << i << "th row handed over";
            for (int32_t y = 0; y < 43; ++y)
                for (int32_t x = 0; x < 61; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(handedOver.At(x, y, c), after.At(x, y, c))
                            << "at " << x << "," << y << " channel " << c << ", left " << left << ", kernel "
                            << int(kernel);
        }
}

// The placement of plain rows (planes, 32-bit pictures) writes on three
// channels the bytes of the picture placement.
TEST_P(SubPixelPlacementTable, RowsFormEqualsThePlainForm)
{
    Placement const p = GetParam();
    Picture source(p.sourceWidth, p.sourceHeight);
    source.Fill(13);
    Picture plain(61, 43), rows(61, 43);
    plain.Fill(17);
    rows.Fill(17);
    ASSERT_EQ(PlaceSubPixel(source.dib, plain.dib, p.left, p.top, p.width, p.height, PlacementKernel::Plain), 1);
    // Both planes start at the lowest picture row, as the DIB stores it, while p.top is passed
    // unchanged. The bytes can only match if the rows form also measures the top from the last
    // memory row.
    PixelPlane const from { source.Bits(), source.Width(), source.Height(), DIBRowStride(source.Width(), 24), 3 };
    PixelPlane const to { rows.Bits(), 61, 43, DIBRowStride(61, 24), 3 };
    ASSERT_EQ(PlaceSubPixelRows(from, to, p.left, p.top, p.width, p.height), 1);
    for (int32_t y = 0; y < 43; ++y)
        for (int32_t x = 0; x < 61; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(rows.At(x, y, c), plain.At(x, y, c)) << "at " << x << "," << y << " channel " << c;
}

// Inside the rectangle each pixel is the bilinear sample of the source at
// the pixel's centre, within one level; outside it the bytes stay.
TEST_P(SubPixelPlacementTable, PlainFormIsBilinearAtPixelCentres)
{
    Placement const p = GetParam();
    Picture source(p.sourceWidth, p.sourceHeight);
    source.Fill(3);
    Picture before(61, 43), after(61, 43);
    before.Fill(5);
    after.Fill(5);
    ASSERT_EQ(PlaceSubPixel(source.dib, after.dib, p.left, p.top, p.width, p.height, PlacementKernel::Plain), 1);
    // Source pixels per destination pixel: 230 / 55.3 is about 4.16 in the strongest shrink. Even
    // there the expected value blends at most four neighbours and does not average the area.
    double const sx = p.sourceWidth / p.width, sy = p.sourceHeight / p.height;
    auto sample = [&](double u, double v, int c) {
        // Clamping repeats the border pixels outward. It also keeps u at zero or above, so the
        // cast to int rounds down. In the last column u1 equals u0 and fu is 0; a source of one
        // pixel gives that pixel everywhere.
        u = std::clamp(u, 0.0, double(p.sourceWidth - 1));
        v = std::clamp(v, 0.0, double(p.sourceHeight - 1));
        int32_t const u0 = int32_t(u), v0 = int32_t(v);
        int32_t const u1 = std::min(u0 + 1, p.sourceWidth - 1), v1 = std::min(v0 + 1, p.sourceHeight - 1);
        double const fu = u - u0, fv = v - v0;
        double const top = source.At(u0, v0, c) * (1 - fu) + source.At(u1, v0, c) * fu;
        double const bottom = source.At(u0, v1, c) * (1 - fu) + source.At(u1, v1, c) * fu;
        return top * (1 - fv) + bottom * fv;
    };
    int checked = 0;
    for (int32_t y = 0; y < 43; ++y)
        for (int32_t x = 0; x < 61; ++x) {
            // Inside means wholly covered, outside means not touched at all. A partly covered
            // pixel is neither and goes unchecked here: for a rectangle from 20.2 to 20.8, that is
            // column 20.
            bool const inside = x >= p.left && x + 1 <= p.left + p.width && y >= p.top && y + 1 <= p.top + p.height;
            bool const outside = x + 1 <= p.left || x >= p.left + p.width || y + 1 <= p.top || y >= p.top + p.height;
            for (int c = 0; c < 3; ++c) {
                if (outside) {
                    ASSERT_EQ(after.At(x, y, c), before.At(x, y, c)) << "outside at " << x << "," << y;
                }
                if (inside) {
                    // Pixel centres lie at half coordinates in both pictures, hence + 0.5 before
                    // scaling and - 0.5 after. With left 0.5 and scale 1, x = 1 gives 0.5, midway
                    // between source columns 0 and 1.
                    double const want = sample((x + 0.5 - p.left) * sx - 0.5, (y + 0.5 - p.top) * sy - 0.5, c);
                    ASSERT_NEAR(after.At(x, y, c), want, 1.0) << "at " << x << "," << y << " channel " << c;
                    ++checked;
                }
            }
        }
    // Guards against a run that checked nothing. From 20.5 to 21.5 the floor and the ceiling are
    // both 21, so no whole pixel is expected. The destination's bounds are not considered: a new
    // table row whose whole pixels all lie beyond them would fail here.
    bool const wholePixelInside = std::floor(p.left + p.width) - std::ceil(p.left) >= 1
        && std::floor(p.top + p.height) - std::ceil(p.top) >= 1;
    EXPECT_EQ(checked > 0, wholePixelInside);
}

// The name becomes part of the test's name, so GoogleTest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Placements, SubPixelPlacementTable, ::testing::ValuesIn(kSubPixelPlacements),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

// A partly covered pixel takes the covered share of the picture over what
// it held: a white picture over black from x = 10.25 gives 75 % at x = 10.
TEST(SubPixelPlacement, EdgePixelsTakeTheCoveredShare)
{
    Picture source(8, 8), frame(20, 4);
    std::fill(source.Bits(), source.Bits() + source.Bytes(), 255);
    std::fill(frame.Bits(), frame.Bits() + frame.Bytes(), 0);
    for (PlacementKernel kernel : { PlacementKernel::Plain, PlacementKernel::Avx2 }) {
        // The rectangle ends at 10.25 + 5.5 = 15.75, so columns 10 and 15 are both covered by
        // three quarters: 0.75 * 255 = 191.25, stored as 191. A uniformly white source leaves
        // coverage as the only influence.
        ASSERT_EQ(PlaceSubPixel(source.dib, frame.dib, 10.25, 0, 5.5, 4, kernel), 1);
        EXPECT_EQ(frame.At(9, 1, 0), 0);
        EXPECT_EQ(frame.At(10, 1, 0), 191);
        EXPECT_EQ(frame.At(12, 1, 1), 255);
        EXPECT_EQ(frame.At(15, 1, 2), 191);
        EXPECT_EQ(frame.At(16, 1, 2), 0);
        // Back to black for the next kernel; otherwise column 10 would blend over 191 and come to
        // about 239.
        std::fill(frame.Bits(), frame.Bits() + frame.Bytes(), 0);
    }
}

TEST(SubPixelPlacement, BadArgumentsWriteNothing)
{
    Picture source(8, 8), frame(8, 8);
    frame.Fill(1);
    std::vector<uint8_t> const before(frame.Bits(), frame.Bits() + frame.Bytes());
    EXPECT_EQ(PlaceSubPixel(nullptr, frame.dib, 0, 0, 8, 8), 0);
    EXPECT_EQ(PlaceSubPixel(source.dib, frame.dib, 0, 0, 0, 8), 0);
    // NaN makes every ordered comparison false, so a test such as width <= 0 alone would not catch
    // it.
    EXPECT_EQ(PlaceSubPixel(source.dib, frame.dib, NAN, 0, 8, 8), 0);
    EXPECT_EQ(PlaceSubPixel(source.dib, frame.dib, 0, 0, INFINITY, 8), 0);
    // Compares the raw bytes, so a write into the padding would show as well.
    EXPECT_EQ(std::vector<uint8_t>(frame.Bits(), frame.Bits() + frame.Bytes()), before);
}

} // namespace
} // namespace vistrel
