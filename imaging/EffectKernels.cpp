#include "imaging/EffectKernels.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#define VISTREL_HAVE_SSE2 1
#endif

namespace vistrel {

namespace {

    bool UseSse2(KernelVariant variant)
    {
#ifdef VISTREL_HAVE_SSE2
        return variant != KernelVariant::Plain;
#else
        (void)variant;
        return false;
#endif
    }

    constexpr size_t kGroupBytes = 16;

#if defined(__x86_64__) || defined(__i386__)
    // The 16-byte form's result 32 bytes at a time: the unpacks and the pack
    // work inside each 128-bit half, so the bytes come back in order. Each
    // (x x factor + 128) / 256 is the rounded high half of x times factor x
    // 128, (x x factor x 128 + 2^14) / 2^15, which is the same number;
    // factor x 128 (the factor below 256) fits a positive 16-bit lane.
    // Returns how many bytes it did.
    __attribute__((target("avx2"))) size_t ScaleBytesAvx2(uint8_t* bits, size_t byteCount, int32_t factor) noexcept
    {
        __m256i const zero = _mm256_setzero_si256();
        __m256i const f = _mm256_set1_epi16(int16_t(factor << 7));
        size_t i = 0;
        for (; i + 32 <= byteCount; i += 32) {
            __m256i const x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits + i));
            __m256i const lo = _mm256_mulhrs_epi16(_mm256_unpacklo_epi8(x, zero), f);
            __m256i const hi = _mm256_mulhrs_epi16(_mm256_unpackhi_epi8(x, zero), f);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(bits + i), _mm256_packus_epi16(lo, hi));
        }
        return i;
    }

    bool HaveAvx2()
    {
        static bool const have = __builtin_cpu_supports("avx2");
        return have;
    }
#endif

} // namespace

void ScaleBytes(uint8_t* bits, size_t byteCount, int32_t factor, KernelVariant variant) noexcept
{
    factor = std::clamp(factor, 0, 256);
    if (factor == 256)
        return;
    size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (variant != KernelVariant::Plain && HaveAvx2())
        i = ScaleBytesAvx2(bits, byteCount, factor);
#endif
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        // 255 x 255 + 128 fits an unsigned 16-bit lane, so the low half of
        // the product is exact and the shift takes its high byte.
        __m128i const zero = _mm_setzero_si128();
        __m128i const f = _mm_set1_epi16(int16_t(factor));
        __m128i const half = _mm_set1_epi16(128);
        for (; i + kGroupBytes <= byteCount; i += kGroupBytes) {
            __m128i const x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + i));
            __m128i const lo
                = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), f), half), 8);
            __m128i const hi
                = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), f), half), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bits + i), _mm_packus_epi16(lo, hi));
        }
    }
#else
    (void)variant;
#endif
    for (; i < byteCount; ++i)
        bits[i] = uint8_t((bits[i] * factor + 128) >> 8);
}

void BlendBytes(uint8_t* bits, const uint8_t* copy, size_t byteCount, int32_t share, KernelVariant variant) noexcept
{
    share = std::clamp(share, 0, 32767);
    int32_t const rest = 32767 - share;
    size_t i = 0;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        // Pairs (copy, layer) on 16-bit lanes times (rest, share) summed into
        // 32 bits by one multiply-add: the same products as the plain form,
        // both weights fitting a signed 16-bit lane.
        __m128i const zero = _mm_setzero_si128();
        __m128i const weights = _mm_set1_epi32(int32_t(uint32_t(uint16_t(rest)) | (uint32_t(share) << 16)));
        auto blend4 = [&](__m128i pairs) { return _mm_srli_epi32(_mm_madd_epi16(pairs, weights), 15); };
        for (; i + kGroupBytes <= byteCount; i += kGroupBytes) {
            __m128i const d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + i));
            __m128i const c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + i));
            __m128i const dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
            __m128i const clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
            __m128i const r0 = blend4(_mm_unpacklo_epi16(clo, dlo));
            __m128i const r1 = blend4(_mm_unpackhi_epi16(clo, dlo));
            __m128i const r2 = blend4(_mm_unpacklo_epi16(chi, dhi));
            __m128i const r3 = blend4(_mm_unpackhi_epi16(chi, dhi));
            // Results are 0..254: the signed packs keep them.
            __m128i const words = _mm_packs_epi32(r0, r1);
            __m128i const words2 = _mm_packs_epi32(r2, r3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bits + i), _mm_packus_epi16(words, words2));
        }
    }
#else
    (void)variant;
#endif
    for (; i < byteCount; ++i)
        bits[i] = uint8_t((copy[i] * rest + bits[i] * share) >> 15);
}

void InvertBytes(uint8_t* bits, size_t byteCount, KernelVariant variant) noexcept
{
    size_t i = 0;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        __m128i const ones = _mm_set1_epi8(char(0xFF));
        for (; i + kGroupBytes <= byteCount; i += kGroupBytes) {
            __m128i const x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bits + i), _mm_xor_si128(x, ones));
        }
    }
#else
    (void)variant;
#endif
    for (; i < byteCount; ++i)
        bits[i] = uint8_t(~bits[i]);
}

} // namespace vistrel
