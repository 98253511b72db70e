#pragma once
// JPEG coding of frame pictures for the own video format: a 24-bit packed
// frame picture (blue, green, red, rows bottom-up, padded to 4 bytes) into a
// baseline JPEG stream in memory, and such a stream back into a frame
// picture. Both directions run on libjpeg-turbo's IJG interface with
// blue-green-red input and output; library errors come back as results,
// never as an end of the process.
//
// A JpegCodecState keeps the buffers of one writer or one reader between
// calls: the output block grows when a frame needs more room and is reused
// otherwise; the decoded picture is made anew only when the size changes.
// Thread: any; a state belongs to one thread at a time.

#include "imaging/PackedDIB.h"

#include <cstdint>
#include <filesystem>

namespace vistrel {

/// The encoder's memory destination: `reserve` bytes kept free at the start
/// of `data` for the caller, the JPEG stream after them. `state` is 2 while
/// compressing, 3 after the final flush, 0 when freed.
struct JpegMemoryDestination {
    uint8_t* data = nullptr;
    int64_t capacity = 0;
    int64_t used = 0;
    int32_t reserve = 0;
    int32_t state = 0;
};

/// The buffers of one writer or reader. Start empty; FreeJpegCodecState
/// gives everything back.
struct JpegCodecState {
    JpegMemoryDestination* destination = nullptr; ///< encoder output
    PackedDIB* decoded = nullptr;                 ///< decoder output, type 17
};

/// Frees every buffer of `state` and leaves it empty. Pictures handed out
/// by DecodeJpegFrame are gone afterwards.
void FreeJpegCodecState(JpegCodecState& state);

/// Encodes the 24-bit picture `header` + `pixels` (a positive height means
/// bottom-up rows, a negative one top-down) at `quality` (clamped to
/// 1..100, baseline tables). `byteCount` brings the reserve the caller wants
/// before the stream and takes back the JPEG length (reserve not counted);
/// `out` points at the reserve, the stream follows it directly. The output
/// stays owned by `state` until its next use. The frame is coded at its own
/// size; the requested width and height are not applied. Returns 1, or 0
/// (nothing handed out) for a missing argument, a picture that is not 24-bit
/// or has a side of 0, a library error, or no memory.
int32_t EncodeJpegFrame(JpegCodecState& state, uint8_t** out, int64_t* byteCount, const uint8_t* header,
    const uint8_t* pixels, int32_t quality, int32_t requestedWidth, int32_t requestedHeight);

/// Decodes `byteCount` bytes of JPEG into the state's picture (24-bit,
/// bottom-up, blue-green-red) and hands it out in `out`, owned by the state
/// and valid until the next call or FreeJpegCodecState. Returns 1, or 0 with
/// `out` untouched when the bytes are not a JPEG stream, claim a size the
/// byte count cannot hold, end early or fail to decode.
int32_t DecodeJpegFrame(JpegCodecState& state, const uint8_t* bytes, int64_t byteCount, PackedDIB** out);

/// Reads the whole file at `path` and decodes it as DecodeJpegFrame does;
/// the picture becomes the caller's (free it with FreeFrameDIB). Returns 1,
/// or 0 with `out` null when the file cannot be read or decoded.
int32_t DecodeJpegFile(PackedDIB*& out, const std::filesystem::path& path);

} // namespace vistrel
