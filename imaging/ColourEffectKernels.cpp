#include "imaging/ColourEffectKernels.h"

#include "imaging/PictureEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VISTREL_COLOUR_AVX2 1
#endif

namespace vistrel {

void BalancePixel(uint8_t* p, const BalanceSetup& setup) noexcept
{
    double const luma = 0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0];
    double ch[3];
    for (int c = 0; c < 3; ++c)
        ch[c] = setup.offset[c] + setup.scale[c] * p[c] / 255;
    double const changed = 0.587 * ch[1] + 0.299 * ch[2] + 0.114 * ch[0];
    if (setup.keepLuminance) {
        double const f = changed > 0 ? luma / changed : 1.0;
        for (double& v : ch)
            v *= f;
    } else {
        ch[2] += luma - changed;
        ch[0] += luma - changed;
        ch[1] = (luma - 0.299 * ch[2] - 0.114 * ch[0]) * 1.7035775127768313;
    }
    for (int c = 0; c < 3; ++c)
        p[c] = uint8_t(std::clamp(ch[c], 0.0, 255.0));
}

namespace {

#ifdef VISTREL_COLOUR_AVX2
#define VISTREL_AVX2 __attribute__((target("avx2")))

    // Eight pixels from p as three vectors of 32-bit lanes, blue, green and
    // red: pixels 0-3 from a load at p, pixels 4-7 from a load 8 bytes on
    // (their bytes at 4..15 of the high half).
    struct Channels8 {
        __m256i b, g, r;
    };
    VISTREL_AVX2 inline Channels8 LoadChannels8(const uint8_t* p)
    {
        __m256i const pickB = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 4, -1, -1,
            -1, 7, -1, -1, -1, 10, -1, -1, -1, 13, -1, -1, -1);
        __m256i const pickG = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 5, -1, -1,
            -1, 8, -1, -1, -1, 11, -1, -1, -1, 14, -1, -1, -1);
        __m256i const pickR = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 6, -1, -1,
            -1, 9, -1, -1, -1, 12, -1, -1, -1, 15, -1, -1, -1);
        __m256i const v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
        return { _mm256_shuffle_epi8(v, pickB), _mm256_shuffle_epi8(v, pickG), _mm256_shuffle_epi8(v, pickR) };
    }

    VISTREL_AVX2 inline __m256i Clamp8(__m256i a)
    {
        return _mm256_min_epi32(_mm256_max_epi32(a, _mm256_setzero_si256()), _mm256_set1_epi32(255));
    }

    // Sixteen processed pixels from two vectors of eight, each holding 12
    // packed bytes at the start of either half (pixels 0-3, 4-7 and 8-11,
    // 12-15), as three 16-byte stores at p.
    VISTREL_AVX2 inline void StoreSixteenPixels(uint8_t* p, __m256i a, __m256i b)
    {
        __m128i const c0 = _mm256_castsi256_si128(a), c1 = _mm256_extracti128_si256(a, 1);
        __m128i const c2 = _mm256_castsi256_si128(b), c3 = _mm256_extracti128_si256(b, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(p + 16), _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(p + 32), _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
    }

    // With the channels' tables T (c' = offset + scale c / 255) and the
    // losses D = c - T, the doubles' luma - changed is E / 1000 with
    // E = 587 Dg + 299 Dr + 114 Db, so red and blue become T + E / 1000; and
    // green, (luma - 0.299 r' - 0.114 b') / 0.587, is g + F / 1000 with
    // F = 299 Dr + 114 Db - 413 Dg = E - 1000 Dg: the same fraction, so green
    // is T + E / 1000 too. Where E / 1000 is not whole it lies at least
    // 1/1000 from a whole number, far beyond the doubles' error, so the
    // doubles' truncation is the floor; where it is whole the pixel goes to
    // BalancePixel. The floor is ThousandthFloor's multiply and shifts.
    struct BalanceVectors {
        __m256i off[3], step[3], ratio[3];
    };


    // Sixteen pixels from p, on 16-bit lanes in the order pixels 0-3, 8-11
    // (low half) and 4-7, 12-15 (high half): their balanced bytes as two
    // vectors for StoreSixteenPixels; `whole` is non-zero when some pixel's
    // E is a whole multiple of 1000.
    VISTREL_AVX2 inline void Balance16(const uint8_t* p, const BalanceVectors& k, __m256i& outA, __m256i& outB,
        __m256i& whole)
    {
        __m256i const pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
            8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        Channels8 const first = LoadChannels8(p), second = LoadChannels8(p + 24);
        __m256i const ch[3] = { _mm256_packus_epi32(first.b, second.b), _mm256_packus_epi32(first.g, second.g),
            _mm256_packus_epi32(first.r, second.r) };
        __m256i t[3], d[3];
        for (int c = 0; c < 3; ++c) {
            // scale x c / 255 as the high half of (c + step) x ratio (BalanceRatio).
            t[c] = _mm256_add_epi16(k.off[c], _mm256_mulhi_epu16(_mm256_add_epi16(ch[c], k.step[c]), k.ratio[c]));
            d[c] = _mm256_sub_epi16(ch[c], t[c]);
        }
        // E + the bias, from two multiply-adds of 16-bit pairs a half:
        // (Dr, Db) x (299, 114) and (Dg, bias / 1000) x (587, 1000).
        __m256i const redBlue = _mm256_set1_epi32(299 | 114 << 16);
        __m256i const greenBias = _mm256_set1_epi32(587 | 1000 << 16);
        __m256i const biasThousandths = _mm256_set1_epi16(int16_t(kThousandthBias / 1000));
        __m256i const eLo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(d[2], d[0]), redBlue),
            _mm256_madd_epi16(_mm256_unpacklo_epi16(d[1], biasThousandths), greenBias));
        __m256i const eHi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(d[2], d[0]), redBlue),
            _mm256_madd_epi16(_mm256_unpackhi_epi16(d[1], biasThousandths), greenBias));
        // floor((E + bias) / 1000) = ((E + bias) >> 3) x M >> shift, exact
        // over the whole range (ThousandthFloor).
        __m256i const multiplier = _mm256_set1_epi32(int32_t(kThousandthMultiplier));
        __m256i const nLo = _mm256_srli_epi32(
            _mm256_mullo_epi32(_mm256_srli_epi32(eLo, 3), multiplier), kThousandthShift);
        __m256i const nHi = _mm256_srli_epi32(
            _mm256_mullo_epi32(_mm256_srli_epi32(eHi, 3), multiplier), kThousandthShift);
        // Whole where 1000 x the quotient gives E back (quotients below 2^15).
        __m256i const thousand = _mm256_set1_epi32(1000);
        whole = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_madd_epi16(nLo, thousand), eLo),
            _mm256_cmpeq_epi32(_mm256_madd_epi16(nHi, thousand), eHi));
        __m256i const q = _mm256_sub_epi16(
            _mm256_packs_epi32(nLo, nHi), _mm256_set1_epi16(int16_t(kThousandthBias / 1000)));
        // T + q, clamped to 0..255 by the packs; back to 0x00RRGGBB lanes.
        __m256i const blueRed
            = _mm256_packus_epi16(_mm256_add_epi16(t[0], q), _mm256_add_epi16(t[2], q));
        __m256i const green = _mm256_packus_epi16(_mm256_add_epi16(t[1], q), _mm256_setzero_si256());
        __m256i const blueGreen = _mm256_unpacklo_epi8(blueRed, green);
        __m256i const redZero = _mm256_unpackhi_epi8(blueRed, green);
        outA = _mm256_shuffle_epi8(_mm256_unpacklo_epi16(blueGreen, redZero), pack);
        outB = _mm256_shuffle_epi8(_mm256_unpackhi_epi16(blueGreen, redZero), pack);
    }

    // The pixels of a sixteen whose E is a whole multiple of 1000, by
    // BalancePixel from their bytes before, in `original`.
    void RedoWholePixels(uint8_t* p, const uint8_t* original, const BalanceSetup& s, int count = 16)
    {
        for (int i = 0; i < count; ++i) {
            const uint8_t* o = original + 3 * i;
            int32_t d[3];
            for (int c = 0; c < 3; ++c)
                d[c] = o[c] - (s.offset[c] + s.scale[c] * o[c] / 255);
            if ((587 * d[1] + 299 * d[2] + 114 * d[0]) % 1000 == 0) {
                std::memcpy(p + 3 * i, o, 3);
                BalancePixel(p + 3 * i, s);
            }
        }
    }

    // The byte shuffles between 32 pixels in memory (96 bytes, read as three
    // vectors whose lanes hold bytes 16 v .. 16 v + 15 and 48 + 16 v .. 63 + 16 v)
    // and their three planes of blue, green and red bytes (lanes: pixels 0-15
    // and 16-31). Both lanes of a vector start on the same channel, so one
    // table serves both: plane c is the sum over v of gather[c][v] applied to
    // vector v, and vector v the sum over c of scatter[v][c] applied to plane c.
    struct PlaneShuffles {
        int8_t gather[3][3][16];
        int8_t scatter[3][3][16];
    };
    constexpr PlaneShuffles MakePlaneShuffles()
    {
        PlaneShuffles t {};
        for (auto& channel : t.gather)
            for (auto& part : channel)
                for (int8_t& i : part)
                    i = -1;
        for (int v = 0; v < 3; ++v)
            for (int j = 0; j < 16; ++j) {
                int const byte = 16 * v + j, pixel = byte / 3, channel = byte % 3;
                t.gather[channel][v][pixel] = int8_t(j);
                for (int c = 0; c < 3; ++c)
                    t.scatter[v][c][j] = c == channel ? int8_t(pixel) : int8_t(-1);
            }
        return t;
    }
    constexpr PlaneShuffles kPlaneShuffles = MakePlaneShuffles();

    VISTREL_AVX2 inline __m256i Shuffle(const int8_t* table)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    }

    VISTREL_AVX2 inline __m256i LoadLanes(const uint8_t* low, const uint8_t* high)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    }

    // Thirty-two pixels at p in place, on 16-bit lanes as Balance16 (the
    // pixels of each half of the planes apart). The brightness moved,
    // E = 587 Dg + 299 Dr + 114 Db within +-255000, is floored by 1000 in
    // 16-bit lanes as ThousandthFloorOfParts; where it is a whole multiple
    // of 1000 the pixel goes to BalancePixel.
    VISTREL_AVX2 inline void Balance32(uint8_t* p, const BalanceVectors& k, const BalanceSetup& s)
    {
        const PlaneShuffles& t = kPlaneShuffles;
        __m256i const in[3] = { LoadLanes(p, p + 48), LoadLanes(p + 16, p + 64), LoadLanes(p + 32, p + 80) };
        __m256i plane[3];
        for (int c = 0; c < 3; ++c)
            plane[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(in[0], Shuffle(t.gather[c][0])),
                                           _mm256_shuffle_epi8(in[1], Shuffle(t.gather[c][1]))),
                _mm256_shuffle_epi8(in[2], Shuffle(t.gather[c][2])));
        __m256i const zero = _mm256_setzero_si256();
        __m256i const seven = _mm256_set1_epi16(7);
        __m256i out[3][2];
        __m256i whole = zero;
        for (int h = 0; h < 2; ++h) {
            __m256i ch[3], tb[3], d[3];
            for (int c = 0; c < 3; ++c) {
                ch[c] = h ? _mm256_unpackhi_epi8(plane[c], zero) : _mm256_unpacklo_epi8(plane[c], zero);
                tb[c] = _mm256_add_epi16(k.off[c], _mm256_mulhi_epu16(_mm256_add_epi16(ch[c], k.step[c]), k.ratio[c]));
                d[c] = _mm256_sub_epi16(ch[c], tb[c]);
            }
            __m256i const big = _mm256_add_epi16(_mm256_mullo_epi16(d[1], _mm256_set1_epi16(73)),
                _mm256_add_epi16(_mm256_mullo_epi16(d[2], _mm256_set1_epi16(37)),
                    _mm256_mullo_epi16(d[0], _mm256_set1_epi16(14))));
            __m256i const small = _mm256_add_epi16(
                _mm256_mullo_epi16(_mm256_add_epi16(d[1], d[2]), _mm256_set1_epi16(3)), _mm256_add_epi16(d[0], d[0]));
            __m256i const u = _mm256_add_epi16(_mm256_add_epi16(big, _mm256_srai_epi16(small, 3)),
                _mm256_set1_epi16(int16_t(kThousandthBias / 8)));
            __m256i const fifth = _mm256_srli_epi16(_mm256_mulhi_epu16(u, _mm256_set1_epi16(int16_t(kFifthMultiplier))), 2);
            __m256i const biased = _mm256_srli_epi16(_mm256_mulhi_epu16(fifth, _mm256_set1_epi16(int16_t(kTwentyFifthMultiplier))), 4);
            __m256i const rest = _mm256_or_si256(_mm256_and_si256(small, seven),
                _mm256_sub_epi16(u, _mm256_mullo_epi16(biased, _mm256_set1_epi16(125))));
            whole = _mm256_or_si256(whole, _mm256_cmpeq_epi16(rest, zero));
            __m256i const q = _mm256_sub_epi16(biased, _mm256_set1_epi16(int16_t(kThousandthBias / 1000)));
            for (int c = 0; c < 3; ++c)
                out[c][h] = _mm256_add_epi16(tb[c], q);
        }
        for (int c = 0; c < 3; ++c)
            plane[c] = _mm256_packus_epi16(out[c][0], out[c][1]);
        __m256i v[3];
        for (int part = 0; part < 3; ++part)
            v[part] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(plane[0], Shuffle(t.scatter[part][0])),
                                          _mm256_shuffle_epi8(plane[1], Shuffle(t.scatter[part][1]))),
                _mm256_shuffle_epi8(plane[2], Shuffle(t.scatter[part][2])));
        bool const redo = !_mm256_testz_si256(whole, whole);
        uint8_t original[96];
        if (redo)
            std::memcpy(original, p, 96);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute2x128_si256(v[0], v[1], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), _mm256_permute2x128_si256(v[2], v[0], 0x30));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64), _mm256_permute2x128_si256(v[1], v[2], 0x31));
        if (redo)
            RedoWholePixels(p, original, s, 32);
    }

