// The comb and all-pass kernels over blocks that wrap their lines, against
// the plain per-sample loop, whether a block is run whole or in pieces.

#include "Dsp/ReverbLines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vistrel {
namespace {

    // The same seed gives the same values, so a failure can be repeated.
    std::vector<float> Noise(size_t n, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> sample(-1000.0f, 1000.0f);
        std::vector<float> v(n);
        for (float& x : v)
            x = sample(random);
        return v;
    }

    // Lengths 1, 7 and 64 wrap many times in 500 samples, 499 wraps once just before the end, and
    // 800 does not wrap at all. The results are compared with exact float equality, so a kernel
    // has to give the same rounding as the loop.
    TEST(ReverbLines, BlocksAgreeWithThePlainLoop)
    {
        std::vector<float> const x = Noise(500, 3);
        for (int32_t length : { 1, 7, 64, 499, 800 }) {
            for (int32_t piece : { 1, 13, 500 }) {
                SCOPED_TRACE(::testing::Message() << "length " << length << ", pieces of " << piece);
                // The plain loop.
                std::vector<float> combLine(size_t(length), 0.0f), allLine(size_t(length), 0.0f);
                std::vector<float> wantSum(x.size(), 0.0f), wantV(x);
                float lp = 0.0f;
                int32_t p = 0, q = 0;
                for (size_t i = 0; i < x.size(); ++i) {
                    // The value stored `length` samples ago is taken before its slot is
                    // overwritten; that order makes the delay a full line long.
                    float const t = combLine[size_t(p)];
                    lp = 0.75f * t + 0.25f * lp;
                    wantSum[i] += t;
                    combLine[size_t(p)] = x[i] - 0.9f * lp;
                    p = (p + 1) % length;
                    float const u = allLine[size_t(q)];
                    // The line takes the input here, before the next statement replaces wantV[i]
                    // with the output.
                    allLine[size_t(q)] = (wantV[i] + u) * 0.70710677f;
                    wantV[i] = u - wantV[i];
                    q = (q + 1) % length;
                }
                // The kernels, piece by piece.
                std::vector<float> comb(size_t(length), 0.0f), all(size_t(length), 0.0f);
                ReverbLine c { comb.data(), length, 0 }, a { all.data(), length, 0 };
                std::vector<float> sum(x.size(), 0.0f), v(x);
                float lowpass = 0.0f;
                for (size_t at = 0; at < x.size(); at += size_t(piece)) {
                    // The last piece is shorter when the size does not divide evenly: 38 pieces of
                    // 13 cover 494 samples and leave 6.
                    int32_t const n = int32_t(std::min(x.size() - at, size_t(piece)));
                    // The comb reads x and adds to sum, while the all-pass works in place on v.
                    // Line positions and the low-pass value carry over to the next piece, so the
                    // cutting must not show in the result.
                    DampedCombAdd(sum.data() + at, x.data() + at, n, c, lowpass, 0.75f, 0.9f);
                    AllPassRun(v.data() + at, n, a, 0.70710677f);
                }
                EXPECT_EQ(sum, wantSum);
                EXPECT_EQ(v, wantV);
                EXPECT_EQ(comb, combLine);
                EXPECT_EQ(c.position, p);
            }
        }
    }

    TEST(ReverbLines, ABankGivesTheValuesOfItsLinesInTurn)
    {
        std::vector<float> const x = Noise(700, 5);
        // Seven lines (a bank of six and one more), one of them silent.
        std::vector<int32_t> const lengths { 3, 64, 0, 257, 499, 1, 800 };
        float const gains[7] = { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.95f, 0.85f };
        for (int32_t piece : { 1, 97, 700 }) {
            SCOPED_TRACE(::testing::Message() << "pieces of " << piece);
            std::vector<std::vector<float>> wantMemory, gotMemory;
            std::vector<ReverbLine> want, got;
            for (int32_t length : lengths) {
                wantMemory.emplace_back(size_t(length), 0.0f);
                gotMemory.emplace_back(size_t(length), 0.0f);
            }
            for (size_t j = 0; j < lengths.size(); ++j) {
                want.push_back(ReverbLine { wantMemory[j].data(), lengths[j], 0 });
                got.push_back(ReverbLine { gotMemory[j].data(), lengths[j], 0 });
            }
            float wantLowpass[7] = {}, gotLowpass[7] = {};
            std::vector<float> wantSum(x.size(), 0.0f), gotSum(x.size(), 0.0f);
            for (size_t at = 0; at < x.size(); at += size_t(piece)) {
                int32_t const n = int32_t(std::min(x.size() - at, size_t(piece)));
                // The zero-length line is skipped in the reference, so the bank has to leave its
                // position and low-pass value at 0. The other lines are added in index order,
                // because float sums depend on the order and the comparison is exact.
                for (size_t j = 0; j < lengths.size(); ++j)
                    if (lengths[j] > 0)
                        DampedCombAdd(wantSum.data() + at, x.data() + at, n, want[j], wantLowpass[j], 0.75f, gains[j]);
                DampedCombBankAdd(gotSum.data() + at, x.data() + at, n, got.data(), gotLowpass, gains, 7, 0.75f);
            }
            EXPECT_EQ(gotSum, wantSum);
            EXPECT_EQ(gotMemory, wantMemory);
            for (size_t j = 0; j < lengths.size(); ++j) {
                EXPECT_EQ(got[j].position, want[j].position) << "line " << j;
                EXPECT_EQ(gotLowpass[j], wantLowpass[j]) << "line " << j;
            }
        }
    }

} // namespace
} // namespace vistrel
