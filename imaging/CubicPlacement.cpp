#include "imaging/CubicPlacement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define VISTREL_CUBIC_X86 1
#include <immintrin.h>
#endif

namespace vistrel {

namespace {

    // Weights across are out of 64 (they fit a signed byte with room to spare),
    // down out of 16384; the rounding shift after both is 6 + 14 bits.
    constexpr int32_t kAcrossOne = 64;
    constexpr int32_t kDownOne = 16384;
    constexpr int32_t kShift = 20;
    // A filtered row holds four words per destination column: blue, green, red
    // and an unused one.
    constexpr int32_t kWordsPerColumn = 4;

    struct Scratch {
        std::vector<int32_t> tap; ///< 4 per column: the source pixel of each tap, clamped
        std::vector<int8_t> weight; ///< 4 per column, out of 64
        std::vector<int32_t> base; ///< byte offset of the first tap, for the vector form
        std::vector<uint8_t> byteWeights; ///< 16 per column: the weights as the vector form lays its bytes
        std::vector<uint16_t> cover; ///< covered share per column, 0..256
        std::vector<int16_t> rows[4];
        int32_t rowIndex[4] = { INT_MIN, INT_MIN, INT_MIN, INT_MIN };
        std::vector<uint8_t> line;
    };

    Scratch& ThreadScratch()
    {
        thread_local Scratch scratch;
        return scratch;
    }

    template <typename T> void Reserve(std::vector<T>& v, size_t n)
    {
        if (v.size() < n)
            v.resize(n);
    }

    // Keys' cubic with a = -0.5.
    double Keys(double x)
    {
        constexpr double a = -0.5;
        x = std::fabs(x);
        if (x <= 1.0)
            return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
        if (x < 2.0)
            return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
        return 0.0;
    }

    // The four weights of a sample `t` (0 <= t < 1) past its left tap's
    // neighbour, out of `one`, summing to `one` exactly: what rounding leaves
    // goes to the largest.
    void TapWeights(double t, int32_t one, int32_t out[4])
    {
        int32_t sum = 0, largest = 0;
        for (int k = 0; k < 4; ++k) {
            out[k] = int32_t(std::lround(Keys(t + 1.0 - k) * one));
            sum += out[k];
            if (out[k] > out[largest])
                largest = k;
        }
        out[largest] += one - sum;
    }

    // The share of the unit interval [i, i + 1) that [a, b) covers, 0..256.
    inline uint16_t Cover(int32_t i, double a, double b)
    {
        double const c = std::min(double(i + 1), b) - std::max(double(i), a);
        return uint16_t(std::clamp(std::lround(c * 256.0), 0L, 256L));
    }

    inline uint8_t CoverBlend(int32_t value, int32_t old, int32_t cover)
    {
        return uint8_t((value * cover + old * (256 - cover) + 128) >> 8);
    }

    void AcrossColumnPlain(const Scratch& s, const uint8_t* row, int32_t i, int16_t* out)
    {
        const int32_t* tap = s.tap.data() + size_t(i) * 4;
        const int8_t* w = s.weight.data() + size_t(i) * 4;
        for (int c = 0; c < 3; ++c) {
            int32_t sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += w[k] * row[tap[k] * 3 + c];
            out[int64_t(i) * kWordsPerColumn + c] = int16_t(sum);
        }
        out[int64_t(i) * kWordsPerColumn + 3] = 0;
    }

    void DownPlain(
        const int16_t* const rows[4], const int32_t w[4], uint8_t* line, int32_t from, int32_t columns)
    {
        for (int32_t i = from; i < columns; ++i)
            for (int c = 0; c < 3; ++c) {
                int64_t const at = int64_t(i) * kWordsPerColumn + c;
                int32_t const sum
                    = w[0] * rows[0][at] + w[1] * rows[1][at] + w[2] * rows[2][at] + w[3] * rows[3][at];
                line[i * 3 + c] = uint8_t(std::clamp((sum + (1 << (kShift - 1))) >> kShift, 0, 255));
            }
    }

#if defined(VISTREL_CUBIC_X86)

