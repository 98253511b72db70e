#pragma once
// What the whole-program tests of the main road share: dropping files on the
// arranger view as a file manager does, reading a sound file as sox reads
// it, and the offline mix a playback or an export must equal.

#include <cstdint>
#include <string>
#include <vector>

namespace shell {
class CRud4View;
}
namespace vistrel {
struct ProjektInfo;
}

namespace vistrel::testing {

/// Drops `paths` onto the middle of the arranger view as a file manager does:
/// a drag entering, then the drop. False when either is refused.
bool DropFiles(shell::CRud4View& view, const std::vector<std::string>& paths);

/// The 16-bit stereo samples of a sound file as sox reads them; empty when
/// sox cannot read it.
std::vector<int16_t> SoxSamples(const std::string& path);

/// The offline mix of [from, to) of the slideshow through the arrangement
/// mixer, in buffers of 4096 frames. The mixer plays the project's marked
/// range: [from, to) is marked while it mixes and the mark given back
/// after; the mixer's read pointers are released. Empty when a buffer
/// fails.
std::vector<int16_t> OfflineMix(ProjektInfo* project, int32_t from, int32_t to);

}  // namespace vistrel::testing
