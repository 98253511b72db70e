/*
 * Runs the 24-bit pixel kernels (cross-fade, level map, threshold, channel rotation, channel
 * masking and selective smoothing) in a plain and an SSE2 variant. Table tests compare both
 * variants with worked values; sweeps then feed both the same random bytes at 16 start offsets and
 * many widths and demand equal buffers. PixelRunBytes and OffsetBuffer end the sweeps' buffers at
 * the last pixel byte, so an overrun leaves the heap block. The generators have fixed seeds, so
 * the sequence of random bytes is the same on each run. The shared state is the fast-path option
 * in TheProcessorFeatures(), which FastPathOption puts back.
 */
#include "imaging/PixelKernels.h"

#include "imaging/PackedDIB.h"
#include "imaging/ProcessorFeatures.h"

#include "CpuInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vistrel {
namespace {

// Tests hand the variant to a kernel as an argument instead of taking PixelKernelVariant()'s
// choice. A variant added here joins the table tests, but the sweeps name Plain and Sse2
// themselves and would need their own change.
constexpr KernelVariant kVariants[] = { KernelVariant::Plain, KernelVariant::Sse2 };

// Everything other than Plain is reported as sse2, so a third variant needs its own branch here.
const char* VariantName(KernelVariant v) { return v == KernelVariant::Plain ? "plain" : "sse2"; }

// Rows are padded to a multiple of four bytes: 9 pixels take 27 bytes and have a stride of 28.
size_t Stride(int32_t width) { return size_t(DIBRowStride(width, 24)); }

// Bytes from the first byte of the first row to the last pixel byte of the
// last row: the padding after the last row is left out, so that a kernel
// reaching past the pixels runs off the end of an exactly sized buffer.
size_t PixelRunBytes(int32_t width, int32_t height)
{
    // The test for empty sizes has to come first: with height 0, size_t(height - 1) would wrap to
    // a huge number. For 9 x 3 pixels the result is 2 x 28 + 27 = 83, one byte less than three
    // full strides.
    return width <= 0 || height <= 0 ? 0 : size_t(height - 1) * Stride(width) + 3 * size_t(width);
}

// A byte buffer whose data starts `offset` bytes into an exactly sized heap
// block (so the sanitizer sees any access past the end).
struct OffsetBuffer {
    // The sweeps compare whole blocks, so the `offset` bytes in front of data() count too. They
    // start as zero and are never filled with random bytes; a variant that writes before its start
    // shows up there unless the other one does the same.
    std::vector<uint8_t> block;
    size_t offset = 0;
    OffsetBuffer(size_t size, size_t offsetBytes)
        : block(offsetBytes + size)
        , offset(offsetBytes)
    {
    }
    // With heap blocks aligned to 16 bytes, as is usual on 64-bit platforms, offsets 0 to 15 give
    // each alignment modulo 16 once.
    uint8_t* data() { return block.data() + offset; }
    size_t size() const { return block.size() - offset; }
};

// Offset that puts `block + offset` at `residue` modulo `modulus`.
size_t OffsetFor(const void* block, size_t modulus, size_t residue)
{
    // Adding the modulus before subtracting keeps the unsigned difference from wrapping. A block
    // at 6 modulo 8 that should end up at 3 gets (3 + 8 - 6) % 8 = 5, and 6 + 5 = 11 is 3 modulo
    // 8.
    return (residue + modulus - reinterpret_cast<uintptr_t>(block) % modulus) % modulus;
}

void FillRandom(uint8_t* p, size_t n, std::mt19937& random)
{
    // One draw per byte, of which the low eight bits are kept. A fill of n bytes therefore
    // advances the generator by n, and changing a buffer size changes all data that follow in the
    // same test.
    for (size_t i = 0; i < n; ++i)
        p[i] = uint8_t(random());
}

// Restores the user's fast-path option after a test changed it.
class FastPathOption {
public:
    // The old value is read in the initializer list, before the body changes the option. Nested
    // objects unwind correctly because they are destroyed in reverse order.
    explicit FastPathOption(bool on)
        : m_saved(TheProcessorFeatures().sseEnabled)
    {
        SetFastPathOption(TheProcessorFeatures(), on);
    }
    // Writes the field directly because SetFastPathOption can decline to switch the option on; the
    // direct write brings back exactly the value that was saved.
    ~FastPathOption() { TheProcessorFeatures().sseEnabled = m_saved; }

private:
    uint8_t m_saved;
};

TEST(PixelKernels, VariantFollowsTheFastPathOption)
{
    {
        // The inner block ends before `on` is built, so `on` saves the original setting and not
        // the off state.
        FastPathOption off(false);
        EXPECT_EQ(PixelKernelVariant(), KernelVariant::Plain);
    }
    FastPathOption on(true);
#if defined(__SSE2__)
    // With the option on, the SSE2 kernels run wherever the kernel reports
    // SSE and SSE2.
    testing::KernelCpuInfo const kernel = testing::ReadKernelCpuInfo();
    // A failed assertion returns from the test here, and the destructor of `on` still restores the
    // option.
    ASSERT_TRUE(kernel.read) << "no processor entry in /proc/cpuinfo";
    bool const sse2 = kernel.flags.count("sse") && kernel.flags.count("sse2");
    KernelVariant const want = sse2 ? KernelVariant::Sse2 : KernelVariant::Plain;
#else
    KernelVariant const want = KernelVariant::Plain;
#endif
    EXPECT_EQ(PixelKernelVariant(), want);
}

// ---- Cross-fade ----

struct FadeCase {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits and underscores only.
    const char* name;
    uint8_t source, destination;
    int32_t weight;
    uint8_t exact; // (s x (32767 - w) + d x w) >> 15, head and tail
    uint8_t halves; // ((2s x (32767 - w)) >> 16) + ((2d x w) >> 16), whole groups
};
// The weights are out of 32768 but add up to 32767, which is why even a full weight loses a level:
// 200 x 32767 >> 15 = 199. EvenMix in halves is 400 x 16383 >> 16 = 99 plus 200 x 16384 >> 16 =
// 50, together 149. Only HalvesDropTheirFractionsApart tells the two formulas apart; in the other
// rows both give the same byte.
const FadeCase kFadeCases[] = {
    { "WeightZeroGivesSourceLessOne", 200, 77, 0, 199, 199 },
    { "WeightZeroKeepsZero", 0, 255, 0, 0, 0 },
    { "FullWeightGivesDestinationLessOne", 13, 200, 32767, 199, 199 },
    { "FullWeightKeepsZero", 255, 0, 32767, 0, 0 },
    // 2 x 12767 / 32768 = 0.779 and 20000 / 32768 = 0.610: 1.389 in one sum,
    // but 0 + 0 when each half drops its fraction.
    { "HalvesDropTheirFractionsApart", 2, 1, 20000, 1, 0 },
    { "EvenMixOfWhite", 255, 255, 16384, 254, 254 },
    { "EvenMix", 200, 100, 16384, 149, 149 },
    { "WeightAboveTheRangeIsFull", 9, 250, 40000, 249, 249 },
    { "NegativeWeightIsZero", 9, 250, -5, 8, 8 },
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// FadeCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class CrossFadeTable : public ::testing::TestWithParam<FadeCase> { };

// A picture 9 pixels wide and 2 high (stride 28): the run is 28 + 27 = 55
// bytes. The destination sits at 3 modulo 8, so the head is 5 bytes; then
// 48 bytes in 16-byte groups and a tail of 2, or 32 bytes in 32-byte groups
// and a tail of 18. The last row's padding byte stays as it was.
TEST_P(CrossFadeTable, HeadGroupsAndTailFollowTheirFormulas)
{
    const FadeCase& c = GetParam();
    constexpr int32_t kWidth = 9, kHeight = 2;
    size_t const pictureBytes = Stride(kWidth) * kHeight;
    size_t const run = PixelRunBytes(kWidth, kHeight);
    // The 5-byte head and the group sizes used below are worked out for exactly 55 bytes, so a
    // change of the picture size must stop here.
    ASSERT_EQ(run, 55u);
    struct Form {
        const char* name;
        void (*kernel)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, KernelVariant) noexcept;
        // Length of the stretch that follows the halves formula, not the size of one group: 50
        // bytes remain after the head, which hold three groups of 16 or one group of 32.
        size_t groupBytes;
    };
    const Form forms[]
        = { { "CrossFade24", CrossFade24, 48 }, { "CrossFade24Prefetch", CrossFade24Prefetch, 32 } };
    for (const Form& form : forms) {
        for (KernelVariant v : kVariants) {
            SCOPED_TRACE(std::string(form.name) + " " + VariantName(v));
            // OffsetFor returns at most 7, so 8 spare bytes are enough to shift the picture inside
            // the block.
            std::vector<uint8_t> block(pictureBytes + 8, c.destination);
            uint8_t* d = block.data() + OffsetFor(block.data(), 8, 3);
            std::vector<uint8_t> s(pictureBytes, c.source);
            // The kernel blends in place: `d` is both the second input and the output, so each
            // variant needs a freshly filled block.
            form.kernel(d, s.data(), c.weight, kWidth, kHeight, v);
            // Both variants are held to the same split, which depends on the address of `d`. A
            // plain form that used one formula throughout would fail the row where the formulas
            // differ.
            size_t const bulkEnd = 5 + form.groupBytes;
            for (size_t i = 0; i < pictureBytes; ++i) {
                // Byte 27, the padding of the first row, lies inside the run and is blended like a
                // pixel byte. Only byte 55, the padding of the last row, must keep its fill.
                uint8_t const want = i < 5 ? c.exact
                    : i < bulkEnd          ? c.halves
                    : i < run              ? c.exact
                                           : c.destination;
                ASSERT_EQ(d[i], want) << "byte " << i;
            }
        }
    }
}
INSTANTIATE_TEST_SUITE_P(PixelKernels, CrossFadeTable, ::testing::ValuesIn(kFadeCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelKernels, CrossFadeFormsAgreeAtEveryAlignmentAndWidth)
{
    std::mt19937 random(11);
    std::vector<int32_t> widths;
    for (int32_t w = 0; w <= 70; ++w)
        widths.push_back(w);
    // 1283 pixels make rows of 3849 bytes, far more whole groups than the 210 bytes of width 70.
    widths.push_back(1283);
    for (int32_t width : widths) {
        for (int32_t height : { 1, 3 }) {
            // Width 0 gives a run of 0, so the buffers hold nothing but their offset and a kernel
            // has no byte it may touch.
            size_t const run = PixelRunBytes(width, height);
            for (size_t offset = 0; offset < 16; ++offset) {
                // As 7 and 16 have no common factor, the source passes through all 16 offsets in
                // another order than the destination (1 goes with 7, 2 with 14, 3 with 5). The
                // kernels thus meet pairs of different alignment, and equal ones at 0 and 8.
                OffsetBuffer source(run, (offset * 7) % 16);
                // Both destinations need the same offset: the head's length follows from the
                // address, and heads of different length would apply different formulas to the
                // same byte.
                OffsetBuffer plain(run, offset), sse2(run, offset);
                FillRandom(source.data(), run, random);
                FillRandom(plain.data(), run, random);
                sse2.block = plain.block;
                // Covers 0 to 32767, the weights that need no clamping; values outside are in the
                // table.
                int32_t const weight = int32_t(random() % 32768);
                CrossFade24(plain.data(), source.data(), weight, width, height, KernelVariant::Plain);
                CrossFade24(sse2.data(), source.data(), weight, width, height, KernelVariant::Sse2);
                ASSERT_EQ(plain.block, sse2.block)
                    << "width " << width << " height " << height << " offset " << offset;
                // Continues on the blended bytes without a refill, which works because the
                // assertion above has just shown the two blocks to be equal.
                CrossFade24Prefetch(plain.data(), source.data(), weight, width, height, KernelVariant::Plain);
                CrossFade24Prefetch(sse2.data(), source.data(), weight, width, height, KernelVariant::Sse2);
                ASSERT_EQ(plain.block, sse2.block)
                    << "prefetch, width " << width << " height " << height << " offset " << offset;
            }
        }
    }
}

// ---- Byte runs ----

TEST(PixelKernels, LevelMapMasksThenAddsModulo256)
{
    // `want` is a plain function pointer, so the lambdas in the table must not capture anything.
    struct Case {
        const char* name;
        uint8_t mask, add;
        uint8_t (*want)(uint8_t);
    };
    // In the first two rows the mask clears exactly the bits that the addition sets, so adding
    // equals OR: for 100, (100 & 224) + 31 = 96 + 31 = 127, and 100 | 31 is 127 as well.
    const Case cases[] = {
        { "EightLevels", 224, 31, [](uint8_t b) { return uint8_t(b | 31); } },
        { "FourLevels", 192, 63, [](uint8_t b) { return uint8_t(b | 63); } },
        // 0xF0 + 0x20 = 0x110 wraps to 0x10.
        { "WrapsModulo256", 0xF0, 0x20, [](uint8_t b) { return uint8_t((b & 0xF0) + 0x20); } },
    };
    for (const Case& c : cases) {
        for (KernelVariant v : kVariants) {
            SCOPED_TRACE(std::string(c.name) + " " + VariantName(v));
            // The odd offset keeps the data from starting on a 16-byte boundary, while 256 bytes
            // leave room for many whole vectors and let each byte value occur once.
            OffsetBuffer bytes(256, 5);
            for (int b = 0; b < 256; ++b)
                bytes.data()[b] = uint8_t(b);
            LevelMapBytes(bytes.data(), 256, c.mask, c.add, v);
            for (int b = 0; b < 256; ++b)
                ASSERT_EQ(bytes.data()[b], c.want(uint8_t(b))) << "byte " << b;
        }
    }
}

TEST(PixelKernels, ThresholdSplitsAt128)
{
    for (KernelVariant v : kVariants) {
        SCOPED_TRACE(VariantName(v));
        OffsetBuffer bytes(256, 9);
        for (int b = 0; b < 256; ++b)
            bytes.data()[b] = uint8_t(b);
        ThresholdBytes(bytes.data(), 256, v);
        // SSE2 has only signed ordered comparisons for bytes, where 128 reads as -128. The pairs
        // 127/128 and 0/255 are thus the values that a comparison without regard to the sign would
        // get wrong.
        EXPECT_EQ(bytes.data()[0], 0);
        EXPECT_EQ(bytes.data()[127], 0);
        EXPECT_EQ(bytes.data()[128], 255);
        EXPECT_EQ(bytes.data()[255], 255);
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(bytes.data()[b], b >= 128 ? 255 : 0) << "byte " << b;
    }
}

TEST(PixelKernels, ByteRunFormsAgreeAtEveryAlignmentAndLength)
{
    std::mt19937 random(23);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 70; ++n)
        lengths.push_back(n);
    // A length that is no multiple of 16, so a long run still ends in a partial vector.
    lengths.push_back(5003);
    for (size_t n : lengths) {
        for (size_t offset = 0; offset < 16; ++offset) {
            OffsetBuffer plain(n, offset), sse2(n, offset);
            FillRandom(plain.data(), n, random);
            sse2.block = plain.block;
            uint8_t const mask = uint8_t(random()), add = uint8_t(random());
            LevelMapBytes(plain.data(), n, mask, add, KernelVariant::Plain);
            LevelMapBytes(sse2.data(), n, mask, add, KernelVariant::Sse2);
            ASSERT_EQ(plain.block, sse2.block) << "level map, length " << n << " offset " << offset;
            // The level map may have left few distinct values (a mask of 0 leaves a single one),
            // so the threshold gets fresh bytes, and the second block has to be copied again.
            FillRandom(plain.data(), n, random);
            sse2.block = plain.block;
            ThresholdBytes(plain.data(), n, KernelVariant::Plain);
            ThresholdBytes(sse2.data(), n, KernelVariant::Sse2);
            ASSERT_EQ(plain.block, sse2.block) << "threshold, length " << n << " offset " << offset;
        }
    }
}

// ---- Channel rotation and masking ----

using RowKernel = void (*)(uint8_t*, int64_t, int32_t, int32_t, KernelVariant) noexcept;

// Widths around the vector step of five pixels: a single pixel, five (too few
// for a step), six (one step and one pixel), eleven and thirteen.
const int32_t kRowWidths[] = { 1, 5, 6, 11, 13 };
// 171 is not among the pixel values of the rotation test (0 to 38, 100 to 138 and 200 to 238), and
// each of the three channel masks would change it, so padding that is moved or masked shows up.
constexpr uint8_t kPadding = 0xAB;

TEST(PixelKernels, RotationsMoveEveryPixelsBytesAndLeaveThePadding)
{
    struct Case {
        const char* name;
        RowKernel kernel, inverse;
        // With { 1, 2, 0 } the pixel 0, 100, 200 becomes 100, 200, 0; { 2, 0, 1 } then turns it
        // back into 0, 100, 200.
        std::array<int, 3> from;
    };
    // Output byte k of a pixel takes input byte from[k].
    const Case cases[] = {
        { "Forward", RotateChannelsForward, RotateChannelsBackward, { 1, 2, 0 } },
        { "Backward", RotateChannelsBackward, RotateChannelsForward, { 2, 0, 1 } },
    };
    constexpr int32_t kHeight = 3;
    for (const Case& c : cases) {
        // The widths also give each possible amount of padding: one byte for 1, 5 and 13 pixels,
        // two for 6 and three for 11.
        for (int32_t width : kRowWidths) {
            for (KernelVariant v : kVariants) {
                SCOPED_TRACE(std::string(c.name) + " " + VariantName(v) + " width " + std::to_string(width));
                size_t const stride = Stride(width);
                std::vector<uint8_t> picture(stride * kHeight, kPadding);
                // All pixel bytes of a picture differ: y stays below 3, so 3 * x + y is unique,
                // and at x = 12 it reaches only 38, below the channel step of 100. A byte taken
                // from a wrong pixel, row or channel cannot pass by chance.
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        for (int k = 0; k < 3; ++k)
                            picture[y * stride + 3 * x + k] = uint8_t(100 * k + 3 * x + y);
                std::vector<uint8_t> const before = picture;
                c.kernel(picture.data(), int64_t(stride), width, kHeight, v);
                for (size_t i = 0; i < picture.size(); ++i) {
                    size_t const column = i % stride;
                    if (column >= 3 * size_t(width)) {
                        ASSERT_EQ(picture[i], kPadding) << "padding byte " << i;
                        continue;
                    }
                    // Position of the pixel's first byte, counted from the column because a stride
                    // need not be a multiple of 3. With 6 pixels and stride 20, byte 24 is column
                    // 4, its pixel starts at 23, and the forward rotation expects the old byte 25.
                    size_t const pixel = i - column % 3;
                    ASSERT_EQ(picture[i], before[pixel + c.from[column % 3]]) << "byte " << i;
                }
                c.inverse(picture.data(), int64_t(stride), width, kHeight, v);
                EXPECT_EQ(picture, before) << "the other rotation undoes it";
            }
        }
    }
}

TEST(PixelKernels, MaskChannelsMasksEveryPixelOfEveryRow)
{
    constexpr int32_t kHeight = 3;
    for (int32_t width : kRowWidths) {
        for (KernelVariant v : kVariants) {
            SCOPED_TRACE(std::string(VariantName(v)) + " width " + std::to_string(width));
            size_t const stride = Stride(width);
            std::vector<uint8_t> picture(stride * kHeight, kPadding);
            // With all bits set, each result byte is the mask itself.
            for (int32_t y = 0; y < kHeight; ++y)
                for (size_t i = 0; i < 3 * size_t(width); ++i)
                    picture[y * stride + i] = 0xFF;
            MaskChannels(picture.data(), int64_t(stride), width, kHeight, v);
            const uint8_t masks[3] = { 0x70, 0x70, 0xE0 };
            for (size_t i = 0; i < picture.size(); ++i) {
                size_t const column = i % stride;
                // The mask is chosen by column, so the pattern restarts in each row. At stride 20,
                // byte 20 is column 0 and takes the first mask, although 20 % 3 is 2.
                uint8_t const want = column < 3 * size_t(width) ? masks[column % 3] : kPadding;
                ASSERT_EQ(picture[i], want) << "byte " << i;
            }
        }
    }
}

TEST(PixelKernels, RowFormsAgreeAtEveryAlignmentAndWidth)
{
    std::mt19937 random(37);
    // Failure messages print only the index into this array, and the loop below has its length
    // written out as 3.
    const RowKernel kernels[] = { RotateChannelsForward, RotateChannelsBackward, MaskChannels };
    std::vector<int32_t> widths;
    for (int32_t w = 0; w <= 70; ++w)
        widths.push_back(w);
    widths.push_back(1001);
    constexpr int32_t kHeight = 3;
    for (int32_t width : widths) {
        // Padding between rows belongs to the run and is random here, so the comparison also
        // covers it; the padding after the last row does not exist in the buffer.
        size_t const run = PixelRunBytes(width, kHeight);
        for (size_t offset = 0; offset < 16; ++offset) {
            for (size_t k = 0; k < 3; ++k) {
                OffsetBuffer plain(run, offset), sse2(run, offset);
                FillRandom(plain.data(), run, random);
                sse2.block = plain.block;
                kernels[k](plain.data(), int64_t(Stride(width)), width, kHeight, KernelVariant::Plain);
                kernels[k](sse2.data(), int64_t(Stride(width)), width, kHeight, KernelVariant::Sse2);
                ASSERT_EQ(plain.block, sse2.block)
                    << "kernel " << k << " width " << width << " offset " << offset;
            }
        }
    }
}

// ---- Selective smoothing ----

// A 24-bit picture as a header and its pixel rows, for the smoothing kernel.
struct SmoothingPicture {
    std::array<uint8_t, 40> header {};
    std::vector<uint8_t> bits;
    size_t stride = 0;
    SmoothingPicture(int32_t width, int32_t height, uint8_t fill)
        : bits(Stride(width) * size_t(height), fill)
        , stride(Stride(width))
    {
        // The rows travel as a separate pointer, so the kernel can learn the picture's size only
        // from this header.
        InitDIB24Header(header.data(), width, height);
    }
    // Does no range check. Byte k follows the DIB order of blue, green, red, and y counts rows as
    // they are stored.
    uint8_t& At(int32_t x, int32_t y, int k) { return bits[size_t(y) * stride + 3 * size_t(x) + size_t(k)]; }
};

// Differs from every `want` in the smoothing table, so a centre that was never written cannot
// pass.
constexpr uint8_t kUntouched = 0x5A;

struct SmoothCase {
    const char* name;
    // The expected values follow from a neighbour weighing T minus its distance from the centre's
    // value, or 0 if that is negative, with the centre taking what is left of B. In
    // OneBrightNeighbourPulls the neighbour 200 weighs 255 - 100 = 155 and the centre 2040 - 1940
    // = 100.
    int32_t radius, threshold;
    uint8_t centre;
    std::vector<uint8_t> neighbours; // row by row around the centre, the centre left out
    uint8_t want;
};
// B = N x T with N = 8 (radius 1) or 24 (radius 2); the result is the
// weighted sum over B, rounded: weights that add up to B keep a flat level.
const SmoothCase kSmoothCases[] = {
    // Weight 1 for the three 101s, 0 for the 102s: (3 x 101 + 5 x 101) / 8 = 101.
    { "ThresholdOneWeighsOnlyEqualNeighbours", 1, 1, 101, { 101, 102, 101, 102, 102, 101, 102, 102 }, 101 },
    // All weights 10, B = 80: 8000 / 80 = 100.
    { "FlatPictureKeepsItsLevel", 1, 10, 100, std::vector<uint8_t>(8, 100), 100 },
    // White stays white.
    { "FlatWhiteStaysWhite", 1, 40, 255, std::vector<uint8_t>(8, 255), 255 },
    // No weight at all: the centre, 8 x 50 x 200 / 400 = 200.
    { "FarNeighboursGetNoWeight", 1, 50, 200, std::vector<uint8_t>(8, 0), 200 },
    // B = 2040; weights 7 x 255 + 155 = 1940:
    // (7 x 255 x 100 + 155 x 200 + 100 x 100) / 2040 = 107.6.
    { "OneBrightNeighbourPulls", 1, 255, 100, { 100, 100, 100, 100, 200, 100, 100, 100 }, 108 },
    { "RadiusTwoFlatPicture", 2, 1, 100, std::vector<uint8_t>(24, 100), 100 },
    // B = 6120; weights 23 x 255 + 155: (23 x 255 x 100 + 155 x 200 + 100 x 100) / 6120 = 102.5.
    { "RadiusTwoOneBrightNeighbour", 2, 255, 100,
        { 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 200, 100, 100, 100, 100, 100, 100, 100,
            100, 100, 100, 100 },
        103 },
};

void PrintTo(const SmoothCase& c, std::ostream* os) { *os << c.name; }

class SelectiveSmoothTable : public ::testing::TestWithParam<SmoothCase> { };

TEST_P(SelectiveSmoothTable, CentrePixelFollowsTheWeightedSum)
{
    const SmoothCase& c = GetParam();
    // The picture is exactly one window large, so the centre is the only pixel with a complete
    // window and the only one that may be written.
    int32_t const side = 2 * c.radius + 1;
    // The fill loop below reads one entry per pixel other than the centre, 8 or 24 in all, and
    // would run past a shorter list.
    ASSERT_EQ(c.neighbours.size(), size_t(side * side - 1));
    SmoothingPicture source(side, side, 0);
    size_t next = 0;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            bool const centre = x == c.radius && y == c.radius;
            // `next` stands still at the centre. With radius 1, entry 4 therefore lands on (2, 1),
            // directly right of the centre.
            uint8_t const value = centre ? c.centre : c.neighbours[next++];
            for (int k = 0; k < 3; ++k)
                source.At(x, y, k) = value;
        }
    for (KernelVariant v : kVariants) {
        SCOPED_TRACE(VariantName(v));
        SmoothingPicture destination(side, side, kUntouched);
        // The threshold comes before the radius here, the reverse of their order in SmoothCase.
        // Both are int32_t, so swapping them would compile without complaint.
        SelectiveSmooth24(source.header.data(), source.bits.data(), destination.header.data(),
            destination.bits.data(), c.threshold, c.radius, v);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                for (int k = 0; k < 3; ++k) {
                    bool const centre = x == c.radius && y == c.radius;
                    ASSERT_EQ(destination.At(x, y, k), centre ? c.want : kUntouched)
                        << "pixel " << x << "," << y << " byte " << k;
                }
    }
}
INSTANTIATE_TEST_SUITE_P(PixelKernels, SelectiveSmoothTable, ::testing::ValuesIn(kSmoothCases),
    [](const auto& info) { return std::string(info.param.name); });

