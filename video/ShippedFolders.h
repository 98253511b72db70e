#pragma once
// The folders of files the program ships with (transition plug-ins, title
// presets): where an installed or built program finds them, and how a new
// folder of the user's is filled from them.
// Thread: the user-interface thread.

#include <filesystem>
#include <functional>

namespace vistrel {

/// The first shipped folder `name` that `holds` accepts: beside the program
/// file, in its "../share/vistrel", then `buildFolder` (the one the build
/// made; may be null). Empty when none is accepted.
std::filesystem::path FindShippedFolder(const char* name, const char* buildFolder,
    const std::function<bool(const std::filesystem::path&)>& holds);

/// `path` made absolute with its links and dot names resolved as far as it
/// exists; plainly normalised when that fails.
std::filesystem::path CanonicalFolder(const std::filesystem::path& path);

/// Copies the whole of `shipped` into `folder`, which is made when missing;
/// files already in `folder` are never replaced. False on any error.
bool CopyShippedFolder(const std::filesystem::path& shipped, const std::filesystem::path& folder);

} // namespace vistrel
