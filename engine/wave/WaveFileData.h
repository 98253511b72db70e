#pragma once
// The sample data of WAVE files: the in-place sample conversions, the
// per-track block reader and writer, and the numbered data layouts that map
// a project's tracks to the bytes of a "data" chunk.
//
// Tracks keep their samples in the in-memory format: signed bytes for 8
// bits, 16-bit words for 16 bits, and 32-bit floats for 24 and 32 bits.
// Thread: the user-interface thread.

#include "platform/win/Mmio.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Data layouts of a "data" chunk (persisted in no file; the numbers are the
/// ones callers choose by). Only the layouts named here are read or written;
/// see ReadProjektSampleData and WriteProjektSampleData for the others.
constexpr int32_t kLayoutFirstTrack = 6; ///< first track, as stored
constexpr int32_t kLayoutTrackAfterTrack = 7; ///< first track, then the second
constexpr int32_t kLayoutStereo16 = 10; ///< 16-bit stereo
constexpr int32_t kLayoutMono16 = 11; ///< 16-bit mono, or one 16-bit track
constexpr int32_t kLayoutBytePairs = 12; ///< bytes of two tracks interleaved, as they are
constexpr int32_t kLayoutSwappedWordPairs = 14; ///< words of two tracks interleaved, byte-swapped
constexpr int32_t kLayoutSwappedWords = 15; ///< first track, byte-swapped
constexpr int32_t kLayoutStereo8 = 16; ///< 8-bit stereo (unsigned in the file)
constexpr int32_t kLayoutMono8 = 17; ///< 8-bit mono (unsigned in the file)
constexpr int32_t kLayoutStereo32 = 18; ///< 32-bit float stereo
constexpr int32_t kLayoutMono32 = 19; ///< 32-bit float mono
constexpr int32_t kLayoutStereo24 = 27; ///< 24-bit stereo (3 packed bytes in the file)
constexpr int32_t kLayoutMono24 = 28; ///< 24-bit mono

/// How samples are converted between a file and a track.
enum class TrackConversion : int32_t {
    None = 0, ///< the bytes as they are
    FlipSign8 = 1, ///< unsigned bytes in the file, signed in memory
    SwapBytes16 = 2, ///< big-endian words in the file
    AsStored = 3, ///< writing: the track's own file format (24 bits packed to 3 bytes)
    Packed24 = 4, ///< 3-byte samples in the file, floats in memory
    Int32ToFloat = 5, ///< reading only: 32-bit integers in the file, floats in memory
};

/// Swaps the two bytes of every 16-bit word of `buffer` (byteCount / 2 words).
void SwapBytes16(void* buffer, int64_t byteCount);

/// Adds 128 (modulo 256) to every byte: unsigned 8-bit samples become signed
/// ones and back.
void FlipSign8(void* buffer, int64_t byteCount);

/// In place: byteCount / 4 packed 24-bit samples that lie in the last three
/// quarters of `buffer` become as many floats from its start (the sample as
/// the upper 24 bits of an int32 times 2^-31 + 2^-54). Writing from the
/// front never overtakes the reading.
void Unpack24ToFloat(void* buffer, int64_t byteCount);

/// Packs byteCount / 4 floats to 3-byte samples at `output`: rounded to the
/// nearest sample and clamped, so that Unpack24ToFloat gives them back
/// exactly. No dither: a written file reads back as it was.
void PackFloatTo24(const float* floats, uint8_t* output, int64_t byteCount);

/// Reads the track's whole sample data from the current position of `file`,
/// block by block, converting each (None, FlipSign8, SwapBytes16, Packed24,
/// Int32ToFloat). A file track gets the samples written into its file. When
/// the file ends early, the first short read is reported (text 1802 with
/// `path`) and the rest of the track is silence. 1; 0 when no buffer can be
/// had or the conversion does not read. Allocates page buffers.
int ReadTrackData(SampleInfo* track, win::HMMIO file, const char* path, TrackConversion conversion);

/// Writes the track's whole sample data at the current position of `file`,
/// block by block, converting each (None, FlipSign8, SwapBytes16, AsStored,
/// Packed24); the track is left as it was. 1; 0 on a short write (reported
/// once, text 1801), when no buffer can be had or the conversion does not
/// write. A file track's dirty pages must have been written first.
int WriteTrackData(SampleInfo* track, win::HMMIO file, const char* path, TrackConversion conversion);

/// Reads the "data" chunk at the current position of `file` into the tracks
/// of `project` in `layout`: 2, 6, 10, 11 and 13 the first track as stored;
/// 7 the first track, then the second; 12 bytes and 14 byte-swapped words
/// de-interleaved into the first two tracks; 15 the first track
/// byte-swapped; 16 and 17 unsigned bytes; 18 and 19 32-bit samples (float
/// when the last probe found the float format, else integers scaled to
/// floats); 27 and 28 packed 24-bit samples. Any other layout shows
/// "Modus nicht implementiert" and gives 0, as does a failed track read, so
/// that the caller drops the half-made project. 1 on success.
int ReadProjektSampleData(ProjektInfo* project, win::HMMIO file, int32_t layout, const char* path);

/// Writes the tracks of `project` at the current position of `file` in
/// `layout`: 3, 4, 6, 11, 13 and 30 the first track in its file format; 7 the
/// first track, then the second; 10, 12, 16 and 18 the first two tracks'
/// samples interleaved (16: as unsigned bytes); 14 their words interleaved
/// and byte-swapped; 15 the first track byte-swapped; 17 the first track as
/// unsigned bytes; 19 the first track as floats; 27 and 28 the first one or
/// two tracks as packed 24-bit samples. Any other layout shows "NOT YET
/// IMPLEMENTED" and gives 0. 1 on success, 0 on a short write.
int WriteProjektSampleData(ProjektInfo* project, win::HMMIO file, int32_t layout, const char* path);

} // namespace vistrel
