#pragma once
// The process-wide "keep processing" flag: long loops over sample data run
// only while it is non-zero. A cancel of the progress display and the end of
// playback clear it; the BPM Finder and playback starts set it. Any thread
// may read or write it.

#include <atomic>
#include <cstdint>

namespace vistrel {

inline std::atomic<int32_t> KeepProcessing{1};

} // namespace vistrel
