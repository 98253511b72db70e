#pragma once
// The header facts the fitting of a picture reads from its file (the JPEG
// frame size), kept once per file: a frame that places the picture only
// looks at the file's change time and size, and reads the header again when
// either differs (the user replaced the photo on disk).
//
// Thread: any; the store is shared by the export's threads under a lock.

#include "imaging/JpegDecoder.h"

#include <string>

namespace vistrel {

/// The JPEG frame size of the file at `path` as ReadJpegFileSize gives it,
/// from the store while the file's change time and size are those it was
/// read at. False when the file is not a JPEG whose size can be read, or
/// cannot be found.
[[nodiscard]] bool StoredJpegFileSize(const std::string& path, JpegSize& out);

} // namespace vistrel
