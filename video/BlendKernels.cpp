#include "video/BlendKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vistrel {

namespace {

inline uint8_t Sat(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

} // namespace

void AddBlend(const BlendRegion& r, KernelVariant variant) noexcept
{
    size_t const rowBytes = size_t(r.width) * 3;
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* f = r.frame + int64_t(y) * r.rowBytes;
        const uint8_t* l = r.layer + int64_t(y) * r.rowBytes;
        size_t i = 0;
#if defined(__SSE2__)
        if (variant == KernelVariant::Sse2)
            for (; i + 16 <= rowBytes; i += 16) {
                __m128i const a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
                __m128i const b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(f + i), _mm_adds_epu8(a, b));
            }
#endif
        for (; i < rowBytes; ++i)
            f[i] = uint8_t(std::min(255, f[i] + l[i]));
    }
}

void OpaqueBlend(const BlendRegion& r, int32_t alpha, KernelVariant variant) noexcept
{
    size_t const rowBytes = size_t(r.width) * 3;
    if (alpha >= 255) {
        for (int32_t y = 0; y < r.height; ++y)
            std::memcpy(r.frame + int64_t(y) * r.rowBytes, r.layer + int64_t(y) * r.rowBytes, rowBytes);
        return;
    }
    int32_t const keep = 255 - std::max(alpha, 0);
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* f = r.frame + int64_t(y) * r.rowBytes;
        const uint8_t* l = r.layer + int64_t(y) * r.rowBytes;
        size_t i = 0;
#if defined(__SSE2__)
        if (variant == KernelVariant::Sse2) {
            __m128i const zero = _mm_setzero_si128();
            __m128i const k = _mm_set1_epi16(int16_t(keep));
            for (; i + 16 <= rowBytes; i += 16) {
                __m128i const a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + i));
                __m128i const b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + i));
                __m128i const lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), k), 8);
                __m128i const hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), k), 8);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(f + i), _mm_adds_epu8(_mm_packus_epi16(lo, hi), b));
            }
        }
#endif
        for (; i < rowBytes; ++i)
            f[i] = uint8_t(std::min(255, ((f[i] * keep) >> 8) + l[i]));
    }
}

namespace {

// True when the 16 mask bytes from `m` on are all at most 2: the key leaves
// those pixels' frame as it is whatever the alpha.
inline bool SixteenTransparent(const uint8_t* m)
{
#if defined(__SSE2__)
    __m128i const v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, _mm_set1_epi8(2)), _mm_setzero_si128())) == 0xFFFF;
#else
    for (int i = 0; i < 16; ++i)
        if (m[i] > 2)
            return false;
    return true;
#endif
}

#if defined(__x86_64__) || defined(__i386__)

// Byte shuffles giving each of the 48 bytes of 16 pixels its pixel's byte
// from a register of 16 per-pixel bytes.
struct SpreadTables {
    alignas(16) uint8_t spread[3][16];
};

constexpr SpreadTables MakeSpreadTables()
{
    SpreadTables t {};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 16; ++i)
            t.spread[r][i] = uint8_t((16 * r + i) / 3);
    return t;
}

constexpr SpreadTables kSpread = MakeSpreadTables();

