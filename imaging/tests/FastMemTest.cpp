#include "imaging/FastMem.h"

#include "engine/services/PicturesService.h"
#include "imaging/ImagingServices.h"
#include "imaging/ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace vistrel {
namespace {

// Restores the user's fast-path option after a test changed it.
class FastPathOption {
public:
    explicit FastPathOption(bool on) : m_saved(TheProcessorFeatures().sseEnabled)
    {
        SetFastPathOption(TheProcessorFeatures(), on);
    }
    ~FastPathOption() { TheProcessorFeatures().sseEnabled = m_saved; }

private:
    uint8_t m_saved;
};

// Sizes around the streaming threshold (262144) and offsets that leave the
// destination and the source unaligned by different amounts, so that the
// head, the whole pages, the remaining chunks and the tail are all exercised.
const size_t kSizes[] = { 0, 1, 262143, 262144, 262161 };
struct Offsets { size_t destination; size_t source; };
const Offsets kOffsets[] = { { 0, 0 }, { 1, 3 }, { 7, 0 }, { 15, 9 } };
constexpr size_t kGuard = 64;

std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

TEST(FastMem, CopyAndZeroEqualMemcpyAndMemsetWithTheOptionOnAndOff)
{
    for (bool optionOn : { true, false }) {
        FastPathOption option(optionOn);
        EXPECT_EQ(IsFastPathEnabled() != 0, optionOn && TheProcessorFeatures().ssePresent);
        for (size_t size : kSizes) {
            for (Offsets off : kOffsets) {
                SCOPED_TRACE("option " + std::to_string(optionOn) + " size " + std::to_string(size) +
                             " offsets " + std::to_string(off.destination) + "/" + std::to_string(off.source));
                size_t const total = size + 2 * kGuard;
                std::vector<uint8_t> const source = Pattern(total, 7);
                std::vector<uint8_t> const before = Pattern(total, 11);

                std::vector<uint8_t> got = before;
                std::vector<uint8_t> want = before;
                FastMemCopy(got.data() + kGuard + off.destination, source.data() + off.source, size);
                std::memcpy(want.data() + kGuard + off.destination, source.data() + off.source, size);
                EXPECT_TRUE(got == want);

                got = before;
                StreamingMemCopy(got.data() + kGuard + off.destination, source.data() + off.source, size);
                EXPECT_TRUE(got == want);

                got = before;
                want = before;
                FastMemZero(got.data() + kGuard + off.destination, size);
                std::memset(want.data() + kGuard + off.destination, 0, size);
                EXPECT_TRUE(got == want);
            }
        }
    }
}

// A null block is refused before anything is written: with the fast path on
// and off, at a streaming size and a small one, and at the very end of the
// address space. Run in a child process, so that a store through the null
// pointer ends the child with a signal (or the sanitizer's report) and shows
// as a failed expectation here instead of taking the whole test program down.
TEST(FastMemDeathTest, ZeroOfANullBlockDoesNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (bool optionOn : { true, false }) {
                FastPathOption option(optionOn);
                for (size_t size : { size_t(1), size_t(63), kFastMemStreamingBytes, kFastMemStreamingBytes + 17 })
                    FastMemZero(nullptr, size);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A count of 0 writes nothing, not even at a valid address.
TEST(FastMem, ZeroOfNoBytesLeavesTheBlockAlone)
{
    for (bool optionOn : { true, false }) {
        FastPathOption option(optionOn);
        std::vector<uint8_t> bytes = Pattern(kGuard, 3);
        std::vector<uint8_t> const before = bytes;
        FastMemZero(bytes.data() + 1, 0);
        EXPECT_TRUE(bytes == before);
    }
}

TEST(ImagingServices, RegisteredPicturesServiceClearsWithFastMemZero)
{
    RegisterPicturesService(nullptr);
    PicturesService& fallback = Pictures();
    RegisterImagingServices();
    PicturesService& registered = Pictures();
    EXPECT_NE(&registered, &fallback);
    EXPECT_NE(typeid(registered), typeid(PicturesService));

    // A streaming-sized block at an unaligned address, cleared through the engine's door.
    FastPathOption option(true);
    std::vector<uint8_t> const before = Pattern(kFastMemStreamingBytes + 40, 3);
    std::vector<uint8_t> bytes = before;
    registered.FastMemZero(bytes.data() + 5, kFastMemStreamingBytes + 30);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bool const inside = i >= 5 && i < kFastMemStreamingBytes + 35;
        ASSERT_EQ(bytes[i], inside ? 0 : before[i]) << "byte " << i;
    }
    RegisterPicturesService(nullptr);
}

}  // namespace
}  // namespace vistrel
