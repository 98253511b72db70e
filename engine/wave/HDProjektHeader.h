#pragma once
// The one question the file list asks of an HD project file beside a wave
// file: whether it holds a video's soundtrack. It reads only the project's
// first chunks, so a program that asks it (the file list) does not link the
// engine's project loading.
//
// Thread: any.

#include <string>

namespace vistrel {

/// Whether the HD project file `path` holds the soundtrack of a video whose
/// file still exists: its "SHDP" header and its "PROI" record (with the
/// soundtrack flag) come before its "HOVN" path, and that path names an
/// existing file. 0 for an empty path, a file that cannot be opened, a file
/// that is no "PRDL" form, and a short chunk; else 1 or 0.
int ReadHDProjektHeader(const std::string& path);

} // namespace vistrel
