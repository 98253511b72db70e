#pragma once
// The JPEG layer: decoding JPEG files held in memory into 24-bit packed frame
// pictures through libjpeg-turbo's IJG interface, whole or reduced by the
// decoder's own 1/2, 1/4 and 1/8 scaling, and the scan for the small picture
// a camera embeds in its files.
//
// Pictures come out as they are meant to be seen: a CMYK or YCCK picture is
// turned into RGB as djpeg turns it, and a picture whose Exif data gives an
// orientation is turned and mirrored by it (a portrait photo stored on its
// side stands upright); sizes given out are those of the turned picture.
//
// Failures are results, never jumps: an error of the decoder, or a file that
// ends before its picture does, fails the decode. Warnings about damage the
// decoder steps over (stray bytes before a marker, for one) do not.
// Thread: any; every call uses its own decoder instance.

#include "imaging/PackedDIB.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vistrel {

/// Width and height of a JPEG picture.
struct JpegSize {
    int32_t width = 0;
    int32_t height = 0;
};

/// The reduction the decoder applies: the picture is decoded at
/// ceil(side x numerator / denominator).
struct JpegScale {
    int32_t numerator = 1;
    int32_t denominator = 1;
};

/// Reads the picture's size from the file's bytes, with the sides exchanged
/// when its orientation turns it a quarter. False when the decoder does not
/// recognise a JPEG stream or a side is 0.
[[nodiscard]] bool ReadJpegSize(std::span<const uint8_t> file, JpegSize& out);

/// The orientation the file's Exif data gives (1-8, as Exif numbers them:
/// 1 upright, 3 a half turn, 6 and 8 quarter turns, 2, 4, 5 and 7 mirrored);
/// 1 when it gives none or an undefined one.
int32_t ReadJpegOrientation(std::span<const uint8_t> file);

/// The sides of a picture stored at `stored` once turned to `orientation`:
/// exchanged for orientations 5 to 8.
JpegSize OrientedJpegSize(JpegSize stored, int32_t orientation);

/// The size a picture of `full` has when decoded at `scale`.
JpegSize ScaledJpegSize(JpegSize full, JpegScale scale);

/// The strongest reduction of 1/2, 1/4 and 1/8 whose result is still at
/// least `targetWidth` x `targetHeight`; 1/1 when none is (or a target side
/// is 0 or less).
JpegScale JpegScaleForTarget(JpegSize full, int32_t targetWidth, int32_t targetHeight);

/// True when the stream's size is plausible for the file: sides of 1..32767
/// and, for Huffman-coded frames (where every 8 x 8 block of the first
/// component takes at least one bit), no more pixels than 512 per byte of the
/// file. The decoded picture is allocated only after this check.
bool JpegSizeFitsFile(std::span<const uint8_t> file, JpegSize size);

/// Decodes the file at `scale` into a new 24-bit type-17 packed picture
/// (blue, green, red, rows bottom-up, padded to 4 bytes), turned to the
/// file's orientation. Returns its byte size (40 + image size) with `out`
/// set, or 0 with `out` null when the file is not a JPEG, fails
/// JpegSizeFitsFile, fails to decode or is cut short, or memory runs out.
int32_t DecodeJpegToFrameDIB(std::span<const uint8_t> file, JpegScale scale, PackedDIB*& out);

/// The same, turned to `orientation` instead (the small picture a camera
/// embeds is stored as the file's own picture is and takes its orientation).
int32_t DecodeJpegToFrameDIB(
    std::span<const uint8_t> file, JpegScale scale, int32_t orientation, PackedDIB*& out);

/// Which scans of a progressive file a reduced decode reads.
enum class JpegScans {
    All,        ///< every scan: the picture as a whole decode gives it
    FirstMeans, ///< at 1/8, only the scans up to the first block means
};

/// DecodeJpegToFrameDIB with `scans`: FirstMeans decodes a progressive file
/// at 1/8 from its first scans only, where the block means the 1/8
/// reduction shows are all given but for the last bits that later scans
/// refine (a thumbnail that looks the same, for a fraction of the work; the
/// library's coefficient buffer of the whole picture stays). Other files
/// and scales decode as with All. A file whose end marker is missing still
/// counts as cut short.
int32_t DecodeJpegToFrameDIB(std::span<const uint8_t> file, JpegScale scale, JpegScans scans, PackedDIB*& out);

/// Decodes into existing pixel rows, turned to the file's orientation:
/// `pixels` holds `height` rows of `stride` bytes; `width` x `height` must be
/// the picture's ReadJpegSize at `scale`. Rows are written bottom-up. False
/// when the decode fails or the file is cut short.
[[nodiscard]] bool DecodeJpegInto(std::span<const uint8_t> file, JpegScale scale, uint8_t* pixels,
    int32_t width, int32_t height, int32_t stride);

/// The pixels the decoder has put out in this process, on every thread: a
/// picture decoded whole counts all of its pixels, a reduced one those of
/// its reduced size.
int64_t JpegPixelsDecoded();

/// Finds the small picture embedded in a JPEG file: after the first start of
/// picture (FF D8), a second FF D8 before any end of picture (FF D9) starts
/// it, and it runs up to and including the next FF D9. A marker pair is
/// stepped over as two bytes. False when there is none or when the file ends
/// before its end marker. `offset` and `length` give its bytes in `file`.
[[nodiscard]] bool FindEmbeddedJpeg(std::span<const uint8_t> file, size_t& offset, size_t& length);

/// The picture size of the JPEG file at `path`, read from its first 64 KiB
/// or, when the frame header lies further in, from the whole file.
[[nodiscard]] bool ReadJpegFileSize(const std::filesystem::path& path, JpegSize& out);

/// The whole file at `path`; false when it cannot be read or holds 2 GiB or
/// more.
[[nodiscard]] bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out);

} // namespace vistrel