// A 4 x 3 picture of 100s whose pixel (3, 1) has red 200: of the two interior
// pixels, only (2, 1) has it in its window, and only its red byte changes
// beyond the flat result (100, as in OneBrightNeighbourPulls: 108).
TEST(PixelKernels, SmoothingKeepsChannelsAndWindowsApart)
{
    for (KernelVariant v : kVariants) {
        SCOPED_TRACE(VariantName(v));
        SmoothingPicture source(4, 3, 100);
        source.At(3, 1, 2) = 200;
        SmoothingPicture destination(4, 3, kUntouched);
        SelectiveSmooth24(source.header.data(), source.bits.data(), destination.header.data(),
            destination.bits.data(), 255, 1, v);
        const uint8_t want[2][3] = { { 100, 100, 100 }, { 100, 100, 108 } };
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                for (int k = 0; k < 3; ++k) {
                    // `want` has entries for x = 1 and x = 2 only, so it may be indexed just when
                    // this is true.
                    bool const interior = y == 1 && (x == 1 || x == 2);
                    ASSERT_EQ(destination.At(x, y, k), interior ? want[x - 1][k] : kUntouched)
                        << "pixel " << x << "," << y << " byte " << k;
                }
    }
}

TEST(PixelKernels, SmoothingRadiusTwoLeavesTheTwoOuterRingsUntouched)
{
    constexpr int32_t kWidth = 9, kHeight = 7;
    std::mt19937 random(41);
    SmoothingPicture source(kWidth, kHeight, 0);
    FillRandom(source.bits.data(), source.bits.size(), random);
    for (KernelVariant v : kVariants) {
        SCOPED_TRACE(VariantName(v));
        // Two destinations prefilled differently: interior bytes must agree
        // (they were written), border bytes must keep their own fill.
        SmoothingPicture first(kWidth, kHeight, 0x00), second(kWidth, kHeight, 0xFF);
        for (SmoothingPicture* d : { &first, &second })
            SelectiveSmooth24(
                source.header.data(), source.bits.data(), d->header.data(), d->bits.data(), 40, 2, v);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                for (int k = 0; k < 3; ++k) {
                    // For radius 2 this leaves x from 2 to 6 and y from 2 to 4, 15 pixels in all.
                    bool const interior = y >= 2 && y < kHeight - 2 && x >= 2 && x < kWidth - 2;
                    if (interior) {
                        ASSERT_EQ(first.At(x, y, k), second.At(x, y, k)) << "pixel " << x << "," << y;
                    } else {
                        ASSERT_EQ(first.At(x, y, k), 0x00) << "pixel " << x << "," << y;
                        ASSERT_EQ(second.At(x, y, k), 0xFF) << "pixel " << x << "," << y;
                    }
                }
    }
}

