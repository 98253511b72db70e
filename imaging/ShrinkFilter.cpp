#include "imaging/ShrinkFilter.h"

#include "imaging/ProcessorFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define VISTREL_SHRINK_X86 1
#include <immintrin.h>
#endif

namespace vistrel {

namespace {

    constexpr double kShrinkStep = 1.04;
    constexpr double kShrinkLeast = 1.05;
    constexpr double kShrinkMost = 16.0;
    constexpr int kShrinkLobes = 4;
    // Weights are out of 4096: a row smoothed down the columns is kept in
    // 1/64 of a level (16 bits), and smoothed across it is 2^18 x the level.
    constexpr int kShrinkWeightBits = 12;
    constexpr int32_t kShrinkWeightOne = 1 << kShrinkWeightBits;
    constexpr int kShrinkDownShift = 6;
    constexpr int kShrinkAcrossShift = kShrinkWeightBits + kShrinkWeightBits - kShrinkDownShift;

    double ShrinkLanczos(double x)
    {
        if (x == 0)
            return 1;
        if (std::abs(x) >= kShrinkLobes)
            return 0;
        double const px = M_PI * x;
        return kShrinkLobes * std::sin(px) * std::sin(px / kShrinkLobes) / (px * px);
    }

    // The lift for the two-tap placement. Interpolating between two pixels
    // at a fraction t keeps (1 - t) + t e^-iw of a frequency w; the
    // pre-filter that, averaged over t, brings that nearest to the exact
    // shift is 6 (1 - cos w) / (w^2 (2 + cos w)): 1.05 at w = pi/4, 1.22 at
    // pi/2. The second difference [-1, 2, -1] times a, 1 + 2a (1 - cos w),
    // follows it over the band a shrink keeps when a is about 0.1. It is
    // put through the low-pass twice, so that it lifts only what the
    // low-pass keeps: what the low-pass lets through beyond the frame's
    // spacing, which folds back, is not raised. Cut to the low-pass's reach
    // and a pixel either side, it costs two taps.
    constexpr double kPlacementLift = 0.1;

    // The kernel of one axis: 2 x radius + 1 weights summing to kShrinkWeightOne;
    // a single weight for an axis left as it is and not lifted.
    std::vector<int32_t> ShrinkKernel(int16_t steps, bool lifted)
    {
        if (steps <= 0 && !lifted)
            return { kShrinkWeightOne };
        std::vector<double> w { 1.0 };
        if (steps > 0) {
            double const shrink = ShrinkOfSteps(steps);
            int const radius = int(std::ceil(kShrinkLobes * shrink)) - 1;
            w.clear();
            double sum = 0;
            for (int i = -radius; i <= radius; ++i) {
                w.push_back(ShrinkLanczos(i / shrink));
                sum += w.back();
            }
            for (double& v : w)
                v /= sum;
        }
        if (lifted) {
            // w, w * w and [-1, 2, -1] * w * w about their middles.
            int const radius = int(w.size()) / 2;
            std::vector<double> twice(2 * w.size() - 1, 0.0);
            for (size_t i = 0; i < w.size(); ++i)
                for (size_t j = 0; j < w.size(); ++j)
                    twice[i + j] += w[i] * w[j];
            int const twiceRadius = 2 * radius;
            auto at = [&](int k) {
                return k >= -twiceRadius && k <= twiceRadius ? twice[size_t(k + twiceRadius)] : 0.0;
            };
            double const a = kPlacementLift;
            std::vector<double> l(w.size() + 2, 0.0);
            double sum = 0;
            for (int k = -radius - 1; k <= radius + 1; ++k) {
                double const own = k >= -radius && k <= radius ? w[size_t(k + radius)] : 0.0;
                l[size_t(k + radius + 1)] = own + a * (2 * at(k) - at(k - 1) - at(k + 1));
                sum += l[size_t(k + radius + 1)];
            }
            for (double& v : l)
                v /= sum;
            w = std::move(l);
        }
        std::vector<int32_t> weights;
        int32_t total = 0;
        for (double v : w) {
            weights.push_back(int32_t(std::lround(v * kShrinkWeightOne)));
            total += weights.back();
        }
        // The rounding's remainder goes to the centre, so that an even area
        // keeps its level exactly.
        weights[weights.size() / 2] += kShrinkWeightOne - total;
        return weights;
    }