#define VISTREL_AVX512 __attribute__((target("avx512f,avx512bw")))

    // (The masked broadcast names its own fill: see Balance64's stores.)
    VISTREL_AVX512 inline __m512i Shuffle512(const int8_t* table)
    {
        return _mm512_mask_broadcast_i32x4(
            _mm512_setzero_si512(), __mmask16(0xFFFF), _mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    }

    // Four 16-byte pieces 48 bytes apart from p, one a lane.
    VISTREL_AVX512 inline __m512i LoadLanes512(const uint8_t* p)
    {
        auto const piece = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
        __m512i v = _mm512_castsi128_si512(piece(p));
        v = _mm512_inserti32x4(v, piece(p + 48), 1);
        v = _mm512_inserti32x4(v, piece(p + 96), 2);
        return _mm512_inserti32x4(v, piece(p + 144), 3);
    }

    // Balance32 on 64 pixels (192 bytes) with 512-bit vectors: the same
    // arithmetic on the same lanes, four lanes of 16 pixels to a plane.
    VISTREL_AVX512 void Balance64(uint8_t* p, const BalanceSetup& s)
    {
        const PlaneShuffles& t = kPlaneShuffles;
        __m512i const in[3] = { LoadLanes512(p), LoadLanes512(p + 16), LoadLanes512(p + 32) };
        __m512i plane[3];
        for (int c = 0; c < 3; ++c)
            plane[c] = _mm512_or_si512(_mm512_or_si512(_mm512_shuffle_epi8(in[0], Shuffle512(t.gather[c][0])),
                                           _mm512_shuffle_epi8(in[1], Shuffle512(t.gather[c][1]))),
                _mm512_shuffle_epi8(in[2], Shuffle512(t.gather[c][2])));
        __m512i const zero = _mm512_setzero_si512();
        __m512i out[3][2];
        __mmask32 whole = 0;
        for (int h = 0; h < 2; ++h) {
            __m512i tb[3], d[3];
            for (int c = 0; c < 3; ++c) {
                __m512i const ch = h ? _mm512_unpackhi_epi8(plane[c], zero) : _mm512_unpacklo_epi8(plane[c], zero);
                __m512i const step = _mm512_set1_epi16(int16_t(BalanceStep(s.scale[c])));
                __m512i const ratio = _mm512_set1_epi16(int16_t(uint16_t(BalanceRatio(s.scale[c]))));
                tb[c] = _mm512_add_epi16(
                    _mm512_set1_epi16(int16_t(s.offset[c])), _mm512_mulhi_epu16(_mm512_add_epi16(ch, step), ratio));
                d[c] = _mm512_sub_epi16(ch, tb[c]);
            }
            __m512i const big = _mm512_add_epi16(_mm512_mullo_epi16(d[1], _mm512_set1_epi16(73)),
                _mm512_add_epi16(_mm512_mullo_epi16(d[2], _mm512_set1_epi16(37)),
                    _mm512_mullo_epi16(d[0], _mm512_set1_epi16(14))));
            __m512i const small = _mm512_add_epi16(
                _mm512_mullo_epi16(_mm512_add_epi16(d[1], d[2]), _mm512_set1_epi16(3)), _mm512_add_epi16(d[0], d[0]));
            __m512i const u = _mm512_add_epi16(_mm512_add_epi16(big, _mm512_srai_epi16(small, 3)),
                _mm512_set1_epi16(int16_t(kThousandthBias / 8)));
            __m512i const fifth = _mm512_srli_epi16(_mm512_mulhi_epu16(u, _mm512_set1_epi16(int16_t(kFifthMultiplier))), 2);
            __m512i const biased
                = _mm512_srli_epi16(_mm512_mulhi_epu16(fifth, _mm512_set1_epi16(int16_t(kTwentyFifthMultiplier))), 4);
            __m512i const rest = _mm512_or_si512(_mm512_and_si512(small, _mm512_set1_epi16(7)),
                _mm512_sub_epi16(u, _mm512_mullo_epi16(biased, _mm512_set1_epi16(125))));
            whole |= _mm512_cmpeq_epi16_mask(rest, zero);
            __m512i const q = _mm512_sub_epi16(biased, _mm512_set1_epi16(int16_t(kThousandthBias / 1000)));
            for (int c = 0; c < 3; ++c)
                out[c][h] = _mm512_add_epi16(tb[c], q);
        }
        for (int c = 0; c < 3; ++c)
            plane[c] = _mm512_packus_epi16(out[c][0], out[c][1]);
        uint8_t original[192];
        if (whole)
            std::memcpy(original, p, 192);
        for (int part = 0; part < 3; ++part) {
            __m512i const v
                = _mm512_or_si512(_mm512_or_si512(_mm512_shuffle_epi8(plane[0], Shuffle512(t.scatter[part][0])),
                                      _mm512_shuffle_epi8(plane[1], Shuffle512(t.scatter[part][1]))),
                    _mm512_shuffle_epi8(plane[2], Shuffle512(t.scatter[part][2])));
            // (The masked extraction names its own fill, which keeps the
            // compiler's check of unset values quiet.)
            uint8_t* const at = p + 16 * part;
            __m128i const none = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm512_mask_extracti32x4_epi32(none, 0xF, v, 0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 48), _mm512_mask_extracti32x4_epi32(none, 0xF, v, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 96), _mm512_mask_extracti32x4_epi32(none, 0xF, v, 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 144), _mm512_mask_extracti32x4_epi32(none, 0xF, v, 3));
        }
        if (whole)
            RedoWholePixels(p, original, s, 64);
    }

    VISTREL_AVX512 int32_t BalanceRowAvx512(uint8_t* row, int32_t width, const BalanceSetup& s)
    {
        int32_t x = 0;
        for (; x + 64 <= width; x += 64)
            Balance64(row + 3 * int64_t(x), s);
        return x;
    }

    bool HaveAvx512()
    {
        static bool const have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
        return have;
    }

    VISTREL_AVX2 void BalanceRowAvx2(uint8_t* row, int32_t width, const BalanceSetup& s)
    {
        BalanceVectors k;
        for (int c = 0; c < 3; ++c) {
            k.off[c] = _mm256_set1_epi16(int16_t(s.offset[c]));
            k.step[c] = _mm256_set1_epi16(int16_t(BalanceStep(s.scale[c])));
            k.ratio[c] = _mm256_set1_epi16(int16_t(uint16_t(BalanceRatio(s.scale[c]))));
        }
        int32_t x = HaveAvx512() ? BalanceRowAvx512(row, width, s) : 0;
        for (; x + 32 <= width; x += 32)
            Balance32(row + 3 * int64_t(x), k, s);
        for (; x + 16 <= width; x += 16) {
            uint8_t* p = row + 3 * int64_t(x);
            __m256i a, b, whole;
            Balance16(p, k, a, b, whole);
            if (_mm256_testz_si256(whole, whole)) {
                StoreSixteenPixels(p, a, b);
                continue;
            }
            uint8_t original[48];
            std::memcpy(original, p, 48);
            StoreSixteenPixels(p, a, b);
            RedoWholePixels(p, original, s);
        }
        for (uint8_t* p = row + 3 * int64_t(x); x < width; ++x, p += 3)
            BalancePixel(p, s);
    }

    // trunc(x / 1000) of eight integers within +-510000, exactly.
    VISTREL_AVX2 inline __m256i TruncThousandth(__m256i x)
    {
        __m256i const n = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(x), _mm256_set1_ps(0.001f)));
        __m256i const m = _mm256_madd_epi16(n, _mm256_set1_epi32(1000));
        // Below zero toward the ceiling, else toward the floor.
        __m256i const negative = _mm256_cmpgt_epi32(_mm256_setzero_si256(), x);
        __m256i const down = _mm256_andnot_si256(negative, _mm256_cmpgt_epi32(m, x)); // -1: n one too high
        __m256i const up = _mm256_and_si256(negative, _mm256_cmpgt_epi32(x, m));      // -1: n one too low
        return _mm256_sub_epi32(_mm256_add_epi32(n, down), up);
    }

    // SaturatePixel on eight pixels from p, packed to 12 bytes at the start
    // of each half.
    VISTREL_AVX2 inline __m256i Saturate8(const uint8_t* p, __m256i gains)
    {
        __m256i const pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
            8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        Channels8 const c8 = LoadChannels8(p);
        __m256i const ch[3] = { c8.b, c8.g, c8.r };
        // (114 b + 587 g + 299 r + 500) / 1000, all positive.
        __m256i const greenRed = _mm256_or_si256(ch[1], _mm256_slli_epi32(ch[2], 16));
        __m256i const sum = _mm256_add_epi32(_mm256_madd_epi16(greenRed, _mm256_set1_epi32(587 | 299 << 16)),
            _mm256_add_epi32(_mm256_madd_epi16(ch[0], _mm256_set1_epi32(114)), _mm256_set1_epi32(500)));
        __m256i const luma = TruncThousandth(sum);
        __m256i out = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            // (c - y) x gain: |c - y| < 256 and gain <= 2000 fit 16 bits.
            __m256i const moved = TruncThousandth(_mm256_madd_epi16(_mm256_sub_epi32(ch[c], luma), gains));
            out = _mm256_or_si256(out, _mm256_slli_epi32(Clamp8(_mm256_add_epi32(luma, moved)), 8 * c));
        }
        return _mm256_shuffle_epi8(out, pack);
    }

    // SaturatePixel on sixteen pixels at a time; returns the pixels done.
    VISTREL_AVX2 int32_t SaturationRowAvx2(uint8_t* row, int32_t width, int gain)
    {
        __m256i const gains = _mm256_set1_epi32(gain);
        int32_t x = 0;
        for (; x + 16 <= width; x += 16) {
            uint8_t* p = row + 3 * int64_t(x);
            __m256i const a = Saturate8(p, gains);
            __m256i const b = Saturate8(p + 24, gains);
            StoreSixteenPixels(p, a, b);
        }
        return x;
    }

    // The grey (b + g + r) / 3 of eight pixels from p, spread to 12 bytes at
    // the start of each half.
    VISTREL_AVX2 inline __m256i Grey8(const uint8_t* p)
    {
        __m256i const spread = _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1, 0, 0, 0, 4, 4, 4,
            8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
        Channels8 const c8 = LoadChannels8(p);
        __m256i const sum = _mm256_add_epi32(c8.b, _mm256_add_epi32(c8.g, c8.r));
        // sum / 3 = (sum x 0xAAAB) >> 17 for sums below 2^16.
        __m256i const grey = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, _mm256_set1_epi16(int16_t(0xAAAB))), 1);
        return _mm256_shuffle_epi8(grey, spread);
    }

    // Greyscale of sixteen pixels at a time; returns the pixels done.
    VISTREL_AVX2 int32_t GreyscaleRowAvx2(uint8_t* row, int32_t width)
    {
        int32_t x = 0;
        for (; x + 16 <= width; x += 16) {
            uint8_t* p = row + 3 * int64_t(x);
            __m256i const a = Grey8(p);
            __m256i const b = Grey8(p + 24);
            StoreSixteenPixels(p, a, b);
        }
        return x;
    }
