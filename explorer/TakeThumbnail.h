#pragma once
// The thumbnail a take file stores: in its RIFF form "PRDL", the chunk
// "tmbi" holds a BITMAPINFOHEADER and a later chunk "tmbd" the pixel rows
// (bottom-up, each padded to 4 bytes).
//
// The header is not taken on trust: the width and height must lie within
// 1..kMaxTakeThumbnailSide, the picture must be uncompressed 24- or 32-bit
// colour, and the data chunk must hold every row the header promises.
// A damaged take file gives no thumbnail.
//
// Thread: any.

#include <QImage>

#include <string>

namespace vistrel {

/// The largest side a stored thumbnail may have.
constexpr int kMaxTakeThumbnailSide = 1024;

/// The stored thumbnail of the take file at `path`, at its own size, top
/// row first. False (and `out` untouched) when the file cannot be read,
/// holds no thumbnail, or its header does not fit its data.
bool ReadTakeThumbnail(const std::string& path, QImage& out);

} // namespace vistrel
