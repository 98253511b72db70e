#include "media/writers/Yuy2ToYuv420.h"

#include "imaging/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VISTREL_YUY2_SPLIT_X86 1
#endif

namespace vistrel {

namespace {

    // Two rows of pixel pairs from pair `from` on into two luma rows and
    // one row of each chroma plane.
    void SplitPairsPlain(const uint8_t* row0, const uint8_t* row1, int32_t from, int32_t pairs, uint8_t* y0,
        uint8_t* y1, uint8_t* u, uint8_t* v)
    {
        for (int32_t i = from; i < pairs; ++i) {
            const uint8_t* a = row0 + 4 * i;
            const uint8_t* b = row1 + 4 * i;
            y0[2 * i] = a[0];
            y0[2 * i + 1] = a[2];
            y1[2 * i] = b[0];
            y1[2 * i + 1] = b[2];
            u[i] = uint8_t((a[1] + b[1] + 1) >> 1);
            v[i] = uint8_t((a[3] + b[3] + 1) >> 1);
        }
    }

#if defined(VISTREL_YUY2_SPLIT_X86)
    __attribute__((target("avx2"))) inline __m256i LoadYuy2(const uint8_t* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }

    // The even bytes of `a0`, then those of `a1`, in order.
    __attribute__((target("avx2"))) inline __m256i EvenBytes(__m256i a0, __m256i a1)
    {
        __m256i const low = _mm256_set1_epi16(0x00FF);
        __m256i const packed = _mm256_packus_epi16(_mm256_and_si256(a0, low), _mm256_and_si256(a1, low));
        return _mm256_permute4x64_epi64(packed, 0xD8);
    }

    // Sixteen pixel pairs of two rows from pair `i` on.
    __attribute__((target("avx2"))) inline void SplitSixteenPairs(const uint8_t* row0, const uint8_t* row1,
        int32_t i, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v)
    {
        __m256i const a0 = LoadYuy2(row0 + 4 * i), a1 = LoadYuy2(row0 + 4 * i + 32);
        __m256i const b0 = LoadYuy2(row1 + 4 * i), b1 = LoadYuy2(row1 + 4 * i + 32);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + 2 * i), EvenBytes(a0, a1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + 2 * i), EvenBytes(b0, b1));
        // The rows' mean (rounded half up) of every byte; its odd bytes
        // in order are U V U V ..., then the 16 U before the 16 V.
        __m256i const c0 = _mm256_srli_epi16(_mm256_avg_epu8(a0, b0), 8);
        __m256i const c1 = _mm256_srli_epi16(_mm256_avg_epu8(a1, b1), 8);
        __m256i const chroma = _mm256_permute4x64_epi64(_mm256_packus_epi16(c0, c1), 0xD8);
        __m256i const split = EvenBytes(chroma, _mm256_srli_epi16(chroma, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), _mm256_castsi256_si128(split));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), _mm256_extracti128_si256(split, 1));
    }

    // Two rows sixteen pixel pairs at a time, the last sixteen over the
    // ones before where the pairs are not a multiple of 16 (writing the same
    // bytes again); returns the pairs done (all, from 16 pairs on).
    __attribute__((target("avx2"))) int32_t SplitPairsAvx2(const uint8_t* row0, const uint8_t* row1,
        int32_t pairs, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v)
    {
        if (pairs < 16)
            return 0;
        for (int32_t i = 0; i + 16 <= pairs; i += 16)
            SplitSixteenPairs(row0, row1, i, y0, y1, u, v);
        if (pairs % 16)
            SplitSixteenPairs(row0, row1, pairs - 16, y0, y1, u, v);
        return pairs;
    }
#endif

} // namespace

bool Yuy2ToYuv420(const uint8_t* top, ptrdiff_t stride, int32_t width, int32_t height,
    const Yuv420Planes& planes, bool vector)
{
    if (!top || width <= 0 || height <= 0 || width % 2 || height % 2 || !planes.y || !planes.u || !planes.v)
        return false;
    int32_t const pairs = width / 2;
#if defined(VISTREL_YUY2_SPLIT_X86)
    // The user's permission for the fast pixel paths is read at every call.
    bool const avx2 = vector && Sse2KernelsAllowed() && __builtin_cpu_supports("avx2");
#endif
    for (int32_t row = 0; row < height; row += 2) {
        const uint8_t* row0 = top + row * stride;
        const uint8_t* row1 = row0 + stride;
        uint8_t* y0 = planes.y + row * planes.yStride;
        uint8_t* y1 = y0 + planes.yStride;
        uint8_t* u = planes.u + (row / 2) * planes.uStride;
        uint8_t* v = planes.v + (row / 2) * planes.vStride;
        int32_t done = 0;
#if defined(VISTREL_YUY2_SPLIT_X86)
        if (avx2)
            done = SplitPairsAvx2(row0, row1, pairs, y0, y1, u, v);
#endif
        SplitPairsPlain(row0, row1, done, pairs, y0, y1, u, v);
    }
    return true;
}

} // namespace vistrel
