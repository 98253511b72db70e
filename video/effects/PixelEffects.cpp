#include "video/effects/PixelEffects.h"

#include "imaging/ColourEffectKernels.h"
#include "imaging/EffectKernels.h"
#include "imaging/PalEffect.h"
#include "imaging/PixelKernels.h"
#include "video/VideoFields.h"
#include "video/effects/ObjectPictureEffects.h"

#include <algorithm>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vistrel {
namespace {

struct Rows {
    uint8_t* bits = nullptr;
    int32_t width = 0, height = 0;
    int64_t stride = 0;
};

bool LayerRows(PackedDIB* layer, Rows& rows)
{
    if (!layer || DIBBitCount(layer) != 24 || DIBWidth(layer) <= 0 || DIBHeight(layer) <= 0)
        return false;
    rows = { PackedDIBPixels(layer), DIBWidth(layer), DIBHeight(layer), DIBRowStride(DIBWidth(layer), 24) };
    return true;
}

} // namespace

void PaletteAndGreyscale(PackedDIB* layer, PlayListEntry* object)
{
    Rows r;
    if (!object || !LayerRows(layer, r))
        return;
    CPalEffect* palette = GlobalPalEffect();
    if (SwitchOn(*object, kParamPalette) && palette) {
        palette->SetRow(CPalEffect::RowForParameter(object->effectParameters[kParamPalette]));
        palette->Apply(r.bits, r.stride, r.width, r.height);
    }
    if (!(VideoFlags(*object) & kVideoGreyscale))
        return;
    GreyscaleRows(r.bits, r.stride, r.width, r.height);
}

void InvertAndShift(PackedDIB* layer, PlayListEntry* object)
{
    Rows r;
    if (!object || !LayerRows(layer, r))
        return;
    if (SwitchOn(*object, kParamInverse))
        InvertBytes(r.bits, size_t(r.stride * r.height));
    if (SwitchOn(*object, kParamColourShift1))
        RotateChannelRows(r.bits, r.stride, r.width, r.height, true);
    if (SwitchOn(*object, kParamColourShift2))
        RotateChannelRows(r.bits, r.stride, r.width, r.height, false);
    if (SwitchOn(*object, kParamColourShift3))
        MaskChannels(r.bits, r.stride, r.width, r.height);
}

void QuantizeColours(PackedDIB* layer, PlayListEntry* object)
{
    Rows r;
    if (!object || !LayerRows(layer, r))
        return;
    size_t const bytes = size_t(r.stride * r.height);
    if (SwitchOn(*object, kParamQuantizeWeak))
        LevelMapBytes(r.bits, bytes, 224, 31);
    if (SwitchOn(*object, kParamQuantizeMedium))
        LevelMapBytes(r.bits, bytes, 192, 63);
    if (SwitchOn(*object, kParamQuantizeStrong))
        ThresholdBytes(r.bits, bytes);
}

namespace {

// One pair of rows, `width` pixels from `x` on: the reference form.
void SmoothRowPairPlain(uint8_t* upper, uint8_t* lower, int32_t x, int32_t width) noexcept
{
    upper += 3 * x;
    lower += 3 * x;
    for (; x < width; ++x, upper += 3, lower += 3) {
        int const b = (std::abs(upper[0] - lower[0]) + std::abs(upper[1] - lower[1])
                          + std::abs(upper[2] - lower[2])) * 128 / 256;
        int const d = std::min(b, 127);
        for (int c = 0; c < 3; ++c) {
            lower[c] = uint8_t((d * upper[c] + (256 - d) * lower[c] + 128) >> 8);
            upper[c] = uint8_t((d * lower[c] + (256 - d) * upper[c] + 128) >> 8);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Byte shuffles over 48 bytes (16 pixels) in three registers: kGather[c][r]
// takes channel c of the pixels held in register r to its pixel's place;
// kSpread[r] gives every byte of register r its pixel's value from a
// register of 16 per-pixel values. 0x80 leaves a byte zero.
struct ShuffleTables {
    alignas(16) uint8_t gather[3][3][16];
    alignas(16) uint8_t spread[3][16];
};

constexpr ShuffleTables MakeShuffleTables()
{
    ShuffleTables t {};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 16; ++j) {
                int const source = 3 * j + c;
                t.gather[c][r][j] = source / 16 == r ? uint8_t(source % 16) : uint8_t(0x80);
            }
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 16; ++i)
            t.spread[r][i] = uint8_t((16 * r + i) / 3);
    return t;
}

constexpr ShuffleTables kShuffles = MakeShuffleTables();

__attribute__((target("ssse3"))) inline __m128i LoadPixel(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("ssse3"))) inline __m128i Mask(const uint8_t* table)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
}

