/*
 * Paints outline, shadow and depth around title letters in 24-bit bottom-up pictures. A title is a
 * pair: a coloured picture and a grey mask of its letters, both lying on white or both on black,
 * and the mask's meaning flips with that background. FitTitlePicture first enlarges the pair to
 * make room; ComposeTitleEffects then works within that size, growing the mask into an outline
 * shape and painting shadow, depth, outline and letters in that order. Tinting, blending and mask
 * growing are shared helpers, with thin public forms for each background.
 */
#include "video/titles/TitleEffects.h"

#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "video/VideoFields.h"
#include "video/titles/TitleRecord.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

    int64_t Stride(const PackedDIB* p) { return DIBRowStride(DIBWidth(p), 24); }

    // Builds a tint table by accumulation, as the per-pixel arithmetic of
    // every title tint does: a running value grows by `step` per entry and
    // each entry is the running value truncated.
    std::array<uint8_t, 256> TintTable(double start, double step)
    {
        // On black, a component of 128 starts at 0.5 with step 128/255, so entry 0 gives 0 and
        // entry 255 about 128.5, stored as 128. On white it starts at 128.5 with step 127/255, so
        // entry 0 gives 128 and entry 255 reaches 255. The half turns the truncation into rounding
        // and absorbs the small error of the running sum.
        std::array<uint8_t, 256> table {};
        double running = start;
        for (size_t v = 0; v < 256; ++v, running += step)
            table[v] = uint8_t(std::clamp(running, 0.0, 255.0));
        return table;
    }

    void Tint(PackedDIB* picture, uint32_t colour, bool onWhite)
    {
        if (!picture)
            return;
        // The colour has red in its low byte (0x00BBGGRR) while pixels store blue first, so
        // component 0 comes from bits 16 to 23.
        int const components[3] = { int((colour >> 16) & 255), int((colour >> 8) & 255), int(colour & 255) };
        std::array<std::array<uint8_t, 256>, 3> tables;
        for (int c = 0; c < 3; ++c)
            tables[c] = onWhite ? TintTable(components[c] + 0.5, (255 - components[c]) / 255.0)
                                : TintTable(0.5, components[c] / 255.0);
        int32_t const w = DIBWidth(picture), h = DIBHeight(picture);
        int64_t const stride = Stride(picture);
        uint8_t* rows = PackedDIBPixels(picture);
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* p = rows + y * stride;
            for (int32_t x = 0; x < w; ++x, p += 3)
                for (int c = 0; c < 3; ++c)
                    p[c] = tables[c][p[c]];
        }
    }

    void BlendOver(PackedDIB* d, int32_t dRow, int32_t dCol, const PackedDIB* s, int32_t sRow, int32_t sCol,
        const PackedDIB* m, int32_t mRow, int32_t mCol, int32_t rows, int32_t columns, bool onWhite)
    {
        if (!d || !s || !m)
            return;
        // The area shrinks to what fits in the three pictures from their own offsets. A negative
        // offset isn't clipped: it cancels the whole blend.
        columns = std::min({ columns, DIBWidth(d) - dCol, DIBWidth(s) - sCol, DIBWidth(m) - mCol });
        rows = std::min({ rows, DIBHeight(d) - dRow, DIBHeight(s) - sRow, DIBHeight(m) - mRow });
        if (rows <= 0 || columns <= 0 || dRow < 0 || dCol < 0 || sRow < 0 || sCol < 0 || mRow < 0 || mCol < 0)
            return;
        std::array<double, 256> factor;
        double running = 0;
        for (size_t i = 0; i < 256; ++i, running += 1.0 / 255.0)
            factor[i] = running;
        for (int32_t y = 0; y < rows; ++y) {
            uint8_t* dp = PackedDIBPixels(d) + (dRow + y) * Stride(d) + 3 * int64_t(dCol);
            const uint8_t* sp = PackedDIBPixels(s) + (sRow + y) * Stride(s) + 3 * int64_t(sCol);
            const uint8_t* mp = PackedDIBPixels(m) + (mRow + y) * Stride(m) + 3 * int64_t(mCol);
            for (int32_t b = 0; b < 3 * columns; ++b) {
                // Equal bytes stay as they are even under a partial mask: on black with d = s =
                // 100 and mask 128 the formula below would give 150.
                if (dp[b] == sp[b])
                    continue;
                double const dv = dp[b], sv = sp[b], mv = mp[b];
                // The source counts as already mixed with its background, so only the destination
                // is weighted by the mask. On black with d = 200, s = 100 and mask 128: 100 + 200
                // - 100.4 + 0.5 gives 200. On white an empty pixel has s = mask = 255, which
                // cancels out and leaves d; inside a letter the mask is 0 and s replaces d.
                double const v = onWhite ? dv * factor[mp[b]] + sv - mv + 0.5 : sv + dv - dv * factor[mp[b]] + 0.5;
                dp[b] = uint8_t(std::clamp(int(v), 0, 255));
            }
        }
    }

    void GrowMask(PackedDIB* g, const PackedDIB* s, bool soft, bool onWhite)
    {
        if (!g || !s)
            return;
        int32_t const w = DIBWidth(s), h = DIBHeight(s);
        // Both pictures must have the same size, else the destination is left untouched. They must
        // also be separate buffers, because neighbours are read from the source while results are
        // written.
        if (w < 1 || h < 1 || DIBWidth(g) != w || DIBHeight(g) != h)
            return;
        uint8_t const background = onWhite ? 255 : 0;
        int64_t const stride = Stride(s);
        const uint8_t* src = PackedDIBPixels(s);
        uint8_t* dst = PackedDIBPixels(g);
        auto put = [&](int32_t x, int32_t y, uint8_t v) {
            uint8_t* p = dst + y * stride + 3 * int64_t(x);
            p[0] = p[1] = p[2] = v;
        };
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // The outermost pixels are set to background, so the neighbour reads below never
                // leave the picture. A letter touching the edge loses that pixel.
                if (y == 0 || y == h - 1 || x == 0 || x == w - 1) {
                    put(x, y, background);
                    continue;
                }
                uint8_t const v = src[y * stride + 3 * int64_t(x)];
                // Any trace of a letter becomes full coverage: on black a smoothed edge of 40
                // turns into 255. Only the first byte of a pixel is read, as masks are grey.
                if (v != background) {
                    put(x, y, onWhite ? 0 : 255);
                    continue;
                }
                int extreme = background, sum = 0, count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!dx && !dy)
                            continue;
                        int const n = src[(y + dy) * stride + 3 * int64_t(x + dx)];
                        extreme = onWhite ? std::min(extreme, n) : std::max(extreme, n);
                        if (n != background) {
                            sum += n;
                            ++count;
                        }
                    }
                // With neighbours 255 and 100 and the rest background on black, a hard pass gives
                // 255 and a soft one (255 + 100) / 2 = 177. Background neighbours are left out of
                // the mean; with no other neighbour the pixel stays background.
                put(x, y, uint8_t(soft ? (count ? sum / count : background) : extreme));
            }
        }
    }

    // Paints `colour` into `destination` through `mask` moved by (dx, dy),
    // dy pointing downwards (rows of the pictures count from the bottom).
    void PaintShifted(PackedDIB* destination, const PackedDIB* mask, int32_t dx, int32_t dy, uint32_t colour,
        bool invert)
    {
        // A shift down by 3 reads the mask from row 3 and paints from row 0, because row 0 is the
        // bottom. A shift right by 2 reads from column 0 and paints from column 2. Negative shifts
        // swap the two sides.
        int32_t const w = DIBWidth(mask), h = DIBHeight(mask);
        PaintColorThroughMask(destination, dy < 0 ? -dy : 0, dx > 0 ? dx : 0, mask, dy > 0 ? dy : 0,
            dx < 0 ? -dx : 0, h, w, colour, invert);
    }

    void CopyShifted(PackedDIB* destination, const PackedDIB* source, int32_t dx, int32_t dy)
    {
        int32_t const w = DIBWidth(source), h = DIBHeight(source);
        // Destination pixels outside the moved area keep their content, so the caller fills it
        // with background beforehand.
        CopyDIBRect(destination, dy < 0 ? -dy : 0, dx > 0 ? dx : 0, source, dy > 0 ? dy : 0, dx < 0 ? -dx : 0, h, w);
    }

    // Clears the letters out of the grown outline shape: the shape takes the
    // background where the mask has letters, in proportion to the mask.
    // Exact arithmetic here: the accumulated opacity of the general painter
    // stops a hair below 1 and would leave 1 instead of 0 inside the letters
    // of a title on black, which would show them faintly through the ring.
    void ClearLettersFromShape(PackedDIB* shape, const PackedDIB* mask, bool onWhite)
    {
        int64_t const stride = Stride(shape);
        int32_t const w = DIBWidth(shape), h = DIBHeight(shape);
        int const background = onWhite ? 255 : 0;
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* s = PackedDIBPixels(shape) + y * stride;
            const uint8_t* m = PackedDIBPixels(mask) + y * stride;
            for (int32_t x = 0; x < 3 * w; ++x) {
                int const opacity = onWhite ? 255 - m[x - x % 3] : m[x - x % 3];
                // Integer division truncates toward zero, so the 127 with the sign of the change
                // rounds to nearest. On black a shape value of 255 goes to 0 under opacity 255 and
                // to 127 under opacity 128.
                s[x] = uint8_t(s[x] + ((background - s[x]) * opacity + (background > s[x] ? 127 : -127)) / 255);
            }
        }
    }

    // Frees a working picture on each way out of ComposeTitleEffects. Don't copy one: both copies
    // would free the same picture.
    struct Owned {
        PackedDIB* p = nullptr;
        ~Owned() { FreePackedDIB(p, kMemTitle); }
    };

    bool Working(Owned& out, const PackedDIB* like, uint8_t fill)
    {
        if (!AllocPackedDIB(out.p, DIBWidth(like), DIBHeight(like), 24, kMemTitle))
            return false;
        std::memset(PackedDIBPixels(out.p), fill, size_t(Stride(like) * DIBHeight(like)));
        return true;
    }

    // On white the mask is 255 where empty and 0 inside letters; on black it is the reverse.
    bool OnWhite(const PlayListEntry& object) { return !(VideoFlags(object) & kTitleBlackBackground); }

} // namespace