// A title at full alpha, 16 pixels: k <= 2 keeps the frame, k >= 253 takes
// the layer, between them layer + frame x (256 - k) / 256, saturating
// (k x 65793 >> 16 is k itself for every byte k).
__attribute__((target("ssse3"))) void TitleKeySixteen(uint8_t* f, const uint8_t* l, const uint8_t* m)
{
    __m128i const zero = _mm_setzero_si128();
    __m128i const k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    __m128i const full = _mm_set1_epi16(256);
    for (int r = 0; r < 3; ++r) {
        __m128i const kb
            = _mm_shuffle_epi8(k, _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread.spread[r])));
        __m128i const fv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16 * r));
        __m128i const lv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + 16 * r));
        __m128i const lo = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_unpacklo_epi8(fv, zero), _mm_sub_epi16(full, _mm_unpacklo_epi8(kb, zero))), 8);
        __m128i const hi = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_unpackhi_epi8(fv, zero), _mm_sub_epi16(full, _mm_unpackhi_epi8(kb, zero))), 8);
        __m128i mixed = _mm_adds_epu8(lv, _mm_packus_epi16(lo, hi));
        __m128i const opaque = _mm_cmpeq_epi8(_mm_max_epu8(kb, _mm_set1_epi8(char(253))), kb);
        __m128i const clear = _mm_cmpeq_epi8(_mm_min_epu8(kb, _mm_set1_epi8(2)), kb);
        mixed = _mm_or_si128(_mm_and_si128(opaque, lv), _mm_andnot_si128(opaque, mixed));
        mixed = _mm_or_si128(_mm_and_si128(clear, fv), _mm_andnot_si128(clear, mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f + 16 * r), mixed);
    }
}

// 16 bytes from `a` in the low half, 16 from `b` in the high one.
__attribute__((target("avx2"))) inline __m256i LoadTwoHalves(const uint8_t* a, const uint8_t* b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// TitleKeySixteen on 32 pixels, pixels 0 .. 15 in the low 128-bit halves
// and 16 .. 31 in the high ones: the shuffles stay inside their halves, so
// the spread tables serve both.
__attribute__((target("avx2"))) void TitleKeyThirtyTwo(uint8_t* f, const uint8_t* l, const uint8_t* m)
{
    __m256i const zero = _mm256_setzero_si256();
    __m256i const k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m));
    __m256i const full = _mm256_set1_epi16(256);
    for (int r = 0; r < 3; ++r) {
        __m256i const kb = _mm256_shuffle_epi8(
            k, _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kSpread.spread[r]))));
        __m256i const fv = LoadTwoHalves(f + 16 * r, f + 48 + 16 * r);
        __m256i const lv = LoadTwoHalves(l + 16 * r, l + 48 + 16 * r);
        __m256i const lo = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(fv, zero), _mm256_sub_epi16(full, _mm256_unpacklo_epi8(kb, zero))),
            8);
        __m256i const hi = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(fv, zero), _mm256_sub_epi16(full, _mm256_unpackhi_epi8(kb, zero))),
            8);
        __m256i mixed = _mm256_adds_epu8(lv, _mm256_packus_epi16(lo, hi));
        __m256i const opaque = _mm256_cmpeq_epi8(_mm256_max_epu8(kb, _mm256_set1_epi8(char(253))), kb);
        __m256i const clear = _mm256_cmpeq_epi8(_mm256_min_epu8(kb, _mm256_set1_epi8(2)), kb);
        mixed = _mm256_blendv_epi8(mixed, lv, opaque);
        mixed = _mm256_blendv_epi8(mixed, fv, clear);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f + 16 * r), _mm256_castsi256_si128(mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f + 48 + 16 * r), _mm256_extracti128_si256(mixed, 1));
    }
}

// True when the 32 mask bytes from `m` on are all at most 2.
__attribute__((target("avx2"))) bool ThirtyTwoTransparent(const uint8_t* m)
{
    __m256i const v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_subs_epu8(v, _mm256_set1_epi8(2)), _mm256_setzero_si256()))
        == -1;
}

#endif

} // namespace

