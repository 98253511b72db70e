#pragma once
// The process-wide lock around AVI frame decoding: one AVI frame is decoded
// at a time across all AVI readers.

#include <mutex>

namespace vistrel {

std::mutex& FrameReadLock();

} // namespace vistrel
