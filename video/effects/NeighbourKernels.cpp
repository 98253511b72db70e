#include "video/effects/NeighbourKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VISTREL_NEIGHBOUR_AVX2 1
#define VISTREL_AVX2 __attribute__((target("avx2")))
#endif

namespace vistrel {
namespace {

#ifdef VISTREL_NEIGHBOUR_AVX2

VISTREL_AVX2 inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

VISTREL_AVX2 inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// ---- 3 x 3 convolution ----

// Bytes [begin, end) of one row, 32 at a time; the rest is left to the
// caller. Every partial sum stays within 16 bits (checked by the caller).
VISTREL_AVX2 int64_t ConvolveRunAvx2(const uint8_t* const line[3], uint8_t* out, int64_t begin, int64_t end,
    int step, const int32_t kernel[9], int32_t shift)
{
    __m256i const zero = _mm256_setzero_si256();
    __m256i k[9];
    for (int i = 0; i < 9; ++i)
        k[i] = _mm256_set1_epi16(int16_t(kernel[i]));
    __m128i const count = _mm_cvtsi32_si128(shift);
    int64_t i = begin;
    for (; i + 32 <= end; i += 32) {
        __m256i lo = zero, hi = zero;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                __m256i const x = Load(line[r] + i + (c - 1) * step);
                lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(x, zero), k[3 * r + c]));
                hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(x, zero), k[3 * r + c]));
            }
        Store(out + i, _mm256_packus_epi16(_mm256_sra_epi16(lo, count), _mm256_sra_epi16(hi, count)));
    }
    return i;
}

// ---- Edge sharpening ----

// Sixteen channel bytes on 16-bit lanes: the sharpened value where the
// differences reach the limit (above `below`), else the centre.
VISTREL_AVX2 inline __m256i SharpenSixteen(__m256i centre, __m256i differences, __m256i neighbours,
    __m256i centreGain, __m256i neighbourGain, __m256i below, __m256i top)
{
    __m256i const eighths
        = _mm256_sub_epi16(_mm256_mullo_epi16(centre, centreGain), _mm256_mullo_epi16(neighbours, neighbourGain));
    __m256i const sharp
        = _mm256_srli_epi16(_mm256_min_epi16(_mm256_max_epi16(eighths, _mm256_setzero_si256()), top), 3);
    return _mm256_blendv_epi8(centre, sharp, _mm256_cmpgt_epi16(differences, below));
}

