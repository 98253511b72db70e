#include "platform/AtomicWrite.h"

#include "platform/TemporaryNames.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

// The process's file mode mask, read without changing it (umask() would
// change it for every thread for a moment).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

TemporaryCreatedObserver s_temporaryCreated = nullptr;

}  // namespace

void SetTemporaryCreatedObserver(TemporaryCreatedObserver observer) { s_temporaryCreated = observer; }

int CreateOpenTemporaryBeside(const std::filesystem::path& target, std::filesystem::path* temporary)
{
    std::filesystem::path const folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string name = (folder / TemporaryNameBeside(target.filename().string(), "XXXXXX")).string();
    int const fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    *temporary = name;
    if (s_temporaryCreated)
        s_temporaryCreated(*temporary);
    return fd;
}

std::filesystem::path CreateTemporaryBeside(const std::filesystem::path& target)
{
    std::filesystem::path temporary;
    int const fd = CreateOpenTemporaryBeside(target, &temporary);
    if (fd < 0)
        return {};
    ::close(fd);
    return temporary;
}

bool ReplaceWithTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target)
{
    bool ok = false;
    int const fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat old {};
        mode_t mode = 0;
        if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            mode = old.st_mode & 07777;
        } else {
            mode = 0666 & ~CurrentUmask();
        }
        // Owner-only (as the start-up sweep takes a left temporary) until
        // the last moment: the flush, which may take long, comes first.
        ok = ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
        ok = (::close(fd) == 0) && ok;
    }
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    std::filesystem::path const folder = target.has_parent_path() ? target.parent_path() : ".";
    int const dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes)
{
    static std::atomic<unsigned> counter { 0 };
    std::filesystem::path const folder = target.has_parent_path() ? target.parent_path() : ".";

    // O_EXCL with a name unique to this process and call: two writers never
    // share a temporary file, and a stale one from a crash is never reused.
    int fd = -1;
    std::filesystem::path temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder
            / TemporaryNameBeside(target.filename().string(),
                std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    struct stat old {};
    bool ok = true;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

}  // namespace vistrel
