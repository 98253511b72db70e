#include "platform/testing/TestMain.h"

#include "platform/ui/QtInterfaceThread.h"
#include "platform/ui/Requesters.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

ExecArguments::ExecArguments(std::vector<std::string> argv,
    const std::vector<std::pair<std::string, std::string>>& set, const std::vector<std::string>& unset)
    : m_argv(std::move(argv))
{
    auto const replaced = [&](std::string_view entry) {
        size_t const equals = entry.find('=');
        std::string_view const name = entry.substr(0, equals);
        for (const auto& [setName, value] : set)
            if (name == setName)
                return true;
        for (const std::string& gone : unset)
            if (name == gone)
                return true;
        return false;
    };
    for (char** entry = environ; entry && *entry; ++entry)
        if (!replaced(*entry))
            m_env.emplace_back(*entry);
    for (const auto& [name, value] : set)
        m_env.push_back(name + "=" + value);
    for (std::string& a : m_argv)
        m_argvPointers.push_back(a.data());
    m_argvPointers.push_back(nullptr);
    for (std::string& e : m_env)
        m_envPointers.push_back(e.data());
    m_envPointers.push_back(nullptr);
}

int RunProgram(const std::vector<std::string>& args, std::string* out)
{
    if (args.empty())
        return -1;
    ExecArguments const exec(args);
    // Closed on exec, so that a child another thread starts meanwhile does
    // not keep the pipe open; the start puts the writing end on the child's
    // standard output. posix_spawn runs nothing of ours in the child.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    int const started = posix_spawnp(&pid, exec.File(), &actions, nullptr, exec.Argv(), exec.Envp());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (started != 0) {
        close(pipeFds[0]);
        return 127;
    }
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

    // Offscreen, unless a case run in a process of its own needs a real
    // window system (a drag that holds, a display that goes away).
    const char* platform = std::getenv("VISTREL_TEST_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen");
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
