#pragma once
// Temporary files that a killed writer left behind. The program's writers
// make their files beside the target under a hidden name that carries the
// program's marker (TemporaryNames.h) and rename them into place when whole
// (AtomicWrite.h); a writer killed before that leaves the hidden file for
// good. At start the program removes those that are old enough that no
// running writer can still be using them. Only names with the marker are
// ever removed: the folders are the user's, and a file of any other name
// is the user's (or another program's) whatever its form, age or mode.
// Nor is a name enough: a file goes only with the mode its writer gives
// it, a folder only with the program's stamp inside (WorkFolders.h).

#include <chrono>
#include <filesystem>
#include <string>

namespace vistrel {

/// How old (last written) a temporary must be to count as left behind.
inline constexpr std::chrono::hours kStaleTemporaryAge { 12 };

/// True when `name` has one of the forms TemporaryNames.h gives: beside
/// "<target>", ".<target>.vistrel-XXXXXX" (six letters or digits),
/// ".<target>.vistrel-<process>-<count>" or ".<target>.vistrel-export-XXXXXX";
/// or "vistrel-export-XXXXXX" or "vistrel-disc-XXXXXX".
bool IsProgramTemporaryName(const std::string& name);

enum class LeftWorkFolder { Removed, Young, NotOurs, Gone };

/// Removes the folder `folder` when it is a work folder that a killed
/// writer left: a name of a work folder's form, this user's, mode 0700,
/// nothing in it written within `age`, and the program's stamp inside; the
/// files it notes beside it go too, unless their naming file names them
/// (WorkFolders.h). Without the stamp it stays, whatever its name; but
/// `listed` (the program listed it as one it makes: OpenWorkFolders.h),
/// an empty one goes (it was made and its maker killed before the stamp).
/// Links are never followed nor removed.
LeftWorkFolder RemoveLeftWorkFolder(const std::filesystem::path& folder, std::chrono::seconds age, bool listed);

/// Removes, directly in `folder` (not below), every temporary of ours whose
/// name has a form above, that belongs to this user and that was last
/// written more than `age` ago: a file only its owner may read and write
/// (as the writers create them; a counted one of any mode, as it takes the
/// target's), or a work folder as RemoveLeftWorkFolder removes it. Links
/// are never followed nor removed. The number removed.
int RemoveStaleTemporaries(
    const std::filesystem::path& folder, std::chrono::seconds age = kStaleTemporaryAge);

} // namespace vistrel
