#include "imaging/SubPixelPlacement.h"

#include "imaging/ProcessorFeatures.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define VISTREL_PLACEMENT_X86 1
#include <immintrin.h>
#endif

namespace vistrel {

namespace {

// An interpolated row is made of units of eight 16-bit words, each word 256
// x the value across, exact (0..65280). The plain form (and a vector form on
// a strong shrink) lays out a unit per pair of destination columns: blue,
// green, red of the first, of the second, and two unused. The vector forms
// otherwise pack the words as the destination's bytes lie, one word per
// byte of the run, so that a unit is eight bytes of the run; a unit whose
// source bytes lie too far apart for one 16-byte load is worked plainly.
constexpr int32_t kPairWords = 8;
constexpr int32_t kUnitWords = 8;
// Vertical weights are out of 32768.
constexpr int32_t kVerticalOne = 32768;

struct Scratch {
    std::vector<int32_t> columnLeft; ///< source pixel left of the sample, per column
    std::vector<uint16_t> columnWeight; ///< weight of its right neighbour, 0..256
    std::vector<uint16_t> columnCover; ///< covered share, 0..256
    std::vector<int32_t> pairBase; ///< byte offset of the 16 source bytes a unit reads
    std::vector<uint8_t> pairShuffle; ///< 16 per unit: which loaded byte goes where
    std::vector<uint8_t> pairWeights; ///< 16 per unit: the weight of each byte
    std::vector<int32_t> loosePairs; ///< units whose bytes lie too far apart for one load
    /// Pairs (unpacked rows) whose two columns lie too far apart for one
    /// load but are worked from two: the pair, and the byte offset of each
    /// column's left source pixel; their shuffle reads the first column's
    /// eight bytes from 0, the second's from 8.
    std::vector<int32_t> splitPairs;
    std::vector<uint16_t> rows[2];
    int32_t rowIndex[2] = { INT_MIN, INT_MIN };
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

// The share of the unit interval [i, i + 1) that [a, b) covers, 0..256.
inline uint16_t Cover(int32_t i, double a, double b)
{
    double const c = std::min(double(i + 1), b) - std::max(double(i), a);
    return uint16_t(std::clamp(std::lround(c * 256.0), 0L, 256L));
}

inline uint32_t MulHigh(uint32_t a, uint32_t b) { return (a * b) >> 16; }

// Two interpolated words mixed down to a byte.
inline uint8_t MixDown(uint32_t upper, uint32_t lower, uint32_t upperWeight, uint32_t lowerWeight)
{
    return uint8_t((MulHigh(upper, upperWeight) + MulHigh(lower, lowerWeight) + 64) >> 7);
}

inline uint8_t CoverBlend(int32_t value, int32_t old, int32_t cover)
{
    return uint8_t((value * cover + old * (256 - cover) + 128) >> 8);
}

// What one placement needs: the geometry reduced to tables.
struct Layout {
    const uint8_t* sourcePixels;
    int64_t sourceStride;
    int32_t sourceWidth, sourceHeight;
    int32_t columns; ///< destination columns x0 .. x1 - 1
    int32_t first, last; ///< the fully covered run of columns [first, last)
    int32_t pairs; ///< pairs over [first, last)
    bool packed; ///< rows hold one word per byte of the run, in units of eight
    int32_t units; ///< units of eight words in a row: pairs, or eight-byte groups when packed
    const int32_t* left;
    const uint16_t* weight;
    const uint16_t* cover;

