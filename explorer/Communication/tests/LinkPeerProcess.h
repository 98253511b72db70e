#pragma once
// vistrel-link-peer started by a test on a free loopback port, stopped with
// the object.

#include "explorer/tests/EventLoopSupport.h"
#include "platform/testing/TestPaths.h"

#include <QProcess>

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

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace vistrel
