#pragma once
// The file of a file-backed track: its name and the names of overview files,
// creating and opening it, and completing its WAVE header.
//
// Track files hold the samples raw or inside a RIFF "WAVE" form. File offsets
// are 64-bit; a WAVE track whose RIFF form would pass 4 GiB is refused with a
// message. Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// The degree sign that ends the names of raw track files (UTF-8).
inline constexpr std::string_view kDegreeSign = "\xC2\xB0";

/// The file of track `index` (zero-based) of a project: `folder` (a '/' is
/// appended when missing), the name of `projektPath`, and the extension
/// "S<index>°" for a raw file (kSampleWaveHeader clear in `sampleFlags`),
/// "WAV" for a wave file of a one-track project, "WA<index>" otherwise; the
/// index in lower-case hexadecimal. A non-empty `extensionOverride` replaces
/// the wave extension; a non-empty `pathOverride` replaces the whole result.
std::string BuildTrackFileName(std::string_view folder, std::string_view projektPath, int32_t index,
    int32_t sampleFlags, int32_t trackCount, std::string_view extensionOverride = {},
    std::string_view pathOverride = {});

/// The same with folder and name taken from one path.
std::string BuildTrackFileNameFromPath(
    std::string_view path, int32_t index, int32_t sampleFlags, int32_t trackCount);

/// The overview file of track `index`: `folder`, the name of `projektPath`
/// and the extension "H<index>", followed by the degree sign when `marked`.
std::string BuildOverviewPath(
    std::string_view folder, std::string_view projektPath, int32_t index, bool marked);

/// The same with folder and name taken from `path`.
std::string BuildOverviewFileName(std::string_view path, int32_t index, bool marked);

/// Creates (or truncates) the file `path` of a cleared track for `length`
/// samples of `bits` bits: with kSampleWaveHeader a RIFF "WAVE" form with a
/// "fmt " chunk and an open "data" chunk is written; unless kSampleKeepFile
/// the file is given its full size. 1, or 0 with no file part left behind.
int FileSampleInfo(ProjektInfo* project, SampleInfo* track, int64_t length, int32_t bits,
    const std::string& path, int32_t sampleFlags);

/// Gives samples [from, to) of an 8-bit track's file the value 0x80, the
/// silence of unsigned 8-bit samples (a file grows with zero bytes, which
/// are full negative level there). Nothing for other widths, for a track
/// without file or with kSampleKeepFile. 1, or 0 after a failed write.
int FillEightBitSilence(SampleInfo* track, int64_t from, int64_t to);

/// Opens the existing file `path` for a cleared track of `length` samples
/// (the caller's length; the file's data size is not used). With
/// kSampleWaveHeader (and without kSampleKeepFile) the RIFF form must hold a
/// PCM or floating-point "fmt " chunk (plain or extensible) and a non-empty
/// "data" chunk, else the string-table message (1810, 1895, 1896, 1971,
/// 1972) is shown. With `report` a file that cannot be opened is reported.
/// 1, or 0 with no file part left behind.
int OpenFileSampleInfo(SampleInfo* track, int64_t length, int32_t bits, const std::string& path,
    int32_t sampleFlags, bool report);

/// Completes the RIFF header of a WAVE track's file: the "data" chunk ends
/// after the track's samples (`end` -1) or at byte `end`; with a `project`
/// its wave metadata (markers included) follows, then the extension's extra
/// bytes; the form is closed, anything behind it in the file cut off, and
/// the format rewritten from the record. A file the track created gets tag
/// 3 for 32 bits and 1 otherwise; an existing file keeps its tag. Does
/// nothing and gives 1 for a raw file, a track with kTrackKeepHeader or
/// kSampleKeepFile, without file part, for a project with
/// kProjektNoHeaderUpdate, and for an existing file whose
/// samples were not written and whose size did not change since it was
/// opened or last completed: using a file never modifies it. Gives 0 when
/// a chunk could not be closed (the error was shown).
int UpdateWaveHeader(ProjektInfo* project, SampleInfo* track, int64_t end);

/// The format tag of a "fmt " chunk's first `byteCount` bytes: an
/// extensible format gives the tag of its sub-format when that is one of
/// the standard ones, else 0xFFFE.
uint16_t EffectiveWaveFormatTag(const uint8_t* bytes, int64_t byteCount);

/// True when `length` samples fit the track's limits: sample indices are
/// 32-bit, and a WAVE file's form must stay below 4 GiB. Otherwise shows a
/// message and gives false.
bool TrackLengthFits(const SampleInfo* track, int64_t length);

} // namespace vistrel
