#pragma once
// Where an export writes before its output is in place: a private folder
// (mode 0700) made beside the target, so that every file a writer produces
// (a video and its wave companion, a series of bitmaps, the parts of a split
// file) is written under a name nobody else uses and is moved over the
// target's folder only when the export completed. The folder's name,
// ".<target>.vistrel-export-XXXXXX", is one of the program's temporaries
// (TemporaryNames.h), stamped and listed in the program folder as one it
// has open (OpenWorkFolders.h): a later start removes one a killed export
// left, in whatever folder. A cancelled or failed export discards the
// folder and leaves whatever was there before.
//
// Also the private scratch folder of an export (the mixed sound), made in
// the system's temporary folder.
//
// Thread: the user-interface thread.

#include <filesystem>
#include <string>

namespace vistrel {

struct ExportStaging {
    std::filesystem::path folder; ///< empty: none made
    std::filesystem::path targetFolder;
};

/// Makes the private folder beside `target` (a file path). False when it
/// cannot be made; `staging` is then empty.
bool CreateExportStaging(ExportStaging& staging, const std::string& target);
/// The path inside the folder under which the writer writes `target`.
std::string StagedPathOf(const ExportStaging& staging, const std::string& target);
/// Where a file written at `staged` (a path StagedPathOf gave) lies once
/// the export is placed: beside the private folder. Any other path is its
/// own answer. Writers that store the path of a file they wrote use it.
std::string PlacedPathOf(const std::string& staged);
/// Moves every file the writer wrote into the folder into the target's folder (over files of
/// the same names), then removes the folder. False when a move failed (the
/// files not moved are removed with the folder).
bool PublishExportStaging(ExportStaging& staging);
/// Removes the folder and everything in it.
void DiscardExportStaging(ExportStaging& staging);

/// Makes a private folder (mode 0700) in the system's temporary folder,
/// stamped and listed as the folder beside the target is; empty on failure.
std::filesystem::path CreatePrivateTempFolder();
/// Removes such a folder with all it holds, and its entry in the list.
void RemovePrivateTempFolder(const std::filesystem::path& folder);

} // namespace vistrel
