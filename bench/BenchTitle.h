#pragma once
// The title of the title benchmarks: a three-line title preset with outline
// and shadow, written by the program's preset writer, and placed on a
// slideshow as inserting a title file does.

#include <cstdint>
#include <filesystem>
#include <string>

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;
}

namespace vistrel::bench {

/// Writes the preset to `path`: `layout` 0 still, 32 rolling upwards.
/// Returns the path.
std::string WriteBenchTitlePreset(const std::filesystem::path& path, int32_t layout);

/// The track of `show` the title editor puts a new title file on.
int32_t BenchTitleTrack(const ProjektInfo* show, const std::string& path);

/// The title file `path` placed on `track` of `show` from its start to `end`
/// (samples), as the title editor inserts a title file, its title loaded;
/// null when it could not be placed.
PlayListEntry* PlaceBenchTitle(ProjektInfo* show, const std::string& path, int32_t track, int32_t end);

} // namespace vistrel::bench
