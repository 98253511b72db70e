#pragma once
// Writes one AVI file at a time: a compressed video stream and an optional
// 16-bit PCM sound stream, through FFmpeg's AVI muxer (OpenDML, so a file
// may pass 2 GB) and a compressor of the list in AviCompressors.h.
//
// The file is written beside its target under a temporary name and takes
// the target's name when CloseAvi completes it; a failed file is removed.
// The width, height, rate, key-frame interval and quality come from the
// shared export settings (VideoExportSettings.h) when the file is opened.
//
// Input frames are packed pictures, 24-bit RGB rows bottom-up or 16-bit
// YUY2 rows top-down. Each frame is read in the format of its own header,
// whatever format the file was opened with: the render loop opens for YUY2
// and hands over its 24-bit composed frames.
//
// Thread: the user-interface thread; the state is shared by all callers,
// one file at a time. Frames and sound blocks are copied and handed to the
// file's own worker (WriterPipeline.h), which converts, encodes and muxes
// them in order while the caller composes the next frame; the encoder runs
// its own frame threads besides.

#include "imaging/PackedDIB.h"
#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/AviCompressors.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

/// The compressor settings of the open (or last) file.
struct AviCompressorSettings {
    int32_t valid = 0;
    char handler[5] = {};
    AviCompressor* compressor = nullptr; ///< not owned
    int32_t keyFrameInterval = 0; ///< 0: no key frames are asked for
    int32_t quality = -1; ///< 0..10000, -1 the compressor's default
};

/// Creates the file and its video stream and starts `compressor` for frames
/// of `frameFormat`. 0 with message "Error creating new AVI file." when the
/// file cannot be made, with message 314 for a missing compressor, the
/// "msvc" compressor or an input it refuses; the file is then removed.
/// `samplesPerFrame` is kept as the stream length hint only.
int32_t OpenAviVideo(const win::BITMAPINFOHEADER& frameFormat, const char* fileName, int64_t samplesPerFrame,
                     AviCompressor* compressor);

/// Adds the PCM sound stream (16 bits; channels and rate of `format`).
/// Before the first frame or sound block only. 0 with message "Error
/// creating new video stream." when the stream cannot be made.
int32_t CreateAviAudioStream(const WAVEFORMATEX& format, int64_t lengthValue);

/// Compresses and writes one frame, read in the format its header states
/// (of the opened size; another size or format is refused). A key frame is asked for when the
/// key-frame interval is above 0 and this is the first frame, the interval
/// is reached or `forceKey` is set. The compressed bytes that reached the
/// file since the previous call are added to `*bytesWritten` when given.
/// 1, or 0 for a refused frame or once an earlier frame or block failed.
int32_t WriteAviVideoFrame(const PackedDIB* frame, int64_t frameNumber, bool forceKey, int32_t* bytesWritten);

/// Writes `count` sample frames of `channels` 16-bit samples at sample
/// `position`; the bytes to `*bytesWritten`. 0 without samples or out
/// pointer, or once an earlier frame or block failed.
int32_t WriteAviAudio(int64_t position, int32_t count, const int16_t* samples, int32_t* bytesWritten,
                      int32_t channels);

/// Waits for the worker, drains the compressor, completes the file and
/// gives it its name; frees
/// everything even on failure. 1 when the compressor ended cleanly and the
/// file was completed, else 0 (the file is then removed).
int32_t CloseAvi();

/// Fills `settings` for `compressor` and input `frameFormat`: valid, its
/// handler, the key-frame interval from the export settings for a temporal
/// compressor (else 0), the compressor's quality when it has the quality
/// flag (else -1). 0 with message 314 when it refuses the input, 0 for a
/// missing argument.
int32_t InitCompressorSettings(const win::BITMAPINFOHEADER* frameFormat, AviCompressor* compressor,
                               AviCompressorSettings* settings);

/// The settings of the open or last file.
const AviCompressorSettings& CurrentAviCompressorSettings();

/// True while a file is open.
bool IsAviOpen();

} // namespace vistrel