#endif

    bool UseAvx2(KernelVariant variant)
    {
#ifdef VISTREL_COLOUR_AVX2
        return variant != KernelVariant::Plain && __builtin_cpu_supports("avx2");
#else
        (void)variant;
        return false;
#endif
    }

    // The hue table of one turn: for the largest channel k (red, green, blue,
    // in the reference's order of ties), the chroma C and the difference n of
    // the two channels after k in the hexagon's order (-C..C), the turned
    // pixel with its smallest channel at 0, packed 0x00RRGGBB, at
    // k x 65536 + C^2 + n + C; kByReference where the pixel must take the
    // reference's arithmetic.
    constexpr uint32_t kByReference = 0x80000000u;

    struct HueTable {
        int32_t turn = -1;
        std::vector<uint32_t> entries;
    };

    void BuildHueTable(HueTable& table, int32_t turn)
    {
        table.entries.assign(3 * 65536, 0);
        double const shift = turn / 60.0;
        for (int k = 0; k < 3; ++k)
            for (int chroma = 1; chroma < 256; ++chroma)
                for (int n = -chroma; n <= chroma; ++n) {
                    // A pixel with these: smallest channel 0.
                    int r = 0, g = 0, b = 0;
                    int const hi = n >= 0 ? n : 0, lo = n >= 0 ? 0 : -n;
                    if (k == 0)
                        r = chroma, g = hi, b = lo;
                    else if (k == 1)
                        g = chroma, b = hi, r = lo;
                    else
                        b = chroma, r = hi, g = lo;
                    uint8_t p[3] = { uint8_t(b), uint8_t(g), uint8_t(r) };
                    TurnPixelHue(p, shift);
                    // The middle channel is round(x + smallest): where x lies
                    // near a half, the sum's own rounding may tip it, and the
                    // pixel takes the reference.
                    double const x = TurnedHue(b, g, r, shift).x;
                    bool const nearHalf = std::fabs(x - std::floor(x) - 0.5) < 1e-6;
                    table.entries[size_t(k) * 65536 + size_t(chroma * chroma + n + chroma)]
                        = nearHalf ? kByReference : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                }
        table.turn = turn;
    }

    void TurnPixelFromTable(uint8_t* p, const uint32_t* entries, double shift)
    {
        int const b = p[0], g = p[1], r = p[2];
        int const maxC = std::max({ r, g, b });
        int const minC = std::min({ r, g, b });
        int const chroma = maxC - minC;
        int const k = maxC == r ? 0 : maxC == g ? 1 : 2;
        int const n = k == 0 ? g - b : k == 1 ? b - r : r - g;
        if (chroma == 0)
            return;
        uint32_t const entry = entries[size_t(k) * 65536 + size_t(chroma * chroma + n + chroma)];
        if (entry == kByReference) {
            TurnPixelHue(p, shift);
            return;
        }
        uint32_t const turned = entry + uint32_t(minC) * 0x010101u;
        p[0] = uint8_t(turned);
        p[1] = uint8_t(turned >> 8);
        p[2] = uint8_t(turned >> 16);
    }

