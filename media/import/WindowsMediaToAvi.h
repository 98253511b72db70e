#pragma once
// The conversion of Windows Media video (".wmv", ".asf", ".wma" with a
// picture) into an AVI file at import: the ASF reader hands out the frames
// one after the other, each is written as the next frame of an AVI file at
// a fixed 15 frames a second, and the source's real frame rate comes back
// as a factor of 15 (a 30-frames-a-second source gives 2).
//
// Escape (pressed since the conversion began) ends it early; the frames
// written so far form a complete AVI file. A target that exists is only
// written over when the user says so.
// Thread: the user-interface thread.

#include <string>

namespace vistrel {

class IOVVideoExport;
class IOVVideoStream;

/// The frame rate of the files the conversion writes.
constexpr double kConvertedFramesPerSecond = 15.0;

/// Converts `source` into the AVI file `target`. 1 when at least one frame
/// was written, 0 otherwise; at once 0 when `source` is no Windows Media
/// file by its extension. `speedFactor` (may be null) receives the
/// source's frame rate over 15.
int ConvertWindowsMediaToAvi(const std::string& source, const std::string& target, double* speedFactor);

/// The conversion proper with a reader and a writer the caller made; both
/// references are taken over and released. 1 or 0 as above.
int TranscodeToAvi(IOVVideoStream* reader, IOVVideoExport* writer, const std::string& source,
    const std::string& target, double* speedFactor);

} // namespace vistrel
