/*
 * Turns a curve type and its parameters into 256-entry lookup tables, runs pixel bytes through
 * them, and derives suggested corrections from a picture's histograms. Build writes the tone table
 * m_table, or for the colour tint the three channel tables. Apply and MapHistogram read the first,
 * ApplyChannels the others. The automatic methods never change pixels: they count histograms once,
 * push the counts through trial curves with Build and MapHistogram, and measure the result. They
 * share m_table and m_histogram with the rest of the object, so after such a call the table holds
 * a trial curve and must be built again before Apply.
 */
#include "imaging/ColorLut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vistrel {
namespace {

uint8_t ClampByte(double v)
{
    // Written as a negated test so that a NaN also ends as 0; values in range are truncated, not
    // rounded.
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return uint8_t(v);
}

void Identity(uint8_t* table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(i);
}

int32_t ClampValue(double v)
{
    return int32_t(std::clamp(v, -32768.0, 32768.0));
}

double Binomial(int n, int k)
{
    double r = 1;
    // After step j the product is itself a binomial coefficient, so each division comes out whole:
    // for n = 4, k = 2 it runs 1, 3, 6.
    for (int j = 1; j <= k; ++j)
        r = r * (n - k + j) / j;
    return r;
}

} // namespace

void BuildGammaTable(uint8_t* table, int32_t a)
{
    // The parabola runs through (0, 0) and takes 128 to 128 f. With a = 32768, f is 1.8 and 128
    // becomes 230; with a = 0, f is 1 and the table is the identity.
    double const f = 1 + a / 40960.0;
    // The curve meets (255, 255) exactly; the small lift keeps the rounding
    // of the two quotients from truncating it to 254.
    for (int i = 0; i < 256; ++i)
        table[i] = ClampByte(i * ((255 * f - 128) / 127 + i * (1 - f) / 127) + 1e-9);
}

CColorLut::CColorLut()
{
    // Identity tables make Apply and ApplyChannels leave a picture unchanged until a curve is
    // built.
    Identity(m_table);
    for (auto& t : m_channelTable)
        Identity(t);
}

