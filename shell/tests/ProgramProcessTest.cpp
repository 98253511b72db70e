// Starts the real program offscreen and ends it the way a desktop session
// does, with SIGTERM: it must close its windows, write its settings and exit
// with 0.

#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vistrel::testing::ReadText;

TEST(ProgramProcess, EndsCleanlyOnSigtermAndWritesItsSettings)
{
    vistrel::testing::TempDir home;
    // The signal is sent at once. The child starts with it blocked (the mask
    // is inherited through fork and exec), so it waits until the program has
    // its handler in place and the test never races the start.
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &before), 0);
    const vistrel::testing::ExecArguments exec({ VISTREL_EXE },
        { { "QT_QPA_PLATFORM", "offscreen" }, { "VISTREL_HOME", home.Path().string() } });
    pid_t const pid = ::fork();
    if (pid != 0)
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execve(exec.File(), exec.Argv(), exec.Envp());
        ::_exit(127);
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The settings written at exit mark an orderly end.
    EXPECT_NE(ReadText(home.Path() / "vistrel.ini").find("NormalAbort=1"), std::string::npos);
}

} // namespace
