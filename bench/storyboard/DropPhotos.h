#pragma once
// The 50 photos the drop and long-use benchmarks drop from the file manager.

#include <filesystem>

namespace vistrel::bench {

/// Makes the 50 photos in the data folder's "drops" when missing (five
/// plasma fields, each laid ten times under its own name, so each file is
/// its own source in the slideshow) and sets `folder` to it; false when one
/// could not be made, which is said on standard error and in the table as
/// the whole of `benchmark` not run.
bool MakeDropPhotos(std::filesystem::path& folder, const char* benchmark);

} // namespace vistrel::bench
