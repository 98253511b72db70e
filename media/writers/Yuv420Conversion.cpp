#include "media/writers/Yuv420Conversion.h"

#include "imaging/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#define VISTREL_YUV_X86 1
#include <immintrin.h>
#endif

namespace vistrel {

namespace {

    // Luma: 16 + 219/255 (0.299 R + 0.587 G + 0.114 B), the weights in 1/65536.
    // Green's weight is larger than a 16-bit multiply-add takes, so it is
    // given in two halves: one paired with blue, one with red.
    constexpr int32_t kYB = 6416;
    constexpr int32_t kYGWithB = 16520;
    constexpr int32_t kYGWithR = 16519;
    constexpr int32_t kYR = 16829;
    constexpr int32_t kYShift = 16;
    constexpr int32_t kYOffset = (16 << kYShift) + (1 << (kYShift - 1));

    // Chroma: 128 + 224/255 of the colour differences, the weights in
    // 1/65536, taken on the sum of four pixels (two more bits). Each row of
    // weights sums to zero, so grey stays at 128 exactly.
    constexpr int32_t kUB = 28784;
    constexpr int32_t kUG = -19070;
    constexpr int32_t kUR = -9714;
    constexpr int32_t kVB = -4681;
    constexpr int32_t kVG = -24103;
    constexpr int32_t kVR = 28784;
    constexpr int32_t kCShift = 18;
    constexpr int32_t kCOffset = (128 << kCShift) + (1 << (kCShift - 1));
    static_assert(kUB + kUG + kUR == 0 && kVB + kVG + kVR == 0);

    inline uint8_t LumaOf(const uint8_t* p)
    {
        return uint8_t((kYB * p[0] + (kYGWithB + kYGWithR) * p[1] + kYR * p[2] + kYOffset) >> kYShift);
    }

    // Pixels [from, width) of one pair of rows, two at a time.
    void ConvertPairPlain(const uint8_t* row0, const uint8_t* row1, int32_t from, int32_t width, uint8_t* y0,
        uint8_t* y1, uint8_t* u, uint8_t* v)
    {
        for (int32_t x = from; x < width; x += 2) {
            const uint8_t* a = row0 + 3 * x;
            const uint8_t* b = row1 + 3 * x;
            y0[x] = LumaOf(a);
            y0[x + 1] = LumaOf(a + 3);
            y1[x] = LumaOf(b);
            y1[x + 1] = LumaOf(b + 3);
            int32_t const sb = a[0] + a[3] + b[0] + b[3];
            int32_t const sg = a[1] + a[4] + b[1] + b[4];
            int32_t const sr = a[2] + a[5] + b[2] + b[5];
            u[x / 2] = uint8_t((kUB * sb + kUG * sg + kUR * sr + kCOffset) >> kCShift);
            v[x / 2] = uint8_t((kVB * sb + kVG * sg + kVR * sr + kCOffset) >> kCShift);
        }
    }

#if defined(VISTREL_YUV_X86)
    // Eight pixels as words: blue and green of each pixel, and red and green.
    struct PixelWords {
        __m256i bg;
        __m256i rg;
    };

    // Pixels 0-3 in the low half, 4-7 in the high; reads 28 bytes.
    __attribute__((target("avx2"))) inline PixelWords LoadEight(const uint8_t* p)
    {
        __m256i const bytes = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        __m256i const toBG = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1,
            1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
        __m256i const toRG = _mm256_setr_epi8(2, -1, 1, -1, 5, -1, 4, -1, 8, -1, 7, -1, 11, -1, 10, -1, 2, -1,
            1, -1, 5, -1, 4, -1, 8, -1, 7, -1, 11, -1, 10, -1);
        return { _mm256_shuffle_epi8(bytes, toBG), _mm256_shuffle_epi8(bytes, toRG) };
    }

