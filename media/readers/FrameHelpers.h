#pragma once
// Small frame helpers shared by the readers: which field of an interlaced
// frame to show at a time, line doubling of one field, and packed YUY2 to
// 24-bit RGB conversion. Pure functions on caller-owned memory; any thread.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

constexpr int32_t kFieldFirst = 0x10; ///< keeps the odd rows
constexpr int32_t kFieldSecond = 0x20; ///< keeps the even rows

/// The field to show at `time` (milliseconds): below half of the frame period
/// (1000 / rate) kFieldFirst when `fieldOrder` is set and kFieldSecond when
/// clear, from half the period on the other one. E_FAIL when `timeFormat` is
/// not 2 or `framesPerSecond` is below 1.0.
int32_t FieldForTime(win::DWORD timeFormat, int64_t time, double framesPerSecond, bool fieldOrder);

/// Line-doubles one field of `picture` in place: with `keepOdd` row 1 goes
/// over row 0 and every odd row over the row after it; otherwise every even
/// row goes over the row after it. Rows are counted in memory order. Nothing
/// for a null picture or one of fewer than 400 lines.
void KeepField(PackedDIB* picture, bool keepOdd);

/// The header of a bottom-up 24-bit picture of `width` x `height` with rows
/// padded to 4 bytes; the other fields as a fresh header holds them.
win::BITMAPINFOHEADER Packed24BitHeader(int32_t width, int32_t height);

/// The header record of `picture` as the video writers take it: its width,
/// height, bit count, compression and image size; the other fields as a
/// fresh header holds them.
win::BITMAPINFOHEADER PictureHeader(const PackedDIB* picture);

/// Copies `picture` (header and pixels) into a reader's frame block of
/// `blockSize` bytes, cut to the block.
void CopyIntoFrameBlock(PackedDIB* block, int32_t blockSize, const PackedDIB* picture);

/// Converts `rowCount` rows of `pairCount` YUY2 pixel pairs (Y0 U Y1 V) into
/// blue-green-red pixels by BT.601 (studio-range YCbCr to full-range RGB,
/// clamped). After each row `destination` moves back by `destinationStepBack`
/// bytes (from the end of the row just written) and `source` skips
/// `sourceSkip` bytes. The plain variant works from lookup tables, the SSE2
/// variant in 16-bit lanes with 6 fractional bits; they may differ by a few
/// levels.
void Yuy2ToRgb24Plain(uint8_t* destination, const uint8_t* source, int32_t pairCount, int32_t rowCount,
                      int64_t destinationStepBack, int64_t sourceSkip) noexcept;
void Yuy2ToRgb24Sse2(uint8_t* destination, const uint8_t* source, int32_t pairCount, int32_t rowCount,
                     int64_t destinationStepBack, int64_t sourceSkip) noexcept;
/// The SSE2 variant where the processor allows it, else the plain one.
void Yuy2ToRgb24(uint8_t* destination, const uint8_t* source, int32_t pairCount, int32_t rowCount,
                 int64_t destinationStepBack, int64_t sourceSkip) noexcept;

} // namespace vistrel