TEST(PixelKernels, SmoothingRefusesWhatItCannotDo)
{
    struct Case {
        const char* name;
        int32_t radius, threshold, destinationWidth;
        bool wideSource;
    };
    // Each row departs in one respect from a valid call with radius 1, threshold 20 and two 24-bit
    // pictures of 6 x 6, so a failure points to a single condition.
    const Case cases[] = {
        { "RadiusZero", 0, 20, 6, false },
        { "RadiusThree", 3, 20, 6, false },
        { "ThresholdZero", 1, 0, 6, false },
        { "ThresholdAboveByte", 1, 256, 6, false },
        { "SizesDiffer", 1, 20, 7, false },
        { "NotTwentyFourBits", 1, 20, 6, true },
    };
    for (const Case& c : cases) {
        for (KernelVariant v : kVariants) {
            SCOPED_TRACE(std::string(c.name) + " " + VariantName(v));
            SmoothingPicture source(6, 6, 10);
            // The source holds only 10 and 200, and a window without this pixel would yield 10. A
            // kernel that ran in spite of the bad argument would thus overwrite the fill visibly.
            source.At(2, 2, 0) = 200;
            // The field is 16 bits wide, little-endian, and its high byte is 0 for a depth of 24,
            // so changing the low byte is enough.
            if (c.wideSource)
                source.header[14] = 32; // biBitCount
            SmoothingPicture destination(c.destinationWidth, 6, kUntouched);
            SelectiveSmooth24(source.header.data(), source.bits.data(), destination.header.data(),
                destination.bits.data(), c.threshold, c.radius, v);
            for (uint8_t b : destination.bits)
                ASSERT_EQ(b, kUntouched);
        }
    }
}

