#pragma once
// The help pictures of the file manager's bookmark buttons
// ("Bitmaps/Help/<name>.jpg", 320 x 240): a picture per special folder
// with room below for the text the program lays over it.

#include <filesystem>

namespace skin {

/// Writes every help picture into `root`/Help; false when one could not be
/// written.
bool DrawHelpPictures(const std::filesystem::path& root);

} // namespace skin