    const uint8_t* SourceRow(int32_t topDownRow) const
    {
        return sourcePixels + int64_t(sourceHeight - 1 - topDownRow) * sourceStride;
    }
    // 256 x the value across of column i, channel c, in source row `row`.
    uint32_t Across(const uint8_t* row, int32_t i, int c) const
    {
        int32_t const u0 = left[i];
        int32_t const u1 = std::min(u0 + 1, sourceWidth - 1);
        uint32_t const w = weight[i];
        return (256 - w) * row[u0 * 3 + c] + w * row[u1 * 3 + c];
    }
    // The run column of slot `slot` (0, 1) of pair k: an odd run repeats its
    // last column.
    int32_t PairColumn(int32_t k, int slot) const { return std::min(first + 2 * k + slot, last - 1); }
    // Where the word of run column i (first <= i < last), channel c lies in
    // an interpolated row.
    int64_t WordAt(int32_t i, int c) const
    {
        int32_t const j = i - first;
        return packed ? int64_t(j) * 3 + c : int64_t(j / 2) * kPairWords + (j & 1) * 3 + c;
    }
    // The run column and channel of word `word` of a packed row; words past
    // the run repeat its last column.
    int32_t GroupColumn(int32_t word) const { return std::min(first + word / 3, last - 1); }
};

void AcrossPairPlain(const Layout& l, const uint8_t* row, int32_t k, uint16_t* out)
{
    for (int slot = 0; slot < 2; ++slot) {
        int32_t const i = l.PairColumn(k, slot);
        for (int c = 0; c < 3; ++c)
            out[slot * 3 + c] = uint16_t(l.Across(row, i, c));
    }
    out[6] = out[7] = 0;
}

// The eight words of group k of a packed row.
void AcrossGroupPlain(const Layout& l, const uint8_t* row, int32_t k, uint16_t* out)
{
    for (int j = 0; j < kUnitWords; ++j) {
        int32_t const word = k * kUnitWords + j;
        out[j] = uint16_t(l.Across(row, l.GroupColumn(word), word % 3));
    }
}

void AcrossUnitPlain(const Layout& l, const uint8_t* row, int32_t k, uint16_t* out)
{
    if (l.packed)
        AcrossGroupPlain(l, row, k, out);
    else
        AcrossPairPlain(l, row, k, out);
}

void AcrossRowPlain(const Layout& l, const uint8_t* row, uint16_t* out)
{
    for (int32_t k = 0; k < l.pairs; ++k)
        AcrossPairPlain(l, row, k, out + int64_t(k) * kPairWords);
}

// Mixes two interpolated rows down into `n` pixels from the start of the run.
void MixRunPlain(const uint16_t* upper, const uint16_t* lower, uint32_t wu, uint32_t wl, uint8_t* d, int32_t from,
    int32_t n)
{
    for (int32_t i = from; i < n; ++i) {
        int64_t const at = int64_t(i / 2) * kPairWords + (i & 1) * 3;
        for (int c = 0; c < 3; ++c)
            d[i * 3 + c] = MixDown(upper[at + c], lower[at + c], wu, wl);
    }
}

#if defined(VISTREL_PLACEMENT_X86)

__attribute__((target("ssse3"))) inline __m128i AcrossPair128(const uint8_t* row, const int32_t* base,
    const uint8_t* shuffle, const uint8_t* weights, int32_t k)
{
    __m128i const flip8 = _mm_set1_epi8(char(0x80));
    __m128i const flip16 = _mm_set1_epi16(short(0x8000));
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[k]));
    bytes = _mm_shuffle_epi8(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle + 16 * k)));
    // Bytes as signed (b - 128) against weights summing to 256: the sum is
    // S - 32768 and never saturates; flipping the top bit gives S.
    __m128i const w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 16 * k));
    return _mm_xor_si128(_mm_maddubs_epi16(w, _mm_xor_si128(bytes, flip8)), flip16);
}

// The split pairs of a row (Scratch::splitPairs), each from two loads of
// eight bytes.
__attribute__((target("ssse3"))) void AcrossSplitPairs(const Scratch& s, const uint8_t* row, uint16_t* out)
{
    __m128i const flip8 = _mm_set1_epi8(char(0x80));
    __m128i const flip16 = _mm_set1_epi16(short(0x8000));
    const int32_t* split = s.splitPairs.data();
    for (size_t j = 0; j < s.splitPairs.size(); j += 3) {
        int32_t const k = split[j];
        __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + split[j + 1])),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + split[j + 2])));
        bytes = _mm_shuffle_epi8(
            bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&s.pairShuffle[size_t(k) * 16])));
        __m128i const w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&s.pairWeights[size_t(k) * 16]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + int64_t(k) * kPairWords),
            _mm_xor_si128(_mm_maddubs_epi16(w, _mm_xor_si128(bytes, flip8)), flip16));
    }
}

__attribute__((target("ssse3"))) void AcrossRowSsse3(const Layout& l, const Scratch& s, const uint8_t* row,
    const uint8_t* ahead, uint16_t* out)
{
    const int32_t* base = s.pairBase.data();
    const uint8_t* shuffle = s.pairShuffle.data();
    const uint8_t* weights = s.pairWeights.data();
    int32_t const pairs = l.units;
    for (int32_t k = 0; k < pairs; ++k) {
        if (!(k & 1))
            _mm_prefetch(reinterpret_cast<const char*>(ahead + base[k]), _MM_HINT_T0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + int64_t(k) * kPairWords),
            AcrossPair128(row, base, shuffle, weights, k));
    }
    AcrossSplitPairs(s, row, out);
    for (int32_t k : s.loosePairs)
        AcrossUnitPlain(l, row, k, out + int64_t(k) * kUnitWords);
}

// `ahead` and `ahead + aheadStep` are the source rows the next destination
// row needs: they are fetched into the cache while this one is worked on.
__attribute__((target("avx2"))) void AcrossRowAvx2(const Layout& l, const Scratch& s, const uint8_t* row,
    const uint8_t* ahead, int64_t aheadStep, uint16_t* out)
{
    const int32_t* base = s.pairBase.data();
    const uint8_t* shuffle = s.pairShuffle.data();
    const uint8_t* weights = s.pairWeights.data();
    __m256i const flip8 = _mm256_set1_epi8(char(0x80));
    __m256i const flip16 = _mm256_set1_epi16(short(0x8000));
    int32_t const pairs = l.units;
    int32_t k = 0;
    for (; k + 2 <= pairs; k += 2) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + base[k]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(ahead + aheadStep + base[k]), _MM_HINT_T0);
        __m128i const a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[k]));
        __m128i const b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base[k + 1]));
        __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
        bytes = _mm256_shuffle_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffle + 16 * k)));
        __m256i const w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16 * k));
        __m256i const sum = _mm256_xor_si256(_mm256_maddubs_epi16(w, _mm256_xor_si256(bytes, flip8)), flip16);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + int64_t(k) * kPairWords), sum);
    }
    if (k < pairs)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + int64_t(k) * kPairWords),
            AcrossPair128(row, base, shuffle, weights, k));
    AcrossSplitPairs(s, row, out);
    for (int32_t p : s.loosePairs)
        AcrossUnitPlain(l, row, p, out + int64_t(p) * kUnitWords);
}

