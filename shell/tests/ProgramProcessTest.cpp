// Starts the real program offscreen and ends it the way a desktop session
// does, with SIGTERM: it must close its windows, write its settings and exit
// with 0. At start it removes what killed writers of an earlier run left in
// its temporary and project folders.

#include "platform/AtomicWrite.h"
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

// Starts the program with `home` and ends it with SIGTERM at once; its exit
// status, -1 when it did not exit.
int StartAndTerminate(const std::filesystem::path& home)
{
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (::pthread_sigmask(SIG_BLOCK, &term, &before) != 0)
        return -1;
    const vistrel::testing::ExecArguments exec({ VISTREL_EXE },
        { { "QT_QPA_PLATFORM", "offscreen" }, { "VISTREL_HOME", home.string() } });
    pid_t const pid = ::fork();
    if (pid != 0)
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid == 0) {
        ::execve(exec.File(), exec.Argv(), exec.Envp());
        ::_exit(127);
    }
    if (pid < 0 || ::kill(pid, SIGTERM) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(ProgramProcess, RemovesTheTemporariesOfKilledWritersAtStart)
{
    vistrel::testing::TempDir home;
    const std::filesystem::path temp = home.Path() / "temp";
    const std::filesystem::path projects = home.Path() / "Slideshows";
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(projects);
    {
        std::ofstream ini(home.Path() / "vistrel.ini");
        ini << "[Paths]\nHDDirectory=" << temp.string() << "/\n[Project]\nPath=" << projects.string() << "/\n";
    }
    // A mixdown and a slideshow save killed yesterday, and one being
    // written now by another running program.
    const std::filesystem::path mix = vistrel::CreateTemporaryBeside(temp / "mix.wav");
    const std::filesystem::path loop = vistrel::CreateTemporaryBeside(projects / "loop.dsq");
    const std::filesystem::path writing = vistrel::CreateTemporaryBeside(projects / "film.avi");
    for (const std::filesystem::path& old : { mix, loop })
        ASSERT_EQ(vistrel::testing::RunProgram({ "touch", "-d", "yesterday", old.string() }), 0);
    EXPECT_EQ(StartAndTerminate(home.Path()), 0);
    EXPECT_FALSE(std::filesystem::exists(mix));
    EXPECT_FALSE(std::filesystem::exists(loop));
    EXPECT_TRUE(std::filesystem::exists(writing));
}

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
