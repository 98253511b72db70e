#pragma once
// Temporary files that a killed writer left behind. The program's writers
// make their files beside the target under a hidden name and rename them
// into place when whole (AtomicWrite.h); a writer killed before that leaves
// the hidden file for good. At start the program removes those that are old
// enough that no running writer can still be using them.

#include <chrono>
#include <filesystem>

namespace vistrel {

/// How old (last written) a temporary must be to count as left behind.
inline constexpr std::chrono::hours kStaleTemporaryAge { 12 };

/// True when `name` has the form of a temporary the program's writers make
/// beside "<name>.<ext>": ".<name>.<ext>.XXXXXX" (six letters or digits) or
/// ".<name>.<ext>.tmp<process>-<count>"; or is a disc image's work folder
/// "vistrel-disc-XXXXXX".
bool IsProgramTemporaryName(const std::string& name);

/// Removes, directly in `folder` (not below), every file of ours whose name
/// has the form above, that only its owner may read and write (as the
/// writers create them; ".tmp" files excepted) and that was last written
/// more than `age` ago; a disc work folder of that age goes with what it
/// holds. Links and other users' files are left alone. The number removed.
int RemoveStaleTemporaries(
    const std::filesystem::path& folder, std::chrono::seconds age = kStaleTemporaryAge);

} // namespace vistrel