// Two units of one row: 16 bytes from `a` and from `b`, shuffled and
// weighted.
__attribute__((target("avx2"))) inline __m256i AcrossTwoUnits256(const uint8_t* a, const uint8_t* b, __m256i order,
    __m256i w, __m256i flip8, __m256i flip16)
{
    __m128i const lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    __m128i const hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    __m256i const bytes = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), order);
    return _mm256_xor_si256(_mm256_maddubs_epi16(w, _mm256_xor_si256(bytes, flip8)), flip16);
}

// Two source rows interpolated across in one sweep, each unit's shuffle and
// weights loaded once for both; `ahead` as above.
__attribute__((target("avx2"))) void AcrossTwoRowsAvx2(const Layout& l, const Scratch& s, const uint8_t* rowA,
    const uint8_t* rowB, const uint8_t* ahead, int64_t aheadStep, uint16_t* outA, uint16_t* outB)
{
    const int32_t* base = s.pairBase.data();
    const uint8_t* shuffle = s.pairShuffle.data();
    const uint8_t* weights = s.pairWeights.data();
    __m256i const flip8 = _mm256_set1_epi8(char(0x80));
    __m256i const flip16 = _mm256_set1_epi16(short(0x8000));
    int32_t const units = l.units;
    int32_t k = 0;
    for (; k + 2 <= units; k += 2) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + base[k]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(ahead + aheadStep + base[k]), _MM_HINT_T0);
        __m256i const order = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffle + 16 * k));
        __m256i const w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16 * k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(outA + int64_t(k) * kUnitWords),
            AcrossTwoUnits256(rowA + base[k], rowA + base[k + 1], order, w, flip8, flip16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(outB + int64_t(k) * kUnitWords),
            AcrossTwoUnits256(rowB + base[k], rowB + base[k + 1], order, w, flip8, flip16));
    }
    if (k < units) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + int64_t(k) * kUnitWords),
            AcrossPair128(rowA, base, shuffle, weights, k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outB + int64_t(k) * kUnitWords),
            AcrossPair128(rowB, base, shuffle, weights, k));
    }
    AcrossSplitPairs(s, rowA, outA);
    AcrossSplitPairs(s, rowB, outB);
    for (int32_t p : s.loosePairs) {
        AcrossUnitPlain(l, rowA, p, outA + int64_t(p) * kUnitWords);
        AcrossUnitPlain(l, rowB, p, outB + int64_t(p) * kUnitWords);
    }
}

// Eight interpolated words of two rows mixed down, each to 0..255.
__attribute__((target("ssse3"))) inline __m128i MixWords128(const uint16_t* upper, const uint16_t* lower, __m128i wu,
    __m128i wl)
{
    __m128i const a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
    __m128i const b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower));
    __m128i const sum = _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epu16(a, wu), _mm_mulhi_epu16(b, wl)), _mm_set1_epi16(64));
    return _mm_srli_epi16(sum, 7);
}

__attribute__((target("avx2"))) inline __m256i MixWords256(const uint16_t* upper, const uint16_t* lower, __m256i wu,
    __m256i wl)
{
    __m256i const a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper));
    __m256i const b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower));
    __m256i const sum
        = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(a, wu), _mm256_mulhi_epu16(b, wl)), _mm256_set1_epi16(64));
    return _mm256_srli_epi16(sum, 7);
}

// Four pixels (two pairs) mixed down; returns 12 bytes in the low part.
__attribute__((target("ssse3"))) inline __m128i MixFour128(const uint16_t* upper, const uint16_t* lower, __m128i wu,
    __m128i wl)
{
    __m128i const packed
        = _mm_packus_epi16(MixWords128(upper, lower, wu, wl), MixWords128(upper + kPairWords, lower + kPairWords, wu, wl));
    __m128i const compact = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    return _mm_shuffle_epi8(packed, compact);
}

__attribute__((target("ssse3"))) void MixRunSsse3(const uint16_t* upper, const uint16_t* lower, uint32_t wu,
    uint32_t wl, uint8_t* d, int32_t n)
{
    __m128i const vu = _mm_set1_epi16(short(wu));
    __m128i const vl = _mm_set1_epi16(short(wl));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        int64_t const at = int64_t(i / 2) * kPairWords;
        __m128i const px = MixFour128(upper + at, lower + at, vu, vl);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i * 3), px);
        uint32_t const tail = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(px, 8)));
        std::memcpy(d + i * 3 + 8, &tail, 4);
    }
    MixRunPlain(upper, lower, wu, wl, d, i, n);
}