VISTREL_AVX2 int64_t SharpenRunAvx2(const uint8_t* up, const uint8_t* row, const uint8_t* down, uint8_t* out,
    int64_t begin, int64_t end, int32_t limit, int32_t strength)
{
    __m256i const zero = _mm256_setzero_si256();
    __m256i const centreGain = _mm256_set1_epi16(int16_t(8 * strength));
    __m256i const neighbourGain = _mm256_set1_epi16(int16_t(strength - 1));
    __m256i const below = _mm256_set1_epi16(int16_t(limit - 1));
    __m256i const top = _mm256_set1_epi16(8 * 255);
    int64_t i = begin;
    for (; i + 32 <= end; i += 32) {
        __m256i const c = Load(row + i);
        const uint8_t* const at[8] = { up + i - 3, up + i, up + i + 3, row + i - 3, row + i + 3, down + i - 3,
            down + i, down + i + 3 };
        __m256i diffLo = zero, diffHi = zero, sumLo = zero, sumHi = zero;
        for (const uint8_t* p : at) {
            __m256i const n = Load(p);
            __m256i const d = _mm256_or_si256(_mm256_subs_epu8(c, n), _mm256_subs_epu8(n, c));
            diffLo = _mm256_add_epi16(diffLo, _mm256_unpacklo_epi8(d, zero));
            diffHi = _mm256_add_epi16(diffHi, _mm256_unpackhi_epi8(d, zero));
            sumLo = _mm256_add_epi16(sumLo, _mm256_unpacklo_epi8(n, zero));
            sumHi = _mm256_add_epi16(sumHi, _mm256_unpackhi_epi8(n, zero));
        }
        __m256i const lo = SharpenSixteen(_mm256_unpacklo_epi8(c, zero), diffLo, sumLo, centreGain, neighbourGain, below, top);
        __m256i const hi = SharpenSixteen(_mm256_unpackhi_epi8(c, zero), diffHi, sumHi, centreGain, neighbourGain, below, top);
        Store(out + i, _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// ---- Edge-preserving smoothing ----

struct SmoothValues {
    int64_t stride;
    int32_t radius;
    uint32_t threshold;
    uint32_t budget; // B: neighbours x threshold
    uint32_t scale;  // ceil(2^32 / B)
};

uint8_t SmoothByte(const SmoothValues& f, const uint8_t* s)
{
    uint32_t const c = *s;
    uint32_t weightSum = 0, weightedSum = 0;
    for (int32_t dy = -f.radius; dy <= f.radius; ++dy)
        for (int32_t dx = -f.radius; dx <= f.radius; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            uint32_t const n = s[dy * f.stride + 3 * dx];
            uint32_t const diff = c > n ? c - n : n - c;
            uint32_t const w = f.threshold > diff ? f.threshold - diff : 0;
            weightSum += w;
            weightedSum += w * n;
        }
    uint32_t const total = weightedSum + (f.budget - weightSum) * c;
    return uint8_t(std::min<uint32_t>(255, uint32_t((uint64_t(total + f.budget / 2) * f.scale) >> 32)));
}

// (total x M) >> 32 on eight 32-bit lanes.
VISTREL_AVX2 inline __m256i ScaleLanes(__m256i total, __m256i scale)
{
    __m256i const even = _mm256_srli_epi64(_mm256_mul_epu32(total, scale), 32);
    __m256i const odd = _mm256_mul_epu32(_mm256_srli_epi64(total, 32), scale);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

VISTREL_AVX2 inline void FinishSixteen(__m256i weightSum, __m256i weightedLo, __m256i weightedHi, __m256i centre,
    __m256i budget, __m256i halfBudget, __m256i scale, __m256i& outLo, __m256i& outHi)
{
    __m256i const rest = _mm256_sub_epi16(budget, weightSum);
    __m256i const productLo16 = _mm256_mullo_epi16(rest, centre);
    __m256i const productHi16 = _mm256_mulhi_epu16(rest, centre);
    __m256i const productLo = _mm256_unpacklo_epi16(productLo16, productHi16);
    __m256i const productHi = _mm256_unpackhi_epi16(productLo16, productHi16);
    outLo = ScaleLanes(_mm256_add_epi32(_mm256_add_epi32(weightedLo, productLo), halfBudget), scale);
    outHi = ScaleLanes(_mm256_add_epi32(_mm256_add_epi32(weightedHi, productHi), halfBudget), scale);
}

template <int R> VISTREL_AVX2 int64_t SmoothRunAvx2(const SmoothValues& f, const uint8_t* s, uint8_t* d, int64_t begin, int64_t end)
{
    __m256i const zero = _mm256_setzero_si256();
    __m256i const thresholdBytes = _mm256_set1_epi8(char(uint8_t(f.threshold)));
    __m256i const budget = _mm256_set1_epi16(int16_t(f.budget));
    __m256i const halfBudget = _mm256_set1_epi32(int32_t(f.budget / 2));
    __m256i const scale = _mm256_set1_epi32(int32_t(f.scale));
    int64_t i = begin;
    for (; i + 32 <= end; i += 32) {
        __m256i const c = Load(s + i);
        __m256i weightSumLo = zero, weightSumHi = zero;
        __m256i weighted[4] = { zero, zero, zero, zero };
        for (int32_t dy = -R; dy <= R; ++dy)
            for (int32_t dx = -R; dx <= R; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                __m256i const n = Load(s + i + dy * f.stride + 3 * dx);
                __m256i const diff = _mm256_or_si256(_mm256_subs_epu8(c, n), _mm256_subs_epu8(n, c));
                __m256i const w = _mm256_subs_epu8(thresholdBytes, diff);
                __m256i const wLo = _mm256_unpacklo_epi8(w, zero);
                __m256i const wHi = _mm256_unpackhi_epi8(w, zero);
                weightSumLo = _mm256_add_epi16(weightSumLo, wLo);
                weightSumHi = _mm256_add_epi16(weightSumHi, wHi);
                __m256i const pLo = _mm256_mullo_epi16(wLo, _mm256_unpacklo_epi8(n, zero));
                __m256i const pHi = _mm256_mullo_epi16(wHi, _mm256_unpackhi_epi8(n, zero));
                weighted[0] = _mm256_add_epi32(weighted[0], _mm256_unpacklo_epi16(pLo, zero));
                weighted[1] = _mm256_add_epi32(weighted[1], _mm256_unpackhi_epi16(pLo, zero));
                weighted[2] = _mm256_add_epi32(weighted[2], _mm256_unpacklo_epi16(pHi, zero));
                weighted[3] = _mm256_add_epi32(weighted[3], _mm256_unpackhi_epi16(pHi, zero));
            }
        __m256i r0, r1, r2, r3;
        FinishSixteen(weightSumLo, weighted[0], weighted[1], _mm256_unpacklo_epi8(c, zero), budget, halfBudget,
            scale, r0, r1);
        FinishSixteen(weightSumHi, weighted[2], weighted[3], _mm256_unpackhi_epi8(c, zero), budget, halfBudget,
            scale, r2, r3);
        Store(d + i, _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3)));
    }
    return i;
}

// ---- Echo ----

inline uint8_t EchoByte(uint8_t now, uint8_t before, uint32_t weight)
{
    return uint8_t((now * weight + before * (kEchoWhole - weight)) / kEchoWhole);
}

// The echo's result is the trail's byte p plus floor(d W / 655360), d = now
// - p (the sum n W + p (655360 - W) is p 655360 + d W). d W is one
// multiply-add of 16-bit lanes, (128 d) (W >> 7) + d (W & 127), within
// 255 x 589806 < 2^28; 655360 is 5 x 2^17, and the floor of a floor is the
// floor of the whole quotient: q = d W >> 17 (within -1148..1147), then
// floor(q / 5) = (q + 1150) x 13108 >> 16 - 230, exact for 0 <= q + 1150 <
// 2400.
struct EchoFixed {
    // By the 32-byte run of a 96-byte block (its first byte's channel 0, 2,
    // 1): the weight pairs of the four multiply-adds, in the order of the
    // unpacks within the 128-bit halves (bytes 0-3 and 16-19, 4-7 and
    // 20-23, 8-11 and 24-27, 12-15 and 28-31).
    __m256i pairs[3][4];
};

// The steps of 32 bytes: the trail's bytes `p` plus floor(d W / 655360).
VISTREL_AVX2 inline __m256i EchoRun32(__m256i n, __m256i p, const __m256i pairs[4])
{
    __m256i const zero = _mm256_setzero_si256();
    __m256i const pLo = _mm256_unpacklo_epi8(p, zero), pHi = _mm256_unpackhi_epi8(p, zero);
    __m256i const dLo = _mm256_sub_epi16(_mm256_unpacklo_epi8(n, zero), pLo);
    __m256i const dHi = _mm256_sub_epi16(_mm256_unpackhi_epi8(n, zero), pHi);
    __m256i const d128Lo = _mm256_slli_epi16(dLo, 7), d128Hi = _mm256_slli_epi16(dHi, 7);
    __m256i const product[4] = { _mm256_madd_epi16(_mm256_unpacklo_epi16(d128Lo, dLo), pairs[0]),
        _mm256_madd_epi16(_mm256_unpackhi_epi16(d128Lo, dLo), pairs[1]),
        _mm256_madd_epi16(_mm256_unpacklo_epi16(d128Hi, dHi), pairs[2]),
        _mm256_madd_epi16(_mm256_unpackhi_epi16(d128Hi, dHi), pairs[3]) };
    __m256i const offset = _mm256_set1_epi16(1150), fifth = _mm256_set1_epi16(13108), back = _mm256_set1_epi16(230);
    __m256i const qLo = _mm256_packs_epi32(_mm256_srai_epi32(product[0], 17), _mm256_srai_epi32(product[1], 17));
    __m256i const qHi = _mm256_packs_epi32(_mm256_srai_epi32(product[2], 17), _mm256_srai_epi32(product[3], 17));
    __m256i const stepLo = _mm256_sub_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(qLo, offset), fifth), back);
    __m256i const stepHi = _mm256_sub_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(qHi, offset), fifth), back);
    return _mm256_packus_epi16(_mm256_add_epi16(pLo, stepLo), _mm256_add_epi16(pHi, stepHi));
}