TEST(PixelKernels, SmoothingFormsAgreeAtEveryAlignmentAndWidth)
{
    std::mt19937 random(53);
    std::vector<int32_t> widths;
    for (int32_t w = 0; w <= 70; ++w)
        widths.push_back(w);
    widths.push_back(997);
    constexpr int32_t kHeight = 6;
    for (int32_t width : widths) {
        // SmoothingPicture is of no use here, since its rows include the last padding and cannot
        // be shifted. One header serves both sides because their sizes are equal.
        std::array<uint8_t, 40> header {};
        InitDIB24Header(header.data(), width, kHeight);
        size_t const run = PixelRunBytes(width, kHeight);
        for (int32_t radius : { 1, 2 }) {
            for (size_t offset = 0; offset < 16; ++offset) {
                OffsetBuffer source(run, offset);
                FillRandom(source.data(), run, random);
                // 5 and 16 have no common factor, so all offsets occur. The destination's never
                // equals the source's, as 4 * offset + 3 is odd and cannot be a multiple of 16.
                OffsetBuffer plain(run, (offset * 5 + 3) % 16), sse2(run, (offset * 5 + 3) % 16);
                FillRandom(plain.data(), run, random);
                sse2.block = plain.block;
                // Gives 1 to 255, exactly between the thresholds 0 and 256 that must be refused.
                int32_t const threshold = 1 + int32_t(random() % 255);
                SelectiveSmooth24(header.data(), source.data(), header.data(), plain.data(), threshold,
                    radius, KernelVariant::Plain);
                SelectiveSmooth24(header.data(), source.data(), header.data(), sse2.data(), threshold, radius,
                    KernelVariant::Sse2);
                ASSERT_EQ(plain.block, sse2.block) << "width " << width << " radius " << radius << " offset "
                                                   << offset << " threshold " << threshold;
            }
        }
    }
}

} // namespace
} // namespace vistrel
