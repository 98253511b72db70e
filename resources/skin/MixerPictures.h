#pragma once
// The pictures of the mixer window's built-in look ("ms_*.bmp"): the strip
// slot and master section in their normal and lit states, the fader
// handles, the link and close buttons and the scroll bar pieces.

#include <filesystem>

namespace skin {

/// Draws every mixer picture into `folder`; false when one cannot be written.
bool DrawMixerPictures(const std::filesystem::path& folder);

}  // namespace skin
