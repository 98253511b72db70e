/*
 * Builds pairs of coordinate maps that say, for each destination pixel, where in the source
 * picture to read. BuildIfChanged decides whether Build must run; Build stores the size and value,
 * lets the variant's Prepare derive its constants, then samples MapPoint on a grid and has
 * Interpolate fill the cells between. Prepare must come before the grid is sampled, since MapPoint
 * reads what it set.
 */
#include "imaging/WarpMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vistrel {

// Compares only size and value, so maps that depend on anything else, such as the pixels read by
// the gradient warp, need a direct Build.
void CIplEffectMaps::BuildIfChanged(int32_t width, int32_t height, int32_t value)
{
    if (width == m_width && height == m_height && value == m_value && !m_mapX.empty())
        return;
    Build(width, height, value);
}

void CIplEffectMaps::Build(int32_t width, int32_t height, int32_t value)
{
    if (width <= 0 || height <= 0)
        return;
    ++m_buildCount;
    if (width != m_width || height != m_height || m_mapX.empty()) {
        m_mapX.create(height, width, CV_32FC1);
        m_mapY.create(height, width, CV_32FC1);
        m_width = width;
        m_height = height;
    }
    m_value = value;
    // Needs the size and value stored above, and runs before the grid passes because it may change
    // the steps they use.
    Prepare();
    m_mapX.setTo(-1.0f);
    m_mapY.setTo(-1.0f);
    auto gridPass = [&](int32_t y) {
        auto point = [&](int32_t x) {
            float fx, fy;
            MapPointClamped(x, y, fx, fy);
            m_mapX.at<float>(y, x) = fx;
            m_mapY.at<float>(y, x) = fy;
        };
        int32_t x = 0;
        for (; x < width; x += m_stepX)
            point(x);
        // Adds the last column when the steps miss it: width 25 with step 10 samples 0, 10, 20 and
        // then 24.
        if ((width - 1) % m_stepX)
            point(width - 1);
    };
    for (int32_t y = 0; y < height; y += m_stepY)
        gridPass(y);
    if ((height - 1) % m_stepY)
        gridPass(height - 1);
    if (m_stepX != 1 || m_stepY != 1)
        Interpolate();
}

// Fills every pixel from the four grid points around it, block by block;
// the last block of a row or column reaches to the last grid line.
void CIplEffectMaps::Interpolate()
{
    cv::Mat* maps[2] = { &m_mapX, &m_mapY };
    for (int32_t r0 = 0; r0 < m_height; r0 += m_stepY) {
        int32_t const rows = std::min(m_stepY, m_height - r0);
        int32_t const r1 = r0 + m_stepY < m_height ? r0 + m_stepY : m_height - 1;
        int32_t const dY = r1 - r0;
        for (int32_t c0 = 0; c0 < m_width; c0 += m_stepX) {
            // For width 25 and step 10 the last block starts at 20 with 5 columns and right corner
            // 24, so dX is 4 and j = 4 reaches that corner.
            int32_t const columns = std::min(m_stepX, m_width - c0);
            int32_t const c1 = c0 + m_stepX < m_width ? c0 + m_stepX : m_width - 1;
            int32_t const dX = c1 - c0;
            // Grid values first: the block's own cells are overwritten.
            float corner[2][4];
            for (int m = 0; m < 2; ++m) {
                corner[m][0] = maps[m]->at<float>(r0, c0);
                corner[m][1] = maps[m]->at<float>(r0, c1);
                corner[m][2] = maps[m]->at<float>(r1, c0);
                corner[m][3] = maps[m]->at<float>(r1, c1);
            }
            // Writes only the block's own cells; the grid line shared with the next block stays a
            // raw sample until that block has read it.
            for (int32_t i = 0; i < rows; ++i) {
                for (int m = 0; m < 2; ++m) {
                    float left = corner[m][0], right = corner[m][1];
                    if (i != 0 && dY != 0) {
                        left = corner[m][0] + i * (corner[m][2] - corner[m][0]) / dY;
                        right = corner[m][1] + i * (corner[m][3] - corner[m][1]) / dY;
                    }
                    float* row = maps[m]->ptr<float>(r0 + i) + c0;
                    // dX is 0 when the last block is one column wide, as for width 21 at step 10.
                    for (int32_t j = 0; j < columns; ++j)
                        row[j] = dX == 0 ? left : left + j * (right - left) / dX;
                }
            }
        }
    }
}

void CIplEffectMaps::MapPointClamped(int32_t x, int32_t y, float& fx, float& fy)
{
    MapPoint(x, y, fx, fy);
    if (!m_clamp)
        return;
    // NaN fails both comparisons and lands on 0 as well.
    fx = fx > 0 ? std::min(fx, float(m_width - 1)) : 0.0f;
    fy = fy > 0 ? std::min(fy, float(m_height - 1)) : 0.0f;
}

NoiseTable::NoiseTable()
{
    for (float& e : m_entries)
        e = float(std::rand() % 32768) * (2.0f / 32767) - 1;
    for (float& e : m_entries)
        e = std::clamp(e, -1.0f, 1.0f);
}

float NoiseTable::Next()
{
    // The offset is at most 256 and the counter at most 255, so the index never passes 511, the
    // last entry.
    if (++m_counter >= 256) {
        m_counter = 0;
        m_offset = std::clamp(int32_t(float(std::rand() % 32768) * (1.0f / 32767) * 256), 0, 256);
    }
    return m_entries[m_offset + m_counter];
}

// A step of 1 samples every pixel; interpolating between random points would smooth the scatter.
// The table is held by reference and must outlive this object.
CIplExplodeMaps::CIplExplodeMaps(NoiseTable& noise) : m_noise(noise) { m_stepX = m_stepY = 1; }

