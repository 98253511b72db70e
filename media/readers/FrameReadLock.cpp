/*
 * Builds one mutex on the first call and returns it ever after.
 */
#include "media/readers/FrameReadLock.h"

namespace vistrel {

std::mutex& FrameReadLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace vistrel
