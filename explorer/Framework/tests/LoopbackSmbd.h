#pragma once
// smbd of the samba package on a loopback port for the network tests: its
// own configuration, users and state in a temporary folder, a guest share
// "test" (with "sub", also shared as "Photos of 2004") and a NETLOGON share.

#include "explorer/Communication/LinkWire.h"
#include "explorer/tests/EventLoopSupport.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vistrel::testing {

namespace fs = std::filesystem;

/// smbd on a loopback port with its own configuration and state in a
/// temporary folder: a guest share "test" and a NETLOGON share.
class LoopbackSmbd {
public:
    /// `shares` is added to the configuration (more share sections).
    explicit LoopbackSmbd(const fs::path& root, const std::string& shares = {}) : m_root(root)
    {
        for (const char* sub : {"share/sub", "netlogon", "private", "lock", "state", "cache", "pid", "ncalrpc"})
            fs::create_directories(root / sub);
        // A port of its own: find a free one.
        int bound = 0;
        std::string error;
        const int probe = ListenProbe(bound);
        if (probe >= 0)
            close(probe);
        m_port = bound;
        std::ofstream conf(root / "smb.conf");
        const std::string r = root.string();
        conf << "[global]\n  workgroup = TESTGROUP\n  netbios name = VTEST\n  server role = standalone server\n"
             << "  smb ports = " << m_port << "\n  interfaces = 127.0.0.1\n  bind interfaces only = yes\n"
             << "  disable netbios = yes\n  private dir = " << r << "/private\n  lock directory = " << r
             << "/lock\n  state directory = " << r << "/state\n  cache directory = " << r
             << "/cache\n  pid directory = " << r << "/pid\n  ncalrpc dir = " << r << "/ncalrpc\n"
             << "  log file = " << r << "/log.%m\n  passdb backend = tdbsam:" << r << "/private/passdb.tdb\n"
             << "  map to guest = Bad User\n  guest account = " << UserName() << "\n  load printers = no\n"
             << "  printcap name = /dev/null\n  disable spoolss = yes\n"
             << "[test]\n  path = " << r << "/share\n  guest ok = yes\n  read only = yes\n  comment = Test share\n"
             << "[Photos of 2004]\n  path = " << r << "/share/sub\n  guest ok = yes\n"
             << "[NETLOGON]\n  path = " << r << "/netlogon\n  guest ok = yes\n" << shares;
        conf.close();
        m_process.setProgram("/usr/sbin/smbd");
        m_process.setArguments({"--foreground", "--debug-stdout", "-d", "1",
            QString::fromStdString("--configfile=" + r + "/smb.conf")});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        m_started = m_process.waitForStarted(kStateDeadlineMs);
        // Ready once it accepts connections.
        m_ready = m_started && WaitUntil(
            [&] {
                std::string ignored;
                const int fd = ConnectLink("127.0.0.1", m_port, 200, ignored);
                if (fd >= 0)
                    close(fd);
                return fd >= 0 || m_process.state() != QProcess::Running;
            },
            kStateDeadlineMs) && m_process.state() == QProcess::Running;
    }
    ~LoopbackSmbd()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
        EndRpcHelpers();
    }
    bool Ready() const { return m_ready; }
    int Port() const { return m_port; }
    std::string Output() { return m_process.readAll().toStdString(); }

    static std::string UserName()
    {
        std::string out;
        RunProgram({"id", "-un"}, &out);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    /// Adds the samba user `user` with `password` to the server's own
    /// user database; false when pdbedit failed.
    bool AddUser(const std::string& user, const std::string& password)
    {
        QProcess pdbedit;
        pdbedit.start("pdbedit", {QString::fromStdString("--configfile=" + (m_root / "smb.conf").string()), "-a", "-t",
                                     "-u", QString::fromStdString(user)});
        if (!pdbedit.waitForStarted(kStateDeadlineMs))
            return false;
        pdbedit.write(QByteArray::fromStdString(password + "\n" + password + "\n"));
        pdbedit.closeWriteChannel();
        return pdbedit.waitForFinished(kStateDeadlineMs) && pdbedit.exitStatus() == QProcess::NormalExit && pdbedit.exitCode() == 0;
    }

private:
    // smbd starts samba-dcerpcd and its rpcd_* workers on demand in a session
    // of their own, so they outlive smbd: end every process that runs with
    // this server's configuration.
    void EndRpcHelpers() const
    {
        const std::string mark = "--configfile=" + (m_root / "smb.conf").string();
        for (int round = 0; round < 50; ++round) {
            bool any = false;
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
                const std::string name = entry.path().filename().string();
                if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                // A process that ends between the listing and the read gives
                // a read error (ESRCH), which the buffer throws: copied
                // through the stream, it reads as an empty command line.
                std::ifstream file(entry.path() / "cmdline", std::ios::binary);
                std::ostringstream text;
                text << file.rdbuf();
                const std::string line = text.str();
                std::string::size_type const at = line.find(mark);
                if (at == std::string::npos || (at + mark.size() < line.size() && line[at + mark.size()] != '\0'))
                    continue;
                kill(std::stoi(name), round < 30 ? SIGTERM : SIGKILL);
                any = true;
            }
            if (!any)
                return;
            usleep(100000);
        }
    }

    static int ListenProbe(int& bound)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        socklen_t length = sizeof at;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0
            || getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0)
            return -1;
        bound = ntohs(at.sin_port);
        return fd;
    }

    fs::path m_root;
    QProcess m_process;
    int m_port = 0;
    bool m_started = false;
    bool m_ready = false;
};

} // namespace vistrel::testing