void CColorLut::Build(int32_t curveType, int32_t a, int32_t b, int32_t c)
{
    // Parameters that a curve ignores count in this comparison too. One set of stored values
    // serves both kinds of table, so a change to either outside Build would go unnoticed here.
    if (curveType == m_curveType && a == m_param1 && b == m_param2 && c == m_param3)
        return;
    m_curveType = curveType;
    m_param1 = a;
    m_param2 = b;
    m_param3 = c;
    switch (curveType) {
    case kLutBrightness: {
        // Up to f = 1 the values are scaled toward black; above it they are blended toward white.
        // For a = 16384, f is 1.5 and an entry is 128 + i / 2, so 0 becomes 128 and 255 stays 255.
        double const f = 1 + a / 32768.0;
        for (int i = 0; i < 256; ++i)
            m_table[i] = f <= 1 ? ClampByte(i * f) : ClampByte(256 * (f - 1) + i * (2 - f));
        break;
    }
    case kLutGamma:
        BuildGammaTable(m_table, a);
        break;
    case kLutSCurve: {
        // a = 0 gives g = 1, a straight line; a = 32768 gives g = 0.5 and i * i / 128, so 64
        // becomes 32.
        double const g = 0.5 + (32768 - a) / 65536.0;
        for (int i = 0; i < 128; ++i)
            m_table[i] = uint8_t(std::clamp(i * ((2 * g - 1) + i * (1 - g) / 64), 0.0, 128.0));
        // The upper half mirrors the lower one, which must be filled first: if 64 went to 32, 191
        // goes to 255 - 32 = 223.
        for (int i = 128; i < 256; ++i)
            m_table[i] = uint8_t(255 - m_table[255 - i]);
        break;
    }
    case kLutContrast: {
        // For a = 16384, d is 127.5 and both inner points sit at x = 127.5, one at the bottom and
        // one at the top, which makes a steep S. A negative a instead lifts the second point by -d
        // at x = 0, raising the dark end. At a = 0 all points lie on the diagonal.
        double const d = a * 255.0 / 32768;
        m_controlX[0] = 0, m_controlY[0] = 0;
        m_controlX[3] = 255, m_controlY[3] = 255;
        if (a > 0) {
            m_controlX[1] = d, m_controlY[1] = 0;
            m_controlX[2] = 255 - d, m_controlY[2] = 255;
        } else {
            m_controlX[1] = 0, m_controlY[1] = -d;
            m_controlX[2] = 255, m_controlY[2] = 255;
        }
        BuildBezier(3);
        break;
    }
    case kLutLocalBump:
        BuildLocalBump(a, b, c);
        break;
    case kLutLevels:
        // The a >= b case also keeps the division below from a zero divisor.
        if ((a <= 0 && b >= 255) || a >= b) {
            Identity(m_table);
            break;
        }
        for (int i = 0; i < 256; ++i) {
            if (i < a)
                m_table[i] = 0;
            else if (i < b)
                m_table[i] = uint8_t(std::clamp((255 * i - 255 * a) / (b - a), 0, 255));
            else
                m_table[i] = 255;
        }
        break;
    case kLutMidtone: {
        // m is the input that moves to mid-grey 128, with one straight line on each side of it.
        // For a = 16384, m is 72 and 36 becomes 64. Values of a within +-32768 keep m in 15..241,
        // so neither divisor reaches zero.
        int32_t const m = 128 - a * 113 / 32768;
        for (int i = 0; i < 256; ++i)
            m_table[i] = i < m ? uint8_t(std::min(255, 128 * i / m))
                               : ClampByte((1 - 127.0 / (255 - m)) * 255 + i * 127.0 / (255 - m));
        break;
    }
    case kLutColourTint:
        BuildColourTint(a, b);
        break;
    default:
        break;
    }
}

// Walks the curve of control points 0..degree along x, one table entry per
// integer x; where a step overshoots an x, the entry is read off the chord
// from the last point whose x truncated to its own table index.
void CColorLut::BuildBezier(int degree)
{
    // Five places, like the control arrays, so the degree may be 4 at most.
    double coefficient[5];
    for (int k = 0; k <= degree; ++k)
        coefficient[k] = Binomial(degree, k);
    auto evaluate = [&](double t, double& px, double& py) {
        px = py = 0;
        for (int k = 0; k <= degree; ++k) {
            double const w = coefficient[k] * std::pow(t, k) * std::pow(1 - t, degree - k);
            px += w * m_controlX[k];
            py += w * m_controlY[k];
        }
    };
    // A power of two, so the sums of t are exact and reach 1 itself, where the curve is at its
    // last control point.
    double constexpr step = 1.0 / 256;
    // Only an accepted point moves the walk on: after an overshoot the next
    // x starts again from the last accepted parameter.
    double kept = 0, lastX = 0, lastY = 0;
    for (int x = 0; x < 256; ++x) {
        double t = kept;
        if (lastX < x)
            t += step;
        double px, py;
        evaluate(t, px, py);
        // The curve ends at x = 255; the bound only guards against a
        // control polygon that never gets there.
        while (std::trunc(px) < x && t < 2) {
            t += step;
            evaluate(t, px, py);
        }
        double y;
        if (std::trunc(px) == x) {
            kept = t;
            lastX = px;
            lastY = py;
            y = py;
        } else {
            // With the last accepted point at (10, 5) and the overshoot at (12, 9), entry 11 is 5
            // + 1 * 4 / 2 = 7. The equality test avoids dividing by zero when x did not move.
            y = px == lastX ? py : lastY + (x - lastX) * (py - lastY) / (px - lastX);
        }
        m_table[x] = ClampByte(y);
    }
}