// `nextRow`: from `d` to the same pixel of the next destination row, which
// is fetched into the cache meanwhile (0: none).
__attribute__((target("avx2"))) void MixRunAvx2(const uint16_t* upper, const uint16_t* lower, uint32_t wu, uint32_t wl,
    uint8_t* d, int32_t n, int64_t nextRow)
{
    __m256i const vu = _mm256_set1_epi16(short(wu));
    __m256i const vl = _mm256_set1_epi16(short(wl));
    __m256i const compact = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3, 4,
        5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    __m256i const join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm_prefetch(reinterpret_cast<const char*>(d + nextRow + i * 3), _MM_HINT_T0);
        int64_t const at = int64_t(i / 2) * kPairWords;
        // Pairs 0 and 2 land in the low half, 1 and 3 in the high half;
        // the quarter swap puts them in order.
        __m256i px = _mm256_packus_epi16(MixWords256(upper + at, lower + at, vu, vl),
            MixWords256(upper + at + 2 * kPairWords, lower + at + 2 * kPairWords, vu, vl));
        px = _mm256_permute4x64_epi64(px, _MM_SHUFFLE(3, 1, 2, 0));
        px = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, compact), join);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 3), _mm256_castsi256_si128(px));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i * 3 + 16), _mm256_extracti128_si256(px, 1));
    }
    if (i + 4 <= n) {
        int64_t const at = int64_t(i / 2) * kPairWords;
        __m128i const px = MixFour128(upper + at, lower + at, _mm256_castsi256_si128(vu), _mm256_castsi256_si128(vl));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i * 3), px);
        uint32_t const tail = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(px, 8)));
        std::memcpy(d + i * 3 + 8, &tail, 4);
        i += 4;
    }
    MixRunPlain(upper, lower, wu, wl, d, i, n);
}

// Mixes two packed rows down into the `n` bytes of the run.
void MixPackedPlain(const uint16_t* upper, const uint16_t* lower, uint32_t wu, uint32_t wl, uint8_t* d, int32_t from,
    int32_t n)
{
    for (int32_t i = from; i < n; ++i)
        d[i] = MixDown(upper[i], lower[i], wu, wl);
}

__attribute__((target("ssse3"))) void MixPackedSsse3(const uint16_t* upper, const uint16_t* lower, uint32_t wu,
    uint32_t wl, uint8_t* d, int32_t n)
{
    __m128i const vu = _mm_set1_epi16(short(wu));
    __m128i const vl = _mm_set1_epi16(short(wl));
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i const px
            = _mm_packus_epi16(MixWords128(upper + i, lower + i, vu, vl), MixWords128(upper + i + 8, lower + i + 8, vu, vl));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), px);
    }
    MixPackedPlain(upper, lower, wu, wl, d, i, n);
}

// `nextRow` as for MixRunAvx2.
__attribute__((target("avx2"))) void MixPackedAvx2(const uint16_t* upper, const uint16_t* lower, uint32_t wu,
    uint32_t wl, uint8_t* d, int32_t n, int64_t nextRow)
{
    __m256i const vu = _mm256_set1_epi16(short(wu));
    __m256i const vl = _mm256_set1_epi16(short(wl));
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        _mm_prefetch(reinterpret_cast<const char*>(d + nextRow + i), _MM_HINT_T0);
        __m256i px = _mm256_packus_epi16(MixWords256(upper + i, lower + i, vu, vl),
            MixWords256(upper + i + 16, lower + i + 16, vu, vl));
        px = _mm256_permute4x64_epi64(px, _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), px);
    }
    if (i + 16 <= n) {
        __m128i const px = _mm_packus_epi16(
            MixWords128(upper + i, lower + i, _mm256_castsi256_si128(vu), _mm256_castsi256_si128(vl)),
            MixWords128(upper + i + 8, lower + i + 8, _mm256_castsi256_si128(vu), _mm256_castsi256_si128(vl)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), px);
        i += 16;
    }
    MixPackedPlain(upper, lower, wu, wl, d, i, n);
}

#endif