// 32 pixels (96 bytes) from a pixel's first byte.
VISTREL_AVX2 void EchoBlockAvx2(uint8_t* layer, uint8_t* trail, const EchoFixed& f)
{
    __m256i const n[3] = { Load(layer), Load(layer + 32), Load(layer + 64) };
    __m256i const p[3] = { Load(trail), Load(trail + 32), Load(trail + 64) };
    __m256i result[3];
    for (int k = 0; k < 3; ++k)
        result[k] = EchoRun32(n[k], p[k], f.pairs[k]);
    // Pixels whose channels add up to 1 or less keep the trail's pixel:
    // candidates are the pixels whose three bytes are all 0 or 1 (bit 3 i
    // of `dark`).
    __m256i const one = _mm256_set1_epi8(1);
    unsigned __int128 low = 0;
    for (int k = 0; k < 3; ++k)
        low |= static_cast<unsigned __int128>(uint32_t(_mm256_movemask_epi8(
                   _mm256_cmpeq_epi8(_mm256_min_epu8(n[k], one), n[k]))))
            << (32 * k);
    unsigned __int128 const pixelStarts
        = (static_cast<unsigned __int128>(0x24924924ull) << 64) | 0x9249249249249249ull;
    unsigned __int128 dark = low & (low >> 1) & (low >> 2) & pixelStarts;
    if (dark == 0) {
        for (int k = 0; k < 3; ++k) {
            Store(layer + 32 * k, result[k]);
            Store(trail + 32 * k, result[k]);
        }
        return;
    }
    alignas(32) uint8_t out[96];
    for (int k = 0; k < 3; ++k)
        _mm256_store_si256(reinterpret_cast<__m256i*>(out + 32 * k), result[k]);
    for (; dark; dark &= dark - 1) {
        uint64_t const part = uint64_t(dark);
        int const i = part ? __builtin_ctzll(part) : 64 + __builtin_ctzll(uint64_t(dark >> 64));
        if (layer[i] + layer[i + 1] + layer[i + 2] <= 1)
            for (int c = 0; c < 3; ++c)
                out[i + c] = trail[i + c];
    }
    std::memcpy(layer, out, 96);
    std::memcpy(trail, out, 96);
}

VISTREL_AVX2 void EchoRowsAvx2(uint8_t* layer, uint8_t* trail, int64_t stride, int32_t width, int32_t height,
    const uint32_t weights[3])
{
    EchoFixed fixed;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 4; ++v) {
            int16_t lanes[16];
            for (int j = 0; j < 8; ++j) {
                // Byte of the run: 4 v + j within the first half, 16 + 4 v + j - 4 in the second.
                int const e = j < 4 ? 4 * v + j : 16 + 4 * v + j - 4;
                uint32_t const w = weights[(32 * k + e) % 3];
                lanes[2 * j] = int16_t(w >> 7);
                lanes[2 * j + 1] = int16_t(w & 127);
            }
            fixed.pairs[k][v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
        }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* now = layer + y * stride;
        uint8_t* before = trail + y * stride;
        int32_t x = 0;
        for (; x + 32 <= width; x += 32)
            EchoBlockAvx2(now + 3 * x, before + 3 * x, fixed);
        for (int32_t i = 3 * x; i < 3 * width; i += 3) {
            if (now[i] + now[i + 1] + now[i + 2] > 1)
                for (int c = 0; c < 3; ++c)
                    before[i + c] = EchoByte(now[i + c], before[i + c], weights[c]);
            std::memcpy(now + i, before + i, 3);
        }
        std::memcpy(now + 3 * int64_t(width), before + 3 * int64_t(width), size_t(stride - 3 * int64_t(width)));
    }
}

// ---- Difference colouring ----

// For channel c and chunk k of sixteen pixels' 48 bytes, the byte shuffle
// that takes each pixel's byte 3 i + c when it lies in chunk k.
struct ChannelPick {
    alignas(16) int8_t bytes[3][3][16];
};
constexpr ChannelPick kChannelPick = [] {
    ChannelPick pick {};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 16; ++i)
                pick.bytes[c][k][i] = (3 * i + c) / 16 == k ? int8_t((3 * i + c) % 16) : int8_t(-1);
    return pick;
}();