#ifdef VISTREL_COLOUR_AVX2
    // TurnPixelFromTable on eight pixels from p, packed to 12 bytes at the
    // start of each half; `byReference` marks the pixels TurnPixelHue must do.
    VISTREL_AVX2 inline __m256i Hue8(const uint8_t* p, const uint32_t* entries, __m256i& byReference)
    {
        __m256i const pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
            8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        auto const [b, g, r] = LoadChannels8(p);
        __m256i const maxC = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
        __m256i const minC = _mm256_min_epi32(r, _mm256_min_epi32(g, b));
        __m256i const chroma = _mm256_sub_epi32(maxC, minC);
        // The largest channel as the reference picks it: red, else green.
        __m256i const isRed = _mm256_cmpeq_epi32(maxC, r);
        __m256i const isGreen = _mm256_andnot_si256(isRed, _mm256_cmpeq_epi32(maxC, g));
        __m256i const isBlue = _mm256_andnot_si256(_mm256_or_si256(isRed, isGreen), _mm256_set1_epi32(-1));
        __m256i const n = _mm256_or_si256(_mm256_and_si256(isRed, _mm256_sub_epi32(g, b)),
            _mm256_or_si256(_mm256_and_si256(isGreen, _mm256_sub_epi32(b, r)),
                _mm256_and_si256(isBlue, _mm256_sub_epi32(r, g))));
        __m256i const start = _mm256_or_si256(_mm256_and_si256(isGreen, _mm256_set1_epi32(65536)),
            _mm256_and_si256(isBlue, _mm256_set1_epi32(2 * 65536)));
        // chroma^2 + n + chroma; chroma < 256 sits in the lanes' low halves.
        __m256i const index = _mm256_add_epi32(_mm256_add_epi32(start, _mm256_madd_epi16(chroma, chroma)),
            _mm256_add_epi32(n, chroma));
        __m256i const grey = _mm256_cmpeq_epi32(chroma, _mm256_setzero_si256());
        __m256i entry = _mm256_i32gather_epi32(reinterpret_cast<const int*>(entries), index, 4);
        entry = _mm256_andnot_si256(grey, entry); // a grey stays: its smallest channel is all
        byReference = _mm256_cmpeq_epi32(entry, _mm256_set1_epi32(int32_t(kByReference)));
        __m256i const base = _mm256_or_si256(
            minC, _mm256_or_si256(_mm256_slli_epi32(minC, 8), _mm256_slli_epi32(minC, 16)));
        return _mm256_shuffle_epi8(_mm256_add_epi32(entry, base), pack);
    }

    VISTREL_AVX2 int32_t HueRowAvx2(uint8_t* row, int32_t width, const uint32_t* entries, double shift)
    {
        int32_t x = 0;
        for (; x + 16 <= width; x += 16) {
            uint8_t* p = row + 3 * int64_t(x);
            __m256i referenceA, referenceB;
            __m256i const a = Hue8(p, entries, referenceA);
            __m256i const b = Hue8(p + 24, entries, referenceB);
            int redo = _mm256_movemask_ps(_mm256_castsi256_ps(referenceA))
                | _mm256_movemask_ps(_mm256_castsi256_ps(referenceB)) << 8;
            uint8_t original[48];
            if (redo)
                std::memcpy(original, p, 48);
            StoreSixteenPixels(p, a, b);
            while (redo) {
                int const i = __builtin_ctz(unsigned(redo));
                redo &= redo - 1;
                std::memcpy(p + 3 * i, original + 3 * i, 3);
                TurnPixelHue(p + 3 * i, shift);
            }
        }
        return x;
    }
