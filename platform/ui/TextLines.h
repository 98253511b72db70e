#pragma once
// Lines of a multi-line text as a window measures and paints them one by
// one: line k is what lies between the k-th and the (k+1)-th line break.
//
// Thread: any.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

/// Line `line` (counted from 0) of `text`, without its line break and cut to
/// `bufferChars` - 1 characters (on a character boundary), as a buffer of
/// that size holds it; a "\r" before the break is left out. Empty for a line
/// the text does not have or a buffer of size 0.
std::string GetTextLine(std::string_view text, int line, size_t bufferChars = 512);

}  // namespace ui
