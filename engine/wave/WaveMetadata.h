#pragma once
// The metadata of WAVE files: markers as cue points with their labels, the
// marked range as a sampler loop, the INFO texts and the loop description
// ("tavu", tempo, metre and key of a loop), with the readers for a project,
// for the file information dialog and for the file manager's loop length.
//
// Thread: the user-interface thread.

#include "engine/projects/ProjektInfo.h"
#include "platform/win/Mmio.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;

/// The INFO texts of a project (index into ProjektInfo::infoTexts) in the
/// order they are written, with their chunk ids "INAM", "ICMT", "ISBJ",
/// "IKEY", "ISFT", "IENG", "ITCH", "ICOP" and "IART".
enum InfoTextIndex : int {
    kInfoName = 0,
    kInfoComment,
    kInfoSubject,
    kInfoKeywords,
    kInfoSoftware,
    kInfoEngineer,
    kInfoTechnician,
    kInfoCopyright,
    kInfoArtist,
};

/// Bytes of a "tavu" chunk.
constexpr int32_t kLoopDescriptionBytes = 128;
/// Bytes of text taken from one INFO or label chunk.
constexpr int32_t kMaxMetadataTextBytes = 400;

/// The two copyright texts that mark a loop of the program's own sound pool
/// (compared exactly).
inline constexpr const char* kMakerCopyrightLines[2] = { "Vistrel sound pool", "Vistrel loop library" };

/// What the file information dialog shows of a WAVE file.
struct WaveFileInfo {
    std::string name;
    std::string copyright;
    std::string software;
    std::string comment;
    std::string key;
    std::string tempoText; ///< "%g" of the loop tempo
    std::string formatText; ///< "44100 Hz; 16 Bit; Stereo"
    std::string lengthText; ///< "%5.3f sec."
};

/// What the file manager learns of a loop file. The caller presets data
/// size, rate and block alignment to -1.
struct LoopFileInfo {
    float bars;
    int32_t dataSize; ///< bytes
    int32_t rate;
    int32_t blockAlign;
    LoopDescription loop;
};

/// The loop description as the 128 bytes of a "tavu" chunk, and back.
void StoreLoopDescription(const LoopDescription& loop, uint8_t* bytes);
LoopDescription LoadLoopDescription(const uint8_t* bytes);

/// Writes the metadata chunks of `project` at the current position of
/// `file`, inside its open RIFF form after "data": with `withMarkers` first
/// "smpl" (one loop over the marked range), "cue " (one point per marker,
/// which gets its list index as cue id) and LIST "adtl" (a "labl" with each
/// marker's name); always LIST "INFO" (the non-empty texts) and "tavu" (the
/// loop description with the project's metre). 1, or 0 after a failed chunk
/// operation (ShowMMIOError) or write.
int WriteWaveMetadata(ProjektInfo* project, win::HMMIO file, const char* path, bool withMarkers);

/// Reads the metadata of the WAVE form (or failing that the RIFF form
/// "PRDL") of `file` from its start into `project`: loop values and key are
/// reset to -1 first; cue points become markers named by their id (through
/// the editing service) keeping it as cue id; labels name the marker and the
/// stored range with their cue id; INFO texts (at most 400 bytes each)
/// replace the project's; the loop description is taken (ApplyLoopInfo with
/// `path`); the last sampler loop becomes the marked range. Counts in the
/// file are capped by what their chunk holds. A loop description with one of
/// the maker's copyright lines flags the project as a loop. 1, or 0 without
/// such a form.
int ReadWaveMetadata(ProjektInfo* project, win::HMMIO file, const char* path);

/// Fills `info` from the WAVE file `file`. 1, or 0 without a "WAVE" form.
int ReadWaveInfo(WaveFileInfo& info, win::HMMIO file, const char* path);

/// The length in bars (rounded) of the loop file `file`, filling `info` and
/// `tempo` (whole beats per minute); 0 without a "WAVE" form, for a format
/// other than PCM, or a short "fmt " chunk (message 1972); -1 when the chunks
/// end before the data size, the format and the loop description are known.
int32_t ReadLoopFileInfo(win::HMMIO file, const char* path, int32_t* tempo, LoopFileInfo* info);

/// The whole tempo of the loop description of the file `path` (a "WAVE" or
/// "PRDL" form); 120.0 without a path, a form or a loop description.
double ReadLoopTempo(const std::string& path);

/// Tempo plus fraction: t + f / p with p the smallest power of ten above f;
/// t for f <= 0; 0 for no record.
double LoopTempoValue(const LoopDescription* loop);

/// Takes a loop description into `project`: its three texts and the record;
/// a one-letter key text gives the key index (letter minus "A"), the
/// semitone offset and, from the last character of the name of `path`
/// without its extension, the variant (digit d: d - 1; "a" to "g": 0 to 6).
void ApplyLoopInfo(ProjektInfo* project, const LoopDescription& loop, const char* path);

/// Stores a copy of `text` in `field`, cut on a character boundary to 400
/// bytes; a null text changes nothing. Gives the bytes stored.
int32_t SetInfoText(char (&field)[kInfoTextBytes], const char* text);

/// The texts of a new mix file: software "Created with ORVEL Cantrel", name
/// "Mix file", the loop tempo the project's (whole); with a selected object,
/// loop values A and B from its source project's loop description.
void SetDefaultInfoTexts(ProjektInfo* project);

/// Copies the nine INFO texts of `source` into `target`.
void CopyInfoTexts(ProjektInfo* target, const ProjektInfo* source);

/// The text of the first chunk `chunkId` directly inside the RIFF form
/// "PRDL" of the file `path`; empty without file, form or chunk.
std::string ReadTextChunk(const std::string& path, win::FOURCC chunkId);

/// The marker, or the stored range, with cue id `cueId`; null when none.
PlayListEntry* FindMarkerById(const ProjektInfo* project, int32_t cueId);
PlayListEntry* FindRangeById(const ProjektInfo* project, int32_t cueId);

} // namespace vistrel