// The columns of sixteen pixels from p and their history `before` (which
// takes p's bytes): 767 - e with level >= 160, else with the accumulated
// change `acc` updated, 767 - max(m, 0), or 768 (the colour beyond the row)
// for m above 767.
VISTREL_AVX2 inline void DifferenceColumns16(const uint8_t* p, uint8_t* before, int16_t* acc, int32_t level,
    uint16_t* columns)
{
    __m128i const x[3] = { _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)) };
    __m128i diff[3];
    for (int k = 0; k < 3; ++k) {
        __m128i const b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + 16 * k));
        diff[k] = _mm_or_si128(_mm_subs_epu8(x[k], b), _mm_subs_epu8(b, x[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(before + 16 * k), x[k]);
    }
    // Channel c of the sixteen pixels into one vector of bytes: pixel i's
    // byte 3 i + c lies in chunk (3 i + c) / 16.
    __m256i e = _mm256_setzero_si256();
    for (int c = 0; c < 3; ++c) {
        __m128i channel = _mm_setzero_si128();
        for (int k = 0; k < 3; ++k)
            channel = _mm_or_si128(channel,
                _mm_shuffle_epi8(diff[k], _mm_load_si128(reinterpret_cast<const __m128i*>(kChannelPick.bytes[c][k]))));
        e = _mm256_add_epi16(e, _mm256_cvtepu8_epi16(channel));
    }
    __m256i const last = _mm256_set1_epi16(767);
    __m256i column;
    if (level >= 160) {
        column = _mm256_sub_epi16(last, e);
    } else {
        __m256i const a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc));
        __m256i const m = _mm256_max_epi16(
            _mm256_sub_epi16(_mm256_add_epi16(e, a), _mm256_set1_epi16(int16_t(level))), _mm256_setzero_si256());
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc), _mm256_min_epi16(m, _mm256_set1_epi16(1000)));
        // 767 - m below zero reads as 32768 and more unsigned: 768.
        column = _mm256_min_epu16(_mm256_sub_epi16(last, m), _mm256_set1_epi16(768));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns), column);
}

VISTREL_AVX2 void DifferenceRowsAvx2(uint8_t* bits, int64_t stride, int32_t width, int32_t height,
    uint8_t* previous, int16_t* accumulated, int32_t level, const uint32_t* palette)
{
    std::vector<uint16_t> columns(size_t(width) + 16);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + y * stride;
        uint8_t* before = previous + size_t(y) * size_t(width) * 3;
        int16_t* acc = accumulated + size_t(y) * size_t(width);
        int32_t x = 0;
        for (; x + 16 <= width; x += 16)
            DifferenceColumns16(row + 3 * x, before + 3 * x, acc + x, level, columns.data() + x);
        for (; x < width; ++x) {
            uint8_t* p = row + 3 * x;
            uint8_t* b = before + 3 * x;
            int32_t const e = std::abs(p[0] - b[0]) + std::abs(p[1] - b[1]) + std::abs(p[2] - b[2]);
            std::memcpy(b, p, 3);
            if (level >= 160) {
                columns[size_t(x)] = uint16_t(767 - e);
            } else {
                int32_t const m = std::max(e + acc[x] - level, 0);
                acc[x] = int16_t(std::min(m, 1000));
                columns[size_t(x)] = uint16_t(m > 767 ? 768 : 767 - m);
            }
        }
        // Four bytes a pixel, the fourth overwritten by the next pixel; the
        // last takes three.
        for (x = 0; x + 1 < width; ++x)
            std::memcpy(row + 3 * x, palette + columns[size_t(x)], 4);
        std::memcpy(row + 3 * x, palette + columns[size_t(x)], 3);
    }
}

bool HaveAvx2()
{
    static bool const have = __builtin_cpu_supports("avx2");
    return have;
}

bool HaveFma()
{
    static bool const have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return have;
}

// ---- Blur ----

#define VISTREL_FMA __attribute__((target("avx2,fma")))

// The kernel's float rows: each source row as floats with n / 2 pixels of
// zeros on either side, and a row of zeros for the rows outside.
struct FloatRows {
    std::vector<float> storage;
    int64_t length = 0; // floats a row, padding included
    int64_t pad = 0;    // floats of padding on the left
    int32_t count = 0;  // rows kept (n), plus the zero row after them

    void Shape(int32_t columns, int32_t channels, int32_t n)
    {
        pad = int64_t(n / 2) * channels;
        length = int64_t(columns) * channels + 2 * pad;
        count = n;
        storage.assign(size_t(length * (n + 1)), 0.0f);
    }
    float* Row(int32_t y) { return storage.data() + length * ((y % count + count) % count); }
    const float* Zero() const { return storage.data() + length * count; }
    void Load(int32_t y, const uint8_t* bytes, int64_t elements)
    {
        float* row = Row(y) + pad;
        for (int64_t i = 0; i < elements; ++i)
            row[i] = float(bytes[i]);
    }
};

// One row of sums: `line[r]` points at the first picture float of kernel row
// r. Eight vectors are summed side by side (eight chains) to hide the
// latency; each value's chain runs over the kernel row by row.
template <int N> VISTREL_FMA void SumRowFma(const float* const line[N], int32_t channels, const float* weights,
    int64_t elements, float* out)
{
    int const a = N / 2;
    __m256 k[N * N];
    for (int i = 0; i < N * N; ++i)
        k[i] = _mm256_set1_ps(weights[i]);
    int64_t i = 0;
    for (; i + 64 <= elements; i += 64) {
        __m256 s[8];
        for (int u = 0; u < 8; ++u)
            s[u] = _mm256_setzero_ps();
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c) {
                const float* p = line[r] + i + (c - a) * channels;
                for (int u = 0; u < 8; ++u)
                    s[u] = _mm256_fmadd_ps(_mm256_loadu_ps(p + 8 * u), k[N * r + c], s[u]);
            }
        for (int u = 0; u < 8; ++u)
            _mm256_storeu_ps(out + i + 8 * u, s[u]);
    }
    for (; i + 8 <= elements; i += 8) {
        __m256 s = _mm256_setzero_ps();
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                s = _mm256_fmadd_ps(_mm256_loadu_ps(line[r] + i + (c - a) * channels), k[N * r + c], s);
        _mm256_storeu_ps(out + i, s);
    }
    for (; i < elements; ++i) {
        float s = 0;
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                s = std::fma(line[r][i + (c - a) * channels], weights[N * r + c], s);
        out[i] = s;
    }
}

VISTREL_FMA void SumRow(const float* const* line, int32_t n, int32_t channels, const float* weights,
    int64_t elements, float* out)
{
    if (n == 3)
        SumRowFma<3>(line, channels, weights, elements, out);
    else if (n == 5)
        SumRowFma<5>(line, channels, weights, elements, out);
    else
        SumRowFma<7>(line, channels, weights, elements, out);
}