#endif

} // namespace

void ColourBalanceRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, const BalanceSetup& setup,
    KernelVariant variant) noexcept
{
    if (!bits || width <= 0 || height <= 0)
        return;
    // The vector form's division by 255 holds for scales of 0..255; a shift
    // of more than 255/220 gives a negative scale.
    bool fast = !setup.keepLuminance && UseAvx2(variant);
    for (int c = 0; c < 3; ++c)
        fast = fast && setup.scale[c] >= 0 && setup.scale[c] <= 255 && setup.offset[c] >= 0
            && setup.offset[c] + setup.scale[c] <= 255;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + y * stride;
#ifdef VISTREL_COLOUR_AVX2
        if (fast) {
            BalanceRowAvx2(row, width, setup);
            continue;
        }
#else
        (void)fast;
#endif
        for (int32_t x = 0; x < width; ++x)
            BalancePixel(row + 3 * int64_t(x), setup);
    }
}

void SaturationRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, int32_t amount,
    KernelVariant variant) noexcept
{
    if (!bits || width <= 0 || height <= 0)
        return;
    int const gain = SaturationGain(amount);
    bool const fast = UseAvx2(variant);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + y * stride;
        int32_t x = 0;
#ifdef VISTREL_COLOUR_AVX2
        if (fast)
            x = SaturationRowAvx2(row, width, gain);
#else
        (void)fast;
#endif
        for (uint8_t* p = row + 3 * int64_t(x); x < width; ++x, p += 3)
            SaturatePixel(p, gain);
    }
}

void HueRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, int32_t degrees, KernelVariant variant)
{
    if (!bits || width <= 0 || height <= 0)
        return;
    int32_t const turn = ((degrees % 360) + 360) % 360;
    if (turn == 0)
        return;
    if (variant == KernelVariant::Plain) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                TurnPixelHue(bits + y * stride + 3 * int64_t(x), turn / 60.0);
        return;
    }
    thread_local HueTable table;
    if (table.turn != turn)
        BuildHueTable(table, turn);
    const uint32_t* entries = table.entries.data();
    double const shift = turn / 60.0;
    bool const fast = UseAvx2(variant);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + y * stride;
        int32_t x = 0;
#ifdef VISTREL_COLOUR_AVX2
        if (fast)
            x = HueRowAvx2(row, width, entries, shift);
#else
        (void)fast;
#endif
        for (uint8_t* p = row + 3 * int64_t(x); x < width; ++x, p += 3)
            TurnPixelFromTable(p, entries, shift);
    }
}

} // namespace vistrel

namespace vistrel {

void GreyscaleRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, KernelVariant variant) noexcept
{
    if (!bits || width <= 0 || height <= 0)
        return;
    bool const fast = UseAvx2(variant);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + y * stride;
        int32_t x = 0;
#ifdef VISTREL_COLOUR_AVX2
        if (fast)
            x = GreyscaleRowAvx2(row, width);
#else
        (void)fast;
#endif
        for (; x < width; ++x) {
            uint32_t const grey = (uint32_t(row[3 * x]) + row[3 * x + 1] + row[3 * x + 2]) / 3;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(grey);
        }
    }
}

} // namespace vistrel

