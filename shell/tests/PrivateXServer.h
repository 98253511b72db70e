#pragma once
// A virtual X server of the test's own (Xvfb, 1280 x 800 at 24 bits, on a
// display number it picks itself), for the cases that need a real window
// system: a drag that holds, a display that goes away. Ended with the object
// or by Kill.

#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel::testing {

class PrivateXServer {
public:
    PrivateXServer()
    {
        int fds[2] = { -1, -1 };
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        // Xvfb writes the display number it took to descriptor 3.
        const ExecArguments exec({ "/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten",
            "tcp", "-noreset" });
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 3);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execve(exec.File(), exec.Argv(), exec.Envp());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };
        while (m_pid > 0 && ::poll(&wait, 1, vistrel::testing::kStateDeadlineMs) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty())
            m_name = ":" + number;
    }
    ~PrivateXServer() { Kill(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Running() const { return m_pid > 0 && !m_name.empty(); }
    /// The display's name for DISPLAY (":N").
    const std::string& Name() const { return m_name; }
    /// Ends the server at once, as a lost connection to the display does.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

} // namespace vistrel::testing
