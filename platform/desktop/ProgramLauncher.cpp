#include "platform/desktop/ProgramLauncher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel {

namespace {

    ProgramLauncher& Installed()
    {
        static ProgramLauncher launcher;
        return launcher;
    }

    bool IsExecutableFile(const std::string& path)
    {
        struct stat info { };
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
    }

    // The file a bare program name stands for: the first executable file of
    // that name in the folders of PATH. A name with a slash, or one found in
    // no folder, stays as it is (and is then tried from the current folder).
    std::string ProgramFile(const std::string& program)
    {
        if (program.find('/') != std::string::npos)
            return program;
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
        return program;
    }

    // Starts the program in a session of its own as a grandchild, so that it
    // outlives this process and never waits to be reaped by it. True once
    // the program runs: a pipe closed on exec tells the start from the
    // failure, whose errno the grandchild writes into it.
    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments)
    {
        std::string const file = ProgramFile(program);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(file.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return false;
        pid_t const child = ::fork();
        if (child < 0) {
            ::close(report[0]);
            ::close(report[1]);
            return false;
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
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
    }

} // namespace

void SetProgramLauncher(ProgramLauncher launcher) { Installed() = std::move(launcher); }

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (program.empty())
        return false;
    if (Installed())
        return Installed()(program, arguments);
    return StartDetached(program, arguments);
}

bool OpenWithDesktop(const std::string& path)
{
    if (path.empty())
        return false;
    // An absolute path, so that no name is taken for an option or address.
    return StartProgram("xdg-open", { std::filesystem::absolute(path).string() });
}

bool MailFileWithDesktop(const std::string& path)
{
    if (path.empty())
        return false;
    return StartProgram("xdg-email", { "--attach", std::filesystem::absolute(path).string() });
}

} // namespace vistrel
