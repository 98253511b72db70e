#include "platform/testing/TestMain.h"

#include "platform/ui/QtInterfaceThread.h"
#include "platform/ui/Requesters.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vistrel::testing {

namespace {

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& parent, const char* prefix)
{
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = parent / (std::string(prefix) + std::to_string(getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directories(candidate, ec))
            return candidate;
    }
    throw std::runtime_error("cannot create a temporary folder below " + parent.string());
}

}  // namespace

TempDir::TempDir()
    : m_path(MakeUniqueFolder(std::filesystem::temp_directory_path(), "vistrel-test-"))
{
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

int RunProgram(const std::vector<std::string>& args, std::string* out)
{
    if (args.empty())
        return -1;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string collected;
    std::array<char, 4096> buf;
    ssize_t n;
    while ((n = read(pipeFds[0], buf.data(), buf.size())) > 0)
        collected.append(buf.data(), size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = std::move(collected);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& program)
{
    return RunProgram({ "sh", "-c", "command -v \"$0\" >/dev/null", program }) == 0;
}

}  // namespace vistrel::testing

#if defined(VISTREL_SANITIZE)
// The sanitizer runtime of GCC 12 follows the thread-local blocks that
// glibc allocates from the heap for a library opened at run time. A block
// whose address happens to lie 16 bytes into a page it takes for one of
// glibc 2.18 and older, with its true place and size in the 16 bytes before
// it: it reads them from the heap chunk's header instead, and LeakSanitizer's
// scan at the process's exit faults in the range that makes ("Tracer caught
// signal 11"), after every test has passed. Where a block lands depends on
// all that went before in the heap, so it strikes one run in many (a 16-byte
// aligned block lands there one time in 256), and the same shard passes right
// after. Without following these blocks the scan reads only memory that is
// there.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv)
{
    // Every test process gets a program folder of its own below the one the
    // test script set, so that tests running in parallel never share an ini
    // file or a registry store.
    const char* base = std::getenv("VISTREL_HOME");
    std::filesystem::path parent = base && *base ? std::filesystem::path(base)
                                                 : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(parent);
    std::random_device rd;
    std::filesystem::path homePath = parent / ("home-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(homePath);
    setenv("VISTREL_HOME", homePath.c_str(), 1);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Calls posted to the user-interface thread (a sound device's reports)
    // run in the event loop, as in the program.
    ui::InstallQtInterfaceThread();
    // An internal error that no test looked at fails the test that ran
    // into it: one the program would have shown to no one, or one recorded
    // by scripted requesters that the test never read.
    ui::SetUnseenErrorReporter([](const std::string& text) {
        ADD_FAILURE() << "an internal error nobody looked at:\n" << text;
    });
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(homePath, ec);
    return result;
}
