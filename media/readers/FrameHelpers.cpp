/*
 * Helps readers describe, copy and convert packed pictures, and choose and line-double one field
 * of an interlaced frame. The YUY2 conversion has a table version and an SSE2 version behind one
 * dispatcher; the SSE2 one hands the pixel pairs left over in a row to the same ConvertPair that
 * the table version uses throughout. The lookup tables, built on first use and then only read, are
 * the only shared state.
 */
#include "media/readers/FrameHelpers.h"

#include "imaging/FastMem.h"
#include "imaging/ProcessorFeatures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <emmintrin.h>

namespace vistrel {

win::BITMAPINFOHEADER Packed24BitHeader(int32_t width, int32_t height)
{
    win::BITMAPINFOHEADER header {};
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 24;
    header.biSizeImage = win::DWORD(DIBRowStride(width, 24) * height);
    return header;
}

win::BITMAPINFOHEADER PictureHeader(const PackedDIB* picture)
{
    win::BITMAPINFOHEADER h;
    h.biWidth = DIBWidth(picture);
    h.biHeight = DIBHeight(picture);
    h.biBitCount = win::WORD(DIBBitCount(picture));
    h.biCompression = DIBCompression(picture);
    h.biSizeImage = DIBSizeImage(picture);
    return h;
}

void CopyIntoFrameBlock(PackedDIB* block, int32_t blockSize, const PackedDIB* picture)
{
    // The 40 bytes are the header in front of the pixels: a 720 x 480 picture of 24 bits takes
    // 1036800 + 40 bytes. `blockSize` must not be negative, as the cast would turn it into a huge
    // limit. A cut copy still carries the header of the full picture.
    FastMemCopy(block, picture, std::min<size_t>(size_t(DIBSizeImage(picture)) + 40, size_t(blockSize)));
}

int32_t FieldForTime(win::DWORD timeFormat, int64_t time, double framesPerSecond, bool fieldOrder)
{
    // Written as a negated comparison so that a NaN rate is refused too. The error is negative and
    // so cannot be mistaken for a field value.
    if (timeFormat != 2 || !(framesPerSecond >= 1.0))
        return win::E_FAIL;
    double const period = 1000.0 / framesPerSecond;
    // At 25 frames per second the period is 40: time 50 leaves 10, the first half, and time 70
    // leaves 30, the second. Exactly half the period already belongs to the second half.
    bool const firstHalf = std::fmod(double(time), period) < period * 0.5;
    int32_t const early = fieldOrder ? kFieldFirst : kFieldSecond;
    return firstHalf ? early : (early == kFieldFirst ? kFieldSecond : kFieldFirst);
}

void KeepField(PackedDIB* picture, bool keepOdd)
{
    if (!picture)
        return;
    int32_t const height = DIBHeight(picture);
    // Also turns away negative heights, so the row arithmetic below works on a positive count.
    if (height < 400)
        return;
    // Bits per row rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which makes
    // 4 units or 16 bytes.
    int64_t const stride = (int64_t(DIBBitCount(picture)) * DIBWidth(picture) + 31) / 32 * 4;
    uint8_t* rows = DIBBits(picture);
    auto row = [&](int32_t i) { return rows + stride * i; };
    if (keepOdd) {
        // Row 0 has no odd row before it, so it is filled from row 1 separately. The loop then
        // copies 1 to 2, 3 to 4 and so on. With 480 rows it ends at 477 to 478, and row 479 stays
        // as it is.
        FastMemCopy(row(0), row(1), size_t(stride));
        for (int32_t i = 1; i + 1 < height; i += 2)
            FastMemCopy(row(i + 1), row(i), size_t(stride));
    } else {
        // The bound i + 1 < height keeps the last copy inside the picture; with an odd height the
        // final even row has no row after it to fill.
        for (int32_t i = 0; i + 1 < height; i += 2)
            FastMemCopy(row(i + 1), row(i), size_t(stride));
    }
}

namespace {

    // Contributions in 1/1024 units, per input byte.
    struct Yuy2Tables {
        std::array<int32_t, 256> y, rv, gu, gv, bu;
        // Sums of one luma and the chroma entries lie roughly between -277 and 535, well inside
        // this range.
        std::array<uint8_t, 1024 * 3> clamp; // index + 1024 covers -1024..2047
    };

    const Yuy2Tables& Tables()
    {
        // A function-local static is built once, even when several threads make the first call
        // together.
        static const Yuy2Tables tables = [] {
            Yuy2Tables t {};
            for (int i = 0; i < 256; ++i) {
                t.y[i] = int32_t(std::lround(1.164 * (i - 16) * 1024));
                t.rv[i] = int32_t(std::lround(1.596 * (i - 128) * 1024));
                t.gu[i] = int32_t(std::lround(-0.391 * (i - 128) * 1024));
                t.gv[i] = int32_t(std::lround(-0.813 * (i - 128) * 1024));
                t.bu[i] = int32_t(std::lround(2.018 * (i - 128) * 1024));
            }
            for (int i = 0; i < int(t.clamp.size()); ++i)
                t.clamp[i] = uint8_t(std::clamp(i - 1024, 0, 255));
            return t;
        }();
        return tables;
    }

    inline uint8_t Clamp(const Yuy2Tables& t, int32_t value)
    {
        // Adding 512 rounds to nearest before the division. For luma 235 with neutral chroma,
        // 261034 + 512 divided by 1024 is 255. Negative values are cut toward zero, which does no
        // harm as they end at 0 anyway.
        int32_t const index = std::clamp((value + 512) / 1024 + 1024, 0, int32_t(t.clamp.size()) - 1);
        return t.clamp[size_t(index)];
    }

