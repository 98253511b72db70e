#include "video/ScaledMatte.h"

#include "imaging/ImageProc.h"
#include "video/BlendKernels.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vistrel {

namespace {

int16_t Weight2048(float v)
{
    return int16_t(std::clamp<long>(std::lrint(v * 2048), -32768, 32767));
}

// The toolkit places output pixel centres at (d + 0.5) x scale - 0.5 in the
// source, in single precision.
LinearScaleAxis MakeAxis(int32_t sourceSize, int32_t size, bool holdInside)
{
    LinearScaleAxis axis;
    axis.source.resize(size_t(size));
    axis.w0.resize(size_t(size));
    axis.w1.resize(size_t(size));
    double const scale = 1.0 / (double(size) / sourceSize);
    for (int32_t d = 0; d < size; ++d) {
        float f = float((d + 0.5) * scale - 0.5);
        auto s = int32_t(std::floor(f));
        f -= float(s);
        if (holdInside && s < 0)
            f = 0, s = 0;
        if (holdInside && s >= sourceSize - 1)
            f = 0, s = sourceSize - 1;
        axis.source[size_t(d)] = s;
        axis.w0[size_t(d)] = Weight2048(1.f - f);
        axis.w1[size_t(d)] = Weight2048(f);
    }
    return axis;
}

// The horizontal pass over output columns [begin, end) of one source row:
// exact sums in 1/2048.
void HorizontalPass(const uint8_t* row, int32_t sourceWidth, const LinearScaleAxis& columns, int32_t begin,
    int32_t end, int32_t* out)
{
    for (int32_t x = begin; x < end; ++x) {
        int32_t const c = columns.source[size_t(x)];
        const uint8_t* p = row + 3 * c;
        const uint8_t* q = row + 3 * std::min(c + 1, sourceWidth - 1);
        int32_t const a0 = columns.w0[size_t(x)], a1 = columns.w1[size_t(x)];
        for (int k = 0; k < 3; ++k)
            out[3 * x + k] = p[k] * a0 + q[k] * a1;
    }
}

// The vertical pass as the toolkit runs it on 16-bit lanes: each sum
// shifted down by 4, the high half of its product with the row weight, the
// two added and rounded down by 2 places.
uint8_t VerticalByte(int32_t h0, int32_t h1, int32_t b0, int32_t b1)
{
    auto lane = [](int32_t h) { return int32_t(int16_t(std::clamp(h >> 4, -32768, 32767))); };
    int32_t const v = ((lane(h0) * b0) >> 16) + ((lane(h1) * b1) >> 16);
    return uint8_t(std::clamp((v + 2) >> 2, 0, 255));
}

void VerticalPass(const int32_t* h0, const int32_t* h1, int32_t count, int32_t b0, int32_t b1, uint8_t* out)
{
    int32_t i = 0;
#if defined(__SSE2__)
    __m128i const w0 = _mm_set1_epi16(int16_t(b0)), w1 = _mm_set1_epi16(int16_t(b1));
    __m128i const two = _mm_set1_epi16(2);
    for (; i + 8 <= count; i += 8) {
        auto lanes = [](const int32_t* h) {
            __m128i const lo = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 4);
            __m128i const hi = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 4);
            return _mm_packs_epi32(lo, hi);
        };
        __m128i const sum = _mm_adds_epi16(_mm_mulhi_epi16(lanes(h0 + i), w0), _mm_mulhi_epi16(lanes(h1 + i), w1));
        __m128i const v = _mm_srai_epi16(_mm_adds_epi16(sum, two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < count; ++i)
        out[i] = VerticalByte(h0[i], h1[i], b0, b1);
}

} // namespace

LinearScaleAxis LinearScaleColumns(int32_t sourceSize, int32_t size) { return MakeAxis(sourceSize, size, true); }

LinearScaleAxis LinearScaleRows(int32_t sourceSize, int32_t size) { return MakeAxis(sourceSize, size, false); }

