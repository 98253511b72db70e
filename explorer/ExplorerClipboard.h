#pragma once
// The clipboard data with which the explorer exchanges files with the
// desktop and with itself.
//
// A cut or copy of explorer items puts three forms of the same list:
// - the file list of every program ("text/uri-list");
// - the cut-or-copy list of the desktop's file managers
//   ("x-special/gnome-copied-files": "cut" or "copy", then the URLs);
// - a DROPFILES block (kDropFilesMimeType): offset of the names 20, point
//   x and y, non-client flag 0, wide flag 1, then the names in UTF-16, each
//   ended by one zero character and the list by one more. The explorer
//   marks its own cut and copy in the point: x = kCutMarker or
//   kCopyMarker, y = the kind of the first item; any other x is a plain
//   drop.
// One file offered alone (an exported file) also goes as the program's
// registered format "FileName": a 261-byte block holding one path.
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QMimeData;

namespace vistrel {

/// The clipboard markers of the explorer's own cut and copy (persisted in
/// clipboard data; never renumbered).
constexpr uint32_t kCutMarker = 0x4071996;
constexpr uint32_t kCopyMarker = 0x1081966;

/// The MIME type that carries DROPFILES blocks.
extern const char* const kDropFilesMimeType;

/// The MIME type of the registered clipboard format "FileName".
QString FileNameMimeType();

/// The DROPFILES block of `paths` with the point (`x`, `y`); empty for an
/// empty list.
std::vector<uint8_t> BuildDropFiles(const std::vector<std::string>& paths, uint32_t x, uint32_t y);

/// Puts `items` on the clipboard as a copy (`copy`) or a cut of the
/// explorer, in the three forms above. False for an empty list.
bool PutPathsOnClipboard(const std::vector<xAppPath>& items, bool copy);

/// Adds the "FileName" block of `path` (cut to 260 bytes) and a one-name
/// DROPFILES block (point 0, 0) to `data`.
void AddFileToDataSource(const std::string& path, QMimeData& data);

/// Offers one file on the clipboard: `AddFileToDataSource`, the file list
/// of every program, and the copy marker of the file managers.
void PutFileOnClipboard(const std::string& path);

} // namespace vistrel
