#pragma once
// The fixed row images of the file list by list type (the position of a
// file's extension in the known-extension string, FileTypes.h), which list
// types get a thumbnail in Large icons view, and the side pictures of
// effect and title files.
//
// Thread: any.

#include <string>

namespace vistrel {

/// The image of a list type in the small and the fixed large image lists.
int ImageForListType(int type);

/// Whether files of `type` get a thumbnail in Large icons view: ".wav" (0),
/// the video and picture types (35..127), ".vfx" (139), ".tfx" (155),
/// ".syn" (179), ".tak" (187) and the effect files (188..199).
bool IsThumbnailListType(int type);

/// Whether `type` is shown by a side picture in the folder "Icons" beside
/// it: ".vis" (97), ".vfx" (139), ".tfx" (155), ".syn" (179) and 188..199.
bool HasSidePicture(int type);

/// `path` with `folder` inserted after the file's folder and the extension
/// replaced: for "/a/b/Fade.vfx", "Icons" and "jpg" it is
/// "/a/b/Icons/Fade.jpg". Windows-shaped paths keep their '\'.
std::string MakeSidePath(const std::string& path, const std::string& folder, const std::string& extension);

} // namespace vistrel
