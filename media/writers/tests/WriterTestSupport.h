#pragma once
// Feeding writers in tests: frames with moving content, a tone, a scratch
// folder, and ffprobe answers.

#include "imaging/PackedDIB.h"
#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::testing {

/// A writer released with the owner.
struct WriterRelease {
    void operator()(IOVVideoExport* w) const { w->Release(); }
};
using WriterPtr = std::unique_ptr<IOVVideoExport, WriterRelease>;

/// A new 24-bit frame (type 17, the caller frees it with FreeFrameDIB)
/// with a gradient that moves with `index`.
PackedDIB* MakeMovingFrame(int32_t width, int32_t height, int32_t index);

/// `count` stereo sample frames of a 440 Hz tone from sample `start`.
std::vector<int16_t> MakeTone(int64_t start, int32_t count, int32_t rate);

/// A fresh folder below the test's temporary folder.
std::filesystem::path ScratchFolder(const std::string& name);

/// ffprobe -show_entries `entries` of `stream` ("v:0", "a:0") as
/// key=value lines; with `countFrames` nb_read_frames is filled.
std::string ProbeStream(const std::string& path, const std::string& stream, const std::string& entries,
                        bool countFrames = false);

/// The value of `key` in ffprobe's key=value output ("" when absent).
std::string ProbeValue(const std::string& output, const std::string& key);

/// The indices of the key frames of the first video stream.
std::vector<int64_t> ProbeKeyFrames(const std::string& path);

/// A 16-bit stereo PCM format.
WAVEFORMATEX PcmFormat(uint32_t rate, uint16_t channels);

/// A 24-bit bottom-up RGB frame format.
win::BITMAPINFOHEADER RgbFrameFormat(int32_t width, int32_t height);

} // namespace vistrel::testing