void CColorLut::BuildLocalBump(int32_t a, int32_t b, int32_t c)
{
    if (a == 0) {
        Identity(m_table);
        return;
    }
    int32_t const d = int32_t(a * 255.0 / 32768);
    int32_t const bigD = std::abs(d);
    // r is how far the wanted peak lies outside 0..255; the cut-off height widens the bump
    // instead. For a = 16384, b = 200, c = 64: d = 127, the peak 327 is cut to 255, r = 72 and g =
    // 0.5 * (127 + 72) = 99.5.
    double r = 0;
    double peakY = b + d;
    if (peakY > 255) {
        r = peakY - 255;
        peakY = 255;
    } else if (peakY < 0) {
        r = -peakY;
        peakY = 0;
    }
    double const g = (c / 128.0) * (bigD + r);
    double* x = m_controlX;
    double* y = m_controlY;
    x[0] = 0, y[0] = 0;
    x[1] = b - g, y[1] = b - g;
    // The middle point only pulls the curve toward the peak; its neighbours lie on the diagonal,
    // so the curve returns to unchanged values away from b.
    x[2] = b, y[2] = peakY;
    x[3] = b + g, y[3] = b + g;
    x[4] = 255, y[4] = 255;
    // A bump reaching past black keeps its point at x = 0. When raising, the black end is lifted
    // by r; the branch for 255 lowers the white end by r when a is negative.
    if (b - g < 0) {
        if (a > 0) {
            x[0] = x[1] = 0;
            y[0] = y[1] = r;
        } else {
            x[1] = y[1] = 0;
        }
    }
    if (b + g > 255) {
        x[3] = 255;
        if (a < 0)
            y[3] = y[4] = 255 - r;
        else
            y[3] = 255;
    }
    BuildBezier(4);
}

void CColorLut::BuildColourTint(int32_t a, int32_t b)
{
    // b is a position on a colour circle with red at 0, blue at 21845 and green at -21845. Two
    // neighbouring channels share a: b = 10922 gives red and blue about half each. Both ends of
    // the 16-bit range give about half green and half blue, so the circle closes.
    double constexpr third = 21845;
    double constexpr u = 1 / third;
    double red = 0, green = 0, blue = 0;
    if (b >= 0 && b <= third) {
        double const m = b * u;
        red = a * (1 - m);
        blue = a * m;
    } else if (b > third) {
        double const m = 1 - (b - third) * u;
        green = a * (1 - m);
        blue = a * m;
    } else if (b >= -third) {
        double const m = -b * u;
        red = a * (1 - m);
        green = a * m;
    } else {
        double const m = (-third - b) * u;
        green = a * (1 - m);
        blue = a * m;
    }
    // A channel without a share gets a = 0, which is the identity. The order blue, green, red
    // matches the pixel bytes.
    BuildGammaTable(m_channelTable[0], int32_t(blue));
    BuildGammaTable(m_channelTable[1], int32_t(green));
    BuildGammaTable(m_channelTable[2], int32_t(red));
}

void CColorLut::Apply(int32_t mode, uint8_t* bits, int32_t width, int32_t rows) const
{
    if (!bits || width <= 0 || rows <= 0 || mode < kLutApplyAll || mode > kLutApplyBlue)
        return;
    // Pads to a multiple of 4, since 3 w + w % 4 leaves the same remainder as 4 w: width 5 gives
    // 15 + 1 = 16. The padding bytes are not touched.
    int64_t const stride = 3 * int64_t(width) + width % 4;
    for (int32_t row = 0; row < rows; ++row) {
        uint8_t* p = bits + row * stride;
        if (mode == kLutApplyAll) {
            for (int64_t i = 0; i < 3 * int64_t(width); ++i)
                p[i] = m_table[p[i]];
        } else {
            int const channel = mode == kLutApplyRed ? 2 : mode == kLutApplyGreen ? 1 : 0;
            for (int32_t x = 0; x < width; ++x)
                p[3 * x + channel] = m_table[p[3 * x + channel]];
        }
    }
}

