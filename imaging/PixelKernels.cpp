#include "imaging/PixelKernels.h"

#include "imaging/PackedDIB.h"
#include "imaging/ProcessorFeatures.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define VISTREL_HAVE_SSE2 1
#endif

namespace vistrel {

namespace {

constexpr int32_t kMaxWeight = 32767;

bool UseSse2(KernelVariant variant)
{
#ifdef VISTREL_HAVE_SSE2
    return variant == KernelVariant::Sse2 || variant == KernelVariant::Avx2;
#else
    (void)variant;
    return false;
#endif
}

// ---- Cross-fade ----

// The exact per-byte formula, used for the alignment head and the tail.
inline uint8_t FadeByteExact(uint8_t s, uint8_t d, int32_t weight)
{
    return uint8_t((int32_t(s) * (kMaxWeight - weight) + int32_t(d) * weight) >> 15);
}

// The grouped formula: each half is a signed high-word multiply of the
// doubled byte on a 16-bit lane, so the two fractions are dropped separately.
inline uint8_t FadeByteHalves(uint8_t s, uint8_t d, int32_t weight)
{
    int32_t const v = ((2 * int32_t(s) * (kMaxWeight - weight)) >> 16) + ((2 * int32_t(d) * weight) >> 16);
    return uint8_t(std::min(v, 255));
}

struct FadeRun {
    size_t head = 0; // bytes before the destination is 8-byte aligned
    size_t bulk = 0; // whole groups after the head, in bytes
    size_t total = 0;
};

FadeRun SplitFadeRun(const uint8_t* destination, int32_t width, int32_t height, size_t groupBytes)
{
    FadeRun run;
    size_t const stride = size_t(DIBRowStride(width, 24));
    run.total = size_t(height - 1) * stride + 3 * size_t(width);
    size_t const misalign = reinterpret_cast<uintptr_t>(destination) & 7;
    run.head = std::min(run.total, misalign ? 8 - misalign : 0);
    run.bulk = (run.total - run.head) / groupBytes * groupBytes;
    return run;
}

void CrossFadePlain(uint8_t* d, const uint8_t* s, int32_t weight, const FadeRun& run)
{
    size_t const bulkEnd = run.head + run.bulk;
    for (size_t i = 0; i < run.head; ++i)
        d[i] = FadeByteExact(s[i], d[i], weight);
    for (size_t i = run.head; i < bulkEnd; ++i)
        d[i] = FadeByteHalves(s[i], d[i], weight);
    for (size_t i = bulkEnd; i < run.total; ++i)
        d[i] = FadeByteExact(s[i], d[i], weight);
}

#ifdef VISTREL_HAVE_SSE2

inline __m128i FadeHalves16(__m128i s, __m128i d, __m128i sourceShare, __m128i weight)
{
    __m128i const zero = _mm_setzero_si128();
    __m128i const sLo = _mm_slli_epi16(_mm_unpacklo_epi8(s, zero), 1);
    __m128i const sHi = _mm_slli_epi16(_mm_unpackhi_epi8(s, zero), 1);
    __m128i const dLo = _mm_slli_epi16(_mm_unpacklo_epi8(d, zero), 1);
    __m128i const dHi = _mm_slli_epi16(_mm_unpackhi_epi8(d, zero), 1);
    __m128i const lo = _mm_add_epi16(_mm_mulhi_epi16(sLo, sourceShare), _mm_mulhi_epi16(dLo, weight));
    __m128i const hi = _mm_add_epi16(_mm_mulhi_epi16(sHi, sourceShare), _mm_mulhi_epi16(dHi, weight));
    return _mm_packus_epi16(lo, hi);
}

void CrossFadeSse2(uint8_t* d, const uint8_t* s, int32_t weight, const FadeRun& run, bool prefetch)
{
    for (size_t i = 0; i < run.head; ++i)
        d[i] = FadeByteExact(s[i], d[i], weight);
    __m128i const sourceShare = _mm_set1_epi16(int16_t(kMaxWeight - weight));
    __m128i const destinationShare = _mm_set1_epi16(int16_t(weight));
    size_t const bulkEnd = run.head + run.bulk;
    size_t const step = prefetch ? 32 : 16;
    for (size_t i = run.head; i < bulkEnd; i += step) {
        if (prefetch) {
            // A prefetch never faults, so reaching past the run is harmless.
            _mm_prefetch(reinterpret_cast<const char*>(s + i + 32), _MM_HINT_T1);
            _mm_prefetch(reinterpret_cast<const char*>(d + i + 32), _MM_HINT_T1);
        }
        for (size_t k = i; k < i + step; k += 16) {
            __m128i const sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
            __m128i const dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(d + k), FadeHalves16(sv, dv, sourceShare, destinationShare));
        }
    }
    for (size_t i = bulkEnd; i < run.total; ++i)
        d[i] = FadeByteExact(s[i], d[i], weight);
}

#endif

void CrossFade(uint8_t* destination, const uint8_t* source, int32_t weight, int32_t width, int32_t height,
    size_t groupBytes, KernelVariant variant)
{
    if (width <= 0 || height <= 0)
        return;
    weight = std::clamp(weight, 0, kMaxWeight);
    FadeRun const run = SplitFadeRun(destination, width, height, groupBytes);
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        CrossFadeSse2(destination, source, weight, run, groupBytes == 32);
        return;
    }
#endif
    CrossFadePlain(destination, source, weight, run);
}