void AlphaKeyWhereBlackIsTransparent(const BlendRegion& r, const uint8_t* mask, int32_t maskStride,
    bool titleSource, int32_t alpha, KernelVariant variant) noexcept
{
    if (alpha <= 0)
        return;
    int32_t const g = alpha * 256 / 255;
    int32_t const h = 256 - g;
    auto pixel = [&](uint8_t* f, const uint8_t* l, int32_t k) {
        if (titleSource) {
            if (alpha < 255)
                k = k * g / 256;
            if (k >= 253) {
                f[0] = l[0], f[1] = l[1], f[2] = l[2];
            } else if (k >= 3) {
                // 65793 / 65536 is 256 / 255: k scaled to 0..256 without a division.
                int32_t const hh = 256 - ((k * 65793) >> 16);
                for (int c = 0; c < 3; ++c)
                    f[c] = alpha >= 255 ? Sat(l[c] + f[c] * hh / 256) : Sat((g * l[c] + f[c] * hh) / 256);
            }
            return;
        }
        if (k >= 253) {
            if (alpha >= 255)
                f[0] = l[0], f[1] = l[1], f[2] = l[2];
            else
                for (int c = 0; c < 3; ++c)
                    f[c] = Sat(f[c] * h / 256 + l[c]);
        } else if (k >= 3) {
            // (k x 66841 - 133682) / 65536 maps 3..252 onto 0..256 as (k - 2) x 256 / 250.
            int32_t const w = (k * 66841 - 133682) >> 16;
            int32_t const m2 = alpha >= 255 ? 256 - w : h + (256 - w) * g / 256;
            for (int c = 0; c < 3; ++c)
                f[c] = Sat((f[c] * m2 + l[c] * w) / 256);
        }
    };
    // Titles and keyed pictures are mostly transparent: runs of 16 pixels
    // whose mask keeps the frame are passed over in one step.
    bool const skipRuns = variant != KernelVariant::Plain;
#if defined(__x86_64__) || defined(__i386__)
    static bool const haveSsse3 = __builtin_cpu_supports("ssse3");
    static bool const haveAvx2 = __builtin_cpu_supports("avx2");
    bool const titleRuns = skipRuns && haveSsse3 && titleSource && alpha >= 255;
    // A title's pixels 32 at a time where the processor has AVX2.
    bool const wideTitleRuns = titleRuns && haveAvx2;
#else
    bool const titleRuns = false;
#endif
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* f = r.frame + int64_t(y) * r.rowBytes;
        const uint8_t* l = r.layer + int64_t(y) * r.rowBytes;
        const uint8_t* m = mask + int64_t(y) * maskStride;
        int32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (wideTitleRuns)
            for (; x + 32 <= r.width; x += 32)
                if (!ThirtyTwoTransparent(m + x))
                    TitleKeyThirtyTwo(f + 3 * x, l + 3 * x, m + x);
#endif
        if (skipRuns)
            for (; x + 16 <= r.width; x += 16) {
                if (SixteenTransparent(m + x))
                    continue;
#if defined(__x86_64__) || defined(__i386__)
                if (titleRuns) {
                    TitleKeySixteen(f + 3 * x, l + 3 * x, m + x);
                    continue;
                }
#endif
                for (int32_t i = x; i < x + 16; ++i)
                    pixel(f + 3 * i, l + 3 * i, m[i]);
            }
        for (; x < r.width; ++x)
            pixel(f + 3 * x, l + 3 * x, m[x]);
    }
}

void AlphaKeyTitleRuns(const BlendRegion& r, const uint8_t* maskRegion, int32_t maskStride, int32_t regionLeft,
    int32_t regionFirstRow, const std::vector<MaskRun>& runs, int32_t alpha, KernelVariant variant) noexcept
{
    if (alpha <= 0 || r.width <= 0 || r.height <= 0)
        return;
    if (alpha < 255) {
        // Below full alpha an opaque run is mixed as well: the whole region.
        AlphaKeyWhereBlackIsTransparent(r, maskRegion, maskStride, true, alpha, variant);
        return;
    }
    int32_t const regionRight = regionLeft + r.width;
    int32_t const regionEnd = regionFirstRow + r.height;
    // The first run on the region's first row (the runs go row by row).
    auto run = std::lower_bound(runs.begin(), runs.end(), regionFirstRow,
        [](const MaskRun& a, int32_t row) { return a.row < row; });
    for (; run != runs.end() && run->row < regionEnd; ++run) {
        int32_t const left = std::max(run->left, regionLeft);
        int32_t const right = std::min(run->right, regionRight);
        if (left >= right)
            continue;
        int64_t const y = run->row - regionFirstRow;
        int64_t const byte = y * r.rowBytes + int64_t(left - regionLeft) * 3;
        uint8_t* f = r.frame + byte;
        const uint8_t* l = r.layer + byte;
        if (run->opaque) {
            std::memcpy(f, l, size_t(right - left) * 3);
            continue;
        }
        BlendRegion const row { f, l, right - left, 1, r.rowBytes };
        AlphaKeyWhereBlackIsTransparent(
            row, maskRegion + y * maskStride + (left - regionLeft), maskStride, true, alpha, variant);
    }
}

