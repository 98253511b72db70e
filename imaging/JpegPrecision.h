#pragma once
// The sample precision a JPEG file declares in its frame header: 8 bits for
// the pictures the JPEG layer reads, 12 (or 16 for lossless files) for the
// deeper ones it cannot.
//
// Thread: any.

#include <cstdint>
#include <span>

namespace vistrel {

/// The bits per sample of the file's first frame header (SOF0 to SOF15,
/// leaving out the markers DHT, JPG and DAC that share the range); 0 when the
/// bytes do not start a JPEG stream or end before a frame header.
int32_t JpegSamplePrecision(std::span<const uint8_t> file);

} // namespace vistrel