// The two forms of each pair have the same signature, so ComposeTitleEffects can choose one by
// function pointer.
void TintOnBlack(PackedDIB* picture, uint32_t colour) { Tint(picture, colour, false); }
void TintOnWhite(PackedDIB* picture, uint32_t colour) { Tint(picture, colour, true); }

void BlendOverOnBlack(PackedDIB* d, int32_t dRow, int32_t dCol, const PackedDIB* s, int32_t sRow, int32_t sCol,
    const PackedDIB* m, int32_t mRow, int32_t mCol, int32_t rows, int32_t columns)
{
    BlendOver(d, dRow, dCol, s, sRow, sCol, m, mRow, mCol, rows, columns, false);
}

void BlendOverOnWhite(PackedDIB* d, int32_t dRow, int32_t dCol, const PackedDIB* s, int32_t sRow, int32_t sCol,
    const PackedDIB* m, int32_t mRow, int32_t mCol, int32_t rows, int32_t columns)
{
    BlendOver(d, dRow, dCol, s, sRow, sCol, m, mRow, mCol, rows, columns, true);
}

void GrowMaskOnBlack(PackedDIB* destination, const PackedDIB* source, bool soft)
{
    GrowMask(destination, source, soft, false);
}

void GrowMaskOnWhite(PackedDIB* destination, const PackedDIB* source, bool soft)
{
    GrowMask(destination, source, soft, true);
}