void InverseTitleBlend(const BlendRegion& r, const uint8_t* mask, int32_t maskStride, double opacity) noexcept
{
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* f = r.frame + int64_t(y) * r.rowBytes;
        const uint8_t* l = r.layer + int64_t(y) * r.rowBytes;
        const uint8_t* m = mask + int64_t(y) * maskStride;
        for (int32_t x = 0; x < r.width; ++x, f += 3, l += 3) {
            int32_t const c = m[x];
            int32_t const fk = int32_t(opacity * (255 - c));
            if (fk > 252) {
                f[0] = l[0], f[1] = l[1], f[2] = l[2];
            } else if (fk >= 3) {
                double const g = fk / 255.0;
                for (int k = 0; k < 3; ++k) {
                    int32_t const v = std::min(255, 255 - (255 - l[k]) * 255 / (255 - c));
                    f[k] = Sat(int32_t((1 - g) * f[k] + g * v));
                }
            }
        }
    }
}

namespace {

inline int32_t Measure(MeasureKey key, const uint8_t* p)
{
    int32_t const b = p[0], g = p[1], r = p[2];
    switch (key) {
    case MeasureKey::Blue: return 2 * b - r - g;
    case MeasureKey::Green: return 2 * g - r - b;
    case MeasureKey::White: return 2 * (r + g + b) / 3;
    case MeasureKey::Black: return 510 - 2 * (r + g + b) / 3;
    }
    return 0;
}

} // namespace

void MeasureKeyBlend(const BlendRegion& r, MeasureKey key, int32_t lower, int32_t upper, int32_t alpha) noexcept
{
    if (alpha <= 0)
        return;
    // The keyed colour's own channel of the layer is halved in the soft zone.
    int const halved = key == MeasureKey::Blue ? 0 : key == MeasureKey::Green ? 1 : -1;
    int32_t lo = lower, hi = upper;
    int32_t c = lo < hi ? 16777216 / (hi - lo) : 1;
    int32_t g = 0, h = 0;
    if (alpha < 255) {
        if (key == MeasureKey::Blue) {
            g = alpha * 256 / 255;
            lo = lo * g / 256;
            hi = hi * g / 256;
            c = lo < hi ? 16777216 / (hi - lo) : 1;
            h = 256 - g;
        } else {
            lo = lo * alpha / 256;
            hi = hi * alpha / 256;
        }
    }
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* f = r.frame + int64_t(y) * r.rowBytes;
        const uint8_t* l = r.layer + int64_t(y) * r.rowBytes;
        for (int32_t x = 0; x < r.width; ++x, f += 3, l += 3) {
            int32_t const e = Measure(key, l);
            if (e > hi)
                continue;
            if (e <= lo) {
                if (alpha >= 255)
                    f[0] = l[0], f[1] = l[1], f[2] = l[2];
                else if (key == MeasureKey::Blue)
                    for (int k = 0; k < 3; ++k)
                        f[k] = Sat(l[k] + h * f[k] / 256);
                else
                    for (int k = 0; k < 3; ++k)
                        f[k] = Sat(l[k] + (255 - alpha) * f[k] / 256);
                continue;
            }
            int32_t layer[3] = { l[0], l[1], l[2] };
            if (halved >= 0)
                layer[halved] /= 2;
            if (alpha >= 255) {
                int32_t const t = int32_t((int64_t(e - lo) * c) >> 16);
                for (int k = 0; k < 3; ++k)
                    f[k] = Sat((t * f[k] + (256 - t) * layer[k]) / 256);
            } else if (key == MeasureKey::Blue) {
                int32_t const t = int32_t((int64_t(c) * (hi - e)) >> 16);
                int32_t const m = h + (256 - t) * g / 256;
                for (int k = 0; k < 3; ++k)
                    f[k] = Sat((f[k] * m + t * layer[k]) / 256);
            } else {
                int32_t fz = std::min<int32_t>(256, int32_t((int64_t(e - lo) * c) >> 16));
                fz = fz * alpha / 256 - alpha + 255;
                for (int k = 0; k < 3; ++k)
                    f[k] = Sat((f[k] * fz + (256 - fz) * layer[k]) / 256);
            }
        }
    }
}

