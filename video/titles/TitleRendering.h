#pragma once
// Turns a title's rich text into the title project's picture and alpha
// plane: the text is laid out in a scratch document, drawn with Qt's text
// rendering once in its own colours over the key background and once in one
// colour as a mask, enlarged by the margins of the title effects, given its
// shadow, outline and depth, and its alpha plane is made from the mask. The
// frame renderer places and blends the stored picture; rendering happens
// when a title is loaded, edited, given a preset or the frame size changes,
// never per frame.
// Thread: the user-interface thread.

#include <cstdint>

class QTextDocument;

namespace vistrel {

struct PlayListEntry;

/// The formatting rectangle of the scratch layout, in pixels: it stands for
/// the whole frame (a text as wide as the rectangle fills the frame width).
constexpr int32_t kTitleLayoutWidth = 640;
constexpr int32_t kTitleLayoutHeight = 480;

/// Renders the title of `object` (a title object with a record) for a frame
/// of `frameWidth` x `frameHeight` (0 or less: the monitor's picture size)
/// into its title project: a 24-bit picture over the key background and an
/// 8-bit alpha plane. `scratch` is loaded with the title's text and changed
/// (blank lines removed, spaces appended); reload it before using it again.
/// Returns 1 when a picture was made; 0 when the text is empty or blank
/// (the project then has no picture) or memory runs out ("Not enough memory
/// to create bitmap." is shown). Sets the record's rendered size.
int32_t RenderTitleToDIB(QTextDocument& scratch, PlayListEntry* object, int32_t frameWidth, int32_t frameHeight);

/// Replaces the title project's picture and alpha plane by copies scaled to
/// half their width (integer division), of the same height. Nothing changes
/// when memory runs out.
void HalveTitlePicture(PlayListEntry* object);

} // namespace vistrel