// ---- Byte runs ----

constexpr size_t kRunGroupBytes = 32;
constexpr size_t kRunPrefetchBytes = 64;

// ---- Per-pixel operations on rows ----

enum class PixelOp : uint8_t { RotateForward, RotateBackward, Mask };

inline void ApplyToPixel(uint8_t* p, PixelOp op)
{
    uint8_t const b0 = p[0], b1 = p[1], b2 = p[2];
    switch (op) {
    case PixelOp::RotateForward:
        p[0] = b1, p[1] = b2, p[2] = b0;
        break;
    case PixelOp::RotateBackward:
        p[0] = b2, p[1] = b0, p[2] = b1;
        break;
    case PixelOp::Mask:
        p[0] = b0 & 0x70, p[1] = b1 & 0x70, p[2] = b2 & 0xE0;
        break;
    }
}

#ifdef VISTREL_HAVE_SSE2

// A mask with 0xFF at the bytes of a 16-byte vector whose position within
// their pixel (position mod 3) is a phase marked true; byte 15 never is.
__m128i PhaseMask(bool phase0, bool phase1, bool phase2)
{
    alignas(16) uint8_t bytes[16] = {};
    bool const take[3] = { phase0, phase1, phase2 };
    for (int i = 0; i < 15; ++i)
        bytes[i] = take[i % 3] ? 0xFF : 0x00;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// One 16-byte vector holds five whole pixels and the first byte of a sixth.
// The five are transformed and the sixth pixel's byte is written back as it
// was read; the next step starts at that pixel. A step is taken only while
// six pixels remain, so the vector never reaches past the row's pixels.
void PixelRowsSse2(uint8_t* bits, int64_t rowStride, int32_t width, int32_t height, PixelOp op)
{
    __m128i const lastByte = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    __m128i const phase01 = PhaseMask(true, true, false);
    __m128i const phase2 = PhaseMask(false, false, true);
    __m128i const phase0 = PhaseMask(true, false, false);
    __m128i const phase12 = PhaseMask(false, true, true);
    __m128i const channelMask = _mm_or_si128(lastByte,
        _mm_or_si128(
            _mm_and_si128(phase01, _mm_set1_epi8(0x70)), _mm_and_si128(phase2, _mm_set1_epi8(char(0xE0)))));
    // The mask of every byte of 16 pixels, three registers long.
    alignas(16) uint8_t masks[48];
    for (int i = 0; i < 48; ++i)
        masks[i] = i % 3 == 2 ? 0xE0 : 0x70;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = bits + y * rowStride;
        int32_t left = width;
        if (op == PixelOp::Mask)
            for (; left >= 16; left -= 16, p += 48)
                for (int r = 0; r < 3; ++r) {
                    __m128i const x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * r));
                    __m128i const m = _mm_load_si128(reinterpret_cast<const __m128i*>(masks + 16 * r));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * r), _mm_and_si128(x, m));
                }
        for (; left >= 6; left -= 5, p += 15) {
            __m128i const x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i r;
            switch (op) {
            case PixelOp::RotateForward:
                // New byte 0 and 1 of a pixel come from one byte further on,
                // new byte 2 from two bytes back.
                r = _mm_or_si128(_mm_and_si128(_mm_srli_si128(x, 1), phase01),
                    _mm_and_si128(_mm_slli_si128(x, 2), phase2));
                r = _mm_or_si128(r, _mm_and_si128(x, lastByte));
                break;
            case PixelOp::RotateBackward:
                r = _mm_or_si128(_mm_and_si128(_mm_srli_si128(x, 2), phase0),
                    _mm_and_si128(_mm_slli_si128(x, 1), phase12));
                r = _mm_or_si128(r, _mm_and_si128(x, lastByte));
                break;
            case PixelOp::Mask:
            default:
                r = _mm_and_si128(x, channelMask);
                break;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), r);
        }
        for (; left > 0; --left, p += 3)
            ApplyToPixel(p, op);
    }
}