    // The kernel's taps in pairs, each pair's two weights as the low and the
    // high half of one word (an odd kernel's last pair has a zero weight), for
    // the 16-bit multiply-adds that add two products at a time.
    std::vector<int32_t> ShrinkPairs(const std::vector<int32_t>& weights)
    {
        std::vector<int32_t> pairs;
        for (size_t t = 0; t < weights.size(); t += 2) {
            int32_t const high = t + 1 < weights.size() ? weights[t + 1] : 0;
            pairs.push_back(int32_t(uint32_t(uint16_t(weights[t])) | uint32_t(high) << 16));
        }
        return pairs;
    }

    // Bytes [from, to) of one row smoothed down the columns, in 1/64 of a
    // level: the kernel's overshoot (a few per cent) stays well inside 16 bits.
    void ShrinkDownPlain(
        const uint8_t* const* rows, const int32_t* down, int32_t taps, int32_t from, int32_t to, int16_t* row)
    {
        for (int32_t i = from; i < to; ++i) {
            int32_t sum = 1 << (kShrinkDownShift - 1);
            for (int32_t t = 0; t < taps; ++t)
                sum += down[t] * rows[t][i];
            row[i] = int16_t(sum >> kShrinkDownShift);
        }
    }

    // Bytes [from, to) of the destination row from the row smoothed down the
    // columns, whose pixels three bytes apart are the same colour's.
    void ShrinkAcrossPlain(
        const int16_t* row, const int32_t* across, int32_t taps, int32_t from, int32_t to, uint8_t* d)
    {
        int32_t const radius = taps / 2;
        for (int32_t i = from; i < to; ++i) {
            int32_t sum = 1 << (kShrinkAcrossShift - 1);
            for (int32_t t = 0; t < taps; ++t)
                sum += across[t] * row[i + 3 * (t - radius)];
            d[i] = uint8_t(std::clamp(sum >> kShrinkAcrossShift, 0, 255));
        }
    }

#if defined(VISTREL_SHRINK_X86)
    // 32 bytes at a time; two source rows' bytes interleaved as words meet a
    // pair of weights in one multiply-add. The sums are those of the plain
    // path exactly.
    __attribute__((target("avx2"))) int32_t ShrinkDownAvx2(
        const uint8_t* const* rows, const int32_t* pairs, int32_t pairCount, int32_t bytes, int16_t* row)
    {
        __m256i const zero = _mm256_setzero_si256();
        __m256i const half = _mm256_set1_epi32(1 << (kShrinkDownShift - 1));
        int32_t i = 0;
        for (; i + 32 <= bytes; i += 32) {
            __m256i s0 = half, s1 = half, s2 = half, s3 = half;
            for (int32_t p = 0; p < pairCount; ++p) {
                __m256i const w = _mm256_set1_epi32(pairs[p]);
                __m256i const a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p] + i));
                __m256i const b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * p + 1] + i));
                __m256i const lo = _mm256_unpacklo_epi8(a, b);
                __m256i const hi = _mm256_unpackhi_epi8(a, b);
                s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
                s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
                s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
                s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
            }
            // Per 128-bit half, s0..s3 hold bytes 0-3, 4-7, 8-11, 12-15.
            __m256i const first = _mm256_packs_epi32(
                _mm256_srai_epi32(s0, kShrinkDownShift), _mm256_srai_epi32(s1, kShrinkDownShift));
            __m256i const second = _mm256_packs_epi32(
                _mm256_srai_epi32(s2, kShrinkDownShift), _mm256_srai_epi32(s3, kShrinkDownShift));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(row + i), _mm256_permute2x128_si256(first, second, 0x20));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(row + i + 16), _mm256_permute2x128_si256(first, second, 0x31));
        }
        return i;
    }

    __attribute__((target("avx2"))) int32_t ShrinkAcrossAvx2(const int16_t* row, const int32_t* pairs,
        int32_t pairCount, int32_t radius, int32_t bytes, uint8_t* d)
    {
        __m256i const half = _mm256_set1_epi32(1 << (kShrinkAcrossShift - 1));
        int32_t i = 0;
        for (; i + 32 <= bytes; i += 32) {
            __m256i s0 = half, s1 = half, s2 = half, s3 = half;
            for (int32_t p = 0; p < pairCount; ++p) {
                __m256i const w = _mm256_set1_epi32(pairs[p]);
                const int16_t* at = row + i + 3 * (2 * p - radius);
                __m256i const a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
                __m256i const b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3));
                __m256i const a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 16));
                __m256i const b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 19));
                s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a0, b0), w));
                s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a0, b0), w));
                s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(a1, b1), w));
                s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(a1, b1), w));
            }
            __m256i const first = _mm256_packs_epi32(
                _mm256_srai_epi32(s0, kShrinkAcrossShift), _mm256_srai_epi32(s1, kShrinkAcrossShift));
            __m256i const second = _mm256_packs_epi32(
                _mm256_srai_epi32(s2, kShrinkAcrossShift), _mm256_srai_epi32(s3, kShrinkAcrossShift));
            __m256i const bytes32 = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), bytes32);
        }
        return i;
    }

    // A kernel whose weights mirror about its middle (as the Lanczos kernel
    // and its lift do) takes each pair of mirrored taps with one product:
    // the two values are added first. Its halves as the multiply-adds take
    // them: the sums of taps t and taps - 1 - t, t from 0, then the middle
    // tap alone, in pairs of weights (the last pair's second weight 0 when
    // their count is odd). Empty for a kernel that does not mirror.
    std::vector<int32_t> ShrinkFoldedPairs(const std::vector<int32_t>& weights)
    {
        size_t const taps = weights.size();
        if (taps % 2 == 0)
            return {};
        for (size_t t = 0; t < taps / 2; ++t)
            if (weights[t] != weights[taps - 1 - t])
                return {};
        std::vector<int32_t> half(weights.begin(), weights.begin() + std::ptrdiff_t(taps / 2 + 1));
        return ShrinkPairs(half);
    }

    // Sum `s` of the mirrored rows of a kernel of `taps` rows (the middle
    // row alone), bytes i to i + 31 as words: bytes 0-7 and 16-23 in `lo`,
    // 8-15 and 24-31 in `hi`, as the byte unpacks lay them; zero past the
    // middle.
    __attribute__((target("avx2"))) inline void FoldedRows(
        const uint8_t* const* rows, int32_t taps, int32_t s, int32_t i, __m256i& lo, __m256i& hi)
    {
        int32_t const middle = taps / 2;
        __m256i const zero = _mm256_setzero_si256();
        if (s > middle) {
            lo = hi = zero;
            return;
        }
        __m256i const a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[s] + i));
        if (s == middle) {
            lo = _mm256_unpacklo_epi8(a, zero);
            hi = _mm256_unpackhi_epi8(a, zero);
            return;
        }
        __m256i const b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[taps - 1 - s] + i));
        __m256i const ones = _mm256_set1_epi8(1);
        lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), ones);
        hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), ones);
    }

    // Sum `s` of the mirrored values of a row for a kernel of `taps` taps,
    // less `bias` (the middle value alone, as it is), for bytes i to i + 15
    // in `lo` and i + 16 to i + 31 in `hi`; zero past the middle.
    __attribute__((target("avx2"))) inline void FoldedValues(
        const int16_t* row, int32_t taps, __m256i bias, int32_t s, int32_t i, __m256i& lo, __m256i& hi)
    {
        int32_t const middle = taps / 2;
        if (s > middle) {
            lo = hi = _mm256_setzero_si256();
            return;
        }
        const int16_t* left = row + i + 3 * (s - middle);
        lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left));
        hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + 16));
        if (s == middle)
            return;
        const int16_t* right = row + i + 3 * (middle - s);
        lo = _mm256_sub_epi16(
            _mm256_add_epi16(lo, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right))), bias);
        hi = _mm256_sub_epi16(
            _mm256_add_epi16(hi, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + 16))), bias);
    }

    // ShrinkDownAvx2 for a mirrored kernel of `taps` rows (odd) with the
    // folded pairs of ShrinkFoldedPairs: the bytes of two mirrored rows are
    // added as words by one multiply-add with ones, and two such sums meet a
    // pair of weights in one multiply-add. The same sums exactly.
    // `ahead` is the source row the next row brings under the kernel: it is
    // fetched into the cache meanwhile (among so many rows read at once the
    // processor's own fetching ahead does not find it).
    __attribute__((target("avx2"))) int32_t ShrinkDownFoldedAvx2(const uint8_t* const* rows, const int32_t* folded,
        int32_t taps, const uint8_t* ahead, int32_t bytes, int16_t* row)
    {
        __m256i const half = _mm256_set1_epi32(1 << (kShrinkDownShift - 1));
        int32_t const sums = taps / 2 + 1;
        int32_t i = 0;
        for (; i + 32 <= bytes; i += 32) {
            _mm_prefetch(reinterpret_cast<const char*>(ahead + i), _MM_HINT_T0);
            __m256i s0 = half, s1 = half, s2 = half, s3 = half;
            for (int32_t p = 0; 2 * p < sums; ++p) {
                __m256i const w = _mm256_set1_epi32(folded[p]);
                __m256i aLo, aHi, bLo, bHi;
                FoldedRows(rows, taps, 2 * p, i, aLo, aHi);
                FoldedRows(rows, taps, 2 * p + 1, i, bLo, bHi);
                s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(aLo, bLo), w));
                s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(aLo, bLo), w));
                s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(aHi, bHi), w));
                s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(aHi, bHi), w));
            }
            __m256i const first = _mm256_packs_epi32(
                _mm256_srai_epi32(s0, kShrinkDownShift), _mm256_srai_epi32(s1, kShrinkDownShift));
            __m256i const second = _mm256_packs_epi32(
                _mm256_srai_epi32(s2, kShrinkDownShift), _mm256_srai_epi32(s3, kShrinkDownShift));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(row + i), _mm256_permute2x128_si256(first, second, 0x20));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(row + i + 16), _mm256_permute2x128_si256(first, second, 0x31));
        }
        return i;
    }

    // ShrinkAcrossAvx2 for a mirrored kernel (odd `taps`, folded pairs as
    // above). Two mirrored values of the row are added as words less
    // `bias`, which keeps every such sum inside 16 bits when the row's
    // values lie within `bias` / 2 +- 16383 (the caller's check); the bias's
    // share of the sum is added back at the start. The same sums exactly.
    __attribute__((target("avx2"))) int32_t ShrinkAcrossFoldedAvx2(const int16_t* row, const int32_t* folded,
        int32_t taps, int32_t bias, int32_t biasShare, int32_t bytes, uint8_t* d)
    {
        __m256i const start = _mm256_set1_epi32((1 << (kShrinkAcrossShift - 1)) + biasShare);
        __m256i const biasWords = _mm256_set1_epi16(int16_t(bias));
        int32_t const sums = taps / 2 + 1;
        int32_t i = 0;
        for (; i + 32 <= bytes; i += 32) {
            __m256i s0 = start, s1 = start, s2 = start, s3 = start;
            for (int32_t p = 0; 2 * p < sums; ++p) {
                __m256i const w = _mm256_set1_epi32(folded[p]);
                __m256i aLo, aHi, bLo, bHi;
                FoldedValues(row, taps, biasWords, 2 * p, i, aLo, aHi);
                FoldedValues(row, taps, biasWords, 2 * p + 1, i, bLo, bHi);
                s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(aLo, bLo), w));
                s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(aLo, bLo), w));
                s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(aHi, bHi), w));
                s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(aHi, bHi), w));
            }
            __m256i const first = _mm256_packs_epi32(
                _mm256_srai_epi32(s0, kShrinkAcrossShift), _mm256_srai_epi32(s1, kShrinkAcrossShift));
            __m256i const second = _mm256_packs_epi32(
                _mm256_srai_epi32(s2, kShrinkAcrossShift), _mm256_srai_epi32(s3, kShrinkAcrossShift));
            __m256i const bytes32 = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), bytes32);
        }
        return i;
    }