void GreyPlaneFromMask(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height)
{
    int64_t const sourceStride = DIBRowStride(width, 24);
    // Plane rows are padded to four bytes: a width of 5 gives plane rows of 8 bytes, read from
    // source rows of 16. The padding bytes are not written.
    int64_t const planeStride = (int64_t(width) + 3) & ~int64_t(3);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = source + y * sourceStride;
        uint8_t* d = destination + y * planeStride;
        for (int32_t x = 0; x < width; ++x, s += 3)
            d[x] = uint8_t((s[0] + s[1] + s[2]) / 3);
    }
}

bool IsColumnUniform(const PackedDIB* picture, int64_t rowStride, int32_t column, uint8_t grey)
{
    const uint8_t* p = PackedDIBPixels(picture) + 3 * int64_t(column);
    for (int32_t y = 0; y < DIBHeight(picture); ++y, p += rowStride)
        if (p[0] != grey || p[1] != grey || p[2] != grey)
            return false;
    return true;
}

TitleMargins TitleEffectMargins(const TitleRecord& r)
{
    bool const outline = r.flags & kTitleOutlineOn;
    bool const shadow = r.flags & kTitleShadowOn;
    bool const depth = r.flags & kTitleDepthOn;
    int32_t const w = outline ? r.outlineWidth : 0;
    int32_t const sdx = shadow ? r.shadowDx : 0, sdy = shadow ? r.shadowDy : 0;
    int32_t const ddx = depth ? r.depthDx : 0, ddy = depth ? r.depthDy : 0;
    TitleMargins m;
    // The 0 in each list keeps a margin from going negative. With outline width 2, shadow (3, 3)
    // and depth (-5, 0) the margins are left 5, right 3, top 2 and bottom 3; positive dy points
    // down.
    m.left = std::max(w, -std::min({ 0, sdx, ddx }));
    m.right = std::max(w, std::max({ 0, sdx, ddx }));
    m.top = std::max(w, -std::min({ 0, sdy, ddy }));
    m.bottom = std::max(w, std::max({ 0, sdy, ddy }));
    return m;
}

