#pragma once
// A private session bus for tests (DBUS_SESSION_BUS_ADDRESS points at it
// while the object lives), with nothing activated on demand, and on it,
// unless told otherwise, a real secret store: gnome-keyring-daemon with an
// unlocked keyring in a folder of its own. Everything ends with the object
// (or with the test process).
//
// The desktop libraries keep their first session bus connection for the
// whole process: use one of these per process (a test that needs another
// runs in a child process of its own).

#include "platform/testing/Deadline.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vistrel::testing {

class SecretStore {
public:
    SecretStore(const std::filesystem::path& folder, bool withKeyring)
    {
        std::filesystem::create_directories(folder / "home");
        std::string const config = (folder / "bus.conf").string();
        std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
        Start(m_bus, QStringLiteral("/usr/bin/dbus-daemon"),
            { QStringLiteral("--config-file=") + QString::fromStdString(config), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!m_bus.waitForReadyRead(kStateDeadlineMs))
            return;
        std::string const address = m_bus.readLine().trimmed().toStdString();
        if (address.empty())
            return;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        if (!withKeyring) {
            m_ready = true;
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString const home = QString::fromStdString((folder / "home").string());
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        m_keyring.setProcessEnvironment(environment);
        // The keyring is made and unlocked with the password on standard input.
        Start(m_keyring, QStringLiteral("/usr/bin/gnome-keyring-daemon"),
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        m_keyring.write("keyring of the test\n");
        m_keyring.waitForBytesWritten(kStateDeadlineMs);
        m_keyring.closeWriteChannel();
        // Ready once the store owns its name on the bus.
        QDeadlineTimer const deadline(kStateDeadlineMs);
        while (!m_ready && !deadline.hasExpired() && m_keyring.state() == QProcess::Running) {
            QProcess ask;
            ask.start(QStringLiteral("/usr/bin/dbus-send"),
                { QStringLiteral("--bus=") + QString::fromStdString(address), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.freedesktop.secrets") });
            if (ask.waitForFinished(kStateDeadlineMs) && ask.readAllStandardOutput().contains("boolean true"))
                m_ready = true;
            else
                QThread::msleep(100);
        }
    }
    ~SecretStore()
    {
        Stop(m_keyring);
        Stop(m_bus);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    bool Ready() const { return m_ready; }

private:
    static void Start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.start();
        process.waitForStarted(kStateDeadlineMs);
    }
    static void Stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }

    QProcess m_bus;
    QProcess m_keyring;
    bool m_ready = false;
};

} // namespace vistrel::testing
