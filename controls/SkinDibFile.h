#pragma once
// The DIB file routines of the skin bitmaps: a BMP file's header and colour
// table, and the whole file (header, table, bits) in one block.
//
// Headers are checked before anything is allocated by them: sides 1..32767,
// 1, 4, 8, 16, 24 or 32 bits per pixel, at most 2^depth colours (256 above
// 8 bits), and for uncompressed data rows x stride within the file.
//
// Thread: any.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vistrel {

/// Reads the file header (a file not starting with "BM" is read from its
/// first byte), then a 40-byte info header or a 12-byte core header (widened
/// to 40 bytes, its 3-byte colour entries to 4), and fills in a missing image
/// size and colour count. `bitsOffset` receives where the pixel bits start.
/// False when the header is neither kind, the read is short or the header
/// fails the checks.
bool ReadDibInfo(const std::vector<uint8_t>& file, std::vector<uint8_t>& info, size_t& bitsOffset);

/// ReadDibInfo, then the pixel bits (the image size) appended to the block.
/// False when the file cannot be read or ends before the bits do.
bool OpenDibFile(const std::string& path, std::vector<uint8_t>& dib);

/// The same for the DIB that starts at the stream's current position: a
/// file with its "BM" header, or a bare DIB without one (whose pixel bits
/// follow its colour table).
bool ReadDibFromStream(std::istream& in, std::vector<uint8_t>& dib);

/// Reads `count` bytes into `buffer`, in pieces of 32768 bytes while more
/// than that remain; `count` when every piece was read whole, else 0.
size_t ReadFileBlocks(std::istream& in, uint8_t* buffer, size_t count);

}  // namespace vistrel
