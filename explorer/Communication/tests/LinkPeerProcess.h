#pragma once
// vistrel-link-peer started by a test on a free loopback port, stopped with
// the object.

#include "explorer/tests/EventLoopSupport.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestPaths.h"

#include <QProcess>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <string>

namespace vistrel {

class LinkPeerProcess {
public:
    explicit LinkPeerProcess(const std::string& folder)
    {
        m_process.setProgram(VISTREL_LINK_PEER);
        m_process.setArguments({QString::fromStdString(folder), "0"});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        std::string line;
        WaitUntil(
            [&] {
                m_process.waitForReadyRead(50);
                line += m_process.readAllStandardOutput().toStdString();
                return line.find('\n') != std::string::npos || m_process.state() != QProcess::Running;
            },
            20000);
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) == 0)
            m_port = std::stoi(line.substr(prefix.size()));
    }
    ~LinkPeerProcess()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    int Port() const { return m_port; }
    bool Running() const { return m_process.state() == QProcess::Running; }
    qint64 Pid() const { return m_process.processId(); }
    std::string Errors() { return m_process.readAllStandardError().toStdString(); }

    /// Holds the peer still and returns once every thread of it has
    /// stopped: a stop signal takes effect only when the process is next
    /// scheduled, and a thread woken by a request before that would still
    /// answer it.
    bool Pause()
    {
        const pid_t pid = pid_t(Pid());
        if (pid <= 0 || kill(pid, SIGSTOP) != 0)
            return false;
        return WaitUntil([pid] { return AllThreadsStopped(pid); }, vistrel::testing::kStateDeadlineMs);
    }
    bool Resume() { return kill(pid_t(Pid()), SIGCONT) == 0; }

private:
    static bool AllThreadsStopped(pid_t pid)
    {
        namespace fs = std::filesystem;
        std::error_code code;
        bool any = false;
        for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", code), end; !code && it != end;
             it.increment(code)) {
            std::ifstream stat(it->path() / "stat");
            std::string line;
            std::getline(stat, line);
            // The state follows the command name, which is in parentheses.
            const size_t close = line.rfind(')');
            if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'T')
                return false;
            any = true;
        }
        return any;
    }

    QProcess m_process;
    int m_port = 0;
};

} // namespace vistrel
