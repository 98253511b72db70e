// The feedback echo's recirculating line, run on vectors where the tap lies
// far ahead, against the plain per-sample loop: loud input that saturates,
// tap steps on both sides of the vector runs' limit, rings that wrap, and
// blocks cut in pieces.

#include "Dsp/EchoKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vistrel {
namespace {

    // The recirculating line one sample at a time, as the echo defines it.
    void PlainRecirculation(std::vector<int16_t>& samples, std::vector<int16_t>& ring, int32_t& p, int32_t step,
        float wet, float normalisation)
    {
        int32_t const wetQ = int32_t(wet * 32767.0f);
        int32_t const normQ = int32_t(32767.0f / normalisation);
        int32_t const size = int32_t(ring.size());
        for (int16_t& sample : samples) {
            int32_t const x = sample;
            int32_t v = (x * normQ) >> 15;
            v += ring[size_t(p)];
            int32_t const tap = (p + step) % size;
            v = (v * wetQ) >> 15;
            int32_t const sum = ring[size_t(tap)] + v;
            if (sum > 32767 || sum < -32768)
                v = v > 0 ? 32767 : -32768;
            ring[size_t(tap)] = int16_t(std::clamp(v, -32768, 32767));
            sample = int16_t(std::clamp(x + ring[size_t(p)], -32768, 32767));
            p = (p + 1) % size;
        }
    }

    TEST(EchoKernels, RecirculationAgreesWithThePlainLoop)
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> loud(-32768, 32767);
        std::vector<int16_t> input(5000);
        for (int16_t& x : input)
            x = int16_t(loud(random));
        float const wet = 0.9f;
        // count 5 at maximum 5: the line recirculates; normalised by 1 + w + ... + w^4.
        float const normalisation = 1.0f + wet + wet * wet + wet * wet * wet + wet * wet * wet * wet;
        for (int32_t size : { 700, 1999 }) {
            for (int32_t delay : { 2, 40, 66, 67, 300, size - 64, size - 40 }) {
                for (int32_t piece : { 17, 5000 }) {
                    SCOPED_TRACE(::testing::Message()
                        << "ring " << size << ", delay " << delay << ", pieces of " << piece);
                    int32_t const step = std::clamp(delay - 2, 0, size - 1);
                    std::vector<int16_t> want(input), wantRing(size_t(size), 0);
                    int32_t p = 0;
                    PlainRecirculation(want, wantRing, p, step, wet, normalisation);

                    std::vector<int16_t> got(input), ringMemory(size_t(size), 0);
                    EchoRing<int16_t> ring { ringMemory.data(), size, 0 };
                    FeedbackEchoSettings const s { wet, delay, 5, 5 };
                    for (size_t at = 0; at < got.size(); at += size_t(piece))
                        FeedbackEcho(got.data() + at, int32_t(std::min(got.size() - at, size_t(piece))), ring, s);
                    EXPECT_EQ(got, want);
                    EXPECT_EQ(ringMemory, wantRing);
                    EXPECT_EQ(ring.position, p);
                }
            }
        }
    }

} // namespace
} // namespace vistrel
