#pragma once
// Colour curve tables: a tone curve of a given type and up to three
// parameters turned into a 256-entry byte table, applied to 24-bit picture
// rows (blue, green, red; rows padded to 4 bytes). Also the per-channel
// tables of the colour tint and the histograms behind the automatic
// adjustments of the restoration pages.
//
// Thread: none inside. An instance must not be built or applied by two
// threads at once.

#include <cstdint>

namespace vistrel {

/// Curve types of CColorLut::Build.
constexpr int32_t kLutBrightness = 1;
constexpr int32_t kLutGamma = 2;
constexpr int32_t kLutSCurve = 3;
constexpr int32_t kLutContrast = 4;
constexpr int32_t kLutLocalBump = 5;
constexpr int32_t kLutLevels = 7;
constexpr int32_t kLutMidtone = 8;
constexpr int32_t kLutColourTint = 9;

/// Application modes of CColorLut::Apply.
constexpr int32_t kLutApplyAll = 1;
constexpr int32_t kLutApplyRed = 2;
constexpr int32_t kLutApplyGreen = 3;
constexpr int32_t kLutApplyBlue = 4;

/// The curve settings AutoColorBalance applies before it measures: a
/// brightness curve (type, value, centre, width) and a contrast curve (type,
/// value), each with its switch.
struct ColorLutCurves {
    bool brightnessOn = false;
    int32_t brightnessType = kLutGamma;
    int32_t brightness = 0;
    int32_t centre = 0;
    int32_t width = 0;
    bool contrastOn = false;
    int32_t contrastType = kLutContrast;
    int32_t contrast = 0;
};

class CColorLut {
public:
    CColorLut();

    /// Rebuilds the tables for `curveType` unless the type and all three
    /// parameters equal those of the last build; then stores them. An
    /// unknown type leaves the tables as they were (and is stored all the
    /// same).
    void Build(int32_t curveType, int32_t param1, int32_t param2, int32_t param3);
    /// Runs every byte of the picture (mode kLutApplyAll) or one channel
    /// through the table; other modes do nothing.
    void Apply(int32_t mode, uint8_t* bits, int32_t width, int32_t rows) const;
    /// Byte 0 through the blue, byte 1 through the green and byte 2 through
    /// the red channel table.
    void ApplyChannels(uint8_t* bits, int32_t width, int32_t rows) const;
    /// Counts the three histograms over width x rows unpadded 3-byte pixels.
    void CountHistogram(const uint8_t* bits, int32_t width, int32_t rows);
    /// Replaces each histogram by its image through the table.
    void MapHistogram();
    /// Suggests a gamma-curve value and a contrast-curve value. 1, or 0 for
    /// null bits or an empty size (outputs then 0).
    int32_t AutoBrightnessContrast(int32_t& brightness, int32_t& contrast, const uint8_t* bits, int32_t width,
        int32_t rows);
    /// Suggests red, green and blue tint corrections summing to about 0. 1,
    /// or 0 for bad input (outputs then 0).
    int32_t AutoColorBalance(int32_t& red, int32_t& green, int32_t& blue, const uint8_t* bits, int32_t width,
        int32_t rows, const ColorLutCurves* curves);

    const uint8_t* Table() const { return m_table; }
    /// Channel table 0 blue, 1 green, 2 red.
    const uint8_t* ChannelTable(int channel) const { return m_channelTable[channel]; }
    const uint32_t* Histogram(int channel) const { return m_histogram[channel]; }
    int32_t CurveType() const { return m_curveType; }

private:
    void BuildBezier(int degree);
    void BuildLocalBump(int32_t a, int32_t b, int32_t c);
    void BuildColourTint(int32_t a, int32_t b);

    uint8_t m_table[256];
    uint8_t m_channelTable[3][256];
    int32_t m_curveType = 0;
    int32_t m_param1 = 0, m_param2 = 0, m_param3 = 0;
    double m_controlX[5] = {}, m_controlY[5] = {};
    uint32_t m_histogram[3][256] = {};
};

/// The type-2 gamma curve of `a` written into `table`.
void BuildGammaTable(uint8_t* table, int32_t a);

} // namespace vistrel