// On success the old pair is freed and both pointers are replaced, so other copies of them become
// invalid. On an early return or failed allocation the caller keeps the old pair.
void FitTitlePicture(const PlayListEntry& object, const TitleRecord& record, PackedDIB*& picture, PackedDIB*& mask)
{
    if (!picture || !mask)
        return;
    bool const onWhite = OnWhite(object);
    uint8_t const background = onWhite ? 255 : 0;
    int32_t const wp = DIBWidth(picture), hp = DIBHeight(picture);
    int32_t leftTrim = 0, rightTrim = 0;
    if (object.titleWord & kTitleSingleLine) {
        int64_t const stride = Stride(mask);
        while (leftTrim < wp && IsColumnUniform(mask, stride, leftTrim, background))
            ++leftTrim;
        // The bound stops at the columns already trimmed from the left. An empty mask gives
        // leftTrim = wp and rightTrim = 0, so the kept width is 0 and never negative.
        while (rightTrim < wp - leftTrim && IsColumnUniform(mask, stride, wp - 1 - rightTrim, background))
            ++rightTrim;
    }
    TitleMargins const m = TitleEffectMargins(record);
    bool const outline = (record.flags & kTitleOutlineOn) && record.outlineWidth > 0;
    int32_t const kept = wp - leftTrim - rightTrim;
    // An outline takes one more column on each side, because GrowMask blanks the outermost ones
    // and would cut off the ring there.
    int32_t const wn = m.left + m.right + kept + (outline ? 2 : 0);
    int32_t const hn = m.top + m.bottom + hp;
    if ((wn == wp && m.top == 0 && m.bottom == 0) || wn <= 0 || hn <= 0)
        return;
    PackedDIB* newPicture = nullptr;
    PackedDIB* newMask = nullptr;
    if (!AllocFrameDIB(newPicture, wn, hn, 24) || !AllocFrameDIB(newMask, wn, hn, 24)) {
        FreeFrameDIB(newPicture);
        return;
    }
    size_t const bytes = size_t(Stride(newPicture) * hn);
    std::memset(PackedDIBPixels(newPicture), background, bytes);
    std::memset(PackedDIBPixels(newMask), background, bytes);
    int32_t const column = m.left + (outline ? 1 : 0);
    // Rows count from the bottom, so the bottom margin is the first row of the copied area.
    CopyDIBRect(newPicture, m.bottom, column, picture, 0, leftTrim, hp, kept);
    CopyDIBRect(newMask, m.bottom, column, mask, 0, leftTrim, hp, kept);
    FreeFrameDIB(picture);
    FreeFrameDIB(mask);
    picture = newPicture;
    mask = newMask;
}

