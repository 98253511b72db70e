#include "imaging/ShrinkFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    constexpr double kShrinkStep = 1.04;
    constexpr double kShrinkLeast = 1.05;
    constexpr double kShrinkMost = 16.0;
    constexpr int kShrinkLobes = 4;
    // Weights are out of 4096: a row smoothed down the columns is kept in
    // 1/256 of a level, and smoothed across it is 2^20 x the level.
    constexpr int kShrinkWeightBits = 12;
    constexpr int32_t kShrinkWeightOne = 1 << kShrinkWeightBits;

    double ShrinkLanczos(double x)
    {
        if (x == 0)
            return 1;
        if (std::abs(x) >= kShrinkLobes)
            return 0;
        double const px = M_PI * x;
        return kShrinkLobes * std::sin(px) * std::sin(px / kShrinkLobes) / (px * px);
    }

    // The kernel of one axis: 2 x radius + 1 weights summing to kShrinkWeightOne;
    // a single weight for an axis left as it is.
    std::vector<int32_t> ShrinkKernel(int16_t steps)
    {
        if (steps <= 0)
            return { kShrinkWeightOne };
        double const shrink = ShrinkOfSteps(steps);
        int const radius = int(std::ceil(kShrinkLobes * shrink)) - 1;
        std::vector<double> w;
        double sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            w.push_back(ShrinkLanczos(i / shrink));
            sum += w.back();
        }
        std::vector<int32_t> weights;
        int32_t total = 0;
        for (double v : w) {
            weights.push_back(int32_t(std::lround(v / sum * kShrinkWeightOne)));
            total += weights.back();
        }
        // The rounding's remainder goes to the centre, so that an even area
        // keeps its level exactly.
        weights[size_t(radius)] += kShrinkWeightOne - total;
        return weights;
    }

    // Destination row `d` of `bytes` bytes from the source rows under the
    // kernel down the columns; `row` has room for the across kernel's radius
    // of pixels on either side. Built also for AVX2, which widens and
    // multiplies eight bytes at a time.
    __attribute__((target_clones("avx2", "default"))) void ShrinkSmoothRow(const uint8_t* const* rows,
        const int32_t* down, int32_t downTaps, const int32_t* across, int32_t acrossTaps, int32_t bytes,
        int32_t* sum, int32_t* row, uint8_t* d)
    {
        for (int32_t i = 0; i < bytes; ++i)
            sum[i] = 8;
        for (int32_t t = 0; t < downTaps; ++t) {
            int32_t const w = down[t];
            const uint8_t* s = rows[t];
            for (int32_t i = 0; i < bytes; ++i)
                sum[i] += w * s[i];
        }
        for (int32_t i = 0; i < bytes; ++i)
            row[i] = sum[i] >> 4;
        int32_t const radius = acrossTaps / 2;
        for (int32_t k = 1; k <= radius; ++k)
            for (int c = 0; c < 3; ++c) {
                row[-3 * k + c] = row[c];
                row[bytes - 3 + 3 * k + c] = row[bytes - 3 + c];
            }
        for (int32_t i = 0; i < bytes; ++i)
            sum[i] = 1 << 19;
        for (int32_t t = 0; t < acrossTaps; ++t) {
            int32_t const w = across[t];
            const int32_t* s = row + 3 * (t - radius);
            for (int32_t i = 0; i < bytes; ++i)
                sum[i] += w * s[i];
        }
        for (int32_t i = 0; i < bytes; ++i)
            d[i] = uint8_t(std::clamp(sum[i] >> 20, 0, 255));
    }

} // namespace

ShrinkFilter ShrinkFilterFor(double scaleX, double scaleY)
{
    auto steps = [](double scale) -> int16_t {
        if (!(scale > kShrinkLeast))
            return 0;
        scale = std::min(scale, kShrinkMost);
        return int16_t(std::max(1L, std::lround(std::log(scale) / std::log(kShrinkStep))));
    };
    return { steps(scaleX), steps(scaleY) };
}

double ShrinkOfSteps(int16_t steps) { return steps > 0 ? std::pow(kShrinkStep, steps) : 1.0; }

PackedDIB* ShrinkSmoothed(const PackedDIB* source, ShrinkFilter filter)
{
    if (!source || DIBBitCount(source) != 24)
        return nullptr;
    int32_t const width = DIBWidth(source), height = DIBHeight(source);
    if (width <= 0 || height <= 0)
        return nullptr;
    PackedDIB* out = nullptr;
    if (!AllocFrameDIB(out, width, height, 24))
        return nullptr;
    int64_t const stride = DIBRowStride(width, 24);
    int32_t const bytes = 3 * width;
    const uint8_t* from = PackedDIBPixels(source);
    uint8_t* to = PackedDIBPixels(out);

    std::vector<int32_t> const down = ShrinkKernel(filter.stepsY);
    std::vector<int32_t> const across = ShrinkKernel(filter.stepsX);
    int32_t const downRadius = int32_t(down.size() / 2);
    int32_t const acrossRadius = int32_t(across.size() / 2);
    int32_t const pad = 3 * acrossRadius;
    // One row smoothed down the columns, in 1/256 of a level, with its
    // first and last pixel repeated `acrossRadius` times on either side.
    std::vector<int32_t> padded(size_t(bytes + 2 * pad));
    std::vector<int32_t> sum(static_cast<size_t>(bytes));
    std::vector<const uint8_t*> rows(down.size());
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t t = 0; t < int32_t(down.size()); ++t)
            rows[size_t(t)] = from + int64_t(std::clamp(y + t - downRadius, 0, height - 1)) * stride;
        ShrinkSmoothRow(rows.data(), down.data(), int32_t(down.size()), across.data(), int32_t(across.size()),
            bytes, sum.data(), padded.data() + pad, to + int64_t(y) * stride);
        std::memset(to + int64_t(y) * stride + bytes, 0, size_t(stride - bytes));
    }
    return out;
}

} // namespace vistrel