    // Two columns of a row, a and b: each column's 16 source bytes from its
    // first tap hold its four pixels; they are shuffled into pairs of taps per
    // channel and weighted.
    __attribute__((target("avx2"))) inline __m256i AcrossTwo256(
        const Scratch& s, const uint8_t* row, int32_t a, int32_t b, __m256i order)
    {
        const uint8_t* weights = s.byteWeights.data();
        __m128i const lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + s.base[size_t(a)]));
        __m128i const hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + s.base[size_t(b)]));
        __m256i const bytes
            = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), order);
        __m256i const w = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 16 * int64_t(a)))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 16 * int64_t(b))), 1);
        return _mm256_maddubs_epi16(bytes, w);
    }

    // Columns [from, to) of a row, four at a time, the pairs of taps summed;
    // returns the first column left. The same bytes of `ahead`, the row
    // likely needed next, are fetched into the cache meanwhile.
    __attribute__((target("avx2"))) int32_t AcrossAvx2(
        const Scratch& s, const uint8_t* row, const uint8_t* ahead, int32_t from, int32_t to, int16_t* out)
    {
        __m256i const order = _mm256_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1, 0, 3, 6,
            9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
        int32_t i = from;
        for (; i + 4 <= to; i += 4) {
            _mm_prefetch(reinterpret_cast<const char*>(ahead + s.base[size_t(i)]), _MM_HINT_T0);
            // Columns i and i + 2 land in the low half, i + 1 and i + 3 in the
            // high half; the quarter swap puts them in order.
            __m256i sum = _mm256_hadd_epi16(
                AcrossTwo256(s, row, i, i + 1, order), AcrossTwo256(s, row, i + 2, i + 3, order));
            sum = _mm256_permute4x64_epi64(sum, _MM_SHUFFLE(3, 1, 2, 0));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + int64_t(i) * kWordsPerColumn), sum);
        }
        return i;
    }

    // Sixteen words of four rows mixed down to 32-bit sums, shifted back to
    // 16 bits.
    __attribute__((target("avx2"))) inline __m256i DownWords256(
        const int16_t* const rows[4], int64_t at, __m256i w01, __m256i w23)
    {
        __m256i const r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[0] + at));
        __m256i const r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[1] + at));
        __m256i const r2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2] + at));
        __m256i const r3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[3] + at));
        __m256i const half = _mm256_set1_epi32(1 << (kShift - 1));
        __m256i const lo
            = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(r0, r1), w01),
                                   _mm256_madd_epi16(_mm256_unpacklo_epi16(r2, r3), w23)),
                half);
        __m256i const hi
            = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(r0, r1), w01),
                                   _mm256_madd_epi16(_mm256_unpackhi_epi16(r2, r3), w23)),
                half);
        return _mm256_packs_epi32(_mm256_srai_epi32(lo, kShift), _mm256_srai_epi32(hi, kShift));
    }

    // Eight columns at a time into `line`, which has room for 8 bytes past the
    // last; returns the first column left.
    __attribute__((target("avx2"))) int32_t DownAvx2(
        const int16_t* const rows[4], const int32_t w[4], uint8_t* line, int32_t columns)
    {
        __m256i const w01
            = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(w[0])) | (uint32_t(uint16_t(w[1])) << 16)));
        __m256i const w23
            = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(w[2])) | (uint32_t(uint16_t(w[3])) << 16)));
        __m256i const compact = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1,
            2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        __m256i const join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        int32_t i = 0;
        for (; i + 8 <= columns; i += 8) {
            int64_t const at = int64_t(i) * kWordsPerColumn;
            __m256i px = _mm256_packus_epi16(
                DownWords256(rows, at, w01, w23), DownWords256(rows, at + 16, w01, w23));
            px = _mm256_permute4x64_epi64(px, _MM_SHUFFLE(3, 1, 2, 0));
            px = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, compact), join);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + int64_t(i) * 3), px);
        }
        return i;
    }

#endif

} // namespace

int PlaceCubic(const PackedDIB* source, PackedDIB* destination, double left, double top, double width,
    double height, PlacementKernel kernel, const PlacedRows* placed)
{
    if (!source || !destination || DIBBitCount(source) != 24 || DIBBitCount(destination) != 24)
        return 0;
    int32_t const sw = DIBWidth(source), sh = DIBHeight(source);
    int32_t const dw = DIBWidth(destination), dh = DIBHeight(destination);
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !(width > 0) || !(height > 0) || !std::isfinite(left)
        || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height))
        return 0;
    double const right = left + width, bottom = top + height;
    int32_t const x0 = int32_t(std::max(0.0, std::floor(left)));
    int32_t const x1 = int32_t(std::min(double(dw), std::ceil(right)));
    int32_t const y0 = int32_t(std::max(0.0, std::floor(top)));
    int32_t const y1 = int32_t(std::min(double(dh), std::ceil(bottom)));
    int64_t const dStride = DIBRowStride(dw, 24);
    uint8_t* dPixels = PackedDIBPixels(destination);
    auto handOver = [&](int32_t from, int32_t to) {
        if (placed && placed->finish)
            for (int32_t y = from; y < to; ++y)
                placed->finish(placed->context, dPixels + int64_t(dh - 1 - y) * dStride, dh - 1 - y);
    };
    if (x1 <= x0 || y1 <= y0) {
        handOver(0, dh);
        return 1;
    }
    handOver(0, y0);
    bool vector = false;
#if defined(VISTREL_CUBIC_X86)
    vector = kernel == PlacementKernel::Avx2 && PlacementKernelRunnable(kernel);