void ScaleLinear24(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes,
    uint8_t* target, int32_t width, int32_t height, int32_t rowBytes)
{
    if (!source || !target || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0)
        return;
    LinearScaleAxis const columns = LinearScaleColumns(sourceWidth, width);
    LinearScaleAxis const rows = LinearScaleRows(sourceHeight, height);
    std::vector<int32_t> h0(size_t(3 * width)), h1(h0.size());
    for (int32_t y = 0; y < height; ++y) {
        int32_t const s = rows.source[size_t(y)];
        int32_t const r0 = std::clamp(s, 0, sourceHeight - 1), r1 = std::clamp(s + 1, 0, sourceHeight - 1);
        HorizontalPass(source + int64_t(r0) * sourceRowBytes, sourceWidth, columns, 0, width, h0.data());
        HorizontalPass(source + int64_t(r1) * sourceRowBytes, sourceWidth, columns, 0, width, h1.data());
        uint8_t* out = target + int64_t(y) * rowBytes;
        for (int32_t i = 0; i < 3 * width; ++i)
            out[i] = VerticalByte(h0[size_t(i)], h1[size_t(i)], rows.w0[size_t(y)], rows.w1[size_t(y)]);
    }
}

bool ScaleLinearMatchesToolkit(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0)
        return false;
    static std::mutex lock;
    static std::map<std::array<int32_t, 4>, bool> tried;
    std::array<int32_t, 4> const key { sourceWidth, sourceHeight, width, height };
    std::lock_guard guard(lock);
    if (auto const found = tried.find(key); found != tried.end())
        return found->second;
    int32_t const sourceRowBytes = (3 * sourceWidth + 3) & ~3, rowBytes = (3 * width + 3) & ~3;
    std::vector<uint8_t> source(size_t(sourceRowBytes) * size_t(sourceHeight));
    uint32_t seed = 12345;
    for (uint8_t& byte : source)
        byte = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> toolkit(size_t(rowBytes) * size_t(height)), ours(toolkit.size());
    cv::Mat const from = MatOverRows(source.data(), sourceWidth, sourceHeight, sourceRowBytes, 3);
    cv::Mat to = MatOverRows(toolkit.data(), width, height, rowBytes, 3);
    bool same = ResizeLinear(from, to);
    if (same) {
        ScaleLinear24(source.data(), sourceWidth, sourceHeight, sourceRowBytes, ours.data(), width, height, rowBytes);
        for (int32_t y = 0; y < height && same; ++y)
            same = std::memcmp(&toolkit[size_t(y) * size_t(rowBytes)], &ours[size_t(y) * size_t(rowBytes)],
                       size_t(3 * width))
                == 0;
    }
    tried[key] = same;
    return same;
}

// Stretches of output columns that read the same two source columns with
// weights of 2048 together (where they do not, a column stands alone and is
// always scaled).
struct MatteStretch {
    int32_t begin, end, column;
    bool whole;
};

// What a matte's scaling to a frame needs of the two sizes alone: kept per
// thread, since a transition asks for the same sizes frame after frame.
struct ScaledMattePlan {
    int32_t sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
    LinearScaleAxis columns, rows;
    std::vector<MatteStretch> stretches;
};

namespace {

const ScaledMattePlan& PlanFor(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height)
{
    thread_local ScaledMattePlan plan;
    if (plan.sourceWidth == sourceWidth && plan.sourceHeight == sourceHeight && plan.width == width
        && plan.height == height)
        return plan;
    plan.sourceWidth = sourceWidth, plan.sourceHeight = sourceHeight, plan.width = width, plan.height = height;
    plan.columns = LinearScaleColumns(sourceWidth, width);
    plan.rows = LinearScaleRows(sourceHeight, height);
    plan.stretches.clear();
    const LinearScaleAxis& columns = plan.columns;
    for (int32_t x = 0; x < width;) {
        auto whole = [&](int32_t i) { return columns.w0[size_t(i)] + columns.w1[size_t(i)] == 2048; };
        int32_t const c = columns.source[size_t(x)];
        int32_t end = x + 1;
        if (whole(x))
            while (end < width && columns.source[size_t(end)] == c && whole(end))
                ++end;
        plan.stretches.push_back({ x, end, c, whole(x) });
        x = end;
    }
    return plan;
}

} // namespace

