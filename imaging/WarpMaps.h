#pragma once
// Coordinate maps for the picture distortions: every destination pixel
// (x, y) takes the source pixel at (mapX(x, y), mapY(x, y)) through the
// image library's remap. Five distortions (random scatter, bulge,
// whirlpool, fisheye, luminance-gradient warp) build their maps on a grid
// and fill the rest by interpolation, and keep them until the picture size
// or the effect value changes.
//
// Thread: nothing here locks; the renderer uses the process-wide instances
// under the effect lock (the gradient warp under the render lock).

#include <opencv2/core.hpp>

#include <cstdint>

namespace vistrel {

/// The maps of one distortion: one-channel 32-bit float images of the
/// picture's size, empty until first built.
class CIplEffectMaps {
public:
    virtual ~CIplEffectMaps() = default;

    /// Build unless width, height and value all equal the stored ones.
    void BuildIfChanged(int32_t width, int32_t height, int32_t value);
    /// (Re)creates the maps when the size changed and fills them for value.
    void Build(int32_t width, int32_t height, int32_t value);
    /// MapPoint, then clamped into the picture when clamping is on.
    void MapPointClamped(int32_t x, int32_t y, float& fx, float& fy);

    const cv::Mat& MapX() const { return m_mapX; }
    const cv::Mat& MapY() const { return m_mapY; }
    int32_t Value() const { return m_value; }
    /// How often Build ran (for the rebuild rule).
    int64_t BuildCount() const { return m_buildCount; }

protected:
    /// The variant's constants from value, width and height.
    virtual void Prepare() = 0;
    /// The source position of the destination pixel (x, y).
    virtual void MapPoint(int32_t x, int32_t y, float& fx, float& fy) = 0;

    int32_t m_value = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stepX = 10;
    int32_t m_stepY = 10;
    bool m_clamp = true;
    cv::Mat m_mapX, m_mapY;

private:
    void Interpolate();
    int64_t m_buildCount = 0;
};

/// 512 pseudo-random floats in -1..1, walked in runs of up to 255 from a
/// random start.
class NoiseTable {
public:
    NoiseTable();
    float Next();

private:
    float m_entries[512];
    int32_t m_counter = 0;
    int32_t m_offset = 0;
};

/// The random scatter ("Sand"): every pixel moved by up to value pixels.
class CIplExplodeMaps : public CIplEffectMaps {
public:
    explicit CIplExplodeMaps(NoiseTable& noise);

protected:
    void Prepare() override {}
    void MapPoint(int32_t x, int32_t y, float& fx, float& fy) override;

private:
    NoiseTable& m_noise;
};

/// The bulge ("Lense"): f = k - k r^2 / value^2. Value 0 (the renderer's
/// value for pictures under 10 rows) gives the identity.
class CIplBonusMaps : public CIplEffectMaps {
protected:
    void Prepare() override;
    void MapPoint(int32_t x, int32_t y, float& fx, float& fy) override;

private:
    float m_strength = 0.5f;
    float m_centreX = 0, m_centreY = 0;
};

/// The whirlpool: a twist of value x pi / 8192 at the centre, none at and
/// beyond the radius.
class CIplWhirlpoolMaps : public CIplEffectMaps {
protected:
    void Prepare() override;
    void MapPoint(int32_t x, int32_t y, float& fx, float& fy) override;

private:
    float m_twist = 0, m_centreX = 0, m_centreY = 0, m_radius = 1;
};

/// The fisheye: value 0 is the identity.
class CIplFisheyeMaps : public CIplEffectMaps {
protected:
    void Prepare() override;
    void MapPoint(int32_t x, int32_t y, float& fx, float& fy) override;

private:
    float m_curvature = 0, m_centreX = 0, m_centreY = 0, m_scale = 1;
};

/// The luminance-gradient warp of a 24-bit picture (bottom-up rows padded
/// to 4): value 0 the fine warp (gain 0.6, threshold 25, every pixel),
/// value 1 the coarse one (gain 1, threshold 3, 5 x 5 grid). Set the source
/// before each Build; it is read only during the build.
class CIplInvovMaps : public CIplEffectMaps {
public:
    void SetSource(const uint8_t* bits) { m_source = bits; }

protected:
    void Prepare() override;
    void MapPoint(int32_t x, int32_t y, float& fx, float& fy) override;

private:
    float Luminance(int32_t x, int32_t y) const;
    const uint8_t* m_source = nullptr;
    int32_t m_stride = 0;
    float m_gain = 0.6f;
    int32_t m_threshold = 25;
};

} // namespace vistrel
