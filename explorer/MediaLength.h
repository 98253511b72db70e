#pragma once
// The media length a file row of the list keeps: the duration of a WAVE
// file from its header, of a take from its first object, of an audio-CD
// track file from its track length. A row's length is -1 when it has none,
// otherwise minus the duration in milliseconds (a video's length comes with
// its thumbnail, see Thumbnails.h).
//
// The headers are not taken on trust: every chunk is read only as far as
// the file holds it, a WAVE's data counts only the bytes the file really
// holds, and a header that is short, damaged or out of range gives no
// length.
//
// Thread: any.

#include <cstdint>
#include <string>

namespace vistrel {

/// The length a row keeps when its file gives none.
constexpr int kNoMediaLength = -1;

/// The duration in milliseconds (truncated) of the WAVE file at `path`: its
/// sample frames (data bytes the file holds ÷ block alignment) at its rate.
/// Only uncompressed WAVEs (PCM, IEEE float, or extensible) have one; -1
/// for anything else or a header that does not read.
int64_t ReadWaveDurationMs(const std::string& path);

/// The length in samples of the take file at `path`: end minus start of
/// its first object (RIFF form "PRDL", list "objs", chunk "objc"); -1 when
/// the file holds no whole object record or its end lies before its start.
int64_t ReadTakeLengthSamples(const std::string& path);

/// The duration in milliseconds of the audio-CD track file at `path`
/// (RIFF form "CDDA", chunk "fmt "): its length in sectors of 1/75 s, as
/// 588 samples each at 44100 Hz, truncated; -1 when the file is no such
/// track file or its chunk is short.
int64_t ReadCdaDurationMs(const std::string& path);

/// The length of the row of a file of list `type` (see FileTypes.h):
/// ".cda" (131) and ".tak" (187, its samples at 44100 Hz) and files ending
/// in ".wav" (type 0) give minus their duration in milliseconds; every
/// other file, and one whose duration does not fit, kNoMediaLength.
int GetMediaLength(const std::string& path, int type);

} // namespace vistrel
