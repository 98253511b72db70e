#pragma once
// The pictures of the file list's rows that have no thumbnail: one simple
// glyph per group of row kinds and file types, drawn in the skin's colours
// (a folder, a picture, a sound, a video, a project, any other file, a
// drive or a named root).
//
// Thread: the user-interface thread (pixmaps).

#include <QPixmap>
#include <QSize>

namespace vistrel {

enum class ListIconGroup { Folder, Picture, Sound, Video, Project, File, Drive };

/// The group of a row of `kind` whose file has list type `type` (-1 for
/// rows that are no files).
ListIconGroup ListIconGroupOf(int kind, int type);

/// The glyph of `group` centred in a transparent pixmap of `size`.
QPixmap DrawListIcon(ListIconGroup group, QSize size);

} // namespace vistrel
