#pragma once
// Opening a media file as the source project of a slideshow, or finding the
// open project that already stands for it; the object colour derived from a
// file name; and the small path helpers these searches use.
//
// Paths are native with '/'; comparisons of paths and names ignore case, as
// the program's own files may name a file with another case.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

struct ProjektInfo;

/// Kinds of FindProjektByPath.
constexpr int32_t kSearchWaveProjekts = 0x1;
constexpr int32_t kSearchSlideshows = 0x2;

/// The source project for the media file `path`: an open project that stands
/// for it (with `mayReuse`), a WAVE file opened in place as a wave project
/// (its files belong to the user), the HD project that holds the decoded
/// sound of a compressed file in the import folder, or a new project
/// imported from the file. `slideshow` (may be null) is the slideshow the
/// source goes into: its tempo is handed on so that loops match it.
/// `importKind` and `importOption` are handed to the import as its picture
/// and audio options; `importFlag` is kept for the callers and not used.
/// Null when nothing could be opened (the import reports its own errors).
ProjektInfo* OpenFileAsProjekt(const std::string& path, int32_t importFlag, ProjektInfo* slideshow,
    bool mayReuse, int32_t importOption, int32_t importKind);

/// Splits `path` and calls LoadMediaFileFrom.
ProjektInfo* LoadMediaFile(
    const std::string& path, ProjektInfo* slideshow, bool mayReuse, int32_t importKind);

/// Opens the file `name` in `folder` for `slideshow` and prepares the source
/// for insertion: it has a file name, the program's file-name colour becomes
/// ColorFromFileName of `name`, its marked range covers the whole source and
/// its tempo becomes the slideshow's. When the source's name differs from
/// `name`, an open wave project that bears `name` is closed. Null when the
/// file cannot be opened.
ProjektInfo* LoadMediaFileFrom(std::string_view folder, std::string_view name, ProjektInfo* slideshow,
    bool mayReuse, int32_t importKind);

/// False for the types whose every insertion needs a project of its own
/// (MIDI 48, title 111, CD track 117, title preset 202); true otherwise.
bool MayReuseOpenProjekt(int32_t typeId);

/// The open project that stands for a file: the project with this folder
/// and name, else the wave project whose media file is `path`, else (for a
/// file on a CD-ROM) the wave project whose media file is the import folder
/// joined with `name`.
ProjektInfo* FindOpenProjektForFileParts(
    const std::string& path, std::string_view name, std::string_view folder, bool onCd);
/// The same, splitting `path` and testing whether it lies on a CD-ROM.
ProjektInfo* FindOpenProjektForFile(const std::string& path);

/// The first open project whose folder and name equal `folder` and `name`;
/// kSearchWaveProjekts searches the wave projects first, kSearchSlideshows
/// the slideshows.
ProjektInfo* FindProjektByPath(std::string_view name, std::string_view folder, int32_t kinds);

/// 0 when BuildPath(folder1, name1) equals BuildPath(folder2, name2) without
/// regard to case, else non-zero (the order of the two, as strcmp).
int ProjektPathsEqual(
    std::string_view name1, std::string_view folder1, std::string_view name2, std::string_view folder2);

/// The first wave project whose media file is `path` (case ignored), or null.
ProjektInfo* FindProjektByMediaFile(std::string_view path);

/// The wave project holding the soundtrack of the video file `videoPath`,
/// open already or opened from its HD project file: tried are the path with
/// the extension ".HDP", the import folder joined with that name, and the
/// path without its last five characters with ".HDP". A project counts only
/// when it holds a video's soundtrack and its soundtrack path names the same
/// file as `videoPath`, or a file of that name that is gone (the video was
/// moved; a video of that name elsewhere that still exists has a sound of
/// its own); a project opened for a candidate that does not count is closed
/// again. Null when none counts.
ProjektInfo* FindSoundtrackProjekt(const std::string& videoPath);

/// The first slideshow holding an object whose source is `project`.
ProjektInfo* FindProjektUsingSource(const ProjektInfo* project);

/// The slideshow whose frame window or view is `window`, or null.
ProjektInfo* FindProjektByWindow(const void* window);

/// True when `project` is in the slideshow list, or in the wave-project list.
bool IsVirtualProjekt(const ProjektInfo* project);
bool IsWaveProjekt(const ProjektInfo* project);

/// True when `project` has a view and is not the hidden clipboard slideshow
/// "VirtClip"; false for null.
bool IsVisibleSlideshow(const ProjektInfo* project);

/// An object colour (0x00BBGGRR) computed from the letters of the file name
/// of `path` without folder and extension.
uint32_t ColorFromFileName(std::string_view path);

/// The file-name colour of the media file loaded last (LoadMediaFileFrom),
/// which new objects take; 0 before the first.
uint32_t LastFileNameColour();

/// The name of the last component of `path` after trailing separators are
/// removed; each negative `depth` step cuts one component more first (-1:
/// the parent folder's name). A path without separator is copied whole.
/// False for an empty path.
bool LastFolderName(std::string_view path, std::string& out, int depth);
/// LastFolderName of the folder part of `path` (its file name removed).
bool GetParentFolderName(std::string_view path, std::string& out, int depth);
/// For a ".syn" file its own name; otherwise the name of its folder.
bool GetSourceFolderName(std::string_view path, std::string& out);
/// True when `path` is the root of a mounted file system.
bool IsDriveRoot(const std::string& path);
/// True when the folder `path` exists or could be made, with its parents.
bool MakeFolderPath(const std::string& path);
/// True when `path` lies on a mounted CD or DVD (an ISO 9660 or UDF file
/// system); never for an "ftp://" address.
bool IsCdRomPath(const std::string& path);

} // namespace vistrel
