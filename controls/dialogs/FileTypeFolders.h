#pragma once
// The default folder of each kind of file dialog. A slideshow's own files go
// to the slideshow's folder, media of a source to the folder of the
// slideshow that uses it, everything else to the folders of the program
// settings: HDDirectory (media and temporary files), VipDirectory
// (slideshow files) and CaptureDirectory (recordings). A slideshow can have
// a recordings folder of its own, made when one is first stored for it.
//
// Kind codes: 0, 12-18, 20-29 media and temporary files; 33-42 slideshow
// files; 43 recordings; others have no folder of their own.
//
// Thread: the user-interface thread.

#include <string>

namespace vistrel {

struct ProjektInfo;

/// The default folder for the file kind `kind`, seen from `project` (a
/// slideshow, a wave project or null), else `fallback` when given. The
/// result lives in one shared buffer that every call overwrites; a kind
/// without a folder gives that buffer unchanged (the previous result, empty
/// before the first).
const std::string& GetFileTypeFolder(int kind, const ProjektInfo* project, const char* fallback);

/// Stores `folder` (null: empty) as the default folder of `kind` where
/// GetFileTypeFolder would read it back: in the settings when no slideshow
/// is involved, in the slideshow's own recordings folder for kind 43;
/// otherwise nothing.
void SetFileTypeFolder(int kind, ProjektInfo* project, const char* folder);

/// The recordings folder of `slideshow`, or null when it has none.
const char* SlideshowRecordingsFolder(const ProjektInfo* slideshow);

} // namespace vistrel
