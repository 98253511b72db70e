#pragma once
// NetworkManager for tests: a private D-Bus daemon standing in for the
// system bus (DBUS_SYSTEM_BUS_ADDRESS points at it while the object lives)
// with python3-dbusmock's NetworkManager template on it, set up and driven
// through dbus-python scripts (Run). Without `withNetworkManager` the bus
// stays empty: no network manager answers. Everything ends with the object
// (or with the test process).

#include "platform/testing/Deadline.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace vistrel::testing {

class NetworkManagerMock {
public:
    explicit NetworkManagerMock(bool withNetworkManager = true)
    {
        const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        m_hadAddress = before != nullptr;
        if (before)
            m_previousAddress = before;
        Start(m_bus, QStringLiteral("/usr/bin/dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!m_bus.waitForReadyRead(kStateDeadlineMs))
            return;
        m_address = m_bus.readLine().trimmed().toStdString();
        if (m_address.empty())
            return;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
        if (!withNetworkManager) {
            m_ready = true;
            return;
        }
        Start(m_mock, QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"), QStringLiteral("--template"),
                QStringLiteral("networkmanager") });
        // Ready once the mock owns its name.
        QDeadlineTimer const deadline(kStateDeadlineMs);
        while (!deadline.hasExpired() && m_mock.state() == QProcess::Running) {
            if (Run("bus.get_object('org.freedesktop.NetworkManager', '/org/freedesktop/NetworkManager')") == 0) {
                m_ready = true;
                break;
            }
            QThread::msleep(100);
        }
    }
    ~NetworkManagerMock()
    {
        Stop(m_mock);
        Stop(m_bus);
        if (m_hadAddress)
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_previousAddress.c_str(), 1);
        else
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    NetworkManagerMock(const NetworkManagerMock&) = delete;
    NetworkManagerMock& operator=(const NetworkManagerMock&) = delete;

    bool Ready() const { return m_ready; }

    /// Runs `code` in python3 with `bus` (the private bus), `nm` (the
    /// manager object), `mock` (its org.freedesktop.DBus.Mock interface)
    /// and `settings` (the settings interface) at hand; its exit code, -1
    /// when it did not end by the deadline of a state. What it prints goes to `output`.
    int Run(const std::string& code, std::string* output = nullptr) const
    {
        static const char* const kPrelude = R"PY(
import dbus, sys
bus = dbus.bus.BusConnection(sys.argv[1])
NM = 'org.freedesktop.NetworkManager'
nm = bus.get_object(NM, '/org/freedesktop/NetworkManager')
mock = dbus.Interface(nm, 'org.freedesktop.DBus.Mock')
settings = dbus.Interface(bus.get_object(NM, '/org/freedesktop/NetworkManager/Settings'), NM + '.Settings')
)PY";
        QProcess python;
        python.setProgram(QStringLiteral("/usr/bin/python3"));
        python.setArguments({ QStringLiteral("-c"), QString::fromStdString(std::string(kPrelude) + code + "\n"),
            QString::fromStdString(m_address) });
        python.setProcessChannelMode(QProcess::SeparateChannels);
        python.start();
        if (!python.waitForFinished(kStateDeadlineMs)) {
            python.kill();
            python.waitForFinished(3000);
            return -1;
        }
        if (output)
            *output = python.readAllStandardOutput().trimmed().toStdString();
        if (python.exitCode() != 0)
            m_lastError = python.readAllStandardError().toStdString();
        return python.exitCode();
    }
    const std::string& LastError() const { return m_lastError; }

    /// For Run: a wired connection that is up, and a mobile broadband
    /// profile "Mobile" (user "web", number "*99#") whose activation stays
    /// "activating" on the modem device until the test moves it on.
    static constexpr const char* kWiredAndMobile = R"PY(
eth = mock.AddEthernetDevice('mock_Ethernet1', 'eth0', 100)
mock.AddEthernetDevice('mock_Modem', 'ttyUSB0', 30)
wired = settings.AddConnection(dbus.Dictionary({'connection': {'id': 'Wired', 'type': '802-3-ethernet',
    'uuid': '0d1a2b3c-0000-4000-8000-000000000001'}}, signature='sa{sv}'))
dbus.Interface(nm, NM).ActivateConnection(wired, eth, '/')
settings.AddConnection(dbus.Dictionary({'connection': {'id': 'Mobile', 'type': 'gsm',
    'uuid': '0d1a2b3c-0000-4000-8000-000000000002'}, 'gsm': {'username': 'web', 'number': '*99#',
    'apn': 'internet'}}, signature='sa{sv}'))
mock.AddMethod(NM, 'ActivateConnection', 'ooo', 'o',
    "ret = dbus.ObjectPath(self.AddActiveConnection(['/org/freedesktop/NetworkManager/Devices/mock_Modem'], "
    "args[0], '/', 'Dial', dbus.UInt32(1)))")
)PY";
    /// For Run: the modem device's state changes to `state` (from 40) for `reason`.
    static std::string ModemState(int state, int reason)
    {
        return "dev = bus.get_object(NM, '/org/freedesktop/NetworkManager/Devices/mock_Modem')\n"
               "dbus.Interface(dev, 'org.freedesktop.DBus.Mock').EmitSignal(NM + '.Device', 'StateChanged', 'uuu', "
               "[dbus.UInt32("
            + std::to_string(state) + "), dbus.UInt32(40), dbus.UInt32(" + std::to_string(reason) + ")])";
    }
    /// For Run: the mobile connection becomes active.
    static constexpr const char* kMobileConnected = R"PY(
active = bus.get_object(NM, '/org/freedesktop/NetworkManager/ActiveConnection/Dial')
dbus.Interface(active, 'org.freedesktop.DBus.Properties').Set(NM + '.Connection.Active', 'State', dbus.UInt32(2))
dbus.Interface(active, 'org.freedesktop.DBus.Mock').EmitSignal(NM + '.Connection.Active', 'StateChanged', 'uu',
    [dbus.UInt32(2), dbus.UInt32(1)])
)PY";

    /// Adds a profile with the settings `connection` (a Python dict of
    /// dicts, such as "{'connection': {'id': 'Mobile', 'type': 'gsm'}}");
    /// its object path.
    std::string AddProfile(const std::string& connection) const
    {
        std::string path;
        Run("print(settings.AddConnection(dbus.Dictionary(" + connection + ", signature='sa{sv}')))", &path);
        return path;
    }

private:
    static void Start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::SeparateChannels);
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
    QProcess m_mock;
    std::string m_address;
    bool m_ready = false;
    bool m_hadAddress = false;
    std::string m_previousAddress;
    mutable std::string m_lastError;
};

} // namespace vistrel::testing