// (d x a + (256 - d) x b + 128) / 256 per byte, through 16-bit lanes: the
// sum is at most 256 x 255 + 128 and fits an unsigned lane.
__attribute__((target("ssse3"))) inline __m128i Mix(__m128i d, __m128i a, __m128i b)
{
    __m128i const zero = _mm_setzero_si128();
    __m128i const full = _mm_set1_epi16(256);
    __m128i const half16 = _mm_set1_epi16(128);
    auto half = [&](__m128i d16, __m128i a16, __m128i b16) {
        __m128i const sum = _mm_add_epi16(_mm_mullo_epi16(d16, a16), _mm_mullo_epi16(_mm_sub_epi16(full, d16), b16));
        return _mm_srli_epi16(_mm_add_epi16(sum, half16), 8);
    };
    __m128i const low = half(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    __m128i const high = half(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    return _mm_packus_epi16(low, high);
}

// The same pair, 16 pixels at a time; the rest by the reference form.
__attribute__((target("ssse3"))) void SmoothRowPairSsse3(uint8_t* upper, uint8_t* lower, int32_t width) noexcept
{
    int32_t x = 0;
    __m128i const zero = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        uint8_t* up = upper + 3 * x;
        uint8_t* lo = lower + 3 * x;
        __m128i u[3], l[3], a[3];
        for (int r = 0; r < 3; ++r) {
            u[r] = LoadPixel(up + 16 * r);
            l[r] = LoadPixel(lo + 16 * r);
            a[r] = _mm_or_si128(_mm_subs_epu8(u[r], l[r]), _mm_subs_epu8(l[r], u[r]));
        }
        __m128i channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a[0], Mask(kShuffles.gather[c][0])),
                                          _mm_shuffle_epi8(a[1], Mask(kShuffles.gather[c][1]))),
                _mm_shuffle_epi8(a[2], Mask(kShuffles.gather[c][2])));
        auto dOf = [&](auto unpack) {
            __m128i const sum = _mm_add_epi16(_mm_add_epi16(unpack(channel[0], zero), unpack(channel[1], zero)),
                unpack(channel[2], zero));
            return _mm_min_epi16(_mm_srli_epi16(sum, 1), _mm_set1_epi16(127));
        };
        __m128i const d = _mm_packus_epi16(dOf([](__m128i v, __m128i z) { return _mm_unpacklo_epi8(v, z); }),
            dOf([](__m128i v, __m128i z) { return _mm_unpackhi_epi8(v, z); }));
        for (int r = 0; r < 3; ++r) {
            __m128i const dr = _mm_shuffle_epi8(d, Mask(kShuffles.spread[r]));
            __m128i const newLower = Mix(dr, u[r], l[r]);
            __m128i const newUpper = Mix(dr, newLower, u[r]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + 16 * r), newLower);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(up + 16 * r), newUpper);
        }
    }
    SmoothRowPairPlain(upper, lower, x, width);
}

// Two groups of 16 pixels side by side, one in each 128-bit half: the
// shuffles stay inside their halves, so the tables above serve both.
__attribute__((target("avx2"))) inline __m256i Load2(const uint8_t* a, const uint8_t* b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

__attribute__((target("avx2"))) inline __m256i Mask2(const uint8_t* table)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

__attribute__((target("avx2"))) inline void Store2(uint8_t* a, uint8_t* b, __m256i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), _mm256_extracti128_si256(v, 1));
}

// (d x a + (256 - d) x b + 128) / 256 per byte, as b + (d x (a - b) + 128)
// / 256 rounded down, which is the same: `wLow` and `wHigh` hold d and -d
// in turn (d at most 127, so both are signed bytes), and one multiply-add
// of a's and b's bytes in turn makes d x (a - b), at most 127 x 255 in size.
__attribute__((target("avx2"))) inline __m256i MixBy(__m256i wLow, __m256i wHigh, __m256i a, __m256i b)
{
    // b's bytes as words are the pairs' high bytes shifted down: a shift
    // rather than another byte shuffle, which has one port to run on.
    __m256i const round = _mm256_set1_epi16(128);
    __m256i const pairsLow = _mm256_unpacklo_epi8(a, b);
    __m256i const pairsHigh = _mm256_unpackhi_epi8(a, b);
    __m256i const low = _mm256_add_epi16(_mm256_srli_epi16(pairsLow, 8),
        _mm256_srai_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(pairsLow, wLow), round), 8));
    __m256i const high = _mm256_add_epi16(_mm256_srli_epi16(pairsHigh, 8),
        _mm256_srai_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(pairsHigh, wHigh), round), 8));
    return _mm256_packus_epi16(low, high);
}

// min(127, (c0 + c1 + c2) / 2) per 16-bit lane.
__attribute__((target("avx2"))) inline __m256i Distance2(__m256i c0, __m256i c1, __m256i c2)
{
    __m256i const sum = _mm256_add_epi16(_mm256_add_epi16(c0, c1), c2);
    return _mm256_min_epi16(_mm256_srli_epi16(sum, 1), _mm256_set1_epi16(127));
}

