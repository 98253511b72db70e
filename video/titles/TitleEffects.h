#pragma once
// The pixel work of a title picture: the tints, blends and mask growth of
// the shadow, outline and 3D depth, the margins these effects need, and the
// alpha plane made from the title's mask.
//
// Pictures are 24-bit packed pictures (bottom-up rows padded to 4 bytes);
// a mask holds the letters in the mask colour M over the background B
// (white on black for a title on black, black on white for a title on
// white). Vertical offsets point downwards. Thread: any; nothing here holds
// state.

#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct TitleRecord;

/// Each byte v of colour component c becomes round(v x c / 255); the first
/// byte of a pixel takes c from bits 16-23 of the colour word, the second
/// from bits 8-15, the third from bits 0-7.
void TintOnBlack(PackedDIB* picture, uint32_t colour);
/// Each byte v becomes round(c + v x (255 - c) / 255).
void TintOnWhite(PackedDIB* picture, uint32_t colour);

/// Blends `source` over `destination` through `mask`, byte by byte over the
/// block cut to all three pictures; rows are counted from the bottom. A byte equal in
/// both is left alone; otherwise on black d = s + d - d x m / 255, on white
/// d = d x m / 255 + s - m, each rounded and clamped to 0..255.
void BlendOverOnBlack(PackedDIB* destination, int32_t destinationRow, int32_t destinationColumn,
    const PackedDIB* source, int32_t sourceRow, int32_t sourceColumn, const PackedDIB* mask, int32_t maskRow,
    int32_t maskColumn, int32_t rows, int32_t columns);
void BlendOverOnWhite(PackedDIB* destination, int32_t destinationRow, int32_t destinationColumn,
    const PackedDIB* source, int32_t sourceRow, int32_t sourceColumn, const PackedDIB* mask, int32_t maskRow,
    int32_t maskColumn, int32_t rows, int32_t columns);

/// Grows white-on-black (black-on-white) shapes of `source` by one pixel
/// into `destination` of the same size. The border pixels become the
/// background. Inside, a shape pixel becomes 255 (0); a background pixel
/// takes the largest (smallest) neighbour with the hard rule, the integer
/// mean of its neighbours that are not background with the soft rule.
/// Nothing unless both exist, are at least 1 x 1 and of the same size.
void GrowMaskOnBlack(PackedDIB* destination, const PackedDIB* source, bool soft);
void GrowMaskOnWhite(PackedDIB* destination, const PackedDIB* source, bool soft);

/// Per pixel the integer mean of the three bytes of the 24-bit `source`
/// rows into the 8-bit `destination` rows (both padded to 4).
void GreyPlaneFromMask(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height);

/// True when every row's pixel in `column` has all three bytes equal to
/// `grey`.
bool IsColumnUniform(const PackedDIB* picture, int64_t rowStride, int32_t column, uint8_t grey);

/// The margins the title effects add around the letters.
struct TitleMargins {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};
TitleMargins TitleEffectMargins(const TitleRecord& record);

/// Enlarges `picture` and `mask` (owned by the caller; replaced on success,
/// the old ones freed) by the effect margins; for a single-line title first
/// trims the background columns at both edges. See the title rendering.
void FitTitlePicture(const PlayListEntry& object, const TitleRecord& record, PackedDIB*& picture,
    PackedDIB*& mask);

/// Adds shadow, outline and depth to `picture` and `mask` in place. When a
/// working picture cannot be allocated the two stay as they were.
void ComposeTitleEffects(const PlayListEntry& object, const TitleRecord& record, PackedDIB* picture,
    PackedDIB* mask);

} // namespace vistrel