void CColorLut::ApplyChannels(uint8_t* bits, int32_t width, int32_t rows) const
{
    if (!bits || width <= 0 || rows <= 0)
        return;
    int64_t const stride = 3 * int64_t(width) + width % 4;
    for (int32_t row = 0; row < rows; ++row) {
        uint8_t* p = bits + row * stride;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            p[0] = m_channelTable[0][p[0]];
            p[1] = m_channelTable[1][p[1]];
            p[2] = m_channelTable[2][p[2]];
        }
    }
}

void CColorLut::CountHistogram(const uint8_t* bits, int32_t width, int32_t rows)
{
    // Cleared before the input check, so bad input leaves empty histograms rather than those of
    // the last picture.
    std::memset(m_histogram, 0, sizeof m_histogram);
    if (!bits || width <= 0 || rows <= 0)
        return;
    int64_t const n = int64_t(width) * rows;
    // The pointer runs straight on from row to row, so rows must be packed, unlike the padded rows
    // Apply takes.
    for (int64_t i = 0; i < n; ++i, bits += 3) {
        ++m_histogram[0][bits[0]];
        ++m_histogram[1][bits[1]];
        ++m_histogram[2][bits[2]];
    }
}

void CColorLut::MapHistogram()
{
    for (auto& channel : m_histogram) {
        uint32_t mapped[256] = {};
        for (int v = 0; v < 256; ++v)
            mapped[m_table[v]] += channel[v];
        // Counts are added up because several inputs can share one output; the total stays the
        // same. The result is the histogram the picture would have after Apply in mode
        // kLutApplyAll.
        std::memcpy(channel, mapped, sizeof mapped);
    }
}

namespace {

// Blue, green and red means over `n` pixels.
void ChannelMeans(const uint32_t (&histogram)[3][256], double n, double (&mean)[3])
{
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int i = 0; i < 256; ++i)
            sum += double(i) * histogram[c][i];
        mean[c] = sum / n;
    }
}

} // namespace

