#pragma once
// The picture loader: toolkit bitmaps and the calls on them. It reads the
// picture formats the system's own readers do not (PNG, GIF, TIFF and the
// other formats of the installed image readers) into bitmaps that keep their
// depth and alpha channel, converts them to 24 bits, and bridges them to and
// from packed frame pictures. The picture effects on these bitmaps are in
// imaging/PictureEffects.h.
//
// Results of the calls that can fail are ToolkitStatus values, success 1.
// Bitmap memory is the loader's own (not counted by memory type); pictures
// handed out as PackedDIB are engine memory of type 17.
// Thread: any, on bitmaps the thread owns.

#include "imaging/PackedDIB.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

enum class ToolkitStatus : int32_t {
    Success = 1,
    InvalidBitmap = -1, ///< an empty bitmap, or a depth the call does not take
    FileNotReadable = -2, ///< missing file, or no reader recognises it
    DecodeFailed = -3, ///< a reader recognised the file but could not decode it
    TooLarge = -4, ///< a side above 32767 pixels, or data of 2 GiB or more
};

/// Row order of a bitmap's data.
enum class ViewPerspective : int32_t {
    TopLeft = 1, ///< the first stored row is the top one
    BottomLeft = 2, ///< the first stored row is the bottom one, as in packed pictures
};

/// A bitmap of the picture loader. Depths: 8 bits (indexed, with a colour
/// table; also alpha channels, whose table is grey), 24 bits (blue, green,
/// red) or 32 bits (blue, green, red, alpha). Rows are padded to 4 bytes.
/// A bitmap owns its data when `data` is not empty.
struct ToolkitBitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t bytesPerLine = 0;
    ViewPerspective view = ViewPerspective::BottomLeft;
    int32_t xResolution = 0; ///< pixels per metre, 0 when unknown
    int32_t yResolution = 0;
    std::vector<uint8_t> colorTable; ///< 8 bits: 256 entries of blue, green, red, 0
    std::vector<uint8_t> data; ///< bytesPerLine x height bytes
};

using ToolkitBitmapPtr = std::unique_ptr<ToolkitBitmap>;

/// What GetPictureFileInfo reports of a file.
struct PictureFileInfo {
    std::string format; ///< the reader's format name in lower case ("png", "gif", "tiff", ...)
    int32_t bitsPerPixel = 0; ///< 1 or 8 for indexed pictures, 32 with alpha, else 24
    int32_t width = 0;
    int32_t height = 0;
};

/// A fresh bitmap of the given size and depth (8, 24 or 32), bottom-left,
/// data cleared, an 8-bit one with a grey colour table. Null for another
/// depth or a side outside 1..32767.
ToolkitBitmapPtr CreateToolkitBitmap(int32_t width, int32_t height, int32_t bitsPerPixel);

/// Reads the format, depth and size of a picture file without decoding its
/// pixels.
[[nodiscard]] ToolkitStatus GetPictureFileInfo(const std::string& path, PictureFileInfo& out);

/// Loads a picture file keeping its depth: pictures with an alpha channel
/// that is not opaque everywhere become 32 bits, indexed ones without alpha 8 bits with their colour
/// table, all others 24 bits. The bitmap's view is TopLeft. On failure `out`
/// is left as it was.
[[nodiscard]] ToolkitStatus LoadPictureBitmap(const std::string& path, ToolkitBitmap& out);

/// Reorders the rows to the given view.
[[nodiscard]] ToolkitStatus SetViewPerspective(ToolkitBitmap& bitmap, ViewPerspective view);

/// Converts an 8- or 32-bit bitmap to 24 bits (the alpha channel is
/// dropped); a 24-bit bitmap is left as it is.
[[nodiscard]] ToolkitStatus ConvertBitmapTo24(ToolkitBitmap& bitmap);

/// The alpha channel of a 32-bit bitmap as a new 8-bit bitmap with a grey
/// table and the same view. InvalidBitmap for other depths.
[[nodiscard]] ToolkitStatus GetBitmapAlpha(const ToolkitBitmap& bitmap, ToolkitBitmap& alpha);

/// Sets the alpha channel of a 24- or 32-bit bitmap (a 24-bit one becomes 32
/// bits) from an 8-bit bitmap of the same size; rows are matched in stored
/// order when both views agree, else flipped.
[[nodiscard]] ToolkitStatus SetBitmapAlpha(ToolkitBitmap& bitmap, const ToolkitBitmap& alpha);

/// A bitmap of a 24- or 32-bit packed picture (header and pixel rows);
/// with `withAlpha` set and both plane arguments given, the 8-bit plane of the
/// same size becomes the bitmap's alpha channel (the bitmap is then 32 bits).
/// Null for another depth or a bad size.
ToolkitBitmapPtr DIBToLeadBitmap(const uint8_t* pictureHeader, const uint8_t* picturePixels,
    const uint8_t* planeHeader, const uint8_t* planePixels, bool withAlpha);

/// Copies a bitmap made by DIBToLeadBitmap back: a 32-bit bitmap first gives
/// its alpha channel to the plane (when both plane arguments are given) and
/// is converted to 24 bits; then its data (bytesPerLine x height bytes, rows
/// bottom-up) go to `destinationPixels`, which must hold as many. The bitmap
/// is released in every case; nothing is copied for a bitmap without data.
void LeadBitmapToDIB(
    uint8_t* destinationPixels, const uint8_t* planeHeader, uint8_t* planePixels, ToolkitBitmapPtr bitmap);

/// A new type-17 packed picture with the bitmap's size and depth (no colour
/// table) and its rows, bottom-up whatever the bitmap's view. Null without
/// data or when memory runs out.
PackedDIB* LeadBitmapToFrameDIB(const ToolkitBitmap& bitmap);

/// 1 when every byte of every row of an 8-bit bitmap (width bytes per row) is
/// 0, else 0.
int32_t IsPlaneEmpty(const ToolkitBitmap& plane);

} // namespace vistrel
