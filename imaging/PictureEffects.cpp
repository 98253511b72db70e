#include "imaging/PictureEffects.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vistrel {

namespace {

    bool IsColourBitmap(const ToolkitBitmap& b)
    {
        return !b.data.empty() && (b.bitsPerPixel == 24 || b.bitsPerPixel == 32)
            && b.data.size() >= size_t(b.bytesPerLine) * size_t(b.height);
    }

    int32_t PixelBytes(const ToolkitBitmap& b) { return b.bitsPerPixel / 8; }

    uint8_t* PixelAt(ToolkitBitmap& b, int32_t storedRow, int32_t x)
    {
        return b.data.data() + int64_t(storedRow) * b.bytesPerLine + int64_t(x) * PixelBytes(b);
    }

    // Runs `f(pixel)` on the blue, green, red bytes of every pixel.
    template <typename F> void ForEachPixel(ToolkitBitmap& b, F f)
    {
        for (int32_t y = 0; y < b.height; ++y)
            for (int32_t x = 0; x < b.width; ++x)
                f(PixelAt(b, y, x));
    }

    uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

    // Brightness with the broadcast weights 0.299, 0.587, 0.114, rounded; a grey
    // pixel's brightness is its own value.
    int Luma(const uint8_t* p) { return (114 * p[0] + 587 * p[1] + 299 * p[2] + 500) / 1000; }

    // The stored row of picture row `topDownRow` (0 = top).
    int32_t StoredRowFromTop(const ToolkitBitmap& b, int32_t topDownRow)
    {
        return b.view == ViewPerspective::TopLeft ? topDownRow : b.height - 1 - topDownRow;
    }

} // namespace

ToolkitStatus ChangeBitmapSaturation(ToolkitBitmap& bitmap, int32_t amount)
{
    if (!IsColourBitmap(bitmap))
        return ToolkitStatus::InvalidBitmap;
    // Each channel moves away from (or toward) the pixel's brightness Y:
    // c' = Y + (c - Y) x (1000 + amount) / 1000, the division truncating
    // toward zero so that colours on either side of Y move alike. The grey
    // of a pixel stays where it is; amount 0 is the identity.
    int const gain = SaturationGain(amount);
    ForEachPixel(bitmap, [gain](uint8_t* p) { SaturatePixel(p, gain); });
    return ToolkitStatus::Success;
}

HueTurn TurnedHue(int b, int g, int r, double shift) noexcept
{
    int const maxC = std::max({ r, g, b });
    int const minC = std::min({ r, g, b });
    int const chroma = maxC - minC;
    if (chroma == 0)
        return { 0, 0.0, 0, minC };
    double h;
    if (maxC == r)
        h = double(g - b) / chroma;
    else if (maxC == g)
        h = double(b - r) / chroma + 2.0;
    else
        h = double(r - g) / chroma + 4.0;
    // h + shift + 6 lies in [5, 17) and h in [0, 6): taking whole
    // turns off by subtraction is exact there, so these are fmod's
    // values without its cost.
    h = h + shift + 6.0;
    h = h >= 12.0 ? h - 12.0 : h >= 6.0 ? h - 6.0 : h;
    int const sextant = std::min(int(h), 5);
    double const inSextantPair = h >= 4.0 ? h - 4.0 : h >= 2.0 ? h - 2.0 : h;
    return { sextant, chroma * (1.0 - std::fabs(inSextantPair - 1.0)), chroma, minC };
}

