#include "platform/OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

bool MakeFileOwnerOnly(const std::filesystem::path& path)
{
    // O_NOFOLLOW: a link planted at the name is never followed to another
    // file whose mode would change.
    int const fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool const ok = ::fchmod(fd, 0600) == 0;
    return (::close(fd) == 0) && ok;
}

}  // namespace vistrel
