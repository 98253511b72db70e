#pragma once
// Opening files: the entry that turns any file path into an open project
// (slideshows, hard-disk projects, WAVE files, compressed audio, video,
// pictures and the other importable media), reusing projects that are open
// already; the loading of slideshows from the file dialog and the file
// manager, which replaces an untouched single project; the folder and name
// split the file dialogs remember; and the CD volume label of a project's
// source.
//
// A file that cannot be opened (missing, of no kind that can be opened, or
// failing to load) is reported and leaves every open project as it was.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {
struct ProjektInfo;
}

namespace shell {

/// Option bit of OpenAnyFile: a picture is imported in mode 2.
constexpr int32_t kOpenPictureMode2 = 0x4;

/// Flags of OpenSlideshowDialog and OpenSlideshowCommand.
constexpr int32_t kSlideshowDialogFilterB = 0x1; ///< filter string 1856
constexpr int32_t kSlideshowDialogKeepOpen = 0x2; ///< filter string 1891; the open projects stay

/// The file name (with extension) that the last split stored; the slideshow
/// file dialogs propose it.
std::string& CurrentFileName();
/// CurrentFileName as the slideshow file dialogs start with it: emptied
/// first when it names no slideshow (a photo, a tune or a title preset
/// stored as it was imported, also while a slideshow's sources were opened).
std::string& SlideshowDialogName();

/// Splits `path` into its folder (with the closing '/') and its name with
/// extension; an omitted output is skipped. A bare file name gives an empty
/// folder.
void SplitFolderAndName(const std::string& path, std::string* folder, std::string* name);
/// SplitFolderAndName.
void GetFolderAndName(const std::string& path, std::string* folder, std::string* name);

/// The project that opening a slideshow may replace: the only open project
/// when it is no slideshow, or a slideshow none of whose objects lacks the
/// mark 0x2000000 (an untouched new slideshow has no objects). Null
/// otherwise.
vistrel::ProjektInfo* GetReusableSingleProject();

/// Opens `path` as a project, by its file type (see the .cpp for the cases):
/// `loadFlag` goes to the loaders as their window flag; with `report` a
/// missing file is reported; with `importWave` a WAVE file is imported
/// into a new project instead of being opened in place; `target` is the
/// slideshow an import is meant for (its tempo adapts loops); with `reuse`
/// an open project with this folder and name, or the wave project made from
/// this media file, is given back; `tempoHint` (0: none) is handed to
/// imports; `options` bit kOpenPictureMode2 imports pictures in mode 2.
/// A file of no known kind shows "Bad file format!" with its name. Null when
/// nothing was opened; no open project is changed then.
vistrel::ProjektInfo* OpenAnyFile(const std::string& path, int32_t loadFlag, bool report, bool importWave,
    vistrel::ProjektInfo* target, bool reuse, float tempoHint, int32_t options);

/// The "Load slideshow..." dialog: loads the chosen slideshow (".DSQ" is
/// added to a name without extension). Unless `flags` has
/// kSlideshowDialogKeepOpen, an untouched single project is closed once the
/// new slideshow has loaded; while playback runs such a project is not
/// replaced and nothing is loaded. Null when cancelled, refused or failed.
vistrel::ProjektInfo* OpenSlideshowDialog(int32_t flags);

/// The document commands' entry to OpenSlideshowDialog; in the disc
/// workspace the disc's edit tab is hidden around the dialog.
vistrel::ProjektInfo* OpenSlideshowCommand(int32_t flags);

/// Loads the slideshow `path` for the file manager: an untouched single
/// project is closed once the slideshow has loaded (playback is stopped
/// first); the slideshow folder setting stays as it was while the current
/// file name becomes the file's. Null on failure, nothing closed then.
vistrel::ProjektInfo* OpenSlideshow(const std::string& path);

/// Makes OpenAnyFile the engine's file opener (the one the search for a
/// slideshow's sources uses); false gives the engine its own back.
void InstallFileOpener(bool install);

/// When the folder of `project`, or else (for a file-backed first track)
/// its source file, lies on a mounted optical disc, stores the disc's
/// volume label as the project's CD label; otherwise the label is left.
void ReadCdVolumeLabel(vistrel::ProjektInfo* project);

} // namespace shell