// S is the shape that casts the effects, C the combined mask and A the combined coloured picture.
// The layers are painted from back to front, each into both A and C. The inputs are overwritten
// only at the end, so running out of memory for A, C, S or the outline's scratch picture leaves
// them as they were.
void ComposeTitleEffects(const PlayListEntry& object, const TitleRecord& r, PackedDIB* picture, PackedDIB* mask)
{
    if (!picture || !mask)
        return;
    bool const onWhite = OnWhite(object);
    uint8_t const b = onWhite ? 255 : 0;
    uint32_t const M = onWhite ? 0 : 0xFFFFFF;
    Owned A, C, S;
    if (!Working(A, picture, b) || !Working(C, picture, b) || !Working(S, picture, b))
        return;
    size_t const bytes = size_t(Stride(picture) * DIBHeight(picture));
    // The byte count comes from the picture, so the mask must have the same size and format.
    std::memcpy(PackedDIBPixels(S.p), PackedDIBPixels(mask), bytes);
    auto grow = onWhite ? GrowMaskOnWhite : GrowMaskOnBlack;
    auto tint = onWhite ? TintOnWhite : TintOnBlack;
    auto blend = onWhite ? BlendOverOnWhite : BlendOverOnBlack;
    int32_t const w = DIBWidth(picture), h = DIBHeight(picture);

    bool const outline = (r.flags & kTitleOutlineOn) && r.outlineWidth > 0;
    if (outline) {
        Owned scratch;
        if (!Working(scratch, picture, b))
            return;
        // Each pass widens the shape by one pixel in eight directions. For width 3 two hard passes
        // are followed by a soft one, which smooths only the outer edge. The result is copied back
        // since GrowMask can't work in place.
        for (int32_t k = 0; k < r.outlineWidth; ++k) {
            grow(scratch.p, S.p, k == r.outlineWidth - 1);
            std::memcpy(PackedDIBPixels(S.p), PackedDIBPixels(scratch.p), bytes);
        }
        // Without fill only the ring remains. This must happen before shadow and depth, which then
        // take the ring's shape too.
        if (r.outlineFill == 0)
            ClearLettersFromShape(S.p, mask, onWhite);
    }
    if ((r.flags & kTitleShadowOn) && (r.shadowDx || r.shadowDy)) {
        // The shadow is the rearmost layer and C is still empty, so a plain copy is enough. A is
        // the same shape tinted.
        CopyShifted(C.p, S.p, r.shadowDx, r.shadowDy);
        std::memcpy(PackedDIBPixels(A.p), PackedDIBPixels(C.p), bytes);
        tint(A.p, r.shadowColour);
    }
    if ((r.flags & kTitleDepthOn) && (r.depthDx || r.depthDy)) {
        Owned D;
        if (Working(D, picture, b)) {
            // The condition above makes at least one offset nonzero, so steps is at least 1 and
            // the divisions below are valid. A depth of (4, 2) paints at (4, 2), (3, 2), (2, 1)
            // and (1, 1), moving at most one pixel per step and so leaving no gaps.
            int32_t const steps = std::max(std::abs(r.depthDx), std::abs(r.depthDy));
            for (int32_t k = steps; k >= 1; --k) {
                // x + 0.5 truncated toward zero: a negative depth reaches one
                // pixel less than the same positive one.
                auto const ox = int32_t(double(k) * r.depthDx / steps + 0.5);
                auto const oy = int32_t(double(k) * r.depthDy / steps + 0.5);
                PaintShifted(D.p, S.p, ox, oy, M, onWhite);
            }
            // The sweep is gathered in D first, so mask and colour are each painted once through
            // the same shape.
            PaintColorThroughMask(C.p, 0, 0, D.p, 0, 0, h, w, M, onWhite);
            PaintColorThroughMask(A.p, 0, 0, D.p, 0, 0, h, w, r.depthColour, onWhite);
        }
    }
    if (outline) {
        PaintColorThroughMask(C.p, 0, 0, S.p, 0, 0, h, w, M, onWhite);
        PaintColorThroughMask(A.p, 0, 0, S.p, 0, 0, h, w, r.outlineColour, onWhite);
        // With fill the letters go on top of the outline colour. C needs no further paint, since
        // the grown shape already covers them.
        if (r.outlineFill != 0)
            blend(A.p, 0, 0, picture, 0, 0, mask, 0, 0, h, w);
    } else {
        PaintColorThroughMask(C.p, 0, 0, mask, 0, 0, h, w, M, onWhite);
        blend(A.p, 0, 0, picture, 0, 0, mask, 0, 0, h, w);
    }
    std::memcpy(PackedDIBPixels(picture), PackedDIBPixels(A.p), bytes);
    std::memcpy(PackedDIBPixels(mask), PackedDIBPixels(C.p), bytes);
}

} // namespace vistrel