#endif

} // namespace

bool ShrinkSmoothingRunnable(ShrinkSmoothing smoothing) noexcept
{
    switch (smoothing) {
    case ShrinkSmoothing::Plain: return true;
#if defined(VISTREL_SHRINK_X86)
    case ShrinkSmoothing::Avx2: return __builtin_cpu_supports("avx2");
#else
    default: return false;
#endif
    }
    return false;
}

ShrinkSmoothing BestShrinkSmoothing() noexcept
{
    return Sse2KernelsAllowed() && ShrinkSmoothingRunnable(ShrinkSmoothing::Avx2) ? ShrinkSmoothing::Avx2
                                                                                   : ShrinkSmoothing::Plain;
}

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

ShrinkFilter ShrinkFilterAlike(double scaleX, double scaleY)
{
    ShrinkFilter f = ShrinkFilterFor(scaleX, scaleY);
    if (f.stepsX > 0 && f.stepsY > 0 && scaleX < kShrinkMost && scaleY < kShrinkMost) {
        long const apart = std::lround(std::log(scaleY / scaleX) / std::log(kShrinkStep));
        long const most = std::lround(std::log(kShrinkMost) / std::log(kShrinkStep));
        f.stepsY = int16_t(std::clamp(f.stepsX + apart, 1L, most));
    }
    return f;
}

