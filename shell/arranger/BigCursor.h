#pragma once
// The drag image of the storyboard: the picture that follows the mouse
// while a slide or a file is dragged over the storyboard. It is built from
// the skin's drag picture at the size of the image's rectangle (the four
// pixel columns at either side kept, the middle stretched) and is kept
// inside the storyboard's area of the view.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <QImage>

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// The key colour of the storyboard's drag image (magenta): pixels of it
/// show what lies beneath the image.
constexpr int64_t kDragImageKey = 0xFF00FF;

/// `picture` drawn at `width` x `height` in three parts: its left four
/// columns, its middle (stretched smoothly) and its right four columns;
/// pixels of the colour `key` (0xRRGGBB; -1 none) become transparent. A
/// null image for an empty picture or size.
QImage BuildDragImage(const QImage& picture, int width, int height, int64_t key = -1);

/// The storyboard's area of the view: the left, top and width of the first
/// track's current view down to the bottom of the last track's; (0, 0,
/// 1024, 768) for a project that is no slideshow or has no view.
win::RECT StoryboardArea(const ProjektInfo* project);

/// `rect` moved, at its size, into `area`: right when its left lies left of
/// the area, down when its top lies above it, left when its right lies
/// right of it, up when its bottom lies below it (in that order).
win::RECT MoveIntoArea(win::RECT rect, const win::RECT& area);

} // namespace vistrel