// Rows y - n / 2 .. y + n / 2 of the float rows, zero rows outside.
void KernelLines(FloatRows& rows, int32_t y, int32_t n, int32_t height, const float* line[7])
{
    for (int r = 0; r < n; ++r) {
        int32_t const source = y + r - n / 2;
        line[r] = (source < 0 || source >= height ? rows.Zero() : rows.Row(source)) + rows.pad;
    }
}

// A byte from a sum and a share: cv::saturate_cast<uint8_t> of the quotient
// (rounded by the processor's conversion, ties to even).
inline uint8_t RoundedByte(float sum, float share)
{
    int const v = _mm_cvtss_si32(_mm_set_ss(sum / share));
    return uint8_t(std::clamp(v, 0, 255));
}

// The blur from box sums. With the outer ring's weight c and the inner
// cells' d, a byte's kernel sum is c R + d I, R and I the whole-number sums of
// the bytes under the ring and the inside. The float filter's chain of fused
// multiply-adds is that sum within half a unit in the last place (2^-16
// below 256) per step, and its quotient by the share within 1.5e-5 more;
// the sum here in floats is within 6e-5. So where the quotient keeps the
// margin below from the middle between two levels, both round to the same
// byte; nearer to it the byte goes through the filter's own chain.
struct BoxBlur {
    int32_t n = 0, a = 0, channels = 0, columns = 0, rows = 0;
    const float* weights = nullptr;
    const uint8_t* line[7] = {}; // the original rows y - a .. y + a, null outside
    float c = 0, d = 0;
};

float BlurMargin(int32_t n, float share) { return (float(n * n) * 8e-6f + 1.2e-4f) / share + 3e-5f; }

// The float filter's byte at element i of row y, through its own chain.
VISTREL_FMA uint8_t ChainByte(const BoxBlur& b, int64_t i, float share)
{
    int64_t const elements = int64_t(b.columns) * b.channels;
    float s = 0;
    for (int r = 0; r < b.n; ++r) {
        const uint8_t* row = b.line[r];
        for (int c = 0; c < b.n; ++c) {
            int64_t const j = i + int64_t(c - b.a) * b.channels;
            float const x = row && j >= 0 && j < elements ? float(row[j]) : 0.0f;
            s = std::fma(x, b.weights[b.n * r + c], s);
        }
    }
    return RoundedByte(s, share);
}

VISTREL_FMA inline uint8_t BoxByte(const BoxBlur& b, int64_t i, int32_t ring, int32_t inside, float share)
{
    float const q = (b.c * float(ring) + b.d * float(inside)) / share;
    float const nearest = std::nearbyint(q);
    if (std::fabs(q - nearest) > 0.5f - BlurMargin(b.n, share))
        return ChainByte(b, i, share);
    return uint8_t(std::clamp(int(nearest), 0, 255));
}

// The column sums of the n rows around a row (`outer`) and of the n - 2
// inside them (`inner`), `elements` of each. `line[r]` is kernel row r's
// original bytes (a row of zeros outside the picture), so every row adds the
// same way. Sums of up to 7 bytes stay within 16 bits. A run that does not
// end on a whole vector ends with one vector over the last 16 sums again.
template <int N>
VISTREL_FMA inline void ColumnSixteen(const uint8_t* const* line, int64_t i, int16_t* outer, int16_t* inner)
{
    __m256i x[N];
    for (int r = 0; r < N; ++r)
        x[r] = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line[r] + i)));
    __m256i in = x[1];
    for (int r = 2; r < N - 1; ++r)
        in = _mm256_add_epi16(in, x[r]);
    __m256i const o = _mm256_add_epi16(in, _mm256_add_epi16(x[0], x[N - 1]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(outer + i), o);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(inner + i), in);
}

template <int N> VISTREL_FMA void ColumnSums(const uint8_t* const* line, int64_t elements, int16_t* outer, int16_t* inner)
{
    if (elements < 16) {
        for (int64_t i = 0; i < elements; ++i) {
            int32_t in = 0;
            for (int r = 1; r < N - 1; ++r)
                in += line[r][i];
            outer[i] = int16_t(in + line[0][i] + line[N - 1][i]);
            inner[i] = int16_t(in);
        }
        return;
    }
    int64_t i = 0;
    for (; i + 16 <= elements; i += 16)
        ColumnSixteen<N>(line, i, outer, inner);
    if (i < elements)
        ColumnSixteen<N>(line, elements - 16, outer, inner);
}

// Thirty-two bytes of a row whose shares are all `share` (the weights over it
// in c and d), from the column sums at i: the box sums of the ring and the
// inside as whole numbers, their weighted sum in floats rounded to the
// nearest byte. Lanes nearer than `limit` to a tie between two bytes go
// through the filter's own chain. The 16-bit sums are widened by unpacking
// against zero (all are positive), which the packs undo lane for lane.
template <int N>
VISTREL_FMA inline void BoxThirtyTwo(const BoxBlur& b, const int16_t* outer, const int16_t* inner, int64_t i,
    float share, __m256 c, __m256 d, __m256 limit, uint8_t* out)
{
    int constexpr a = N / 2;
    int64_t const cn = b.channels;
    __m256i const zero = _mm256_setzero_si256();
    __m256 const sign = _mm256_set1_ps(-0.0f);
    __m256i words[2];
    __m256 doubt = _mm256_setzero_ps();
    __m256i rounded[4];
    __m256 far[4];
    for (int h = 0; h < 2; ++h) {
        int64_t const at = i + 16 * h;
        __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(outer + at - a * cn));
        for (int k = -a + 1; k <= a; ++k)
            o = _mm256_add_epi16(o, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(outer + at + k * cn)));
        __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inner + at - (a - 1) * cn));
        for (int k = -a + 2; k <= a - 1; ++k)
            in = _mm256_add_epi16(in, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inner + at + k * cn)));
        __m256i const ring = _mm256_sub_epi16(o, in);
        for (int s = 0; s < 2; ++s) {
            __m256i const r32 = s ? _mm256_unpackhi_epi16(ring, zero) : _mm256_unpacklo_epi16(ring, zero);
            __m256i const i32 = s ? _mm256_unpackhi_epi16(in, zero) : _mm256_unpacklo_epi16(in, zero);
            __m256 const q = _mm256_fmadd_ps(d, _mm256_cvtepi32_ps(i32), _mm256_mul_ps(c, _mm256_cvtepi32_ps(r32)));
            __m256i const n = _mm256_cvtps_epi32(q);
            __m256 const distance = _mm256_andnot_ps(sign, _mm256_sub_ps(q, _mm256_cvtepi32_ps(n)));
            far[2 * h + s] = _mm256_cmp_ps(distance, limit, _CMP_GT_OQ);
            doubt = _mm256_or_ps(doubt, far[2 * h + s]);
            rounded[2 * h + s] = n;
        }
        words[h] = _mm256_packs_epi32(rounded[2 * h], rounded[2 * h + 1]);
    }
    __m256i const bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words[0], words[1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
    if (_mm256_testz_ps(doubt, doubt))
        return;
    // Lane l of the low (s = 0) or high (s = 1) unpacking of the sixteen
    // sums from 16 h is sum 16 h + 4 s + (l & 3) + 8 (l >> 2).
    for (int v = 0; v < 4; ++v)
        for (unsigned m = unsigned(_mm256_movemask_ps(far[v])); m; m &= m - 1) {
            int const l = __builtin_ctz(m);
            int64_t const e = i + 16 * (v / 2) + 4 * (v % 2) + (l & 3) + 8 * (l >> 2);
            out[e] = ChainByte(b, e, share);
        }
}