void ColourRangeKeyBlend(const BlendRegion& r, const ColourRangeLimitsBytes& limits, int32_t alpha) noexcept
{
    if (alpha <= 0)
        return;
    ColourRangeLimitsBytes q = limits;
    int32_t widen = 5;
    if (alpha < 255) {
        for (int32_t* v : { &q.redLow, &q.redHigh, &q.greenLow, &q.greenHigh, &q.blueLow, &q.blueHigh })
            *v = *v * alpha / 256;
        widen = 0;
    }
    auto outside = [widen](int32_t v, int32_t low, int32_t high) { return v < low - widen || v > high + widen; };
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* f = r.frame + int64_t(y) * r.rowBytes;
        const uint8_t* l = r.layer + int64_t(y) * r.rowBytes;
        for (int32_t x = 0; x < r.width; ++x, f += 3, l += 3) {
            if (!outside(l[2], q.redLow, q.redHigh) && !outside(l[1], q.greenLow, q.greenHigh)
                && !outside(l[0], q.blueLow, q.blueHigh))
                continue;
            if (alpha >= 255)
                f[0] = l[0], f[1] = l[1], f[2] = l[2];
            else
                for (int k = 0; k < 3; ++k)
                    f[k] = Sat(l[k] + (255 - alpha) * f[k] / 256);
        }
    }
}

namespace {

// The matte's weight of picture B for one pixel, from its channel sum `s`
// (0..765): 0 keeps picture A, 256 shows picture B.
struct MatteRamp {
    int64_t base = 0;
    int64_t e = 0;

    int32_t Weight(int64_t s) const
    {
        int64_t const w = (s - base) * e / 65536;
        return w >= 256 ? 256 : w > 0 ? int32_t(w) : 0;
    }
};

MatteRamp MakeMatteRamp(int32_t lowPercent, int32_t highPercent)
{
    int64_t const lo = int64_t(lowPercent) * 256 / 100;
    int64_t const hi = int64_t(highPercent) * 256 / 100;
    int64_t const span = hi == lo ? 1 : hi - lo;
    // 64-bit throughout: for a span of 1 or 2 the products pass 32 bits.
    return { lo * 765 / 256, (65536 / span) * 65536 / 765 };
}

// Pixels [x, width) of one row: the reference form.
void MatteMixPixels(uint8_t* f, const uint8_t* b, const uint8_t* m, int32_t x, int32_t width, const MatteRamp& ramp)
{
    f += 3 * x, b += 3 * x, m += 3 * x;
    for (; x < width; ++x, f += 3, b += 3, m += 3) {
        int32_t const w = ramp.Weight(int64_t(m[0]) + m[1] + m[2]);
        if (w >= 256)
            f[0] = b[0], f[1] = b[1], f[2] = b[2];
        else if (w > 0)
            for (int k = 0; k < 3; ++k)
                f[k] = uint8_t((f[k] * (256 - w) + b[k] * w) / 256);
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Byte shuffles over 48 bytes (16 pixels) in three registers: kGather[c][r]
// takes channel c of the pixels held in register r to its pixel's place
// (0x80 leaves a byte zero); kSpread[g] gives each 16-bit lane of the
// 8-byte group g (mod 3) of the 48 its pixel's 16-bit weight, from a
// register of eight weights.
struct MatteShuffles {
    alignas(16) uint8_t gather[3][3][16];
    alignas(16) uint8_t spread[3][16];
};

constexpr MatteShuffles MakeMatteShuffles()
{
    MatteShuffles t {};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 16; ++j) {
                int const source = 3 * j + c;
                t.gather[c][r][j] = source / 16 == r ? uint8_t(source % 16) : uint8_t(0x80);
            }
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 16; ++k) {
            int const pixel = (8 * g + k / 2) / 3;
            t.spread[g][k] = uint8_t(2 * pixel + (k & 1));
        }
    return t;
}

constexpr MatteShuffles kMatteShuffles = MakeMatteShuffles();

__attribute__((target("sse4.1,ssse3"))) inline __m128i MatteTable(const uint8_t* table)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
}

