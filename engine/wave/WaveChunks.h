#pragma once
// Ids and sizes of the WAVE file's chunks, shared by the track files, the
// wave reader and writer, and the wave metadata.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

inline constexpr win::FOURCC kWaveFormType = win::MakeFourCC('W', 'A', 'V', 'E');
inline constexpr win::FOURCC kFmtChunkId = win::MakeFourCC('f', 'm', 't', ' ');
inline constexpr win::FOURCC kDataChunkId = win::MakeFourCC('d', 'a', 't', 'a');
/// The format tag of a format that names its real tag in a sub-format GUID.
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
/// The plain PCM "fmt " record and the extensible one.
inline constexpr int kWaveFormatBytes = 16;
inline constexpr int kExtensibleFormatBytes = 40;

} // namespace vistrel