namespace vistrel {

namespace {

#ifdef VISTREL_COLOUR_AVX2
    // Five pixels a step: a 16-byte load, a byte shuffle within each of the
    // five pixels (the sixteenth byte stays), a 16-byte store; the next step
    // starts at that sixteenth byte. Returns the pixels done.
    __attribute__((target("ssse3"))) int32_t RotateRowSsse3(uint8_t* row, int32_t width, bool forward)
    {
        __m128i const order = forward
            ? _mm_setr_epi8(1, 2, 0, 4, 5, 3, 7, 8, 6, 10, 11, 9, 13, 14, 12, 15)
            : _mm_setr_epi8(2, 0, 1, 5, 3, 4, 8, 6, 7, 11, 9, 10, 14, 12, 13, 15);
        int64_t const bytes = 3 * int64_t(width);
        int64_t i = 0;
        if (bytes < 16)
            return 0;
        // Each load is made before the store over its first byte (which the
        // store writes back unchanged), so no load waits for a store.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        for (; i + 31 <= bytes; i += 15) {
            __m128i const next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_shuffle_epi8(v, order));
            v = next;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_shuffle_epi8(v, order));
        return int32_t(i / 3 + 5);
    }
#endif

} // namespace

void RotateChannelRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, bool forward,
    KernelVariant variant) noexcept
{
    if (!bits || width <= 0 || height <= 0)
        return;
#ifdef VISTREL_COLOUR_AVX2
    bool const fast = variant != KernelVariant::Plain && __builtin_cpu_supports("ssse3");
#else
    bool const fast = false;
#endif
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + y * stride;
        int32_t x = 0;
#ifdef VISTREL_COLOUR_AVX2
        if (fast)
            x = RotateRowSsse3(row, width, forward);
#else
        (void)fast;
#endif
        for (uint8_t* p = row + 3 * int64_t(x); x < width; ++x, p += 3) {
            uint8_t const b = p[0], g = p[1], r = p[2];
            if (forward)
                p[0] = g, p[1] = r, p[2] = b;
            else
                p[0] = r, p[1] = b, p[2] = g;
        }
    }
}

} // namespace vistrel
