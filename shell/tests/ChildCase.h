#pragma once
// Runs a case of this test program in a fresh process of its own: the case
// is chosen by `filter` and given `set` in its environment; it runs whatever
// shard of the suite started its parent.

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vistrel::testing {

/// How long a whole program under the sanitizers may take to start, do
/// what a case asks of it and end, on a machine whose cores are all busy
/// with other work. It only catches a program that does not end at all: no
/// case waits for it to pass, and none fails for being slow within it.
inline constexpr std::chrono::minutes kWholeProgramDeadline { 10 };

/// Waits for the child `pid` to end; its exit status, -1 when it was
/// killed by a signal (given in `endedBy` when asked) or still ran after
/// `limit` (then it is killed and the case fails, naming it as `what`).
inline int WaitForChild(pid_t pid, const std::string& what, std::chrono::seconds limit, int* endedBy = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << what << " was still running " << limit.count() << " s on";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (endedBy)
        *endedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The child's exit status, -1 when it was killed or still ran after
/// `limit` (then it is killed and the case fails). Its standard error goes
/// to `errors`.
inline int RunChildCase(const std::string& filter, const std::vector<std::pair<std::string, std::string>>& set,
    const std::filesystem::path& errors, std::chrono::seconds limit)
{
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const ExecArguments exec({ self, "--gtest_filter=" + filter }, set, { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX" });
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::dup2(fd, 2);
        ::execve(exec.File(), exec.Argv(), exec.Envp());
        ::_exit(127);
    }
    if (pid < 0)
        return -1;
    return WaitForChild(pid, filter, limit);
}

/// This process's sanitizer options with the strict string checks off, for
/// a child that goes through a library which hands the C string functions
/// buffers it knows to be unterminated: libcurl parses FTP replies with
/// strtol straight out of its receive buffer, and the X keyboard library
/// reads its strings with a bounded strndup. All other checks stay on.
inline std::string LenientStringSanitizerOptions()
{
    const char* own = std::getenv("ASAN_OPTIONS");
    std::string options = own ? own : "";
    for (size_t at; (at = options.find("strict_string_checks=1")) != std::string::npos;)
        options.replace(at, 22, "strict_string_checks=0");
    return options;
}

} // namespace vistrel::testing