    __attribute__((target("avx2"))) inline __m256i LumaEight(const PixelWords& w)
    {
        __m256i const weightsBG = _mm256_set1_epi32(kYB | kYGWithB << 16);
        __m256i const weightsRG = _mm256_set1_epi32(kYR | kYGWithR << 16);
        __m256i const sum
            = _mm256_add_epi32(_mm256_madd_epi16(w.bg, weightsBG), _mm256_madd_epi16(w.rg, weightsRG));
        return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(kYOffset)), kYShift);
    }

    // The chroma of eight pixels of two rows in dwords 0, 2, 4 and 6.
    __attribute__((target("avx2"))) inline void ChromaEight(
        const PixelWords& a, const PixelWords& b, __m256i& u, __m256i& v)
    {
        __m256i bg = _mm256_add_epi16(a.bg, b.bg);
        __m256i rg = _mm256_add_epi16(a.rg, b.rg);
        bg = _mm256_add_epi16(bg, _mm256_srli_epi64(bg, 32));
        rg = _mm256_add_epi16(rg, _mm256_srli_epi64(rg, 32));
        // Red's word pairs with green's, which the blue pair already weighs.
        __m256i const offset = _mm256_set1_epi32(kCOffset);
        u = _mm256_add_epi32(_mm256_madd_epi16(bg, _mm256_set1_epi32((kUB & 0xFFFF) | kUG * 65536)),
            _mm256_madd_epi16(rg, _mm256_set1_epi32(kUR & 0xFFFF)));
        v = _mm256_add_epi32(_mm256_madd_epi16(bg, _mm256_set1_epi32((kVB & 0xFFFF) | kVG * 65536)),
            _mm256_madd_epi16(rg, _mm256_set1_epi32(kVR & 0xFFFF)));
        u = _mm256_srai_epi32(_mm256_add_epi32(u, offset), kCShift);
        v = _mm256_srai_epi32(_mm256_add_epi32(v, offset), kCShift);
    }

    // 32 pixels' dwords of four groups of eight (packed by halves) in order.
    __attribute__((target("avx2"))) inline __m256i InOrder(__m256i packed)
    {
        return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }

    // Each group's four chroma samples sit in its even dwords; two groups
    // share one register, the second's in the odd dwords.
    __attribute__((target("avx2"))) inline __m256i PairUp(__m256i first, __m256i second)
    {
        return _mm256_blend_epi32(first, _mm256_slli_epi64(second, 32), 0xAA);
    }

    // Pixels x to x + 31 of one pair of rows; reads 4 bytes past them.
    __attribute__((target("avx2"))) inline void ConvertBlockAvx2(const uint8_t* row0, const uint8_t* row1,
        int32_t x, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v)
    {
        PixelWords a[4], b[4];
        __m256i ya[4], yb[4], cu[4], cv[4];
        for (int g = 0; g < 4; ++g) {
            a[g] = LoadEight(row0 + 3 * (x + 8 * g));
            b[g] = LoadEight(row1 + 3 * (x + 8 * g));
            ya[g] = LumaEight(a[g]);
            yb[g] = LumaEight(b[g]);
            ChromaEight(a[g], b[g], cu[g], cv[g]);
        }
        __m256i const lumaA = InOrder(
            _mm256_packus_epi16(_mm256_packs_epi32(ya[0], ya[1]), _mm256_packs_epi32(ya[2], ya[3])));
        __m256i const lumaB = InOrder(
            _mm256_packus_epi16(_mm256_packs_epi32(yb[0], yb[1]), _mm256_packs_epi32(yb[2], yb[3])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + x), lumaA);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + x), lumaB);

        // The sixteen chroma samples of U and V put in order: U in the
        // low half, V in the high.
        __m256i const uw = _mm256_packs_epi32(PairUp(cu[0], cu[1]), PairUp(cu[2], cu[3]));
        __m256i const vw = _mm256_packs_epi32(PairUp(cv[0], cv[1]), PairUp(cv[2], cv[3]));
        __m256i const firstSort = _mm256_setr_epi8(
            0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15, 0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15);
        __m256i const lastSort = _mm256_setr_epi8(
            0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
        __m256i const chroma = _mm256_shuffle_epi8(
            InOrder(_mm256_shuffle_epi8(_mm256_packus_epi16(uw, vw), firstSort)), lastSort);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(chroma));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(chroma, 1));
    }

    // Returns the first pixel left for the plain path.
    __attribute__((target("avx2"))) int32_t ConvertPairAvx2(const uint8_t* row0, const uint8_t* row1,
        int32_t width, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v)
    {
        // A block reads 4 bytes past its pixels.
        int32_t x = 0;
        // The next pair of rows is fetched into the cache meanwhile: a frame
        // comes from the memory another thread composed it in, and waiting
        // for each of its rows was a third of the conversion's time.
        ptrdiff_t const nextPair = 2 * (row1 - row0);
        for (; x + 34 <= width; x += 32) {
            _mm_prefetch(reinterpret_cast<const char*>(row0 + nextPair + 3 * x), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(row0 + nextPair + 3 * x + 64), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(row1 + nextPair + 3 * x), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(row1 + nextPair + 3 * x + 64), _MM_HINT_T0);
            ConvertBlockAvx2(row0, row1, x, y0, y1, u, v);
        }
        // The rest but the last two pixels as one more block over pixels
        // already converted (each pixel's bytes depend on its own and its
        // 2 x 2 block's alone, so they come out the same).
        if (x > 0 && x < width - 2) {
            ConvertBlockAvx2(row0, row1, width - 34, y0, y1, u, v);
            x = width - 2;
        }
        return x;
    }
#endif

} // namespace

bool Yuv420KernelRunnable(Yuv420Kernel kernel) noexcept
{
    switch (kernel) {
    case Yuv420Kernel::Plain:
        return true;
#if defined(VISTREL_YUV_X86)
    case Yuv420Kernel::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    default:
        return false;
#endif
    }
    return false;
}

Yuv420Kernel BestYuv420Kernel() noexcept
{
    return Sse2KernelsAllowed() && Yuv420KernelRunnable(Yuv420Kernel::Avx2) ? Yuv420Kernel::Avx2
                                                                            : Yuv420Kernel::Plain;
}

bool Bgr24ToYuv420(const uint8_t* top, ptrdiff_t stride, int32_t width, int32_t height,
    const Yuv420Planes& planes, Yuv420Kernel kernel)
{
    if (!top || width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || !planes.y || !planes.u
        || !planes.v)
        return false;
    if (!Yuv420KernelRunnable(kernel))
        kernel = Yuv420Kernel::Plain;
    for (int32_t r = 0; r < height; r += 2) {
        const uint8_t* row0 = top + r * stride;
        const uint8_t* row1 = row0 + stride;
        uint8_t* y0 = planes.y + r * planes.yStride;
        uint8_t* y1 = y0 + planes.yStride;
        uint8_t* u = planes.u + (r / 2) * planes.uStride;
        uint8_t* v = planes.v + (r / 2) * planes.vStride;
        int32_t from = 0;
#if defined(VISTREL_YUV_X86)
        if (kernel == Yuv420Kernel::Avx2)
            from = ConvertPairAvx2(row0, row1, width, y0, y1, u, v);
#endif
        ConvertPairPlain(row0, row1, from, width, y0, y1, u, v);
    }
    return true;
}

} // namespace vistrel