// f + floor((b - f) x w / 256) on eight 16-bit lanes, which is
// (f x (256 - w) + b x w) / 256: the product is at most 255 x 256 in size,
// so it is taken as its high and low 16 bits and shifted across them.
__attribute__((target("sse4.1,ssse3"))) inline __m128i MixLanes(__m128i f, __m128i b, __m128i w)
{
    __m128i const diff = _mm_sub_epi16(b, f);
    __m128i const low = _mm_mullo_epi16(diff, w);
    __m128i const high = _mm_mulhi_epi16(diff, w);
    return _mm_add_epi16(f, _mm_or_si128(_mm_slli_epi16(high, 8), _mm_srli_epi16(low, 8)));
}

// Eight channel sums (16-bit lanes) to their weights: d = s - base is held
// to [-1, dMax], where every larger d already gives 256 and every smaller
// one 0, so that d x e stays inside 32 bits; the floor of a negative
// product is below 0 as its truncation is, and both are held to 0.
__attribute__((target("sse4.1,ssse3"))) inline __m128i WeightLanes(
    __m128i sums, __m128i base, __m128i dMax, __m128i e)
{
    __m128i const d = _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(sums, base), _mm_set1_epi16(-1)), dMax);
    __m128i const lo = _mm_srai_epi32(_mm_mullo_epi32(_mm_cvtepi16_epi32(d), e), 16);
    __m128i const hi = _mm_srai_epi32(_mm_mullo_epi32(_mm_cvtepi16_epi32(_mm_srli_si128(d, 8)), e), 16);
    __m128i const w = _mm_packs_epi32(lo, hi);
    return _mm_min_epi16(_mm_max_epi16(w, _mm_setzero_si128()), _mm_set1_epi16(256));
}