double ShrinkOfSteps(int16_t steps) { return steps > 0 ? std::pow(kShrinkStep, steps) : 1.0; }

PackedDIB* ShrinkSmoothed(const PackedDIB* source, ShrinkFilter filter, ShrinkSmoothing smoothing)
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

    std::vector<int32_t> const down = ShrinkKernel(filter.stepsY, filter.forPlacement);
    std::vector<int32_t> const across = ShrinkKernel(filter.stepsX, filter.forPlacement);
    std::vector<int32_t> const downPairs = ShrinkPairs(down);
    std::vector<int32_t> const acrossPairs = ShrinkPairs(across);
    int32_t const downTaps = int32_t(down.size()), acrossTaps = int32_t(across.size());
    int32_t const downRadius = downTaps / 2;
    int32_t const acrossRadius = acrossTaps / 2;
    // One pixel beyond the across kernel's reach, for an odd kernel's last
    // pair, whose second weight is zero.
    int32_t const pad = 3 * acrossRadius + 3;
    // One row smoothed down the columns, with its first and last pixel
    // repeated `acrossRadius` + 1 times on either side.
    std::vector<int16_t> padded(size_t(bytes + 2 * pad));
    int16_t* row = padded.data() + pad;
    // The rows under the down kernel, the last one twice for an odd kernel's
    // last pair.
    std::vector<const uint8_t*> rows(size_t(downTaps + 1));
    bool const wide = smoothing == ShrinkSmoothing::Avx2 && ShrinkSmoothingRunnable(smoothing);
