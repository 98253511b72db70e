#pragma once
// The folder picker for one folder setting: the picker starts in the
// folder the buffer holds and, on OK, leaves the chosen folder there.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

/// Runs the folder picker titled by string `titleId` ("Path :" beside the
/// folder, "OK" on its button) from the folder in `folder`. 1 when the user
/// chose a folder (then in `folder`), 0 on cancel (`folder` unchanged).
int BrowseForFolder(uint32_t titleId, std::string& folder);

} // namespace vistrel