// The pair 32 pixels at a time (pixels x .. x + 15 in the low halves,
// x + 16 .. x + 31 in the high ones); the rest by the 16-pixel form.
__attribute__((target("avx2"))) void SmoothRowPairAvx2(uint8_t* upper, uint8_t* lower, int32_t width) noexcept
{
    int32_t x = 0;
    __m256i const zero = _mm256_setzero_si256();
    for (; x + 32 <= width; x += 32) {
        uint8_t* up = upper + 3 * x;
        uint8_t* lo = lower + 3 * x;
        __m256i u[3], l[3], a[3];
        for (int r = 0; r < 3; ++r) {
            u[r] = Load2(up + 16 * r, up + 48 + 16 * r);
            l[r] = Load2(lo + 16 * r, lo + 48 + 16 * r);
            a[r] = _mm256_or_si256(_mm256_subs_epu8(u[r], l[r]), _mm256_subs_epu8(l[r], u[r]));
        }
        __m256i channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a[0], Mask2(kShuffles.gather[c][0])),
                                             _mm256_shuffle_epi8(a[1], Mask2(kShuffles.gather[c][1]))),
                _mm256_shuffle_epi8(a[2], Mask2(kShuffles.gather[c][2])));
        __m256i const dLow = Distance2(_mm256_unpacklo_epi8(channel[0], zero), _mm256_unpacklo_epi8(channel[1], zero),
            _mm256_unpacklo_epi8(channel[2], zero));
        __m256i const dHigh = Distance2(_mm256_unpackhi_epi8(channel[0], zero),
            _mm256_unpackhi_epi8(channel[1], zero), _mm256_unpackhi_epi8(channel[2], zero));
        __m256i const d = _mm256_packus_epi16(dLow, dHigh);
        for (int r = 0; r < 3; ++r) {
            __m256i const dr = _mm256_shuffle_epi8(d, Mask2(kShuffles.spread[r]));
            __m256i const minus = _mm256_sub_epi8(zero, dr);
            __m256i const wLow = _mm256_unpacklo_epi8(dr, minus);
            __m256i const wHigh = _mm256_unpackhi_epi8(dr, minus);
            __m256i const newLower = MixBy(wLow, wHigh, u[r], l[r]);
            __m256i const newUpper = MixBy(wLow, wHigh, newLower, u[r]);
            Store2(lo + 16 * r, lo + 48 + 16 * r, newLower);
            Store2(up + 16 * r, up + 48 + 16 * r, newUpper);
        }
    }
    SmoothRowPairSsse3(upper + 3 * x, lower + 3 * x, width - x);
}

#endif

} // namespace

namespace {

// One pair of rows smoothed by the fastest form `variant` allows.
void SmoothRowPair(uint8_t* upper, uint8_t* lower, int32_t width, KernelVariant variant) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static bool const haveSsse3 = __builtin_cpu_supports("ssse3");
    static bool const haveAvx2 = __builtin_cpu_supports("avx2");
    bool const fast = variant != KernelVariant::Plain && haveSsse3;
    if (fast && haveAvx2) {
        SmoothRowPairAvx2(upper, lower, width);
        return;
    }
    if (fast) {
        SmoothRowPairSsse3(upper, lower, width);
        return;
    }
#else
    (void)variant;
#endif
    SmoothRowPairPlain(upper, lower, 0, width);
}

} // namespace

void RowPairSmoothing(PackedDIB* layer, KernelVariant variant) { ScaleAndSmoothRowPairs(layer, 256, variant); }

void ScaleAndSmoothRowPairs(PackedDIB* layer, int32_t factor, KernelVariant variant)
{
    Rows r;
    if (!LayerRows(layer, r))
        return;
    factor = std::clamp(factor, 0, 256);
    bool const scale = factor < 256;
    for (int32_t y = 0; y + 1 < r.height; y += 2) {
        uint8_t* upper = r.bits + y * r.stride;
        uint8_t* lower = upper + r.stride;
        if (scale)
            ScaleBytes(upper, size_t(2 * r.stride), factor, variant);
        SmoothRowPair(upper, lower, r.width, variant);
    }
    if (scale && r.height % 2)
        ScaleBytes(r.bits + (r.height - 1) * r.stride, size_t(r.stride), factor, variant);
}

void FinishLayerRow(void* context, uint8_t* row, int32_t memoryRow) noexcept
{
    auto& f = *static_cast<LayerRowFinish*>(context);
    ++f.rows;
    if (f.factor < 256)
        ScaleBytes(row, size_t(f.stride), std::max(f.factor, 0), f.variant);
    if (f.smoothPairs && memoryRow % 2 == 0 && memoryRow + 1 < f.height)
        SmoothRowPair(row, row + f.stride, f.width, f.variant);
}

} // namespace vistrel
