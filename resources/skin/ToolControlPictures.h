#pragma once
// The pictures of the tool dialogs' controls in the default skin: the
// bitmap faders' tracks and thumbs, the tool buttons (a 75 x 18 push button,
// a "to start" symbol button, the keyed spin arrows), the capture dialog's
// peak meter (off and lit) and the restoration page's colour chart. They
// are written into the "Bitmaps" folder itself, where the dialogs name them
// ("Bitmaps\\ZRFader_Thumb.bmp").

#include <filesystem>

namespace skin {

/// Draws and saves every picture; false when one could not be written.
bool DrawToolControlPictures(const std::filesystem::path& root);

}  // namespace skin