// The shuffle and weights of each pair for the vector forms. A pair loads 16
// bytes from its first column's left source pixel; a pair whose second
// column lies too far on, or whose load would pass the end of a source row,
// is left to the plain form.
void BuildPairTables(const Layout& l, Scratch& s)
{
    Reserve(s.pairBase, size_t(l.pairs));
    Reserve(s.pairShuffle, size_t(l.pairs) * 16);
    Reserve(s.pairWeights, size_t(l.pairs) * 16);
    s.loosePairs.clear();
    s.splitPairs.clear();
    int64_t const rowBytes = int64_t(l.sourceWidth) * 3;
    for (int32_t k = 0; k < l.pairs; ++k) {
        int32_t const first = l.PairColumn(k, 0);
        int32_t const base = l.left[first] * 3;
        uint8_t* shuffle = &s.pairShuffle[size_t(k) * 16];
        uint8_t* weights = &s.pairWeights[size_t(k) * 16];
        std::memset(shuffle, 0x80, 16);
        std::memset(weights, 0, 16);
        bool fits = base + 16 <= rowBytes;
        for (int slot = 0; slot < 2 && fits; ++slot) {
            int32_t const i = l.PairColumn(k, slot);
            int32_t const at = l.left[i] * 3 - base;
            if (at + 5 > 15) {
                fits = false;
                break;
            }
            int32_t const w = l.weight[i];
            // A weight of 0 or 256 reads one pixel twice at half weight, so
            // that every weight fits a byte.
            int32_t leftAt = at, rightAt = at + 3, leftW = 256 - w, rightW = w;
            if (w == 0)
                rightAt = at, leftW = rightW = 128;
            else if (w == 256)
                leftAt = at + 3, leftW = rightW = 128;
            for (int c = 0; c < 3; ++c) {
                shuffle[slot * 6 + c * 2] = uint8_t(leftAt + c);
                shuffle[slot * 6 + c * 2 + 1] = uint8_t(rightAt + c);
                weights[slot * 6 + c * 2] = uint8_t(leftW);
                weights[slot * 6 + c * 2 + 1] = uint8_t(rightW);
            }
        }
        s.pairBase[size_t(k)] = fits ? base : 0;
        if (fits)
            continue;
        // Too far apart for one load: each column's pixels from a load of
        // eight bytes of its own, where both loads stay inside the row.
        std::memset(shuffle, 0x80, 16);
        std::memset(weights, 0, 16);
        int32_t const second = l.PairColumn(k, 1);
        int32_t const firstAt = l.left[first] * 3, secondAt = l.left[second] * 3;
        if (firstAt + 8 > rowBytes || secondAt + 8 > rowBytes) {
            s.loosePairs.push_back(k);
            continue;
        }
        for (int slot = 0; slot < 2; ++slot) {
            int32_t const w = l.weight[l.PairColumn(k, slot)];
            int32_t leftAt = 8 * slot, rightAt = 8 * slot + 3, leftW = 256 - w, rightW = w;
            if (w == 0)
                rightAt = leftAt, leftW = rightW = 128;
            else if (w == 256)
                leftAt = rightAt, leftW = rightW = 128;
            for (int c = 0; c < 3; ++c) {
                shuffle[slot * 6 + c * 2] = uint8_t(leftAt + c);
                shuffle[slot * 6 + c * 2 + 1] = uint8_t(rightAt + c);
                weights[slot * 6 + c * 2] = uint8_t(leftW);
                weights[slot * 6 + c * 2 + 1] = uint8_t(rightW);
            }
        }
        s.splitPairs.insert(s.splitPairs.end(), { k, firstAt, secondAt });
    }
}

// The shuffle and weights of each eight-byte group of a packed row: a group
// loads 16 bytes from the left source pixel of its first word's column.
// Returns false (tables unusable) when more than four groups and one in
// sixteen would be left to the plain form, as on a strong shrink; a few at
// the end of the source rows are the usual case.
bool BuildGroupTables(const Layout& l, Scratch& s)
{
    Reserve(s.pairBase, size_t(l.units));
    Reserve(s.pairShuffle, size_t(l.units) * 16);
    Reserve(s.pairWeights, size_t(l.units) * 16);
    s.loosePairs.clear();
    s.splitPairs.clear();
    int64_t const rowBytes = int64_t(l.sourceWidth) * 3;
    for (int32_t k = 0; k < l.units; ++k) {
        int32_t const base = l.left[l.GroupColumn(k * kUnitWords)] * 3;
        uint8_t* shuffle = &s.pairShuffle[size_t(k) * 16];
        uint8_t* weights = &s.pairWeights[size_t(k) * 16];
        bool fits = base + 16 <= rowBytes;
        for (int j = 0; j < kUnitWords && fits; ++j) {
            int32_t const word = k * kUnitWords + j;
            int32_t const i = l.GroupColumn(word);
            int const c = word % 3;
            int32_t const at = l.left[i] * 3 - base + c;
            int32_t const w = l.weight[i];
            // A weight of 0 or 256 reads one byte twice at half weight, so
            // that every weight fits a byte.
            int32_t leftAt = at, rightAt = at + 3, leftW = 256 - w, rightW = w;
            if (w == 0)
                rightAt = at, leftW = rightW = 128;
            else if (w == 256)
                leftAt = at + 3, leftW = rightW = 128;
            if (rightAt > 15) {
                fits = false;
                break;
            }
            shuffle[j * 2] = uint8_t(leftAt);
            shuffle[j * 2 + 1] = uint8_t(rightAt);
            weights[j * 2] = uint8_t(leftW);
            weights[j * 2 + 1] = uint8_t(rightW);
        }
        s.pairBase[size_t(k)] = fits ? base : 0;
        if (!fits) {
            s.loosePairs.push_back(k);
            if (int64_t(s.loosePairs.size()) > 4 + l.units / 16)
                return false;
            std::memset(shuffle, 0x80, 16);
            std::memset(weights, 0, 16);
        }
    }
    return true;
}

} // namespace