void CIplExplodeMaps::MapPoint(int32_t x, int32_t y, float& fx, float& fy)
{
    fx = x + m_noise.Next() * m_value;
    fy = y + m_noise.Next() * m_value;
}

void CIplBonusMaps::Prepare()
{
    m_centreX = float(m_width / 2);
    m_centreY = float(m_height / 2);
}

void CIplBonusMaps::MapPoint(int32_t x, int32_t y, float& fx, float& fy)
{
    fx = float(x);
    fy = float(y);
    // Value 0 would divide by 0: the renderer passes it for pictures under
    // 10 rows, and the picture stays as it is.
    if (m_value == 0)
        return;
    float const dx = x - m_centreX, dy = y - m_centreY;
    int64_t const square = int64_t(m_value) * m_value;
    // With value 100, a pixel 50 right of the centre gets f = 0.5 - 0.5 * 2500 / 10000 = 0.375 and
    // reads 68.75 right of it. Farther out than value, f is negative and the pixel reads nearer
    // the centre.
    float const f = m_strength - m_strength * (dx * dx + dy * dy) / float(square);
    fx = x + dx * f;
    fy = y + dy * f;
}

void CIplWhirlpoolMaps::Prepare()
{
    m_twist = m_value * 0.00038348388671875f;
    m_centreX = float(m_width / 2);
    m_centreY = float(m_height / 2);
    m_radius = m_centreX <= m_centreY ? m_centreX : m_centreY;
}

void CIplWhirlpoolMaps::MapPoint(int32_t x, int32_t y, float& fx, float& fy)
{
    fx = float(x);
    fy = float(y);
    float const dx = x - m_centreX, dy = y - m_centreY;
    // A picture one pixel wide or high has radius 0 and keeps the identity.
    if (!(m_radius > 0))
        return;
    float const d = std::sqrt(dx * dx + dy * dy) / m_radius;
    if (d >= 1)
        return;
    // Full twist at the centre, a quarter of it at half the radius and 0 at the rim, so the twist
    // meets the unmoved outside without a jump.
    float const theta = m_twist * (d - 1) * (d - 1);
    fx = m_centreX + dx * std::cos(theta) - dy * std::sin(theta);
    fy = m_centreY + dy * std::cos(theta) + dx * std::sin(theta);
}

void CIplFisheyeMaps::Prepare()
{
    // Must be 1 while MapPoint measures the corner below.
    m_scale = 1;
    m_centreX = float(m_width / 2);
    m_centreY = float(m_height / 2);
    if (m_value == 0) {
        m_curvature = 0;
        return;
    }
    // The + 1 keeps q above the squared distance of the farthest corner. The integer quotient 99 /
    // square makes the factor 100 for value 1, 4 for value 5 and 1 from value 10 on.
    int64_t const q = (int64_t(m_height) * m_height + int64_t(m_width) * m_width) / 4 + 1;
    int64_t const square = int64_t(m_value) * m_value;
    m_curvature = float(q * (1 + 99 / square));
    float px, py;
    MapPoint(0, 0, px, py);
    // Scales so that point (0, 0) reads source column 0 again; a width of 1 has no distance to
    // measure.
    if (m_centreX - px != 0)
        m_scale = m_centreX / (m_centreX - px);
}

void CIplFisheyeMaps::MapPoint(int32_t x, int32_t y, float& fx, float& fy)
{
    float const dx = x - m_centreX, dy = y - m_centreY;
    float const r2 = dx * dx + dy * dy;
    // The test keeps the divisor under the root positive, and it gives the identity for value 0,
    // whose curvature is 0.
    float const e = m_curvature >= 1 && m_curvature > r2 ? -2 * std::sqrt(r2 / (m_curvature - r2)) : 0.0f;
    float const x1 = x - dx * e, y1 = y - dy * e;
    fx = m_centreX + (x1 - m_centreX) * m_scale;
    fy = m_centreY + (y1 - m_centreY) * m_scale;
}

void CIplInvovMaps::Prepare()
{
    m_stride = (3 * m_width + 3) & ~3;
    if (m_value == 0) {
        m_gain = 0.6f;
        m_threshold = 25;
        m_stepX = m_stepY = 1;
    } else if (m_value == 1) {
        m_gain = 1.0f;
        m_threshold = 3;
        m_stepX = m_stepY = 5;
    }
}

float CIplInvovMaps::Luminance(int32_t x, int32_t y) const
{
    const uint8_t* p = m_source + int64_t(y) * m_stride + 3 * int64_t(x);
    float const l = (p[0] + p[1] + p[2]) * 0.33333334f;
    // A mean below the threshold counts as black, so differences within dark areas give no
    // gradient.
    return l < m_threshold ? 0.0f : l;
}

void CIplInvovMaps::MapPoint(int32_t x, int32_t y, float& fx, float& fy)
{
    fx = float(x);
    fy = float(y);
    if (x == 0 || y == 0 || !m_source)
        return;
    float const l = Luminance(x, y);
    float const gx = l - Luminance(x - 1, y);
    // In the fine warp a mean of 100 beside one of 50 gives gx = 50, above 25, and moves fx by 50
    // * 0.6 = 30.
    if (std::fabs(gx) > m_threshold)
        fx = std::clamp(x + gx * m_gain, 0.0f, float(m_width - 1));
    float const gy = l - Luminance(x, y - 1);
    if (std::fabs(gy) > m_threshold)
        fy = std::clamp(y + gy * m_gain, 0.0f, float(m_height - 1));
}

} // namespace vistrel