#endif

void PixelRows(
    uint8_t* bits, int64_t rowStride, int32_t width, int32_t height, PixelOp op, KernelVariant variant)
{
    if (!bits || width <= 0 || height <= 0)
        return;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        PixelRowsSse2(bits, rowStride, width, height, op);
        return;
    }
#endif
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = bits + y * rowStride;
        for (int32_t x = 0; x < width; ++x, p += 3)
            ApplyToPixel(p, op);
    }
}

// ---- Selective smoothing ----

struct SmoothFrame {
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    int64_t stride = 0; // both pictures have the same width
    int32_t width = 0;
    int32_t height = 0;
    int32_t radius = 0;
    uint32_t threshold = 0;
    uint32_t weightBudget = 0; // B: neighbours x threshold
    uint32_t scale = 0; // M = ceil(2^32 / B): (t + B / 2) x M >> 32 is t / B rounded
};

// (total + B / 2) / B by the reciprocal: the weights add up to B, so a
// flat area keeps its level.
uint32_t DivideByBudget(const SmoothFrame& f, uint32_t total)
{
    return uint32_t((uint64_t(total + f.weightBudget / 2) * f.scale) >> 32);
}

// One channel byte at `s` (a pointer into the source) with its neighbours at
// multiples of 3 bytes along the row and of the stride across rows.
uint8_t SmoothByte(const SmoothFrame& f, const uint8_t* s)
{
    uint32_t const c = *s;
    uint32_t weightSum = 0, weightedSum = 0;
    for (int32_t dy = -f.radius; dy <= f.radius; ++dy) {
        for (int32_t dx = -f.radius; dx <= f.radius; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            uint32_t const n = s[dy * f.stride + 3 * dx];
            uint32_t const diff = c > n ? c - n : n - c;
            uint32_t const w = f.threshold > diff ? f.threshold - diff : 0;
            weightSum += w;
            weightedSum += w * n;
        }
    }
    // The total is at most 255 x B.
    uint32_t const total = weightedSum + (f.weightBudget - weightSum) * c;
    return uint8_t(std::min<uint32_t>(255, DivideByBudget(f, total)));
}

#ifdef VISTREL_HAVE_SSE2

// (total x M) >> 32 on four 32-bit lanes; SSE2 multiplies only the even
// lanes into 64 bits, so the odd ones are shifted down and done separately.
inline __m128i ScaleLanes(__m128i total, __m128i scale)
{
    __m128i const even = _mm_srli_epi64(_mm_mul_epu32(total, scale), 32);
    __m128i const odd = _mm_mul_epu32(_mm_srli_epi64(total, 32), scale);
    __m128i const highLanes = _mm_set_epi32(-1, 0, -1, 0);
    return _mm_or_si128(even, _mm_and_si128(odd, highLanes));
}

// Eight channel bytes on 16-bit lanes: the weight sums, the weighted sums on
// 32-bit lanes (lo, hi) and the centres, to the four scaled 32-bit results.
inline void FinishEight(__m128i weightSum, __m128i weightedLo, __m128i weightedHi, __m128i centre,
    __m128i budget, __m128i halfBudget, __m128i scale, __m128i& outLo, __m128i& outHi)
{
    __m128i const rest = _mm_sub_epi16(budget, weightSum); // B - sum, at most B <= 6120
    __m128i const productLo16 = _mm_mullo_epi16(rest, centre);
    __m128i const productHi16 = _mm_mulhi_epu16(rest, centre);
    __m128i const productLo = _mm_unpacklo_epi16(productLo16, productHi16);
    __m128i const productHi = _mm_unpackhi_epi16(productLo16, productHi16);
    outLo = ScaleLanes(_mm_add_epi32(_mm_add_epi32(weightedLo, productLo), halfBudget), scale);
    outHi = ScaleLanes(_mm_add_epi32(_mm_add_epi32(weightedHi, productHi), halfBudget), scale);
}

