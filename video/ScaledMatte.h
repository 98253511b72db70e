#pragma once
// A matte transition's matte is a small picture (a frame of the alpha-matte
// video) scaled linearly to the frame. The mix here reads the small matte
// and scales only what the mix needs: where the four source pixels around an
// output pixel are alike, the scaled pixel is that source pixel and its
// weight is known (picture A stays or picture B is copied); elsewhere the
// scaled bytes are made for that stretch of the row alone, by the same
// arithmetic as the toolkit's linear resize (horizontal pass in 1/2048
// steps, vertical pass in 16-bit lanes), and mixed as MatteMix mixes.

#include "imaging/PixelKernels.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vistrel {

/// One axis of the toolkit's linear scaling: for each output index the
/// first source index and the two weights (in 1/2048). Columns hold the
/// source index inside the picture (weights 2048 and 0 beyond its edges);
/// rows hold it as it falls (-1 above the first row), the rows read being
/// held to the picture.
struct LinearScaleAxis {
    std::vector<int32_t> source;
    std::vector<int16_t> w0, w1;
};
LinearScaleAxis LinearScaleColumns(int32_t sourceSize, int32_t size);
LinearScaleAxis LinearScaleRows(int32_t sourceSize, int32_t size);

/// A 24-bit picture scaled to `width` x `height` by that arithmetic, every
/// byte (rows in memory order, `sourceRowBytes` and `rowBytes` apart).
void ScaleLinear24(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes,
    uint8_t* target, int32_t width, int32_t height, int32_t rowBytes);

/// True when ScaleLinear24 gives the toolkit's linear resize's bytes for
/// this pair of sizes: tried once per pair on a pseudo-random picture
/// against the toolkit itself and kept (another build of the toolkit may
/// round otherwise; then the caller scales through the toolkit).
bool ScaleLinearMatchesToolkit(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height);

/// MatteMix (picture A in `frame`, picture B in `pictureB`, `width` x
/// `height`, rows `rowBytes` apart, thresholds in percent) over `matte`
/// (24-bit, `sourceWidth` x `sourceHeight`, rows `sourceRowBytes` apart)
/// scaled to the frame by ScaleLinear24, without making the scaled matte.
/// Gives the bytes of ScaleLinear24 followed by MatteMix.
void ScaledMatteMix(uint8_t* frame, const uint8_t* pictureB, int32_t width, int32_t height, int32_t rowBytes,
    const uint8_t* matte, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes, int32_t lowPercent,
    int32_t highPercent, KernelVariant variant = PixelKernelVariant());

struct ScaledMattePlan;
struct ScaledMatteScratch;

/// ScaledMatteMix one row at a time, in any order, so that a row of picture
/// B can be mixed right after it is placed, while it is in the cache: the
/// arguments as ScaledMatteMix's; MixRow(y) mixes memory row y (0 the
/// bottom one). Every row mixed once gives the bytes of ScaledMatteMix. The
/// scaling plan and the scratch rows are the thread's: one object at a time
/// on a thread.
class ScaledMatteRows {
public:
    ScaledMatteRows(uint8_t* frame, const uint8_t* pictureB, int32_t width, int32_t height, int32_t rowBytes,
        const uint8_t* matte, int32_t sourceWidth, int32_t sourceHeight, int32_t sourceRowBytes, int32_t lowPercent,
        int32_t highPercent, KernelVariant variant = PixelKernelVariant());
    void MixRow(int32_t y) noexcept;

private:
    uint8_t* m_frame;
    const uint8_t* m_pictureB;
    int32_t m_width, m_height, m_rowBytes;
    const uint8_t* m_matte;
    int32_t m_sourceWidth, m_sourceHeight, m_sourceRowBytes;
    int32_t m_low, m_high;
    KernelVariant m_variant;
    const ScaledMattePlan* m_plan = nullptr;
    ScaledMatteScratch* m_scratch = nullptr;
    /// The two matte rows the scratch's runs were made for.
    int32_t m_rowPair[2] = { -1, -1 };
    int32_t m_lastRow = -1; ///< the row mixed last, for fetching the next ahead
    std::array<int32_t, 766> m_weights {};
};

} // namespace vistrel