void TurnPixelHue(uint8_t* p, double shift) noexcept
{
    HueTurn const turned = TurnedHue(p[0], p[1], p[2], shift);
    if (turned.chroma == 0)
        return;
    double const x = turned.x, chroma = turned.chroma;
    int const minC = turned.minC;
    int const sextant = turned.sextant;
    double rr = 0, gg = 0, bb = 0;
    switch (sextant) {
    case 0:
        rr = chroma, gg = x;
        break;
    case 1:
        rr = x, gg = chroma;
        break;
    case 2:
        gg = chroma, bb = x;
        break;
    case 3:
        gg = x, bb = chroma;
        break;
    case 4:
        rr = x, bb = chroma;
        break;
    default:
        rr = chroma, bb = x;
        break;
    }
    p[0] = Clamp255(int(std::lround(bb + minC)));
    p[1] = Clamp255(int(std::lround(gg + minC)));
    p[2] = Clamp255(int(std::lround(rr + minC)));
}

ToolkitStatus ChangeBitmapHue(ToolkitBitmap& bitmap, int32_t degrees)
{
    if (!IsColourBitmap(bitmap))
        return ToolkitStatus::InvalidBitmap;
    int const turn = ((degrees % 360) + 360) % 360;
    if (turn == 0)
        return ToolkitStatus::Success;
    // Hue in the hexcone model: with M the largest channel, m the smallest
    // and C = M - m, the hue h in [0, 6) sextants places the colour on the
    // hexagon's edge. Turning adds turn / 60 to h; the colour is rebuilt from
    // the same M and m, so brightness range and chroma are kept. Turns by
    // multiples of 120 degrees exchange whole channels.
    double const shift = turn / 60.0;
    ForEachPixel(bitmap, [shift](uint8_t* p) { TurnPixelHue(p, shift); });
    return ToolkitStatus::Success;
}