// One row, 16 pixels at a time; the rest by the reference form.
__attribute__((target("sse4.1,ssse3"))) void MatteMixRowSse41(
    uint8_t* f, const uint8_t* b, const uint8_t* m, int32_t width, const MatteRamp& ramp, int32_t dMax)
{
    __m128i const zero = _mm_setzero_si128();
    __m128i const base = _mm_set1_epi16(int16_t(ramp.base));
    __m128i const dMaxLanes = _mm_set1_epi16(int16_t(dMax));
    __m128i const e = _mm_set1_epi32(int32_t(ramp.e));
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        uint8_t* fp = f + 3 * x;
        const uint8_t* bp = b + 3 * x;
        const uint8_t* mp = m + 3 * x;
        __m128i mm[3];
        for (int r = 0; r < 3; ++r)
            mm[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mp + 16 * r));
        __m128i channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(mm[0], MatteTable(kMatteShuffles.gather[c][0])),
                    _mm_shuffle_epi8(mm[1], MatteTable(kMatteShuffles.gather[c][1]))),
                _mm_shuffle_epi8(mm[2], MatteTable(kMatteShuffles.gather[c][2])));
        __m128i const sumLo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(channel[0], zero),
                                                _mm_unpacklo_epi8(channel[1], zero)),
            _mm_unpacklo_epi8(channel[2], zero));
        __m128i const sumHi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(channel[0], zero),
                                                _mm_unpackhi_epi8(channel[1], zero)),
            _mm_unpackhi_epi8(channel[2], zero));
        __m128i const weights[2]
            = { WeightLanes(sumLo, base, dMaxLanes, e), WeightLanes(sumHi, base, dMaxLanes, e) };
        // A matte is mostly black or white: there picture A stays or
        // picture B is copied, without the mix.
        __m128i const both = _mm_packs_epi16(weights[0], weights[1]);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(both, zero)) == 0xFFFF)
            continue;
        __m128i const full = _mm_set1_epi16(256);
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(weights[0], full), _mm_cmpeq_epi16(weights[1], full)))
            == 0xFFFF) {
            for (int r = 0; r < 3; ++r)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(fp + 16 * r),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp + 16 * r)));
            continue;
        }
        for (int r = 0; r < 3; ++r) {
            // Bytes 16 r .. 16 r + 15: the 8-byte groups 2 r and 2 r + 1.
            __m128i w[2];
            for (int h = 0; h < 2; ++h) {
                int const group = 2 * r + h;
                w[h] = _mm_shuffle_epi8(weights[group / 3], MatteTable(kMatteShuffles.spread[group % 3]));
            }
            __m128i const fv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fp + 16 * r));
            __m128i const bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bp + 16 * r));
            __m128i const lo = MixLanes(_mm_unpacklo_epi8(fv, zero), _mm_unpacklo_epi8(bv, zero), w[0]);
            __m128i const hi = MixLanes(_mm_unpackhi_epi8(fv, zero), _mm_unpackhi_epi8(bv, zero), w[1]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(fp + 16 * r), _mm_packus_epi16(lo, hi));
        }
    }
    MatteMixPixels(f, b, m, x, width, ramp);
}

#endif

} // namespace

void MatteMix(uint8_t* frame, const uint8_t* pictureB, const uint8_t* matte, int32_t width, int32_t height,
    int32_t rowBytes, int32_t lowPercent, int32_t highPercent, KernelVariant variant) noexcept
{
    MatteRamp const ramp = MakeMatteRamp(lowPercent, highPercent);
#if defined(__x86_64__) || defined(__i386__)
    static bool const haveSse41 = __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    // The 16-bit lanes hold the sums' distance from the ramp's foot only for
    // a rising ramp whose foot lies in the sums' range.
    bool const fast = variant != KernelVariant::Plain && haveSse41 && ramp.e > 0 && ramp.base >= 0
        && ramp.base <= 765;
    // Every d above dMax gives a weight of at least 256.
    int32_t const dMax = ramp.e > 0 ? int32_t(std::min<int64_t>(256 * 65536 / ramp.e + 1, 766)) : 0;
#endif
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* f = frame + int64_t(y) * rowBytes;
        const uint8_t* b = pictureB + int64_t(y) * rowBytes;
        const uint8_t* m = matte + int64_t(y) * rowBytes;
#if defined(__x86_64__) || defined(__i386__)
        if (fast) {
            MatteMixRowSse41(f, b, m, width, ramp, dMax);
            continue;
        }
#endif
        MatteMixPixels(f, b, m, 0, width, ramp);
    }
}