// A column's (or row's) place among the n kept shares of a side of at
// least n: the first and last n / 2 apart, the middle as the one between.
inline int32_t EdgeClass(int32_t x, int32_t size, int32_t n)
{
    int32_t const a = n / 2;
    if (size <= n || x < a)
        return x;
    return x >= size - a ? x - (size - n) : a;
}

// One row from the column sums of the rows around it (`outer` and `inner`
// with a x channels zeros on either side); `shares` the row's kept shares
// (BlurBytes). Away from the left and right edges, where the shares are the
// middle one, 32 bytes at a time, the last run over the row's last 32
// again; the edges and short rows byte by byte.
template <int N>
VISTREL_FMA void BoxRow(const BoxBlur& b, const int16_t* outer, const int16_t* inner, const float* shares,
    uint8_t* out)
{
    int constexpr a = N / 2;
    int const cn = b.channels;
    int64_t begin = 0, end = 0;
    if (b.columns > N && (int64_t(b.columns) - 2 * a) * cn >= 32) {
        begin = int64_t(a) * cn;
        end = int64_t(b.columns - a) * cn;
        float const share = shares[a];
        // The weights over the share: c R / s + d I / s with one rounding
        // each of c / s and d / s, a product and a fused sum is within 3e-5
        // of the quotient, inside the margin and its allowance below.
        __m256 const c = _mm256_set1_ps(b.c / share), d = _mm256_set1_ps(b.d / share);
        __m256 const limit = _mm256_set1_ps(0.5f - BlurMargin(N, share) - 1e-5f);
        int64_t i = begin;
        for (; i + 32 <= end; i += 32)
            BoxThirtyTwo<N>(b, outer, inner, i, share, c, d, limit, out);
        if (i < end)
            BoxThirtyTwo<N>(b, outer, inner, end - 32, share, c, d, limit, out);
    }
    // The pixels outside [begin, end) one by one.
    int32_t const first = int32_t(begin / cn), last = int32_t(end / cn);
    for (int32_t x = 0; x < b.columns; ++x) {
        if (x == first && last > first)
            x = last;
        if (x >= b.columns)
            break;
        float const share = shares[EdgeClass(x, b.columns, N)];
        for (int ch = 0; ch < cn; ++ch) {
            int64_t const i = int64_t(x) * cn + ch;
            int32_t o = 0, in = 0;
            for (int k = -a; k <= a; ++k)
                o += outer[i + k * cn];
            for (int k = -(a - 1); k <= a - 1; ++k)
                in += inner[i + k * cn];
            out[i] = BoxByte(b, i, o - in, in, share);
        }
    }
}

// The blur's rows, kept between frames on each thread: the n original rows
// in turn (the layer is written in place), a row of zeros for the rows
// outside the picture, and the column sums with their zero margins.
struct BlurRows {
    std::vector<uint8_t> originals, zeros;
    std::vector<int16_t> outer, inner;
};

BlurRows& ThreadBlurRows()
{
    thread_local BlurRows rows;
    return rows;
}

template <int N>
VISTREL_FMA void BoxBlurRows(BoxBlur& b, uint8_t* bits, int64_t stride, const float* shares)
{
    int constexpr a = N / 2;
    int32_t const rows = b.rows;
    int64_t const elements = int64_t(b.columns) * b.channels;
    int64_t const pad = int64_t(a) * b.channels;
    BlurRows& kept = ThreadBlurRows();
    size_t const sums = size_t(elements + 2 * pad);
    if (kept.originals.size() < size_t(elements) * N)
        kept.originals.resize(size_t(elements) * N);
    if (kept.zeros.size() < size_t(elements))
        kept.zeros.resize(size_t(elements));
    if (kept.outer.size() < sums) {
        kept.outer.resize(sums);
        kept.inner.resize(sums);
    }
    // The zero margins (a larger row of an earlier frame may have left sums
    // there).
    std::fill_n(kept.outer.data(), pad, int16_t(0));
    std::fill_n(kept.inner.data(), pad, int16_t(0));
    std::fill_n(kept.outer.data() + pad + elements, pad, int16_t(0));
    std::fill_n(kept.inner.data() + pad + elements, pad, int16_t(0));
    auto original = [&](int32_t y) { return kept.originals.data() + elements * (y % N); };
    for (int32_t y = 0; y < std::min(rows, a); ++y)
        std::memcpy(original(y), bits + y * stride, size_t(elements));
    int16_t* o = kept.outer.data() + pad;
    int16_t* in = kept.inner.data() + pad;
    const uint8_t* line[N];
    for (int32_t y = 0; y < rows; ++y) {
        if (y + a < rows)
            std::memcpy(original(y + a), bits + (y + a) * stride, size_t(elements));
        for (int r = 0; r < N; ++r) {
            int32_t const source = y + r - a;
            bool const inside = source >= 0 && source < rows;
            line[r] = inside ? original(source) : kept.zeros.data();
            b.line[r] = inside ? original(source) : nullptr;
        }
        ColumnSums<N>(line, elements, o, in);
        int64_t const sharesAcross = std::min(b.columns, N);
        BoxRow<N>(b, o, in, shares + EdgeClass(y, rows, N) * sharesAcross, bits + y * stride);
    }
}

