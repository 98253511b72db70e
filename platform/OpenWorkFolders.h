#pragma once
// The work folders the program has open, listed in the program folder.
// An export writes beside its film, in whatever folder the user chose; a
// killed export leaves its work folder there, where no sweep of the
// program's own folders finds it. So a writer lists the folder before it
// makes it (an entry in "Open work folders" in the program folder, one file
// each, named by the folder's six letters and holding its path) and
// clears the entry once the folder is published or removed. At start the
// program removes the listed folders a killed run left, as the sweep
// removes a work folder (StaleTemporaries.h): old, stamped, this user's.
//
// Thread: any; each folder's entry is its own file.

#include <chrono>
#include <filesystem>
#include <string>

namespace vistrel {

/// The folder of the entries: "Open work folders" in the program folder.
std::filesystem::path OpenWorkFoldersList();

/// Makes a work folder "<parent>/<prefix>XXXXXX" (WorkFolders.h), listed
/// first. Empty on failure. Where the list cannot be written the folder is
/// made all the same, unlisted.
std::filesystem::path MakeListedWorkFolder(const std::filesystem::path& parent, const std::string& prefix);

/// Clears the entry of `folder` (its writer published or removed it).
void ForgetListedWorkFolder(const std::filesystem::path& folder);

/// Removes `folder` with all it holds, then its entry.
void RemoveListedWorkFolder(const std::filesystem::path& folder);

/// At start: removes each listed folder that a killed run left (as
/// RemoveLeftWorkFolder does) and the entries of those gone; an entry
/// stays while its folder is young (another running copy of the program
/// may be writing there). The number of folders removed.
int RemoveLeftListedWorkFolders(std::chrono::seconds age);

} // namespace vistrel
