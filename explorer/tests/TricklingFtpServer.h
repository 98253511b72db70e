#pragma once
// An FTP server for tests that misbehave as a hostile or a slow one does:
// pyftpdlib serving a folder to anonymous users on a free loopback port,
// sending file data at `bytesPerSecond` (0: as fast as it can), and
// listing the file named `lyingName` at `announcedSize` bytes whatever it
// holds (SIZE and the transfer give the truth). Stopped with the object (or
// with the test process).

#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include <csignal>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace vistrel::testing {

class TricklingFtpServer {
public:
    TricklingFtpServer(const std::filesystem::path& folder, int bytesPerSecond, const std::string& lyingName = {},
        int64_t announcedSize = 0)
    {
        static const char* const kScript = R"PY(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

port, folder, rate, lying, announced = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])

class Announcing(AbstractedFS):
    def _told(self, path, st):
        if lying and os.path.basename(path) == lying:
            return os.stat_result((st.st_mode, st.st_ino, st.st_dev, st.st_nlink, st.st_uid, st.st_gid,
                                   announced, int(st.st_atime), int(st.st_mtime), int(st.st_ctime)))
        return st
    def stat(self, path):
        return self._told(path, os.stat(path))
    def lstat(self, path):
        return self._told(path, os.lstat(path))
    def getsize(self, path):
        return os.path.getsize(path)

class Trickling(ThrottledDTPHandler):
    write_limit = rate

authorizer = DummyAuthorizer()
authorizer.add_anonymous(folder)
handler = FTPHandler
handler.authorizer = authorizer
handler.abstracted_fs = Announcing
handler.use_sendfile = False
if rate:
    handler.dtp_handler = Trickling
FTPServer(("127.0.0.1", port), handler).serve_forever()
)PY";
        m_port = FreePort();
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({ QStringLiteral("-c"), QString::fromUtf8(kScript), QString::number(m_port),
            QString::fromStdString(folder.string()), QString::number(bytesPerSecond),
            QString::fromStdString(lyingName), QString::number(announcedSize) });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        for (int i = 0; i < 200 && !m_running && m_process.state() == QProcess::Running; ++i) {
            m_running = Answers(m_port);
            if (!m_running)
                QThread::msleep(50);
        }
    }
    ~TricklingFtpServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool Running() const { return m_running; }
    std::string Url() const { return "ftp://127.0.0.1:" + std::to_string(m_port); }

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
    quint16 m_port = 0;
    bool m_running = false;
};

} // namespace vistrel::testing
