#pragma once
// A real FTP server for tests: pyftpdlib serving a folder on a free
// loopback port to anonymous users, or, when a user is given, to that user
// with its password only; stopped with the object (or with the test
// process).

#include "platform/testing/Deadline.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vistrel::testing {

/// The login the tests' FTP servers accept.
inline const char* const kServerUser = "anna";
inline const char* const kServerPassword = "Tr0ub4dor&3";

class FtpServer {
public:
    explicit FtpServer(const std::filesystem::path& folder, const std::string& user = {},
        const std::string& password = {})
        : m_port(FreePort())
    {
        QStringList arguments { QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
            QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-d"),
            QString::fromStdString(folder.string()) };
        if (!user.empty())
            arguments << QStringLiteral("-u") << QString::fromStdString(user) << QStringLiteral("-P")
                      << QString::fromStdString(password);
        Start(arguments);
    }
    ~FtpServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool Running() const { return m_running; }
    /// The server's process id (0 when none runs), for a watchdog thread
    /// that must end it without touching the QProcess.
    qint64 ProcessId() const { return m_process.processId(); }
    std::string Url() const { return "ftp://127.0.0.1:" + std::to_string(m_port); }

protected:
    // For servers run from their own script: picks the port, Start() runs it.
    struct OwnScript { };
    explicit FtpServer(OwnScript)
        : m_port(FreePort())
    {
    }
    quint16 Port() const { return m_port; }
    // Before Start: the server's standard error (its log) goes into `file`.
    void LogTo(const std::string& file) { m_logFile = file; }
    // Runs python3 with `arguments`; ready once it answers on its port.
    void Start(const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(arguments);
        if (m_logFile.empty()) {
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        } else {
            m_process.setStandardOutputFile(QProcess::nullDevice());
            m_process.setStandardErrorFile(QString::fromStdString(m_logFile));
        }
        // The server ends with the test process, also when that crashes.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        if (!m_process.waitForStarted(kStateDeadlineMs))
            return;
        QDeadlineTimer const deadline(kStateDeadlineMs);
        while (!m_running && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_running = Answers(m_port);
            if (!m_running)
                QThread::msleep(50);
        }
    }

private:
    static sockaddr_in Loopback(quint16 port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    static quint16 FreePort()
    {
        int const s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        quint16 port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(s);
        return port;
    }
    static bool Answers(quint16 port)
    {
        int const s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(port);
        bool const connected = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        return connected;
    }

    QProcess m_process;
    std::string m_logFile;
    quint16 m_port = 0;
    bool m_running = false;
};

} // namespace vistrel::testing
