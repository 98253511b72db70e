#include "video/BlendKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

void AlphaKeyWhereBlackIsTransparent(const BlendRegion& r, const uint8_t* mask, int32_t maskStride,
    bool titleSource, int32_t alpha, KernelVariant) noexcept
{
    if (alpha <= 0)
        return;
    int32_t const g = alpha * 256 / 255;
    int32_t const h = 256 - g;
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* f = r.frame + int64_t(y) * r.rowBytes;
        const uint8_t* l = r.layer + int64_t(y) * r.rowBytes;
        const uint8_t* m = mask + int64_t(y) * maskStride;
        for (int32_t x = 0; x < r.width; ++x, f += 3, l += 3) {
            int32_t k = m[x];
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
                continue;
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
        }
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

void MatteMix(uint8_t* frame, const uint8_t* pictureB, const uint8_t* matte, int32_t width, int32_t height,
    int32_t rowBytes, int32_t lowPercent, int32_t highPercent) noexcept
{
    int64_t const lo = int64_t(lowPercent) * 256 / 100;
    int64_t const hi = int64_t(highPercent) * 256 / 100;
    int64_t const span = hi == lo ? 1 : hi - lo;
    // 64-bit throughout: for a span of 1 or 2 the products pass 32 bits.
    int64_t const e = (65536 / span) * 65536 / 765;
    int64_t const base = lo * 765 / 256;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* f = frame + int64_t(y) * rowBytes;
        const uint8_t* b = pictureB + int64_t(y) * rowBytes;
        const uint8_t* m = matte + int64_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, f += 3, b += 3, m += 3) {
            int64_t const s = int64_t(m[0]) + m[1] + m[2];
            int64_t const w = (s - base) * e / 65536;
            if (w >= 256)
                f[0] = b[0], f[1] = b[1], f[2] = b[2];
            else if (w > 0)
                for (int k = 0; k < 3; ++k)
                    f[k] = uint8_t((f[k] * (256 - w) + b[k] * w) / 256);
        }
    }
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
