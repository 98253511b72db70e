/*
 * Starts real programs and checks what comes back. The first test goes through RunProgram and
 * looks at exit codes and captured output. The second forks by hand, execs env with what
 * ExecArguments prepared, and reads the child's environment back through a pipe.
 */
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace vistrel::testing;

TEST(RunProgram, GivesTheExitCodeAndTheOutputOr127WhenNothingStarts)
{
    std::string out;
    // The space in "a b" shows that each list element reaches the program as one argument, not
    // split into words.
    EXPECT_EQ(RunProgram({ "printf", "%s-%s", "a b", "c" }, &out), 0);
    EXPECT_EQ(out, "a b-c");
    EXPECT_EQ(RunProgram({ "sh", "-c", "exit 3" }), 3);
    EXPECT_EQ(RunProgram({ "vistrel-no-such-program" }), 127);
}

// A forked child execs with arrays made before the fork: the environment
// it gets is this process's with the names set and taken out.
TEST(RunProgram, ExecArgumentsCarryTheEnvironmentWithTheChanges)
{
    ::setenv("VISTREL_KEPT", "kept", 1);
    ::setenv("VISTREL_GONE", "gone", 1);
    ::setenv("VISTREL_CHANGED", "before", 1);
    ExecArguments const exec({ "/usr/bin/env" }, { { "VISTREL_CHANGED", "after" }, { "VISTREL_NEW", "a=b" } },
        { "VISTREL_GONE" });
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t const pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::execve(exec.File(), exec.Argv(), exec.Envp());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reading to end of file before waitpid keeps a child with a large environment from blocking
    // on a full pipe.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> const expected { "VISTREL_CHANGED=after", "VISTREL_KEPT=kept", "VISTREL_NEW=a=b" };
    // VISTREL_HOME and the like from the test script stay as they are.
    std::vector<std::string> ours;
    std::istringstream stream(text);
    // VISTREL_GONE is let through on purpose: if it survived, it would be an extra line and fail
    // the comparison.
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("VISTREL_CHANGED", 0) == 0 || line.rfind("VISTREL_KEPT", 0) == 0
            || line.rfind("VISTREL_NEW", 0) == 0 || line.rfind("VISTREL_GONE", 0) == 0)
            ours.push_back(line);
    // The order of the environment is not fixed, so both sides are compared sorted.
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, expected);
    ::unsetenv("VISTREL_KEPT");
    ::unsetenv("VISTREL_GONE");
    ::unsetenv("VISTREL_CHANGED");
}
