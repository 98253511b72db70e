#pragma once
// The mix written while playing: with project flag 0x800 a slideshow's
// realtime mix goes into "MixToFile.wv" in the hard-disk project folder, a
// 16-bit PCM RIFF WAVE file in the unit's format; at the stop the user keeps
// it under a name of their choice or deletes it.
//
// Keeping never loses a file: the mix file replaces the chosen file by a
// rename (across file systems: a copy beside the target renamed over it),
// so a failed keep leaves both the old file and the mix file whole.
//
// Thread: the user-interface thread; with the ring output the writes come
// from its refill timer under the engine lock.

#include <cstdint>
#include <filesystem>
#include <string>

namespace vistrel {

struct PlaybackUnit;
struct ProjektInfo;

/// Project flag: write the realtime mix to a file.
constexpr int32_t kProjektMixToFile = 0x800;
/// The mix file's name in the hard-disk project folder.
inline constexpr const char* kMixFileName = "MixToFile.wv";
/// Free bytes the drive keeps beyond a buffer before the mix file grows.
constexpr int64_t kMixFileSpareBytes = 102400;

/// The mix file's path: the "HDDirectory" folder and kMixFileName.
std::filesystem::path MixFilePath();

/// Creates the mix file for `unit` (a mix file still open is closed first)
/// and opens its "data" chunk. 0; -1 when the file cannot be created
/// ("Cannot open file\n %s\n"); else the file-I/O error (reported).
int32_t OpenMixToFile(ProjektInfo* project, PlaybackUnit* unit);

/// Appends `bytes` of `data` when the unit's project has the flag, a mix
/// file is open and its drive has more than bytes + kMixFileSpareBytes
/// free; otherwise nothing, silently.
void WriteMixToFile(PlaybackUnit* unit, const void* data, int32_t bytes);

/// Completes an open mix file and asks what to do with it: "Save file" and
/// "Load into slideshow" ask for a name (cancel keeps "MixToFile.wv") and
/// keep it there (KeepMixFile); "Delete" removes it. "Load into slideshow"
/// then places the kept file on the unit's slideshow as a sound object where
/// the played range began, as a dropped file; when a wave project of that
/// name is already open the file first moves on to the first free name
/// "<name><n>.wav" (n = 1, 2, ..., at most 1000). Nothing without an open
/// mix file.
void CloseMixToFile(PlaybackUnit* unit);

/// Moves the completed mix file `mixFile` to `target`, replacing a file
/// there only once the new one is complete in its place. On failure shows
/// "File\n%s\n cannot be renamed to\n%s\n" and leaves `target` as it was
/// and `mixFile` in place; gives false.
bool KeepMixFile(const std::filesystem::path& mixFile, const std::filesystem::path& target);

/// The name of the mix file kept last (empty before the first).
const std::string& LastKeptMixFile();

} // namespace vistrel
