#pragma once
// The blend kernels of the layer blending: each puts a region of a rendered
// layer over the same region of the frame. Pixels are 24-bit (blue, green,
// red); `frame` and `layer` point at the region's first pixel and rows are
// `rowBytes` apart in both; masks are 8-bit with their own stride. `alpha`
// is the global blend alpha 0..255. The kernels keep no state, take no lock
// and allocate nothing; any thread may call them on pixels it owns.

#include "imaging/PixelKernels.h"

#include <cstdint>
#include <vector>

namespace vistrel {

/// A region of frame and layer pixels.
struct BlendRegion {
    uint8_t* frame = nullptr;
    const uint8_t* layer = nullptr;
    int32_t width = 0; ///< pixels
    int32_t height = 0; ///< rows
    int32_t rowBytes = 0;
};

/// frame = frame + layer per channel, saturating at 255.
void AddBlend(const BlendRegion& r, KernelVariant variant = PixelKernelVariant()) noexcept;

/// alpha 255: the layer's rows are copied over the frame; otherwise
/// frame = frame x (255 - alpha) / 256 + layer per channel, saturating.
void OpaqueBlend(const BlendRegion& r, int32_t alpha, KernelVariant variant = PixelKernelVariant()) noexcept;

/// Blend through an 8-bit mask k per pixel: k >= 253 takes the layer,
/// k <= 2 keeps the frame, between them a weighted mix; titles (whose layer
/// is the text over black, already weighted by the mask) mix additively.
void AlphaKeyWhereBlackIsTransparent(const BlendRegion& r, const uint8_t* mask, int32_t maskStride,
    bool titleSource, int32_t alpha, KernelVariant variant = PixelKernelVariant()) noexcept;

/// A run of a title's mask: pixels `left` .. `right` - 1 of memory row
/// `row` (rows count from the bottom of memory, as the packed pictures store
/// them). An opaque run's mask bytes are all at least 253; a mixed run is a
/// row of the key's 16-pixel blocks holding a pixel to mix (see
/// FindMaskRuns).
struct MaskRun {
    int32_t row = 0;
    int32_t left = 0;
    int32_t right = 0;
    bool opaque = false;
};

/// AlphaKeyWhereBlackIsTransparent for a title over the region `r` whose
/// first pixel is pixel `regionLeft` of memory row `regionFirstRow`,
/// visiting only `runs` of the mask (`maskRegion` points at the region's
/// first mask byte): the same bytes. At full alpha an opaque run is the
/// layer's bytes copied and a mixed run goes through the key as its row
/// would (pixels the key leaves alone, mask <= 2, stay as they are; an
/// opaque pixel takes the layer however often it is visited); below it the
/// key goes through the whole region.
void AlphaKeyTitleRuns(const BlendRegion& r, const uint8_t* maskRegion, int32_t maskStride, int32_t regionLeft,
    int32_t regionFirstRow, const std::vector<MaskRun>& runs, int32_t alpha,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// A title rendered over white, through its mask, with opacity `opacity`
/// (0..1).
void InverseTitleBlend(const BlendRegion& r, const uint8_t* mask, int32_t maskStride, double opacity) noexcept;

/// The measure keys. `lower` and `upper` are thresholds on the 0..510 scale
/// of the key's measure: at or below the lower one the layer is opaque,
/// above the upper one it is transparent, between them a soft zone.
enum class MeasureKey : uint8_t { Blue, Green, White, Black };
void MeasureKeyBlend(const BlendRegion& r, MeasureKey key, int32_t lower, int32_t upper, int32_t alpha) noexcept;

/// The colour-range key: limits per channel (low, high); a layer pixel
/// inside all three ranges (widened by 5 at full alpha) is transparent.
struct ColourRangeLimitsBytes {
    int32_t redLow, redHigh, greenLow, greenHigh, blueLow, blueHigh;
};
void ColourRangeKeyBlend(const BlendRegion& r, const ColourRangeLimitsBytes& limits, int32_t alpha) noexcept;

/// A matte transition: picture A is in `frame`, picture B in `pictureB`, the
/// matte in `matte`, all of `width` x `height` with rows `rowBytes` apart.
/// Thresholds in percent. Every variant gives the same bytes; Plain is the
/// pixel-by-pixel reference.
void MatteMix(uint8_t* frame, const uint8_t* pictureB, const uint8_t* matte, int32_t width, int32_t height,
    int32_t rowBytes, int32_t lowPercent, int32_t highPercent,
    KernelVariant variant = PixelKernelVariant()) noexcept;
/// The weight of picture B (0 keeps picture A, 256 shows picture B) that
/// MatteMix gives a matte pixel whose three channels sum to `channelSum`.
int32_t MatteWeight(int32_t channelSum, int32_t lowPercent, int32_t highPercent) noexcept;

/// MatteMix's mix where the matte's weight `weight` (1..255) is the same
/// for every pixel: (f x (256 - w) + b x w) / 256 for each of `bytes`
/// bytes of `frame` and `pictureB`. Every variant gives the same bytes.
void MixBytesEvenly(uint8_t* frame, const uint8_t* pictureB, size_t bytes, int32_t weight,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// The relief effect: a layer shaded by its own brightness slopes over the
/// frame; the result replaces the frame's rows 0 .. height - 2.
class CReliefEff {
public:
    CReliefEff(int32_t threshold, int32_t mixShift)
        : m_threshold(threshold)
        , m_mixShift(mixShift < 0 ? 0 : mixShift > 8 ? 8 : mixShift)
    {
    }
    virtual ~CReliefEff() = default;
    /// `layer` is worked on in place. A mixing shift above 8 counts as 8
    /// (nothing of the layer is mixed in). Rows of both are padded to 4 bytes.
    virtual void Apply(uint8_t* frame, uint8_t* layer, int32_t width, int32_t height);

private:
    int32_t m_threshold;
    int32_t m_darkenShift = 2;
    int32_t m_brightenShift = 2;
    int32_t m_mixShift;
};

} // namespace vistrel
