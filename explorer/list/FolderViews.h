#pragma once
// Which remembered view a location of the file list uses: the program's
// special folders (audio and video effects, transitions, takes, titles,
// borders, visuals) keep a view each, every other location shares the
// default one. A location belongs to the first special folder its path
// (with a closing separator, case ignored) contains.
//
// Thread: any.

#include "explorer/FileTypes.h"

#include <string>

namespace vistrel {

/// Indices into the list's remembered views, in the order of their ini keys.
enum FolderViewIndex : int {
    DefaultFolderView = 0,
    AfxFolderView = 1,
    IfxFolderView = 2,
    SynthFolderView = 3,
    TakesFolderView = 4,
    SlidesFolderView = 5,
    TitlesFolderView = 6,
    BorderFolderView = 7,
    ThreeDFolderView = 8,
    VisualsFolderView = 9,
};

/// The view a listing of `path` takes (looked up in the order audio
/// effects, transitions, takes, titles, video effects, visuals, borders).
int FolderViewForListing(const std::string& path, const SpecialFolders& folders);
/// The view a change of view in `path` is remembered under (looked up in
/// the order audio effects, borders, transitions, takes, titles, video
/// effects, visuals).
int FolderViewForChange(const std::string& path, const SpecialFolders& folders);

} // namespace vistrel