// Neighbouring stretches of one weight: a weight of 256 copies picture B, 1
// to 255 mixes evenly, 0 keeps picture A, -1 scales and mixes pixel by pixel.
struct MatteWeightRun {
    int32_t begin, end; ///< output columns
    int32_t weight;
    uint32_t firstStretch, endStretch;
};

struct ScaledMatteScratch {
    std::vector<int32_t> alike, h0, h1;
    std::vector<uint8_t> passed, scaled;
    std::vector<MatteWeightRun> runs;
};

ScaledMatteRows::ScaledMatteRows(uint8_t* frame, const uint8_t* pictureB, int32_t width, int32_t height,
    int32_t rowBytes, const uint8_t* matte, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes,
    int32_t lowPercent, int32_t highPercent, KernelVariant variant)
    : m_frame(frame)
    , m_pictureB(pictureB)
    , m_width(width)
    , m_height(height)
    , m_rowBytes(rowBytes)
    , m_matte(matte)
    , m_sourceWidth(sourceWidth)
    , m_sourceHeight(sourceHeight)
    , m_sourceRowBytes(sourceRowBytes)
    , m_low(lowPercent)
    , m_high(highPercent)
    , m_variant(variant)
{
    if (!frame || !pictureB || !matte || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    m_plan = &PlanFor(sourceWidth, sourceHeight, width, height);
    for (int32_t s = 0; s < 766; ++s)
        m_weights[size_t(s)] = MatteWeight(s, lowPercent, highPercent);
    thread_local ScaledMatteScratch scratch;
    m_scratch = &scratch;
    scratch.alike.resize(size_t(sourceWidth));
    scratch.h0.resize(size_t(3 * width));
    scratch.h1.resize(scratch.h0.size());
    scratch.passed.resize(m_plan->stretches.size());
    scratch.scaled.resize(size_t(3 * width));
}

void ScaledMatteRows::MixRow(int32_t y) noexcept
{
    if (!m_plan || y < 0 || y >= m_height)
        return;
    const LinearScaleAxis& columns = m_plan->columns;
    const LinearScaleAxis& rows = m_plan->rows;
    const std::vector<MatteStretch>& stretches = m_plan->stretches;
    ScaledMatteScratch& scratch = *m_scratch;
    // Per source column, for the two source rows in use: the channel sum of
    // its two pixels and its right neighbour's two when all four are alike,
    // else -1.
    std::vector<int32_t>& alike = scratch.alike;
    std::vector<int32_t>& h0 = scratch.h0;
    std::vector<int32_t>& h1 = scratch.h1;
    std::vector<uint8_t>& passed = scratch.passed;
    std::vector<uint8_t>& scaled = scratch.scaled;
    std::vector<MatteWeightRun>& runs = scratch.runs;
    int32_t const width = m_width, sourceWidth = m_sourceWidth, sourceHeight = m_sourceHeight;
    int32_t const rowBytes = m_rowBytes;
    // The whole row scaled: rows whose two weights do not make 2048.
    MatteWeightRun const allScaled { 0, width, -1, 0, uint32_t(stretches.size()) };
    int32_t const s = rows.source[size_t(y)];
    int32_t const r0 = std::clamp(s, 0, sourceHeight - 1), r1 = std::clamp(s + 1, 0, sourceHeight - 1);
    const uint8_t* p0 = m_matte + int64_t(r0) * m_sourceRowBytes;
    const uint8_t* p1 = m_matte + int64_t(r1) * m_sourceRowBytes;
    if (r0 != m_rowPair[0] || r1 != m_rowPair[1]) {
        m_rowPair[0] = r0, m_rowPair[1] = r1;
        for (int32_t c = 0; c < sourceWidth; ++c) {
            int32_t const n = 3 * std::min(c + 1, sourceWidth - 1);
            bool same = true;
            for (int k = 0; k < 3 && same; ++k) {
                uint8_t const v = p0[3 * c + k];
                same = p0[n + k] == v && p1[3 * c + k] == v && p1[n + k] == v;
            }
            alike[size_t(c)] = same ? int32_t(p0[3 * c]) + p0[3 * c + 1] + p0[3 * c + 2] : -1;
        }
        std::fill(passed.begin(), passed.end(), uint8_t(0));
        // The runs of the rows of this pair whose two weights make 2048:
        // the weight of a stretch whose pixels are alike, else -1.
        auto weightOf = [&](const MatteStretch& st) {
            if (!st.whole || alike[size_t(st.column)] < 0)
                return -1;
            return m_weights[size_t(alike[size_t(st.column)])];
        };
        runs.clear();
        for (size_t i = 0; i < stretches.size();) {
            int32_t const w = weightOf(stretches[i]);
            size_t j = i + 1;
            while (j < stretches.size() && weightOf(stretches[j]) == w)
                ++j;
            runs.push_back({ stretches[i].begin, stretches[j - 1].end, w, uint32_t(i), uint32_t(j) });
            i = j;
        }
    }
    int32_t const b0 = rows.w0[size_t(y)], b1 = rows.w1[size_t(y)];
    // Alike pixels scale to themselves only when both weight pairs make
    // 2048 (then the 16-bit lanes lose at most one step, which the
    // rounding takes back).
    bool const wholeRow = b0 + b1 == 2048;
    uint8_t* f = m_frame + int64_t(y) * rowBytes;
    const uint8_t* b = m_pictureB + int64_t(y) * rowBytes;
    // The rows come in order, one way or the other: the frame's next row is
    // fetched while this one is mixed and the next row of picture B placed.
    int32_t const next = m_lastRow >= 0 && std::abs(y - m_lastRow) == 1 ? y + (y - m_lastRow) : y - 1;
    m_lastRow = y;
    if (next >= 0 && next < m_height)
        for (int64_t i = 0; i < int64_t(width) * 3; i += 64)
            __builtin_prefetch(m_frame + int64_t(next) * rowBytes + i, 1, 3);
    const MatteWeightRun* run = wholeRow ? runs.data() : &allScaled;
    const MatteWeightRun* const runEnd = wholeRow ? runs.data() + runs.size() : &allScaled + 1;
    for (; run != runEnd; ++run) {
        int32_t const w = run->weight, x0 = run->begin, x1 = run->end;
        if (w >= 256) {
            std::memcpy(f + 3 * x0, b + 3 * x0, size_t(3 * (x1 - x0)));
        } else if (w > 0) {
            MixBytesEvenly(f + 3 * x0, b + 3 * x0, size_t(3 * (x1 - x0)), w, m_variant);
        } else if (w < 0) {
            for (uint32_t t = run->firstStretch; t < run->endStretch; ++t)
                if (!passed[t]) {
                    HorizontalPass(p0, sourceWidth, columns, stretches[t].begin, stretches[t].end, h0.data());
                    HorizontalPass(p1, sourceWidth, columns, stretches[t].begin, stretches[t].end, h1.data());
                    passed[t] = 1;
                }
            VerticalPass(h0.data() + 3 * x0, h1.data() + 3 * x0, 3 * (x1 - x0), b0, b1, scaled.data() + 3 * x0);
            MatteMix(f + 3 * x0, b + 3 * x0, scaled.data() + 3 * x0, x1 - x0, 1, rowBytes, m_low, m_high, m_variant);
        }
    }
}

void ScaledMatteMix(uint8_t* frame, const uint8_t* pictureB, int32_t width, int32_t height, int32_t rowBytes,
    const uint8_t* matte, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes, int32_t lowPercent,
    int32_t highPercent, KernelVariant variant)
{
    ScaledMatteRows mix(frame, pictureB, width, height, rowBytes, matte, sourceWidth, sourceHeight, sourceRowBytes,
        lowPercent, highPercent, variant);
    for (int32_t y = 0; y < height; ++y)
        mix.MixRow(y);
}

} // namespace vistrel