bool PlacementKernelRunnable(PlacementKernel kernel) noexcept
{
    switch (kernel) {
    case PlacementKernel::Plain: return true;
#if defined(VISTREL_PLACEMENT_X86)
    case PlacementKernel::Ssse3: return __builtin_cpu_supports("ssse3");
    case PlacementKernel::Avx2: return __builtin_cpu_supports("avx2");
#else
    default: return false;
#endif
    }
    return false;
}

PlacementKernel BestPlacementKernel() noexcept
{
    if (!Sse2KernelsAllowed())
        return PlacementKernel::Plain;
    if (PlacementKernelRunnable(PlacementKernel::Avx2))
        return PlacementKernel::Avx2;
    if (PlacementKernelRunnable(PlacementKernel::Ssse3))
        return PlacementKernel::Ssse3;
    return PlacementKernel::Plain;
}

int PlaceSubPixel(const PackedDIB* source, PackedDIB* destination, double left, double top, double width,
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
    // Hands rows top-down from `from` up to `to` over.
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
    // The vector forms read 16 bytes of a source row at a time (a pair left
    // to the plain form still reads them, from the row's start).
    if (!PlacementKernelRunnable(kernel) || int64_t(sw) * 3 < 16)
        kernel = PlacementKernel::Plain;

    double const scaleX = sw / width, scaleY = sh / height;

    Scratch& s = ThreadScratch();
    int32_t const columns = x1 - x0;
    Reserve(s.columnLeft, size_t(columns));
    Reserve(s.columnWeight, size_t(columns));
    Reserve(s.columnCover, size_t(columns));
    for (int32_t i = 0; i < columns; ++i) {
        int32_t const x = x0 + i;
        double const u = std::clamp((x + 0.5 - left) * scaleX - 0.5, 0.0, double(sw - 1));
        int32_t const u0 = std::min(int32_t(u), sw - 1);
        s.columnLeft[size_t(i)] = u0;
        s.columnWeight[size_t(i)] = uint16_t(std::lround((u - u0) * 256.0));
        s.columnCover[size_t(i)] = Cover(x, left, right);
    }
    Layout l {};
    l.sourcePixels = PackedDIBPixels(source);
    l.sourceStride = DIBRowStride(sw, 24);
    l.sourceWidth = sw;
    l.sourceHeight = sh;
    l.columns = columns;
    l.left = s.columnLeft.data();
    l.weight = s.columnWeight.data();
    l.cover = s.columnCover.data();
    // Only the first and the last column can be partly covered.
    l.first = l.cover[0] < 256 ? 1 : 0;
    l.last = std::max(l.first, l.cover[columns - 1] < 256 ? columns - 1 : columns);
    l.pairs = (l.last - l.first + 1) / 2;
    int32_t const run = l.last - l.first;
    l.packed = false;
    l.units = l.pairs;
    if (kernel != PlacementKernel::Plain) {
        l.packed = true;
        l.units = (run * 3 + kUnitWords - 1) / kUnitWords;
        if (!BuildGroupTables(l, s)) {
            l.packed = false;
            l.units = l.pairs;
            BuildPairTables(l, s);
        }
    }
    for (std::vector<uint16_t>& r : s.rows)
        Reserve(r, size_t(l.units) * kUnitWords);
    s.rowIndex[0] = s.rowIndex[1] = INT_MIN;

    // The source rows that destination row `y` mixes, and their weights
    // (out of kVerticalOne). A row of weight 0 is not read: the other
    // stands in for it.
    struct RowPair {
        int32_t upper, lower;
        uint32_t wu, wl;
    };
    auto rowsOf = [&](int32_t y) -> RowPair {
        double const v = std::clamp((y + 0.5 - top) * scaleY - 0.5, 0.0, double(sh - 1));
        int32_t const v0 = std::min(int32_t(v), sh - 1);
        int32_t const v1 = std::min(v0 + 1, sh - 1);
        uint32_t const wl = v1 == v0 ? 0 : uint32_t(std::lround((v - v0) * kVerticalOne));
        uint32_t const wu = kVerticalOne - wl;
        int32_t const upper = wu == 0 ? v1 : v0;
        return { upper, wl == 0 ? upper : v1, wu, wl };
    };

    // The source rows that the next destination row reads and this one
    // does not are fetched into the cache while this one is worked on:
    // `ahead` and `ahead + aheadStep` (the same row twice when only one is
    // new). On a strong shrink the next row's rows lie more than one row on,
    // and a guess of the rows after this one's would fetch a row for
    // nothing and miss the one needed.
    const uint8_t* ahead = l.SourceRow(0);
    int64_t aheadStep = 0;

    // The interpolated row of source row `r`, made in a slot that does not
    // hold row `keep`.
    auto acrossRow = [&](int32_t r, int32_t keep) -> const uint16_t* {
        for (int slot = 0; slot < 2; ++slot)
            if (s.rowIndex[slot] == r)
                return s.rows[slot].data();
        int const slot = s.rowIndex[0] == keep ? 1 : 0;
        uint16_t* out = s.rows[slot].data();
        const uint8_t* row = l.SourceRow(r);
        switch (kernel) {
#if defined(VISTREL_PLACEMENT_X86)
        case PlacementKernel::Avx2: AcrossRowAvx2(l, s, row, ahead, aheadStep, out); break;
        case PlacementKernel::Ssse3: AcrossRowSsse3(l, s, row, ahead, out); break;
#endif
        default: AcrossRowPlain(l, row, out); break;
        }
        s.rowIndex[slot] = r;
        return out;
    };

    RowPair next = rowsOf(y0);
    for (int32_t y = y0; y < y1; ++y) {
        RowPair const rows = next;
        uint32_t const wu = rows.wu, wl = rows.wl;
        int32_t const upperRow = rows.upper, lowerRow = rows.lower;
        if (y + 1 < y1) {
            next = rowsOf(y + 1);
            bool const upperNew = next.upper != upperRow && next.upper != lowerRow;
            bool const lowerNew = next.lower != upperRow && next.lower != lowerRow && next.lower != next.upper;
            int32_t const first = upperNew ? next.upper : lowerNew ? next.lower : std::min(lowerRow + 1, sh - 1);
            int32_t const second = lowerNew ? next.lower : first;
            ahead = l.SourceRow(first);
            aheadStep = l.SourceRow(second) - ahead;
        }
#if defined(VISTREL_PLACEMENT_X86)
        // Two rows that are both new are interpolated in one sweep.
        if (run > 0 && kernel == PlacementKernel::Avx2 && lowerRow != upperRow && s.rowIndex[0] != upperRow
            && s.rowIndex[1] != upperRow && s.rowIndex[0] != lowerRow && s.rowIndex[1] != lowerRow) {
            AcrossTwoRowsAvx2(l, s, l.SourceRow(upperRow), l.SourceRow(lowerRow), ahead, aheadStep,
                s.rows[0].data(), s.rows[1].data());
            s.rowIndex[0] = upperRow;
            s.rowIndex[1] = lowerRow;
        }
#endif
        const uint16_t* upper = run > 0 ? acrossRow(upperRow, lowerRow) : nullptr;
        const uint16_t* lower = run > 0 ? acrossRow(lowerRow, upperRow) : nullptr;
        const uint8_t* upperSource = l.SourceRow(upperRow);
        const uint8_t* lowerSource = l.SourceRow(lowerRow);
        auto value = [&](int32_t i, int c) -> int32_t {
            if (i >= l.first && i < l.last) {
                int64_t const at = l.WordAt(i, c);
                return MixDown(upper[at], lower[at], wu, wl);
            }
            return MixDown(l.Across(upperSource, i, c), l.Across(lowerSource, i, c), wu, wl);
        };

        uint16_t const coverY = Cover(y, top, bottom);
        uint8_t* d = dPixels + int64_t(dh - 1 - y) * dStride + int64_t(x0) * 3;
        if (coverY < 256) {
            for (int32_t i = 0; i < columns; ++i) {
                int32_t const cover = (l.cover[i] * coverY + 128) >> 8;
                for (int c = 0; c < 3; ++c)
                    d[i * 3 + c] = CoverBlend(value(i, c), d[i * 3 + c], cover);
            }
            handOver(y, y + 1);
            continue;
        }
        uint8_t* runStart = d + int64_t(l.first) * 3;
        switch (kernel) {
#if defined(VISTREL_PLACEMENT_X86)
        case PlacementKernel::Avx2:
            if (l.packed)
                MixPackedAvx2(upper, lower, wu, wl, runStart, run * 3, y + 1 < y1 ? -dStride : 0);
            else
                MixRunAvx2(upper, lower, wu, wl, runStart, run, y + 1 < y1 ? -dStride : 0);
            break;
        case PlacementKernel::Ssse3:
            if (l.packed)
                MixPackedSsse3(upper, lower, wu, wl, runStart, run * 3);
            else
                MixRunSsse3(upper, lower, wu, wl, runStart, run);
            break;
#endif
        default: MixRunPlain(upper, lower, wu, wl, runStart, 0, run); break;
        }
        // The partly covered edge columns.
        auto edge = [&](int32_t i) {
            for (int c = 0; c < 3; ++c)
                d[i * 3 + c] = CoverBlend(value(i, c), d[i * 3 + c], l.cover[i]);
        };
        if (l.first > 0)
            edge(0);
        for (int32_t i = l.last; i < columns; ++i)
            edge(i);
        handOver(y, y + 1);
    }
    handOver(y1, dh);
    return 1;
}