#if defined(VISTREL_SHRINK_X86)
    // Mirrored kernels (every kernel ShrinkKernel makes, unless a rounding
    // breaks the mirror) take half the products.
    std::vector<int32_t> const downFolded = ShrinkFoldedPairs(down);
    std::vector<int32_t> const acrossFolded = ShrinkFoldedPairs(across);
    // The range of a row smoothed down the columns, and the bias that keeps
    // the sum of two of its values inside 16 bits where that range allows.
    int32_t positive = 0, negative = 0;
    for (int32_t w : down)
        (w > 0 ? positive : negative) += std::abs(w);
    int32_t const rowMost = (255 * positive + (1 << (kShrinkDownShift - 1))) >> kShrinkDownShift;
    int32_t const rowLeast = (-255 * negative + (1 << (kShrinkDownShift - 1))) >> kShrinkDownShift;
    bool const acrossFolds = !acrossFolded.empty() && rowMost - rowLeast <= INT16_MAX && rowMost <= INT16_MAX
        && rowLeast >= INT16_MIN;
    int32_t const bias = rowMost + rowLeast;
    int32_t biasShare = 0;
    for (int32_t t = 0; t < acrossTaps / 2; ++t)
        biasShare += bias * across[size_t(t)];
#endif
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t t = 0; t < downTaps; ++t)
            rows[size_t(t)] = from + int64_t(std::clamp(y + t - downRadius, 0, height - 1)) * stride;
        rows[size_t(downTaps)] = rows[size_t(downTaps - 1)];
        uint8_t* d = to + int64_t(y) * stride;
        int32_t downDone = 0, acrossDone = 0;
#if defined(VISTREL_SHRINK_X86)
        if (wide && !downFolded.empty())
            downDone = ShrinkDownFoldedAvx2(rows.data(), downFolded.data(), downTaps,
                from + int64_t(std::min(y + downTaps - downRadius, height - 1)) * stride, bytes, row);
        else if (wide)
            downDone = ShrinkDownAvx2(rows.data(), downPairs.data(), int32_t(downPairs.size()), bytes, row);
#endif
        ShrinkDownPlain(rows.data(), down.data(), downTaps, downDone, bytes, row);
        for (int32_t k = 1; k <= acrossRadius + 1; ++k)
            for (int c = 0; c < 3; ++c) {
                row[-3 * k + c] = row[c];
                row[bytes - 3 + 3 * k + c] = row[bytes - 3 + c];
            }
#if defined(VISTREL_SHRINK_X86)
        if (wide && acrossFolds)
            acrossDone
                = ShrinkAcrossFoldedAvx2(row, acrossFolded.data(), acrossTaps, bias, biasShare, bytes, d);
        else if (wide)
            acrossDone = ShrinkAcrossAvx2(
                row, acrossPairs.data(), int32_t(acrossPairs.size()), acrossRadius, bytes, d);
#endif
        ShrinkAcrossPlain(row, across.data(), acrossTaps, acrossDone, bytes, d);
        std::memset(d + bytes, 0, size_t(stride - bytes));
    }
    (void)wide;
    return out;
}

} // namespace vistrel
