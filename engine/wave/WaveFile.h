#pragma once
// WAVE files: the probe and the record it fills for the importers, the WAVE
// writer and the two commands that save a wave project as a WAVE file. The
// sample data layouts are in engine/WaveFileData.h, the chunks after the
// data in engine/WaveMetadata.h.
//
// Thread: the user-interface thread. The probed file record is one record
// for the whole program, without a lock: a probe and an import must not
// interleave.

#include "platform/win/Mmio.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// Format tags of a "fmt " chunk (persisted in files).
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;

/// The sample rates the program plays (Hz); a WAVE file at another rate is
/// refused when it is probed.
constexpr uint32_t kLowestPlayableRate = 1000;
constexpr uint32_t kHighestPlayableRate = 384000;
constexpr bool WaveRatePlayable(uint32_t rate)
{
    return rate >= kLowestPlayableRate && rate <= kHighestPlayableRate;
}

/// The record of the last probe, read by the importers.
struct ProbedFile {
    int32_t typeId; ///< file type id of the last probe (40 wave), 0 none
    int32_t bits; ///< bits per sample of the file
    int32_t bytesPerSample; ///< bytes per sample in memory for those bits (1, 2 or 4)
    int32_t channels; ///< 1 or 2
    int64_t length; ///< bytes of sample data after a probe; sample frames once an importer set it
    int32_t rate; ///< samples per second
    int32_t sampleFlags; ///< kSampleWaveHeader with kSampleOneChannel or kSampleStereo
    int32_t formatTag; ///< kWaveFormatPcm or kWaveFormatFloat (an extensible format's real tag)
};

/// The program's probed file record.
ProbedFile& TheProbedFile();
/// Gives the record the importer's defaults: type 0, 8 bits, 1 byte per
/// sample, 1 channel, length 0, 22050 Hz, flags 0, PCM.
void ResetProbedFile();
int64_t GetProbedFileLength();
void SetProbedFileLength(int64_t length);
/// length / (channels x bytes per sample); a channel count of 0 counts as 2,
/// and so does a width of 0 whose bits give none.
int64_t GetProbedSampleCount();

/// Probes the RIFF form at the current position of `file` as a WAVE file and
/// fills the probed file record. Gives 40 with the file positioned at the
/// first sample, or 0: silently for no "WAVE" form, a format other than PCM
/// or float (an extensible format counts by its sub-format); with the
/// string-table message for a missing "fmt " (1810), a short one (1972), a
/// missing "data" chunk (1971) or one without samples (1896); with a message
/// of its own for more than two channels, a sample width that no track
/// holds, or a rate outside kLowestPlayableRate..kHighestPlayableRate. The probed length is the data chunk's size, but no more than the
/// file holds behind the chunk's header.
int32_t ProbeWaveFile(win::HMMIO file);

/// Writes `project` as a RIFF "WAVE" form at the current position of `file`:
/// a "fmt " chunk (16 bytes; 18 for float), the "data" chunk and the
/// metadata chunks (markers as cue points, the marked range as a sampler
/// loop, the INFO texts and the loop description). Only a wave project is written; its first track
/// decides the format: stereo (two channels) when it is a stereo track or
/// when it and a second track are both mono (the two then interleaved), else
/// mono; 8, 16 and 24 bits as integer PCM (tag 1, 24 bits as three bytes),
/// 32 bits as float (tag 3). 1; 0 on a short write, for data too large for
/// a WAVE file (message), for another kind of project (message) or after a
/// failed chunk operation (ShowMMIOError).
int WriteWaveForm(ProjektInfo* project, win::HMMIO file, const char* path);

/// Writes every dirty page of the project's tracks and overviews back, then
/// writes the project as a WAVE file at `path`: into a new file beside it,
/// renamed over `path` only when complete. On failure the temporary file is
/// removed and an existing file at `path` stays as it was. 1 or 0.
int SaveProjektAsWave(const std::string& path, ProjektInfo* project);

/// Saves a wave project as a WAVE file under a chosen name. With an empty
/// `path` a save dialog asks (title 323, filter 1845, starting in the folder
/// setting "ExportDirectory", proposing the project's name with ".WAV");
/// cancelling gives 1 without saving; a chosen name without the extension
/// ".wav" (any case) gets ".WAV". A first track of another width than 8,
/// 16, 24 or 32 bits shows message 1796 and gives 0. `pathOut`, when given,
/// receives the path saved to. The result of SaveProjektAsWave otherwise.
int ExportWaveFile(ProjektInfo* project, std::string* pathOut, const std::string& path);

/// The extension of the program's own files, handed to the import registry.
inline constexpr const char* SlideshowExtension = ".dsq";

} // namespace vistrel