int32_t MatteWeight(int32_t channelSum, int32_t lowPercent, int32_t highPercent) noexcept
{
    return MakeMatteRamp(lowPercent, highPercent).Weight(channelSum);
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// MixBytesEvenly's 16-byte arithmetic 32 bytes at a time (the unpacks and
// the pack work inside each 128-bit half, so the bytes come back in order).
// Returns how many bytes it did.
__attribute__((target("avx2"))) size_t MixBytesEvenlyAvx2(
    uint8_t* frame, const uint8_t* pictureB, size_t bytes, int32_t w) noexcept
{
    __m256i const zero = _mm256_setzero_si256();
    __m256i const keep = _mm256_set1_epi16(int16_t(256 - w)), take = _mm256_set1_epi16(int16_t(w));
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        __m256i const f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + i));
        __m256i const b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pictureB + i));
        __m256i const lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(f, zero), keep),
                                                 _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), take)),
            8);
        __m256i const hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(f, zero), keep),
                                                 _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), take)),
            8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(frame + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

} // namespace

void MixBytesEvenly(uint8_t* frame, const uint8_t* pictureB, size_t bytes, int32_t weight,
    KernelVariant variant) noexcept
{
    int32_t const w = std::clamp(weight, 0, 256);
    size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    static bool const haveAvx2 = __builtin_cpu_supports("avx2");
    if (variant != KernelVariant::Plain && haveAvx2)
        i = MixBytesEvenlyAvx2(frame, pictureB, bytes, w);
#endif
#if defined(__SSE2__)
    if (variant != KernelVariant::Plain) {
        // Each product and their sum stay below 65536: 16-bit lanes hold them.
        __m128i const zero = _mm_setzero_si128();
        __m128i const keep = _mm_set1_epi16(int16_t(256 - w)), take = _mm_set1_epi16(int16_t(w));
        for (; i + 16 <= bytes; i += 16) {
            __m128i const f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
            __m128i const b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pictureB + i));
            auto mix = [&](__m128i fl, __m128i bl) {
                return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(fl, keep), _mm_mullo_epi16(bl, take)), 8);
            };
            __m128i const lo = mix(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(b, zero));
            __m128i const hi = mix(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < bytes; ++i)
        frame[i] = uint8_t((frame[i] * (256 - w) + pictureB[i] * w) / 256);
}

void CReliefEff::Apply(uint8_t* frame, uint8_t* layer, int32_t width, int32_t height)
{
    int64_t const stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    auto sum = [&](int32_t row, int32_t col) {
        const uint8_t* p = layer + row * stride + col * 3;
        return int32_t(p[0]) + p[1] + p[2];
    };
    int64_t const threshold2 = int64_t(m_threshold) * m_threshold;
    for (int32_t i = 1; i < height; ++i) {
        int32_t previous = 0;
        for (int32_t j = 0; j < width; ++j) {
            int32_t const s = sum(i, j);
            int32_t const dx = s - previous;
            int32_t const dy = s - sum(i - 1, j);
            previous = s;
            uint8_t* target = layer + (i - 1) * stride + j * 3;
            if (int64_t(dx) * dx + int64_t(dy) * dy < threshold2) {
                const uint8_t* source = frame + std::min(i + 1, height - 1) * stride + j * 3;
                target[0] = source[0], target[1] = source[1], target[2] = source[2];
                continue;
            }
            int32_t const row = std::min(std::max(dy + i, 0) + 1, height - 1);
            int32_t const col = std::min(std::max(dx + j, 0), width - 1);
            const uint8_t* source = frame + row * stride + col * 3;
            int32_t v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = std::min(255, source[k] + (target[k] >> m_mixShift));
            if (dx < 0 && dy < 0) {
                int32_t const d = (-dx - dy) >> m_darkenShift;
                for (int32_t& c : v)
                    c = std::max(0, c - d);
            } else if (dx >= 0 && dy >= 0) {
                int32_t const d = (dx + dy) >> m_brightenShift;
                for (int32_t& c : v)
                    c = std::min(255, c + d);
            }
            target[0] = uint8_t(v[0]), target[1] = uint8_t(v[1]), target[2] = uint8_t(v[2]);
        }
    }
    if (height > 1)
        std::memcpy(frame, layer, size_t(stride * (height - 1)));
}

} // namespace vistrel