#endif

} // namespace

bool NeighbourKernelsRun(KernelVariant variant) noexcept
{
#ifdef VISTREL_NEIGHBOUR_AVX2
    return variant != KernelVariant::Plain && HaveAvx2();
#else
    (void)variant;
    return false;
#endif
}

bool Convolve3x3Rows(const uint8_t* source, int64_t sourceStride, uint8_t* destination, int64_t destinationStride,
    int32_t columns, int32_t rows, int32_t channels, const int32_t kernel[9], int32_t shift,
    KernelVariant variant) noexcept
{
    if (!NeighbourKernelsRun(variant) || !source || !destination || !kernel || columns < 3 || rows < 1
        || (channels != 1 && channels != 3 && channels != 4) || shift < 0 || shift > 15)
        return false;
    // Every partial sum lies between the negative weights' and the positive
    // weights' sums over bytes of 255.
    int64_t positive = 0, negative = 0;
    for (int i = 0; i < 9; ++i)
        (kernel[i] > 0 ? positive : negative) += std::abs(int64_t(kernel[i]));
    if (positive * 255 > 32767 || negative * 255 > 32768)
        return false;
#ifdef VISTREL_NEIGHBOUR_AVX2
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* line[3];
        for (int r = 0; r < 3; ++r)
            line[r] = source + std::clamp(y + r - 1, 0, rows - 1) * sourceStride;
        uint8_t* out = destination + y * destinationStride;
        auto byteAt = [&](int32_t x, int k) {
            int32_t const column[3] = { std::max(x - 1, 0), x, std::min(x + 1, columns - 1) };
            int32_t sum = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    sum += kernel[3 * r + c] * line[r][column[c] * channels + k];
            out[x * channels + k] = uint8_t(std::clamp(sum >> shift, 0, 255));
        };
        for (int k = 0; k < channels; ++k) {
            byteAt(0, k);
            byteAt(columns - 1, k);
        }
        int64_t const end = int64_t(columns - 1) * channels;
        int64_t i = ConvolveRunAvx2(line, out, channels, end, channels, kernel, shift);
        for (; i < end; ++i)
            byteAt(int32_t(i / channels), int(i % channels));
    }
    return true;
#else
    return false;
#endif
}

bool EdgeSharpenInterior(const uint8_t* source, uint8_t* destination, int64_t stride, int32_t width,
    int32_t height, int32_t threshold, int32_t strength, KernelVariant variant) noexcept
{
    if (!NeighbourKernelsRun(variant) || !source || !destination || width < 3 || height < 3 || threshold < 1
        || threshold > 255 || strength < 1 || strength > 4)
        return false;
#ifdef VISTREL_NEIGHBOUR_AVX2
    int32_t const limit = 8 * threshold;
    for (int32_t y = 1; y + 1 < height; ++y) {
        const uint8_t* up = source + (y - 1) * stride;
        const uint8_t* row = source + y * stride;
        const uint8_t* down = source + (y + 1) * stride;
        uint8_t* out = destination + y * stride;
        int64_t const end = 3 * int64_t(width - 1);
        int64_t i = SharpenRunAvx2(up, row, down, out, 3, end, limit, strength);
        for (; i < end; ++i) {
            int32_t const centre = row[i];
            int32_t const n[8] = { up[i - 3], up[i], up[i + 3], row[i - 3], row[i + 3], down[i - 3], down[i],
                down[i + 3] };
            int32_t differences = 0, neighbours = 0;
            for (int32_t v : n) {
                differences += std::abs(centre - v);
                neighbours += v;
            }
            int32_t const eighths = 8 * strength * centre - (strength - 1) * neighbours;
            out[i] = differences >= limit ? uint8_t(std::clamp(eighths, 0, 8 * 255) / 8) : uint8_t(centre);
        }
    }
    return true;
#else
    return false;
#endif
}

bool SelectiveSmoothInterior(const uint8_t* source, uint8_t* destination, int64_t stride, int32_t width,
    int32_t height, int32_t threshold, int32_t radius, KernelVariant variant) noexcept
{
    if (!NeighbourKernelsRun(variant) || !source || !destination || (radius != 1 && radius != 2) || threshold < 1
        || threshold > 255 || width < 2 * radius + 1 || height < 2 * radius + 1)
        return false;
#ifdef VISTREL_NEIGHBOUR_AVX2
    SmoothValues f;
    f.stride = stride;
    f.radius = radius;
    f.threshold = uint32_t(threshold);
    int32_t const side = 2 * radius + 1;
    f.budget = uint32_t(side * side - 1) * f.threshold;
    f.scale = uint32_t(((uint64_t(1) << 32) + f.budget - 1) / f.budget);
    int64_t const first = 3 * int64_t(radius), end = 3 * int64_t(width - radius);
    for (int32_t y = radius; y < height - radius; ++y) {
        const uint8_t* s = source + y * stride;
        uint8_t* d = destination + y * stride;
        int64_t j = radius == 1 ? SmoothRunAvx2<1>(f, s, d, first, end) : SmoothRunAvx2<2>(f, s, d, first, end);
        for (; j < end; ++j)
            d[j] = SmoothByte(f, s + j);
    }
    return true;
#else
    return false;
#endif
}