int32_t CColorLut::AutoBrightnessContrast(
    int32_t& brightness, int32_t& contrast, const uint8_t* bits, int32_t width, int32_t rows)
{
    brightness = contrast = 0;
    if (!bits || width <= 0 || rows <= 0)
        return 0;
    int64_t const n = int64_t(width) * rows;
    CountHistogram(bits, width, rows);

    // Values rarer than this are ignored as stray pixels when looking for the darkest and
    // lightest: 1000 for 2560000 pixels. Some value holds at least n / 256, so both searches find
    // one.
    int64_t const t = n / 2560;
    int lowPoint[3] = {}, highPoint[3] = { 255, 255, 255 };
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i)
            if (m_histogram[c][i] >= t) {
                lowPoint[c] = i;
                break;
            }
        for (int i = 255; i >= 0; --i)
            if (m_histogram[c][i] >= t) {
                highPoint[c] = i;
                break;
            }
    }
    int32_t const low = int32_t(0.587 * lowPoint[1] + 0.299 * lowPoint[2] + 0.114 * lowPoint[0]);
    int32_t const high = int32_t(0.587 * highPoint[1] + 0.299 * highPoint[2] + 0.114 * highPoint[0]);
    bool const stretch = low > 0 || high < 255;

    int32_t b = 0, k = 0;
    if (stretch) {
        // With low = 20 and high = 200, b = 35 * 32768 / 100 = 11468 and k = 37 * 32768 / 100 =
        // 12124.
        b = (255 - high - low) * 32768 / 100;
        k = int32_t((255 - (high - low)) * 0.5) * 32768 / 100;
        if (b > 32768)
            k = int32_t(k * 0.8);
        b = std::clamp(b, -32768, 32768);
        k = std::clamp(k, -32768, 32768);
        Build(kLutGamma, b, 0, 0);
        MapHistogram();
        Build(kLutContrast, k, 0, 0);
        MapHistogram();
    }

    double const expected = double(n / 256);
    double mean[3];
    ChannelMeans(m_histogram, double(n), mean);
    double const luma = 0.587 * mean[1] + 0.299 * mean[2] + 0.114 * mean[0];
    int shortCount = 0, fullCount = 0;
    double deficitSum = 0, deficitMoment = 0, fullSum = 0, fullMoment = 0;
    for (int i = 0; i < 256; ++i) {
        // The three channels are summed, so a level counts as short when it holds less than about
        // a third of an even share.
        double const count = double(m_histogram[0][i]) + m_histogram[1][i] + m_histogram[2][i];
        if (count < expected) {
            ++shortCount;
            deficitSum += expected - count;
            deficitMoment += i * (expected - count);
        } else {
            ++fullCount;
            fullSum += count;
            fullMoment += i * count;
        }
    }
    // With few short or few full levels the mean decides: luma 100 adds 28 * 256 = 7168. Otherwise
    // the distance between the centres of the short and the full levels does. There expected is at
    // least 1, so neither sum divided by is zero.
    if (shortCount <= 30 || fullCount <= 10)
        b = ClampValue(std::trunc((128 - luma) * 256 + b));
    else
        b = ClampValue(std::trunc((deficitMoment / deficitSum - fullMoment / fullSum) * 128 + b));

    if (stretch) {
        // The histograms have already been through the first trial curves, so the new b needs a
        // fresh count. Without a stretch they are still as counted.
        CountHistogram(bits, width, rows);
        Build(kLutGamma, b, 0, 0);
        MapHistogram();
        Build(kLutContrast, k, 0, 0);
        MapHistogram();
    } else {
        Build(kLutGamma, b, 0, 0);
        MapHistogram();
    }

    double spread = 0;
    for (int i = 0; i < 256; ++i) {
        double const count = double(m_histogram[0][i]) + m_histogram[1][i] + m_histogram[2][i];
        // Weighs each level by its distance from the nearer end. An even spread averages 64; an
        // average of 90, crowded in the mid-tones, adds 20 * 512 = 10240 to the contrast.
        spread += (i < 128 ? i : 256 - i) * count;
    }
    k = ClampValue(std::trunc((spread / (3.0 * n) - 70) * 512 + k));
    brightness = b;
    contrast = k;
    return 1;
}

int32_t CColorLut::AutoColorBalance(int32_t& red, int32_t& green, int32_t& blue, const uint8_t* bits,
    int32_t width, int32_t rows, const ColorLutCurves* curves)
{
    red = green = blue = 0;
    if (!bits || width <= 0 || rows <= 0)
        return 0;
    CountHistogram(bits, width, rows);
    if (curves) {
        // The curves are applied to the counts in this order, brightness first, so the means
        // describe the picture as corrected.
        if (curves->brightnessOn) {
            Build(curves->brightnessType, curves->brightness, curves->centre, curves->width);
            MapHistogram();
        }
        if (curves->contrastOn) {
            Build(curves->contrastType, curves->contrast, 0, 0);
            MapHistogram();
        }
    }
    double mean[3];
    ChannelMeans(m_histogram, double(int64_t(width) * rows), mean);
    int32_t r = int32_t((127 - mean[2]) * 32768 / 128);
    int32_t g = int32_t((127 - mean[1]) * 29491.2 / 128);
    int32_t b = int32_t((127 - mean[0]) * 22937.6 / 128);
    // Taking out the common part leaves a shift of colour only. Means of 117 for red and 127 for
    // the others give r = 2560 and k = 853, hence 1707, -853 and -853.
    int32_t const k = (r + g + b) / 3;
    red = r - k;
    green = g - k;
    blue = b - k;
    return 1;
}

} // namespace vistrel
