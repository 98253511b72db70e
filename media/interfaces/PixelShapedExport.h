#pragma once
// A writer whose films have pixels that are not square (the disc formats:
// a 720 x 576 DVD frame fills a 4:3 screen, so each of its pixels is 16/15
// as wide as high) says how wide its pixels are; the export driver fits
// pictures and titles so that they keep their shape on the screen.

#include <cstdint>
#include <numeric>

namespace vistrel {

/// The width of a pixel over its height, as a fraction.
struct PixelAspect {
    int32_t num = 1;
    int32_t den = 1;
};

/// The pixel aspect of a frame of `width` x `height` that fills a 4:3
/// screen, in lowest terms; 1:1 for an empty frame.
inline PixelAspect PixelAspectOn4By3(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return {};
    int64_t const num = int64_t(4) * height;
    int64_t const den = int64_t(3) * width;
    int64_t const common = std::gcd(num, den);
    return { int32_t(num / common), int32_t(den / common) };
}

class PixelShapedExport {
public:
    /// The pixel aspect of the film the writer makes as configured now.
    virtual PixelAspect FilmPixelAspect() const = 0;

protected:
    ~PixelShapedExport() = default;
};

} // namespace vistrel
