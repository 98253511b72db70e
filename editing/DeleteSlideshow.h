#pragma once
// Deleting a slideshow file together with the media and HD project files
// it uses. Before anything is deleted the files are sorted into those only
// this slideshow uses and those another slideshow of its folder also uses;
// the "Delete slideshow" question lists every file each answer deletes,
// and only existing regular files that were listed are deleted. Pictures
// are never offered.
//
// Thread: the user-interface thread.

#include "editing/SortStringArray.h"

#include <string>
#include <vector>

namespace vistrel {

/// The files that go with `path` by its extension: ".hdp" its ".wav" and
/// ".h0", ".wav" itself and its ".h0", ".avi" its ".avd"; none for others.
std::vector<std::string> CompanionFileNames(const std::string& path);

/// The slideshow files ("*.dsq", without regard to case) of `folder`
/// whose name is not `exclude`, appended to `list` as names without the
/// folder; with `recurse` those of every sub-folder too (with the
/// sub-folder's path before the name).
void FindSlideshowFiles(CSortStringArray& list, const std::string& folder, bool recurse, const std::string& exclude);

/// Moves every entry of `own` that `other` contains into `shared`; true
/// when some moved, or else when some entry of `other` is already shared.
bool ListContainsAnyOf(CSortStringArray& own, const CSortStringArray& other, CSortStringArray& shared);

/// What deleting the slideshow at `path` offers: the files only it uses,
/// those another slideshow of its folder uses too (each with its companion
/// files; only existing files not on a CD), and those other slideshows.
struct SlideshowFiles {
    CSortStringArray own;
    CSortStringArray shared;
    CSortStringArray others;
};
SlideshowFiles AnalyseSlideshowFiles(const std::string& path);

/// The lines the question lists: the own files, then the shared ones, each
/// after the mark "(shared) ".
std::vector<std::string> DeleteQuestionLines(const SlideshowFiles& files);

/// Deletes the slideshow at `path` with the files the user chooses in the
/// "Delete slideshow" question. 0 when refused (on a CD: message 253; open
/// in the program: message 252), else 1 (also when the user cancels).
int DeleteSlideshowFile(const std::string& path);

} // namespace vistrel
