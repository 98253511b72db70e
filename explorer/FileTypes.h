#pragma once
// The file list's media knowledge: the known extensions and the list type
// of a file, the file patterns of ordinary and special folders, which
// sub-folders and files a listing shows, and the name shown in column 0.
//
// Thread: any.

#include <string>

namespace vistrel {

/// Every extension the list knows, dotted, in list-type order.
extern const char* const kKnownExtensions;
/// The pattern of every ordinary folder: the media files.
extern const char* const kMediaPattern;

/// The program's special folders (section "Paths" of the ini file), each
/// ending in its separator; an empty one matches nothing.
struct SpecialFolders {
    std::string audioEffects; ///< "AFXDirectory"
    std::string videoEffects; ///< "IFXDirectory"
    std::string takes; ///< "TakeDirectory"
    std::string transitions; ///< "SlideDirectory"
    std::string titles; ///< "TitleDirectory"
    std::string borders; ///< "BorderDirectory"
    std::string visuals; ///< "VisualsDirectory"
};

/// The position of the lower-cased extension (from the last '.', the whole
/// name without one) in `kKnownExtensions`; -1 when absent. A prefix of a
/// known extension matches (".mp" gives 4). A kind the program reads that
/// the string lacks (".png", ".mp4", ".mkv", ".webm", ".ogg", ".flac" ...)
/// takes the type of the first member of its group: ".bmp" for pictures,
/// ".avi" for video, ".mp3" for sound, ".mid" for MIDI.
int GetFileTypeCode(const std::string& name);

/// The pattern of `folder`: that of the first special folder equal to it
/// (case ignored), else the media pattern.
std::string GetFolderPattern(const std::string& folder, const SpecialFolders& folders);

/// False for the preview and icon sub-folders beside presets.
bool IsSubfolderShown(const std::string& parent, const std::string& name, const SpecialFolders& folders);
/// In the titles folder only title texts and presets (and nothing in an
/// icons folder); elsewhere every file but the wave files that hold a
/// video's soundtrack (IsLinkedWaveFile).
bool IsFileShown(const std::string& folder, const std::string& name, const SpecialFolders& folders);
/// Whether the ".wav" file `name` of `folder` is the sound of a video: an
/// HD project of the same base name beside it (".hdp") names a video file
/// that still exists.
bool IsLinkedWaveFile(const std::string& folder, const std::string& name);

/// The text before and after the last '.'; without one the whole name and
/// an empty extension.
void SplitNameAndExtension(const std::string& name, std::string& base, std::string& extension);

/// Column 0 of a file: without its extension in Details view (mode 0); in
/// the other views only title presets, takes and effect presets lose it.
std::string GetDisplayName(const std::string& name, int viewMode);

} // namespace vistrel
