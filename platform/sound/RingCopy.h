#pragma once
// Copying into a looping output ring: the bytes go in from `offset` (taken
// modulo the ring's size) and wrap round at its end. Both ring outputs, the
// device's and the simulated one, fill their rings this way.
//
// Thread: the caller holds the ring's lock.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vistrel::sound {

inline void CopyIntoRing(std::vector<uint8_t>& ring, int32_t offset, const void* data, int32_t bytes)
{
    if (ring.empty() || bytes <= 0)
        return;
    auto const* from = static_cast<const uint8_t*>(data);
    size_t at = size_t(offset) % ring.size();
    for (int32_t done = 0; done < bytes;) {
        size_t const n = std::min(size_t(bytes - done), ring.size() - at);
        std::memcpy(ring.data() + at, from + done, n);
        done += int32_t(n);
        at = (at + n) % ring.size();
    }
}

}  // namespace vistrel::sound
