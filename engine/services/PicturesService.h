#pragma once
// What the engine needs of the picture subsystem.

#include <cstddef>

namespace vistrel {

/// What the engine needs of the picture subsystem. Until that subsystem
/// registers its own, the default below clears memory with a plain memset.
/// Thread: any (counted allocation calls it from every thread).
class PicturesService {
public:
    virtual ~PicturesService() = default;
    /// Clears `bytes` bytes at `address`; used for the cleared memory types
    /// of counted allocation and for new play-list entries.
    virtual void FastMemZero(void* address, size_t bytes);
};

/// The registered service, or the default.
PicturesService& Pictures();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterPicturesService(PicturesService* service);

} // namespace vistrel