#endif

    double const scaleX = sw / width, scaleY = sh / height;
    Scratch& s = ThreadScratch();
    int32_t const columns = x1 - x0;
    // Filtered rows and the line are worked eight columns at a time.
    int32_t const paddedColumns = (columns + 7) / 8 * 8;
    Reserve(s.tap, size_t(columns) * 4);
    Reserve(s.weight, size_t(columns) * 4);
    Reserve(s.base, size_t(columns));
    Reserve(s.byteWeights, size_t(columns) * 16);
    Reserve(s.cover, size_t(columns));
    Reserve(s.line, size_t(paddedColumns) * 3 + 8);
    for (std::vector<int16_t>& r : s.rows)
        Reserve(r, size_t(paddedColumns) * kWordsPerColumn);
    // The columns whose four taps lie inside the picture and whose 16 bytes
    // from the first tap lie inside its row: [vectorFrom, vectorTo).
    int32_t vectorFrom = columns, vectorTo = 0;
    for (int32_t i = 0; i < columns; ++i) {
        int32_t const x = x0 + i;
        double const u = std::clamp((x + 0.5 - left) * scaleX - 0.5, 0.0, double(sw - 1));
        int32_t const u0 = std::min(int32_t(u), sw - 1);
        int32_t w[4];
        TapWeights(u - u0, kAcrossOne, w);
        for (int k = 0; k < 4; ++k) {
            s.tap[size_t(i) * 4 + size_t(k)] = std::clamp(u0 - 1 + k, 0, sw - 1);
            s.weight[size_t(i) * 4 + size_t(k)] = int8_t(w[k]);
        }
        uint8_t* bw = s.byteWeights.data() + size_t(i) * 16;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 4; ++k)
                bw[c * 4 + k] = uint8_t(int8_t(w[k]));
        std::memset(bw + 12, 0, 4);
        bool const inside = u0 >= 1 && u0 + 2 <= sw - 1 && int64_t(u0 - 1) * 3 + 16 <= int64_t(sw) * 3;
        s.base[size_t(i)] = inside ? (u0 - 1) * 3 : 0;
        if (inside) {
            vectorFrom = std::min(vectorFrom, i);
            vectorTo = i + 1;
        }
        s.cover[size_t(i)] = Cover(x, left, right);
    }
    // The taps move right as the columns do, so the columns inside form
    // one run.
    if (!vector)
        vectorFrom = vectorTo = 0;
    for (int32_t& r : s.rowIndex)
        r = INT_MIN;

    const uint8_t* sPixels = PackedDIBPixels(source);
    int64_t const sStride = DIBRowStride(sw, 24);
    // The filtered row of top-down source row `r`: four consecutive rows
    // lie in four slots.
    auto across = [&](int32_t r) -> const int16_t* {
        int const slot = r & 3;
        int16_t* out = s.rows[slot].data();
        if (s.rowIndex[slot] == r)
            return out;
        const uint8_t* row = sPixels + int64_t(sh - 1 - r) * sStride;
        int32_t done = vectorFrom;
#if defined(VISTREL_CUBIC_X86)
        if (vectorTo > vectorFrom)
            done = AcrossAvx2(s, row, row - (r + 1 < sh ? sStride : 0), vectorFrom, vectorTo, out);
#endif
        for (int32_t i = 0; i < vectorFrom; ++i)
            AcrossColumnPlain(s, row, i, out);
        for (int32_t i = std::max(done, vectorFrom); i < columns; ++i)
            AcrossColumnPlain(s, row, i, out);
        s.rowIndex[slot] = r;
        return out;
    };

    uint16_t const* cover = s.cover.data();
    int32_t const first = cover[0] < 256 ? 1 : 0;
    int32_t const last = std::max(first, cover[columns - 1] < 256 ? columns - 1 : columns);
    uint8_t* line = s.line.data();
    for (int32_t y = y0; y < y1; ++y) {
        double const v = std::clamp((y + 0.5 - top) * scaleY - 0.5, 0.0, double(sh - 1));
        int32_t const v0 = std::min(int32_t(v), sh - 1);
        int32_t w[4];
        TapWeights(v - v0, kDownOne, w);
        const int16_t* rows[4];
        // At most four consecutive rows: each keeps its own slot.
        for (int k = 0; k < 4; ++k)
            rows[k] = across(std::clamp(v0 - 1 + k, 0, sh - 1));
        int32_t done = 0;
#if defined(VISTREL_CUBIC_X86)
        if (vector)
            done = DownAvx2(rows, w, line, columns);
#endif
        DownPlain(rows, w, line, done, columns);

        uint16_t const coverY = Cover(y, top, bottom);
        uint8_t* d = dPixels + int64_t(dh - 1 - y) * dStride + int64_t(x0) * 3;
        auto blend = [&](int32_t i, int32_t share) {
            for (int c = 0; c < 3; ++c)
                d[i * 3 + c] = CoverBlend(line[i * 3 + c], d[i * 3 + c], share);
        };
        if (coverY < 256) {
            for (int32_t i = 0; i < columns; ++i)
                blend(i, (cover[i] * coverY + 128) >> 8);
        } else {
            std::memcpy(d + int64_t(first) * 3, line + int64_t(first) * 3, size_t(last - first) * 3);
            if (first > 0)
                blend(0, cover[0]);
            for (int32_t i = last; i < columns; ++i)
                blend(i, cover[i]);
        }
        handOver(y, y + 1);
    }
    handOver(y1, dh);
    return 1;
}

} // namespace vistrel
