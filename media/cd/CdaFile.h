#pragma once
// Audio-CD track files (".cda", RIFF form "CDDA"): a small file that names a
// track of a disc by its number and holds its position and length, but no
// audio. Only the length in sectors (frames of 1/75 s) is read; the track
// number comes from the file's name ("Track07.cda" is track 7).
//
// Thread: any.

#include <cstdint>
#include <string>

namespace vistrel {

/// Samples a sector (frame of 1/75 s) holds at 44100 Hz.
constexpr int64_t kCdSamplesPerSector = 588;

/// The two characters before the last '.' as a decimal number; 1 when the
/// name has no '.' or fewer than two characters before it.
int32_t TrackNumberFromCdaName(const std::string& path);

/// The track's start and length in sectors; false when the file is not a
/// ".cda" RIFF "CDDA" form with a whole "fmt " chunk.
bool ReadCdaTrackSectors(const std::string& path, int64_t* start, int64_t* length);

/// The track's length in samples at 44100 Hz (sectors x 588); -1 when the
/// file is not a ".cda" RIFF "CDDA" form with a whole "fmt " chunk.
int64_t ReadCdaTrackSamples(const std::string& path);

/// The track's length in milliseconds (samples x 1000 / 44100, truncated);
/// when the file cannot be read, the length its drive reports (1 when that
/// fails too).
int64_t GetCdaTrackLength(const std::string& path);

} // namespace vistrel