// Sixteen consecutive bytes of one row (any mix of channels: a byte's
// neighbours are always 3 bytes apart along the row).
void SmoothSixteen(const SmoothFrame& f, const uint8_t* s, uint8_t* d)
{
    __m128i const zero = _mm_setzero_si128();
    __m128i const thresholdBytes = _mm_set1_epi8(char(uint8_t(f.threshold)));
    __m128i const c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i weightSumLo = zero, weightSumHi = zero;
    __m128i weighted[4] = { zero, zero, zero, zero };
    for (int32_t dy = -f.radius; dy <= f.radius; ++dy) {
        for (int32_t dx = -f.radius; dx <= f.radius; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            __m128i const n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + dy * f.stride + 3 * dx));
            __m128i const diff = _mm_or_si128(_mm_subs_epu8(c, n), _mm_subs_epu8(n, c));
            __m128i const w = _mm_subs_epu8(thresholdBytes, diff);
            __m128i const wLo = _mm_unpacklo_epi8(w, zero);
            __m128i const wHi = _mm_unpackhi_epi8(w, zero);
            weightSumLo = _mm_add_epi16(weightSumLo, wLo);
            weightSumHi = _mm_add_epi16(weightSumHi, wHi);
            // w <= 255 and n <= 255: each product fits an unsigned 16-bit lane.
            __m128i const pLo = _mm_mullo_epi16(wLo, _mm_unpacklo_epi8(n, zero));
            __m128i const pHi = _mm_mullo_epi16(wHi, _mm_unpackhi_epi8(n, zero));
            weighted[0] = _mm_add_epi32(weighted[0], _mm_unpacklo_epi16(pLo, zero));
            weighted[1] = _mm_add_epi32(weighted[1], _mm_unpackhi_epi16(pLo, zero));
            weighted[2] = _mm_add_epi32(weighted[2], _mm_unpacklo_epi16(pHi, zero));
            weighted[3] = _mm_add_epi32(weighted[3], _mm_unpackhi_epi16(pHi, zero));
        }
    }
    __m128i const budget = _mm_set1_epi16(int16_t(f.weightBudget));
    __m128i const halfBudget = _mm_set1_epi32(int32_t(f.weightBudget / 2));
    __m128i const scale = _mm_set1_epi32(int32_t(f.scale));
    __m128i r0, r1, r2, r3;
    FinishEight(weightSumLo, weighted[0], weighted[1], _mm_unpacklo_epi8(c, zero), budget, halfBudget, scale, r0, r1);
    FinishEight(weightSumHi, weighted[2], weighted[3], _mm_unpackhi_epi8(c, zero), budget, halfBudget, scale, r2, r3);
    // Each result is at most 255, so the saturating packs only narrow.
    __m128i const packed = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), packed);
}

#endif

void SmoothRows(const SmoothFrame& f, bool sse2)
{
    // Interior channel bytes of a row: from pixel `radius` to pixel
    // width - 1 - radius; their windows stay inside the row's pixels.
    size_t const first = 3 * size_t(f.radius);
    size_t const end = 3 * size_t(f.width - f.radius);
    for (int32_t y = f.radius; y < f.height - f.radius; ++y) {
        const uint8_t* s = f.source + y * f.stride;
        uint8_t* d = f.destination + y * f.stride;
        size_t j = first;
#ifdef VISTREL_HAVE_SSE2
        if (sse2)
            for (; j + 16 <= end; j += 16)
                SmoothSixteen(f, s + j, d + j);
#else
        (void)sse2;
#endif
        for (; j < end; ++j)
            d[j] = SmoothByte(f, s + j);
    }
}

} // namespace

KernelVariant PixelKernelVariant() noexcept
{
#ifdef VISTREL_HAVE_SSE2
    if (Sse2KernelsAllowed())
        return KernelVariant::Sse2;
#endif
    return KernelVariant::Plain;
}

