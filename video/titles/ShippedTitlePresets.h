#pragma once
// The title presets the program ships with, so that a new user's first title
// has a look to start from: a centred title ("_design1.tpt", the one a new
// title takes), a lower third and an outlined title. They are written into
// the program's own title folder the first time it is listed without any
// title file in it; a folder the user chose, or one holding title files, is
// left alone.
// Thread: the user-interface thread.

#include <string>

namespace vistrel {

/// When `folder` is the program folder's own "Titles" folder and holds no
/// ".tpt" or ".rtf" file, writes the shipped presets into it (creating it).
/// Once per folder and process; true when it wrote any.
bool FillTitleFolder(const std::string& folder);

} // namespace vistrel
