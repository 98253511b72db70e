#pragma once
// The system's network state through NetworkManager on the system bus
// (D-Bus): whether it answers, its connection profiles of the kinds that
// dial (mobile broadband, CDMA, PPPoE, DSL, Bluetooth dial-up), which of
// them are active, and activating and deactivating one. The system bus is
// the one DBUS_SYSTEM_BUS_ADDRESS names when it is set. Passwords stay
// with NetworkManager and its own secret agent: nothing here reads them.
//
// Thread: the user-interface thread.

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::net {

/// NetworkManager's states of an active connection.
enum ActiveState : uint32_t {
    kActiveUnknown = 0,
    kActiveActivating = 1,
    kActiveActivated = 2,
    kActiveDeactivating = 3,
    kActiveDeactivated = 4,
};

/// NetworkManager's device states this program tells apart.
enum DeviceState : uint32_t {
    kDevicePrepare = 40,
    kDeviceConfig = 50,
    kDeviceNeedAuth = 60,
    kDeviceIpConfig = 70,
    kDeviceActivated = 100,
    kDeviceFailed = 120,
};

/// One connection profile that dials.
struct DialUpProfile {
    std::string path; ///< the profile's object path
    std::string name; ///< its id, as the user named it
    std::string kind; ///< "gsm", "cdma", "pppoe", "adsl" or "bluetooth"
    std::string userName; ///< empty when the profile has none
    std::string number; ///< the number it dials; empty when it has none
};

/// One active connection.
struct ActiveConnection {
    std::string path;
    std::string kind; ///< the profile's type ("gsm", "802-3-ethernet", ...)
    std::string profilePath;
    uint32_t state = kActiveUnknown;
};

/// True when NetworkManager answers on the system bus.
bool NetworkManagerAnswers();
/// The profiles of the kinds that dial, in NetworkManager's order.
std::vector<DialUpProfile> DialUpProfiles();
/// Whether profiles of `kind` dial.
bool IsDialUpKind(const std::string& kind);
/// The active connections; empty when NetworkManager does not answer.
std::vector<ActiveConnection> ActiveConnections();
/// The state of the active connection `path`; kActiveDeactivated when it is
/// gone.
uint32_t ActiveConnectionState(const std::string& path);
/// Activates the profile `profilePath` (on the device NetworkManager
/// chooses); the active connection's path, or empty with the reason in
/// `error`.
std::string Activate(const std::string& profilePath, std::string& error);
/// Asks NetworkManager to deactivate `activePath`; false with the reason in
/// `error`.
bool Deactivate(const std::string& activePath, std::string& error);
/// The text for a reason NetworkManager gives why an active connection
/// ended or a device failed.
std::string ActiveReasonText(uint32_t reason);
std::string DeviceReasonText(uint32_t reason);

/// Follows one active connection: its state and the states of its devices,
/// as NetworkManager signals them.
class ActiveConnectionWatch : public QObject {
    Q_OBJECT
public:
    explicit ActiveConnectionWatch(const std::string& activePath, QObject* parent = nullptr);
    ~ActiveConnectionWatch() override;

signals:
    void StateChanged(uint state, uint reason);
    void DeviceStateChanged(uint state, uint oldState, uint reason);

private slots:
    void OnStateChanged(uint state, uint reason);
    void OnDeviceStateChanged(uint state, uint oldState, uint reason);
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QString m_path;
    QStringList m_devices;
};

} // namespace vistrel::net