    inline void ConvertPair(const Yuy2Tables& t, uint8_t* d, const uint8_t* s)
    {
        // Bytes 1 and 3 hold the U and V shared by both pixels, so the chroma terms are computed
        // once; bytes 0 and 2 are the two luma values. Output order is blue, green, red.
        int32_t const r = t.rv[s[3]], g = t.gu[s[1]] + t.gv[s[3]], b = t.bu[s[1]];
        for (int k = 0; k < 2; ++k) {
            int32_t const y = t.y[s[k * 2]];
            d[k * 3 + 0] = Clamp(t, y + b);
            d[k * 3 + 1] = Clamp(t, y + g);
            d[k * 3 + 2] = Clamp(t, y + r);
        }
    }

} // namespace

void Yuy2ToRgb24Plain(uint8_t* destination, const uint8_t* source, int32_t pairCount, int32_t rowCount,
                      int64_t destinationStepBack, int64_t sourceSkip) noexcept
{
    const Yuy2Tables& t = Tables();
    for (int32_t row = 0; row < rowCount; ++row) {
        for (int32_t p = 0; p < pairCount; ++p, source += 4, destination += 6)
            ConvertPair(t, destination, source);
        // `destination` stands at the end of the row just written, so the step covers that row
        // plus one stride to reach the row before it in memory. For 360 pairs and a stride of 2160
        // it is 4320.
        destination -= destinationStepBack;
        source += sourceSkip;
    }
}

void Yuy2ToRgb24Sse2(uint8_t* destination, const uint8_t* source, int32_t pairCount, int32_t rowCount,
                     int64_t destinationStepBack, int64_t sourceSkip) noexcept
{
    const Yuy2Tables& t = Tables();
    __m128i const lowBytes = _mm_set1_epi16(0x00FF);
    __m128i const sixteen = _mm_set1_epi16(16);
    __m128i const centre = _mm_set1_epi16(128);
    // BT.601 factors with 6 fractional bits.
    __m128i const kY = _mm_set1_epi16(75), kRv = _mm_set1_epi16(102), kGu = _mm_set1_epi16(25),
                  kGv = _mm_set1_epi16(52), kBu = _mm_set1_epi16(129);
    alignas(16) uint8_t r[16], g[16], b[16];
    for (int32_t row = 0; row < rowCount; ++row) {
        int32_t p = 0;
        // Four pairs are 16 source bytes and 24 output bytes. The unaligned load is needed because
        // neither the start of a row nor its stride has to be a multiple of 16.
        for (; p + 4 <= pairCount; p += 4, source += 16, destination += 24) {
            __m128i const in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
            __m128i const y = _mm_mullo_epi16(_mm_sub_epi16(_mm_and_si128(in, lowBytes), sixteen), kY);
            __m128i const chroma = _mm_srli_epi16(in, 8); // U0 V0 U1 V1 ...
            // The shift leaves U and V alternating in 16-bit lanes. Seen as 32-bit lanes, U is the
            // low half and V the high half, which the next two lines separate.
            __m128i const uRaw = _mm_and_si128(chroma, _mm_set1_epi32(0xFFFF));
            __m128i const vRaw = _mm_srli_epi32(chroma, 16);
            // One U and one V per pixel pair: copy them into both lanes.
            __m128i const u2 = _mm_sub_epi16(_mm_or_si128(uRaw, _mm_slli_epi32(uRaw, 16)), centre);
            __m128i const v2 = _mm_sub_epi16(_mm_or_si128(vRaw, _mm_slli_epi32(vRaw, 16)), centre);
            // The additions must saturate: for blue, 17925 + 16383 exceeds 32767 and would wrap to
            // a negative value, turning a bright pixel black. Held at 32767, it shifts down to 511
            // and packs to 255.
            __m128i const rr = _mm_srai_epi16(_mm_adds_epi16(y, _mm_mullo_epi16(v2, kRv)), 6);
            __m128i const gg = _mm_srai_epi16(
                _mm_subs_epi16(_mm_subs_epi16(y, _mm_mullo_epi16(u2, kGu)), _mm_mullo_epi16(v2, kGv)), 6);
            __m128i const bb = _mm_srai_epi16(_mm_adds_epi16(y, _mm_mullo_epi16(u2, kBu)), 6);
            // Packing clamps to 0..255 and fills both halves with the same eight bytes, of which
            // the loop below reads the first eight. These stores need the 16-byte alignment of the
            // arrays.
            _mm_store_si128(reinterpret_cast<__m128i*>(r), _mm_packus_epi16(rr, rr));
            _mm_store_si128(reinterpret_cast<__m128i*>(g), _mm_packus_epi16(gg, gg));
            _mm_store_si128(reinterpret_cast<__m128i*>(b), _mm_packus_epi16(bb, bb));
            for (int k = 0; k < 8; ++k) {
                destination[k * 3 + 0] = b[k];
                destination[k * 3 + 1] = g[k];
                destination[k * 3 + 2] = r[k];
            }
        }
        // Finishes the zero to three pairs that do not fill a register; 361 pairs leave one. Both
        // loops advance the pointers alike, so the row steps below hold for any pair count.
        for (; p < pairCount; ++p, source += 4, destination += 6)
            ConvertPair(t, destination, source);
        destination -= destinationStepBack;
        source += sourceSkip;
    }
}

void Yuy2ToRgb24(uint8_t* destination, const uint8_t* source, int32_t pairCount, int32_t rowCount,
                 int64_t destinationStepBack, int64_t sourceSkip) noexcept
{
    if (Sse2KernelsAllowed())
        Yuy2ToRgb24Sse2(destination, source, pairCount, rowCount, destinationStepBack, sourceSkip);
    else
        Yuy2ToRgb24Plain(destination, source, pairCount, rowCount, destinationStepBack, sourceSkip);
}

} // namespace vistrel