void CrossFade24(uint8_t* destination, const uint8_t* source, int32_t weight, int32_t width, int32_t height,
    KernelVariant variant) noexcept
{
    CrossFade(destination, source, weight, width, height, 16, variant);
}

void CrossFade24Prefetch(uint8_t* destination, const uint8_t* source, int32_t weight, int32_t width,
    int32_t height, KernelVariant variant) noexcept
{
    CrossFade(destination, source, weight, width, height, 32, variant);
}

void LevelMapBytes(uint8_t* bits, size_t byteCount, uint8_t mask, uint8_t add, KernelVariant variant) noexcept
{
    size_t i = 0;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        __m128i const maskv = _mm_set1_epi8(char(mask));
        __m128i const addv = _mm_set1_epi8(char(add));
        for (; i + kRunGroupBytes <= byteCount; i += kRunGroupBytes) {
            _mm_prefetch(reinterpret_cast<const char*>(bits + i + kRunPrefetchBytes), _MM_HINT_T0);
            for (size_t k = i; k < i + kRunGroupBytes; k += 16) {
                __m128i const x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + k));
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(bits + k), _mm_add_epi8(_mm_and_si128(x, maskv), addv));
            }
        }
    }
#else
    (void)variant;
#endif
    for (; i < byteCount; ++i)
        bits[i] = uint8_t((bits[i] & mask) + add);
}

void ThresholdBytes(uint8_t* bits, size_t byteCount, KernelVariant variant) noexcept
{
    size_t i = 0;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        // Bytes of 128 and more are the negative ones when read as signed.
        __m128i const zero = _mm_setzero_si128();
        for (; i + kRunGroupBytes <= byteCount; i += kRunGroupBytes) {
            _mm_prefetch(reinterpret_cast<const char*>(bits + i + kRunPrefetchBytes), _MM_HINT_T0);
            for (size_t k = i; k < i + kRunGroupBytes; k += 16) {
                __m128i const x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + k));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(bits + k), _mm_cmplt_epi8(x, zero));
            }
        }
    }
#else
    (void)variant;
#endif
    for (; i < byteCount; ++i)
        bits[i] = bits[i] >= 128 ? 255 : 0;
}

void RotateChannelsForward(
    uint8_t* bits, int64_t rowStride, int32_t width, int32_t height, KernelVariant variant) noexcept
{
    PixelRows(bits, rowStride, width, height, PixelOp::RotateForward, variant);
}

void RotateChannelsBackward(
    uint8_t* bits, int64_t rowStride, int32_t width, int32_t height, KernelVariant variant) noexcept
{
    PixelRows(bits, rowStride, width, height, PixelOp::RotateBackward, variant);
}

void MaskChannels(
    uint8_t* bits, int64_t rowStride, int32_t width, int32_t height, KernelVariant variant) noexcept
{
    PixelRows(bits, rowStride, width, height, PixelOp::Mask, variant);
}

void SelectiveSmooth24(const uint8_t* sourceHeader, const uint8_t* sourceBits,
    const uint8_t* destinationHeader, uint8_t* destinationBits, int32_t threshold, int32_t radius,
    KernelVariant variant) noexcept
{
    if (!sourceHeader || !sourceBits || !destinationHeader || !destinationBits)
        return;
    if ((radius != 1 && radius != 2) || threshold < 1 || threshold > 255)
        return;
    if (DIBBitCount(sourceHeader) != 24 || DIBBitCount(destinationHeader) != 24)
        return;
    SmoothFrame f;
    f.width = DIBWidth(sourceHeader);
    f.height = DIBHeight(sourceHeader);
    if (DIBWidth(destinationHeader) != f.width || DIBHeight(destinationHeader) != f.height)
        return;
    if (f.width < 2 * radius + 1 || f.height < 2 * radius + 1)
        return;
    f.source = sourceBits;
    f.destination = destinationBits;
    f.stride = DIBRowStride(f.width, 24);
    f.radius = radius;
    f.threshold = uint32_t(threshold);
    int32_t const side = 2 * radius + 1;
    f.weightBudget = uint32_t(side * side - 1) * f.threshold;
    f.scale = uint32_t(((uint64_t(1) << 32) + f.weightBudget - 1) / f.weightBudget);
    SmoothRows(f, UseSse2(variant));
}

} // namespace vistrel
