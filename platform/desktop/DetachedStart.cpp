#include "platform/desktop/DetachedStart.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel {

namespace {

    // A file the system runs: an ELF image or a script with "#!".
    bool LooksRunnable(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        char head[4] = {};
        file.read(head, sizeof head);
        if (file.gcount() >= 2 && head[0] == '#' && head[1] == '!')
            return true;
        return file.gcount() == 4
            && std::memcmp(head,
                   "\x7f"
                   "ELF",
                   4)
            == 0;
    }

    bool IsExecutableFile(const std::string& path)
    {
        struct stat info { };
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
    }

    // The file a bare program name stands for: the first executable file of
    // that name in the folders of PATH; empty when no folder has one.
    std::string ProgramFile(const std::string& program)
    {
        const char* path = std::getenv("PATH");
        std::string_view folders = path ? path : "";
        while (!folders.empty()) {
            size_t const end = std::min(folders.find(':'), folders.size());
            std::string_view const folder = folders.substr(0, end);
            folders.remove_prefix(std::min(end + 1, folders.size()));
            if (folder.empty())
                continue;
            std::string const candidate = std::string(folder) + "/" + program;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        return {};
    }

    // Starts the program file in a session of its own as a grandchild, so
    // that it outlives this process and never waits to be reaped by it. 0
    // once the program runs, else the errno of the failed start: a pipe
    // closed on exec tells the start from the failure, whose errno the
    // grandchild writes into it.
    int StartDetached(const std::string& file, const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(file.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return ENOMEM;
        pid_t const child = ::fork();
        if (child < 0) {
            ::close(report[0]);
            ::close(report[1]);
            return ENOMEM;
        }
        if (child == 0) {
            // Only calls that are safe between fork and exec from here on.
            ::signal(SIGPIPE, SIG_DFL);
            ::setsid();
            pid_t const grandchild = ::fork();
            if (grandchild == 0) {
                ::execv(argv[0], argv.data());
                int const error = errno;
                [[maybe_unused]] ssize_t const written = ::write(report[1], &error, sizeof error);
                ::_exit(127);
            }
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        ::close(report[1]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t got = 0;
        do {
            got = ::read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        ::close(report[0]);
        if (got > 0)
            return error != 0 ? error : ENOMEM;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ENOMEM;
    }

} // namespace

int StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (program.empty())
        return ENOENT;
    std::string path = program;
    if (program.find('/') == std::string::npos) {
        path = ProgramFile(program);
        if (path.empty())
            return ENOENT;
    }
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOTDIR || errno == EACCES || errno == ENOMEM ? errno : ENOENT;
    if (S_ISDIR(info.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return EACCES;
    if (!LooksRunnable(path))
        return ENOEXEC;
    return StartDetached(path, arguments);
}

} // namespace vistrel