ToolkitStatus EmbossBitmap(ToolkitBitmap& bitmap, int32_t direction, int32_t depth)
{
    if (!IsColourBitmap(bitmap))
        return ToolkitStatus::InvalidBitmap;
    // Offsets toward the light, in picture coordinates (x right, y down).
    static constexpr int kDx[8] = { 0, 1, 1, 1, 0, -1, -1, -1 };
    static constexpr int kDy[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };
    int const dir = std::clamp(direction, 0, 7);
    int const gain = std::clamp(depth, 0, 1000);
    int32_t const w = bitmap.width;
    int32_t const h = bitmap.height;

    // Brightness of the picture, top row first.
    std::vector<int> luma(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            luma[size_t(y) * w + x] = Luma(PixelAt(bitmap, StoredRowFromTop(bitmap, y), x));

    // Each pixel shows its brightness step against the neighbour toward the
    // light: 128 + (Y - Y_light) x depth / 250, truncated toward zero so that
    // inverting the picture mirrors the relief around 128. Past the edge the
    // pixel is its own neighbour.
    for (int32_t y = 0; y < h; ++y) {
        int32_t const ny = std::clamp(y + kDy[dir], 0, h - 1);
        uint8_t* row = PixelAt(bitmap, StoredRowFromTop(bitmap, y), 0);
        for (int32_t x = 0; x < w; ++x) {
            int32_t const nx = std::clamp(x + kDx[dir], 0, w - 1);
            int const step = luma[size_t(y) * w + x] - luma[size_t(ny) * w + nx];
            uint8_t const v = Clamp255(128 + step * gain / 250);
            uint8_t* p = row + int64_t(x) * PixelBytes(bitmap);
            p[0] = p[1] = p[2] = v;
        }
    }
    return ToolkitStatus::Success;
}

void SolarizeTable(int32_t threshold, uint8_t table[256])
{
    int const t = std::clamp(threshold, 0, 255);
    for (int v = 0; v < 256; ++v)
        table[v] = uint8_t(v > t ? 255 - v : v);
}

ToolkitStatus SolarizeBitmap(ToolkitBitmap& bitmap, int32_t threshold)
{
    if (!IsColourBitmap(bitmap))
        return ToolkitStatus::InvalidBitmap;
    uint8_t table[256];
    SolarizeTable(threshold, table);
    ForEachPixel(bitmap, [&table](uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = table[p[c]];
    });
    return ToolkitStatus::Success;
}

void PosterizeTable(int32_t levels, uint8_t table[256])
{
    // With n = levels - 1 steps, a byte v goes to step q = round(v x n / 255)
    // and back to round(q x 255 / n); 0 and 255 are always levels.
    int const n = std::clamp(levels, 2, 256) - 1;
    for (int v = 0; v < 256; ++v) {
        int const q = (v * n + 127) / 255;
        table[v] = uint8_t((q * 255 + n / 2) / n);
    }
}

ToolkitStatus PosterizeBitmap(ToolkitBitmap& bitmap, int32_t levels)
{
    if (!IsColourBitmap(bitmap))
        return ToolkitStatus::InvalidBitmap;
    uint8_t table[256];
    PosterizeTable(levels, table);
    ForEachPixel(bitmap, [&table](uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = table[p[c]];
    });
    return ToolkitStatus::Success;
}

namespace {

    // Mosaic on pixels of `Bytes` bytes (3 or 4: blue, green, red first).
    // Each band's rows are added byte by byte into one row of totals, which
    // the tiles then sum; each row is written from one row of the tiles'
    // means, a pixel's fourth byte kept as it was.
    template <int Bytes> void MosaicRows(ToolkitBitmap& bitmap, int32_t tile)
    {
        size_t const rowBytes = size_t(bitmap.width) * Bytes;
        int32_t const across = (bitmap.width + tile - 1) / tile;
        std::vector<uint32_t> totals(rowBytes);
        std::vector<uint8_t> pattern(rowBytes);
        for (int32_t top = 0; top < bitmap.height; top += tile) {
            int32_t const bottom = std::min(bitmap.height, top + tile);
            std::fill(totals.begin(), totals.end(), 0u);
            // A band's total of one byte is at most 255 x the band's rows.
            for (int32_t y = top; y < bottom; ++y) {
                const uint8_t* p = PixelAt(bitmap, StoredRowFromTop(bitmap, y), 0);
                uint32_t* total = totals.data();
                for (size_t i = 0; i < rowBytes; ++i)
                    total[i] += p[i];
            }
            for (int32_t t = 0; t < across; ++t) {
                int32_t const left = t * tile;
                int32_t const count = std::min(tile, bitmap.width - left);
                uint64_t const pixels = uint64_t(bottom - top) * uint64_t(count);
                for (int c = 0; c < 3; ++c) {
                    uint64_t sum = 0;
                    for (int32_t x = left; x < left + count; ++x)
                        sum += totals[size_t(x) * Bytes + size_t(c)];
                    auto const mean = uint8_t((sum + pixels / 2) / pixels);
                    for (int32_t x = left; x < left + count; ++x)
                        pattern[size_t(x) * Bytes + size_t(c)] = mean;
                }
            }
            for (int32_t y = top; y < bottom; ++y) {
                uint8_t* p = PixelAt(bitmap, StoredRowFromTop(bitmap, y), 0);
                if constexpr (Bytes == 3) {
                    std::copy_n(pattern.data(), rowBytes, p);
                } else {
                    for (size_t i = 0; i < rowBytes; i += 4)
                        p[i] = pattern[i], p[i + 1] = pattern[i + 1], p[i + 2] = pattern[i + 2];
                }
            }
        }
    }

} // namespace

ToolkitStatus MosaicBitmap(ToolkitBitmap& bitmap, int32_t tileSize)
{
    if (!IsColourBitmap(bitmap))
        return ToolkitStatus::InvalidBitmap;
    // Tiles from the top-left corner, each filled with its pixels' mean,
    // rounded. A band of tile rows at a time: its rows summed into one
    // total per tile and channel, then every row of the band written.
    int32_t const tile = std::max(tileSize, 1);
    if (PixelBytes(bitmap) == 3)
        MosaicRows<3>(bitmap, tile);
    else
        MosaicRows<4>(bitmap, tile);
    return ToolkitStatus::Success;
}

} // namespace vistrel
