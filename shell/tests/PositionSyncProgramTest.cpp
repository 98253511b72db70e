// Two real programs on one machine find each other at start-up: a program
// process started first, then the program in the test's process. Each
// holds the other as its one peer; at exit each program's channel is gone.

#include "controls/tests/SkinTestSupport.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "shell/mainframe/PositionSync.h"
#include "shell/tests/ProgramInProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The channel names in `folder` that belong to process `pid`.
std::vector<std::string> ChannelsOf(const std::filesystem::path& folder, pid_t pid)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(std::to_string(pid) + ".", 0) == 0 && entry.path().extension() == ".sock")
            names.push_back(entry.path().stem().string());
    }
    return names;
}

TEST(PositionSyncProgram, TwoProgramsEachHoldTheOtherAsTheirPeer)
{
    vistrel::testing::TempDir runtime, otherHome;
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    const std::filesystem::path folder = runtime.Path() / "vistrel-sync";

    // The first program, as its own process; it waits for SIGTERM with the
    // signal blocked until its handler is in place.
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &before), 0);
    const vistrel::testing::ExecArguments exec({ VISTREL_EXE },
        { { "QT_QPA_PLATFORM", "offscreen" }, { "VISTREL_HOME", otherHome.Path().string() } });
    const pid_t first = ::fork();
    if (first != 0)
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::execve(exec.File(), exec.Argv(), exec.Envp());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(vistrel::testing::kStateDeadlineMs);
    while (ChannelsOf(folder, first).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<std::string> firstChannels = ChannelsOf(folder, first);
    ASSERT_EQ(firstChannels.size(), 1u) << "the first program announced itself";

    // The second program, in this process.
    vistrel::testing::ProgramHome home;
    std::vector<std::string> peersSeen;
    std::string own;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        QElapsedTimer clock;
        clock.start();
        // The first program's answer to the broadcast arrives through the
        // event loop.
        while (shell::SyncPeers().empty() && clock.elapsed() < vistrel::testing::kStateDeadlineMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        peersSeen = shell::SyncPeers();
        own = shell::SyncOwnName();
    });
    EXPECT_EQ(code, 0);
    // The first program answered only after it took this one into its
    // table; this one holds the first as its only peer.
    EXPECT_EQ(peersSeen, firstChannels);
    EXPECT_EQ(own.rfind(std::to_string(::getpid()) + ".", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / (own + ".sock"))) << "the channel closed at exit";
    EXPECT_TRUE(shell::SyncPeers().empty());

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ChannelsOf(folder, first).empty()) << "the first program's channel closed at its exit";
    if (oldRuntime)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