int PlaceSubPixelRows(const PixelPlane& source, const PixelPlane& destination, double left, double top, double width,
    double height)
{
    int32_t const ch = source.channels;
    int32_t const sw = source.width, sh = source.height, dw = destination.width, dh = destination.height;
    if (!source.bits || !destination.bits || ch < 1 || ch > 4 || destination.channels != ch || sw <= 0 || sh <= 0
        || dw <= 0 || dh <= 0 || source.stride < int64_t(sw) * ch || destination.stride < int64_t(dw) * ch
        || !(width > 0) || !(height > 0) || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width)
        || !std::isfinite(height))
        return 0;
    double const right = left + width, bottom = top + height;
    int32_t const x0 = int32_t(std::max(0.0, std::floor(left)));
    int32_t const x1 = int32_t(std::min(double(dw), std::ceil(right)));
    int32_t const y0 = int32_t(std::max(0.0, std::floor(top)));
    int32_t const y1 = int32_t(std::min(double(dh), std::ceil(bottom)));
    if (x1 <= x0 || y1 <= y0)
        return 1;
    double const scaleX = sw / width, scaleY = sh / height;

    // The same column tables as PlaceSubPixel, as byte offsets of the two
    // source pixels each column mixes.
    thread_local std::vector<int32_t> leftAt, rightAt;
    thread_local std::vector<uint16_t> weights, covers;
    thread_local std::vector<uint16_t> across[2];
    int32_t const columns = x1 - x0;
    Reserve(leftAt, size_t(columns));
    Reserve(rightAt, size_t(columns));
    Reserve(weights, size_t(columns));
    Reserve(covers, size_t(columns));
    for (int32_t i = 0; i < columns; ++i) {
        int32_t const x = x0 + i;
        double const u = std::clamp((x + 0.5 - left) * scaleX - 0.5, 0.0, double(sw - 1));
        int32_t const u0 = std::min(int32_t(u), sw - 1);
        leftAt[size_t(i)] = u0 * ch;
        rightAt[size_t(i)] = std::min(u0 + 1, sw - 1) * ch;
        weights[size_t(i)] = uint16_t(std::lround((u - u0) * 256.0));
        covers[size_t(i)] = Cover(x, left, right);
    }
    size_t const words = size_t(columns) * size_t(ch);
    for (std::vector<uint16_t>& r : across)
        Reserve(r, words);
    int32_t held[2] = { INT_MIN, INT_MIN };

    // 256 x the value across of every column of top-down source row `r`, in
    // a slot that does not hold row `keep`.
    auto acrossRow = [&](int32_t r, int32_t keep) -> const uint16_t* {
        for (int slot = 0; slot < 2; ++slot)
            if (held[slot] == r)
                return across[slot].data();
        int const slot = held[0] == keep ? 1 : 0;
        uint16_t* out = across[slot].data();
        const uint8_t* row = source.bits + int64_t(sh - 1 - r) * source.stride;
        const int32_t* la = leftAt.data();
        const int32_t* ra = rightAt.data();
        const uint16_t* w = weights.data();
        if (ch == 1) {
            for (int32_t i = 0; i < columns; ++i)
                out[i] = uint16_t((256 - w[i]) * row[la[i]] + w[i] * row[ra[i]]);
        } else {
            for (int32_t i = 0; i < columns; ++i)
                for (int32_t c = 0; c < ch; ++c)
                    out[i * ch + c] = uint16_t((256 - w[i]) * row[la[i] + c] + w[i] * row[ra[i] + c]);
        }
        held[slot] = r;
        return out;
    };

    for (int32_t y = y0; y < y1; ++y) {
        double const v = std::clamp((y + 0.5 - top) * scaleY - 0.5, 0.0, double(sh - 1));
        int32_t const v0 = std::min(int32_t(v), sh - 1);
        int32_t const v1 = std::min(v0 + 1, sh - 1);
        uint32_t const wl = v1 == v0 ? 0 : uint32_t(std::lround((v - v0) * kVerticalOne));
        uint32_t const wu = kVerticalOne - wl;
        int32_t const upperRow = wu == 0 ? v1 : v0;
        int32_t const lowerRow = wl == 0 ? upperRow : v1;
        const uint16_t* upper = acrossRow(upperRow, lowerRow);
        const uint16_t* lower = acrossRow(lowerRow, upperRow);
        uint16_t const coverY = Cover(y, top, bottom);
        uint8_t* d = destination.bits + int64_t(dh - 1 - y) * destination.stride + int64_t(x0) * ch;
        auto blend = [&](int32_t i) {
            int32_t const cover = coverY < 256 ? (covers[size_t(i)] * coverY + 128) >> 8 : covers[size_t(i)];
            for (int32_t c = 0; c < ch; ++c) {
                size_t const k = size_t(i) * size_t(ch) + size_t(c);
                d[k] = CoverBlend(MixDown(upper[k], lower[k], wu, wl), d[k], cover);
            }
        };
        if (coverY < 256) {
            for (int32_t i = 0; i < columns; ++i)
                blend(i);
            continue;
        }
        // The fully covered run straight, the partly covered edge columns
        // blended.
        int32_t const first = covers[0] < 256 ? 1 : 0;
        int32_t const last = std::max(first, covers[size_t(columns - 1)] < 256 ? columns - 1 : columns);
        for (size_t k = size_t(first) * size_t(ch); k < size_t(last) * size_t(ch); ++k)
            d[k] = MixDown(upper[k], lower[k], wu, wl);
        for (int32_t i = 0; i < first; ++i)
            blend(i);
        for (int32_t i = last; i < columns; ++i)
            blend(i);
    }
    return 1;
}

} // namespace vistrel
