#include "imaging/EffectKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vistrel {
namespace {

// Run lengths around the 16- and 32-byte groups, and a 1080p frame's pixel rows.
constexpr size_t kLengths[] = { 0, 1, 15, 16, 17, 31, 33, 250, 4099, 1920 * 3 * 1080 };

// Runs starting `offset` bytes into an exactly sized block, so that the
// sanitizer sees any access past the end, filled with random bytes.
std::vector<uint8_t> RandomBlock(size_t offset, size_t length, std::mt19937& random)
{
    std::vector<uint8_t> block(offset + length);
    for (uint8_t& b : block)
        b = uint8_t(random());
    return block;
}

// Both forms against the formula of each byte, at every start offset within
// a group (lengths capped to keep the big run to two offsets).
template <class Kernel, class Formula>
void CheckBothForms(Kernel kernel, Formula formula, std::mt19937& random)
{
    for (size_t length : kLengths) {
        for (size_t offset = 0; offset < 16; offset += length > 100000 ? 9 : 1) {
            std::vector<uint8_t> const source = RandomBlock(offset, length, random);
            std::vector<uint8_t> const copy = RandomBlock(offset, length, random);
            std::vector<uint8_t> plain = source, sse2 = source;
            kernel(plain.data() + offset, copy.data() + offset, length, KernelVariant::Plain);
            kernel(sse2.data() + offset, copy.data() + offset, length, KernelVariant::Sse2);
            ASSERT_EQ(plain, sse2) << "length " << length << " offset " << offset;
            for (size_t i = offset; i < offset + length; i += 1 + length / 5000)
                ASSERT_EQ(plain[i], formula(source[i], copy[i])) << "byte " << i;
        }
    }
}

TEST(EffectKernels, ScaleBytesFormsAgreeAtEveryFactor)
{
    std::mt19937 random(7);
    for (int32_t factor : { 0, 1, 127, 128, 200, 254, 255, 256 })
        CheckBothForms(
            [factor](uint8_t* bits, const uint8_t*, size_t n, KernelVariant v) { ScaleBytes(bits, n, factor, v); },
            [factor](uint8_t b, uint8_t) { return uint8_t((b * factor + 128) / 256); }, random);
}

TEST(EffectKernels, BlendBytesFormsAgreeAtEveryShare)
{
    std::mt19937 random(11);
    for (int32_t share : { 0, 1, 16383, 16384, 32766, 32767 })
        CheckBothForms([share](uint8_t* bits, const uint8_t* copy, size_t n,
                           KernelVariant v) { BlendBytes(bits, copy, n, share, v); },
            [share](uint8_t d, uint8_t c) { return uint8_t((c * (32767 - share) + d * share) / 32768); }, random);
}

TEST(EffectKernels, InvertBytesFormsAgree)
{
    std::mt19937 random(13);
    CheckBothForms([](uint8_t* bits, const uint8_t*, size_t n, KernelVariant v) { InvertBytes(bits, n, v); },
        [](uint8_t b, uint8_t) { return uint8_t(255 - b); }, random);
}

TEST(EffectKernels, ValuesOutsideTheirRangesAreClamped)
{
    std::vector<uint8_t> bytes(40, 200), copy(40, 100);
    for (KernelVariant v : { KernelVariant::Plain, KernelVariant::Sse2 }) {
        std::vector<uint8_t> scaled = bytes;
        ScaleBytes(scaled.data(), scaled.size(), 300, v);
        EXPECT_EQ(scaled, std::vector<uint8_t>(40, 200)); // 256: kept
        ScaleBytes(scaled.data(), scaled.size(), 255, v);
        EXPECT_EQ(scaled, std::vector<uint8_t>(40, 199)); // 200 x 255 / 256 = 199.2
        ScaleBytes(scaled.data(), scaled.size(), -5, v);
        EXPECT_EQ(scaled, std::vector<uint8_t>(40, 0));
        std::vector<uint8_t> blended = bytes;
        BlendBytes(blended.data(), copy.data(), blended.size(), 40000, v);
        EXPECT_EQ(blended, std::vector<uint8_t>(40, 199)); // 200 x 32767 / 32768
        BlendBytes(blended.data(), copy.data(), blended.size(), -1, v);
        EXPECT_EQ(blended, std::vector<uint8_t>(40, 99)); // 100 x 32767 / 32768
    }
}

} // namespace
} // namespace vistrel
