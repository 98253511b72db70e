#pragma once
// Resolving the sources of a project file: each entry of a slideshow file's
// source table is matched to an open wave project or opened from disk,
// searched for in a fixed order of places, rebuilt from the media file it
// was made from, and finally asked for (Retry, Abort, Directory). Each found
// source gets the entry's index as its file table index, by which the
// object reader attaches the objects; unresolved entries leave their
// objects out.
//
// Drives: a stored folder may name a Windows drive ("D:\Photos"). Here the
// drives are the mounted volumes (desktop::MountedVolumes): a folder "with
// another drive letter" is the folder's path below its drive put below the
// root of each mounted volume in turn. For a Windows folder the part below
// the drive is what follows "X:"; for a native folder it is what follows
// the deepest mounted volume root other than "/" that holds it (the whole
// folder when only "/" does). The stored folder itself is tried first as a
// native path (a Windows folder without its drive letter).
//
// Thread: the user-interface thread; questions and file dialogs are modal.

#include "engine/projectfile/ProjectFileFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

struct ProjektInfo;

/// Set while a resolution runs: closing unused wave projects then closes
/// nothing, so that sources already open but not yet used stay.
extern bool KeepSourcesOpen;

/// The frame rate a video source is to be opened at while its entry is
/// resolved (the entry's rate when above 0.0); -1.0 outside a resolution.
extern double RequestedFrameRate;

/// The folder buffers of the import dialogs that the resolver shares with
/// them. The HD dialog folder is the setting "HDDirectory" and the media
/// dialog folder the setting "ImportDirectory1"; these hold what the
/// dialogs remember beyond them.
struct ImportDialogFolders {
    std::string rememberedHDFolder; ///< where the last HD project was found
    std::string rememberedMediaFolder; ///< where the last media file was found
    std::string dialogName; ///< the name the dialogs propose
};
ImportDialogFolders& DialogFolders();

/// Resolves the `count` entries of `table` for `project` while the file
/// `path` is read: see the head of this file. `option` is handed to every
/// open attempt with kOpenAnyPictureMode2 added. Gives the number of entries
/// that the first pass could not resolve.
int32_t ResolveFileTable(
    ProjektInfo* project, SourceEntry* table, const std::string& path, int32_t count, int32_t option);

/// Ties `source` to entry `index` of `table`: the file table index, no
/// changes, a file name, the entry's resolved mark; the entry's CD name
/// (when not empty) becomes the source's CD label; a file-backed source's
/// files become the user's.
void MarkSourceResolved(ProjektInfo* source, SourceEntry* table, int32_t index);

/// Looks for the entry's name in the program folder's "PlugIns" folder and
/// then its subfolders "Iris", "Objects", "Random", "Slides", "Symmetry" and
/// "Wipe". The source, or null.
ProjektInfo* FindSourceInPlugInFolders(const SourceEntry& entry, ProjektInfo* project, bool share);

/// Opens the entry's media file (its media folder on each drive in turn)
/// and repeats the entry's processing history on it. `complete` becomes 0
/// when a step could not be repeated (the result is then null). A source
/// found at the stored media folder without a history is not taken.
ProjektInfo* RebuildSourceFromMedia(
    const SourceEntry& entry, ProjektInfo* project, bool share, int& complete);

/// The string id of the file-dialog filter for the extension of `name`.
long FilterForExtension(const std::string& name);

/// `folder` (native or Windows form) below the root of each mounted volume
/// in turn, native, in the order of the drives.
std::vector<std::string> FolderOnEachDrive(const std::string& folder);

/// Replaces the mounted volumes with `roots` as the drives that
/// FolderOnEachDrive tries (for tests: a medium inserted is a root added);
/// nothing puts the mounted volumes back.
void SetDriveRootsForTests(std::optional<std::vector<std::string>> roots);

} // namespace vistrel
