#pragma once
// The rules of the folder picker that need no window: its option word, its
// filter list, how many extra rows it shows, where it opens, the completion
// of a typed folder name, and what a typed folder text leads to when it is
// accepted (OK) or entered (Enter).
//
// Paths are native with '/'; a relative text is taken in the picker's
// current folder.
//
// Thread: any.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

/// Option bits of the folder picker.
enum DirDialogOption : uint32_t {
    kDirShowFolderEdit = 0x1, ///< the folder edit row, with the focus
    kDirKeepFileType = 0x2, ///< the file-type row
    kDirExtraRow = 0x4, ///< a label and an edit whose text is returned
    kDirInfoLine1 = 0x8,
    kDirInfoLine2 = 0x10,
    kDirInfoFreeSpace = 0x20, ///< the information lines show the free space
    kDirFreeSpaceKb = 0x40,
    kDirFreeSpaceMb = 0x80,
    kDirMultiSelect = 0x4000,
    kDirCreateStart = 0x8000, ///< create the start folder before opening
};

/// The option word as the picker keeps it: 0x80 implies 0x40, 0x40 implies
/// 0x20, 0x20 and 0x10 imply 8; only the bits 0x00FF and 0xC000 remain.
uint32_t NormalizeDirOptions(uint32_t options);

/// "Show Folders Only|.|" followed by `filters`, or by
/// "All Files (*.*)|*.*||" when there are none.
std::string DirDialogFilter(const char* filters);

/// One row for each of the options 0x2, 0x1, 0x4, 0x8 and 0x10.
int DirExtraRowCount(uint32_t options);

/// The folder the picker opens at: `start`, cut at its last '/' until
/// FolderExists holds; empty (the picker's default) when no '/' is left at
/// position 1 or later.
std::string DirStartFolder(std::string start);

/// The folder name completing `typedPart` (the name being typed): a name
/// without blanks and without lower-case letters is first shown with only
/// its first letter in capitals; then, when the last typed character and
/// the name's character at that place differ, the whole name turns upper
/// case for an upper-case typed character, else lower case.
std::string CompletedFolderName(const std::string& typedPart, std::string name);

/// The completion of `text` (the whole folder edit text, caret at its end):
/// the first, in sorted order, of the folders whose name begins with the
/// part after the last '/' or ':' (letters compared without case, as the
/// folder is searched); nothing when that part is empty, the folder cannot
/// be read or none matches. `selectFrom` is where the added part begins.
struct FolderCompletion {
    std::string text;
    int selectFrom = 0;
};
std::optional<FolderCompletion> CompleteFolderText(const std::string& text, const std::string& currentFolder);

/// `text` as a path: as it is when absolute, else below `currentFolder`.
std::string ResolveFolderText(const std::string& text, const std::string& currentFolder);

/// What a typed folder text leads to.
enum class FolderVerdict {
    Accept, ///< OK: the picker may close
    Navigate, ///< Enter: only change to the folder
    InvalidDrive, ///< "The drive is invalid."
    NotAFolder, ///< "This is not a valid folder."
    AskCreate, ///< missing: ask whether to create it
    IsFile, ///< "This is a file not a directory."
};

/// The verdict on `text` when OK is pressed (`enter` false) or Enter in the
/// folder edit (`enter` true). Drive letters do not exist here: a text
/// beginning with a letter and a colon names a drive that does not exist.
FolderVerdict JudgeFolderText(const std::string& text, const std::string& currentFolder, bool enter);

/// The message of `verdict` for the text `text` ("<text>\nThe drive is
/// invalid." and so on); the creation question for AskCreate.
std::string FolderVerdictMessage(FolderVerdict verdict, const std::string& text);

/// The message when creating `path` failed, by the kind of file system that
/// holds it: removable media, a network share, an optical disc, else the
/// general text (the Enter variant of the general text when `enter`).
std::string FolderCreationFailureMessage(const std::string& path, bool enter);

/// True when both texts are the same, letters compared without case.
bool SameTextNoCase(const std::string& a, const std::string& b);

} // namespace vistrel