bool EchoBlendRows(uint8_t* layer, uint8_t* trail, int64_t stride, int32_t width, int32_t height,
    const uint32_t weights[3], KernelVariant variant) noexcept
{
    if (!NeighbourKernelsRun(variant) || !layer || !trail || !weights || width < 1 || height < 1)
        return false;
#ifdef VISTREL_NEIGHBOUR_AVX2
    EchoRowsAvx2(layer, trail, stride, width, height, weights);
    return true;
#else
    return false;
#endif
}

bool DifferenceColourRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, uint8_t* previous,
    int16_t* accumulated, int32_t level, const uint8_t* colours, const uint8_t* beyond,
    KernelVariant variant) noexcept
{
    if (!NeighbourKernelsRun(variant) || !bits || !previous || !accumulated || !colours || !beyond || width < 1
        || height < 1 || level < 0 || level > 1000)
        return false;
#ifdef VISTREL_NEIGHBOUR_AVX2
    // The row's colours and the one beyond as four bytes each.
    uint32_t palette[769];
    for (int i = 0; i < 768; ++i)
        palette[i] = uint32_t(colours[3 * i]) | uint32_t(colours[3 * i + 1]) << 8 | uint32_t(colours[3 * i + 2]) << 16;
    palette[768] = uint32_t(beyond[0]) | uint32_t(beyond[1]) << 8 | uint32_t(beyond[2]) << 16;
    DifferenceRowsAvx2(bits, stride, width, height, previous, accumulated, level, palette);
    return true;
#else
    return false;
#endif
}

bool EmbossFromAbove(uint8_t* bits, int64_t stride, int32_t width, int32_t height, int32_t depth,
    KernelVariant variant) noexcept
{
    if (!NeighbourKernelsRun(variant) || !bits || width < 1 || height < 1 || depth < 0 || depth > 1000)
        return false;
    // The grey of every step from -255 to 255.
    uint8_t grey[511];
    for (int step = -255; step <= 255; ++step)
        grey[step + 255] = uint8_t(std::clamp(128 + step * depth / 250, 0, 255));
    // The brightness of the row being written and of the one above it.
    std::vector<uint8_t> luma(2 * size_t(width));
    uint8_t* here = luma.data();
    uint8_t* above = here + width;
    auto brightness = [width](const uint8_t* p, uint8_t* out) {
        for (int32_t x = 0; x < width; ++x, p += 3)
            out[x] = uint8_t((114u * p[0] + 587u * p[1] + 299u * p[2] + 500u) / 1000u);
    };
    brightness(bits, here);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + y * stride;
        if (y + 1 < height)
            brightness(row + stride, above);
        else
            std::memcpy(above, here, size_t(width));
        // Four bytes a pixel, the fourth overwritten by the next pixel; the
        // last pixel of the row takes three.
        int32_t x = 0;
        for (; x + 1 < width; ++x) {
            uint32_t const v = grey[int(here[x]) - int(above[x]) + 255] * 0x01010101u;
            std::memcpy(row + 3 * x, &v, 4);
        }
        uint8_t const v = grey[int(here[x]) - int(above[x]) + 255];
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
        std::swap(here, above);
    }
    return true;
}

} // namespace vistrel

namespace vistrel {

bool BlurSums(const uint8_t* source, int64_t stride, int32_t columns, int32_t rows, int32_t channels,
    const float* weights, int32_t n, float* sums, KernelVariant variant) noexcept
{
#ifdef VISTREL_NEIGHBOUR_AVX2
    if (!NeighbourKernelsRun(variant) || !HaveFma() || !source || !weights || !sums || columns < 1 || rows < 1
        || channels < 1 || channels > 4 || (n != 3 && n != 5 && n != 7))
        return false;
    FloatRows floats;
    floats.Shape(columns, channels, n);
    int64_t const elements = int64_t(columns) * channels;
    for (int32_t y = 0; y < std::min(rows, n / 2); ++y)
        floats.Load(y, source + y * stride, elements);
    for (int32_t y = 0; y < rows; ++y) {
        if (y + n / 2 < rows)
            floats.Load(y + n / 2, source + (y + n / 2) * stride, elements);
        const float* line[7];
        KernelLines(floats, y, n, rows, line);
        SumRow(line, n, channels, weights, elements, sums + y * elements);
    }
    return true;
#else
    (void)source, (void)stride, (void)columns, (void)rows, (void)channels, (void)weights, (void)n, (void)sums,
        (void)variant;
    return false;
#endif
}

bool BlurBytes(uint8_t* bits, int64_t stride, int32_t columns, int32_t rows, int32_t channels,
    const float* weights, int32_t n, const float* shares, KernelVariant variant) noexcept
{
#ifdef VISTREL_NEIGHBOUR_AVX2
    if (!NeighbourKernelsRun(variant) || !HaveFma() || !bits || !weights || !shares || columns < 1
        || rows < 1 || channels < 1 || channels > 4 || (n != 3 && n != 5 && n != 7))
        return false;
    int32_t const a = n / 2;
    // The kernel is c on its outer ring and d inside.
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            bool const ring = r == 0 || c == 0 || r == n - 1 || c == n - 1;
            if (weights[n * r + c] != (ring ? weights[0] : weights[n + 1]))
                return false;
        }
    BoxBlur b;
    b.n = n, b.a = a, b.channels = channels, b.columns = columns, b.rows = rows, b.weights = weights;
    b.c = weights[0], b.d = weights[n + 1];
    if (n == 3)
        BoxBlurRows<3>(b, bits, stride, shares);
    else if (n == 5)
        BoxBlurRows<5>(b, bits, stride, shares);
    else
        BoxBlurRows<7>(b, bits, stride, shares);
    return true;
#else
    (void)bits, (void)stride, (void)columns, (void)rows, (void)channels, (void)weights, (void)n, (void)shares,
        (void)variant;
    return false;
#endif
}

} // namespace vistrel
