/*
 * Asks NetworkManager over D-Bus with blocking calls and turns the replies into plain structs,
 * state numbers and English texts. The queries go through Call, which takes its connection from
 * Bus afresh, and a failed call comes back as an empty or default value or as an error text. A
 * caller gets profile paths from DialUpProfiles, hands one to Activate and receives the path of an
 * active connection, which ActiveConnectionState, Deactivate and ActiveConnectionWatch take. The
 * watch subscribes to D-Bus signals in its constructor and passes them on as Qt signals; the
 * reason numbers in them become sentences through the two text functions.
 */
#include "platform/net/NetworkManager.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <map>

using ConnectionSettings = QMap<QString, QVariantMap>;
// Maps a section name to its keys and values, such as "connection" to "id" and "type". The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(ConnectionSettings)

namespace vistrel::net {

namespace {

    // kService and kManager hold the same text in two roles: the bus name that calls are sent to,
    // and the interface of the manager object.
    const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
    const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
    const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
    const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
    const QString kSettings = QStringLiteral("org.freedesktop.NetworkManager.Settings");
    const QString kProfile = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
    const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
    const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
    // The standard D-Bus interface for reading properties; its PropertiesChanged signal is what
    // the watch listens to as well.
    const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
    // A network manager that does not answer within this is taken as absent.
    constexpr int kCallTimeoutMs = 3000;

    // The system bus: the one DBUS_SYSTEM_BUS_ADDRESS names (read at each
    // use, so that a changed address is followed), else the usual one.
    QDBusConnection Bus()
    {
        QByteArray const address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        if (address.isEmpty())
            return QDBusConnection::systemBus();
        // The address is part of the connection's name, so a changed address leads to a new name
        // and a new connection instead of the one made for the old address.
        QString const name = QStringLiteral("vistrel-system-bus ") + QString::fromUtf8(address);
        QDBusConnection existing(name);
        if (existing.isConnected())
            return existing;
        // Qt keeps a dropped connection under its name, and connectToBus would hand that dead one
        // out again; it has to be removed before a new one is made.
        QDBusConnection::disconnectFromBus(name);
        return QDBusConnection::connectToBus(QString::fromUtf8(address), name);
    }

    // Blocks without running an event loop, so no slot runs in between. A failure or timeout comes
    // back as a message of error type, not as an exception: test the reply's type before reading
    // its arguments.
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
        const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        return Bus().call(message, QDBus::Block, kCallTimeoutMs);
    }

    // Gives an invalid QVariant when the object is gone or the call fails; conversions of it then
    // yield 0, an empty text or an empty path.
    QVariant Property(const QString& path, const QString& interface, const QString& name)
    {
        QDBusMessage const reply = Call(path, kProperties, QStringLiteral("Get"), { interface, name });
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get answers with the value wrapped in a D-Bus variant, which has to be unwrapped before
        // the value can be converted.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QList<QDBusObjectPath> Paths(const QVariant& value)
    {
        // An array can arrive still in its marshalled form, which needs qdbus_cast; otherwise the
        // variant holds the list itself. An invalid variant falls through and gives an empty list.
        if (value.canConvert<QDBusArgument>())
            return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
        return value.value<QList<QDBusObjectPath>>();
    }

    // An invalid variant, as a map gives for a key it lacks, becomes an empty string.
    std::string Text(const QVariant& value) { return value.toString().toStdString(); }

    // An empty map on failure, so that the profile appears to have no type and DialUpProfiles
    // passes over it.
    ConnectionSettings SettingsOf(const QString& profilePath)
    {
        // Runs once, on the first call: Qt has to know the nested map type before it can be
        // matched to its D-Bus signature.
        static QMetaType const registered = qDBusRegisterMetaType<ConnectionSettings>();
        (void)registered;
        QDBusMessage const reply = Call(profilePath, kProfile, QStringLiteral("GetSettings"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qdbus_cast<ConnectionSettings>(reply.arguments().first().value<QDBusArgument>());
    }

    // Not every D-Bus error carries a message; its name, which an error does carry, then stands
    // in.
    std::string ErrorOf(const QDBusMessage& reply)
    {
        std::string text = reply.errorMessage().toStdString();
        return text.empty() ? reply.errorName().toStdString() : text;
    }

} // namespace

bool NetworkManagerAnswers()
{
    QDBusConnection const bus = Bus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Asks the bus itself whether the name has an owner. A call sent straight to an unowned name
    // could make the bus try to start the service.
    if (!bus.interface()->isServiceRegistered(kService).value())
        return false;
    // Owning the name is not enough: reading a property shows that the service also replies within
    // the time limit.
    return Property(kManagerPath, kManager, QStringLiteral("State")).isValid();
}

// Compares exactly, including case. Other types such as "802-3-ethernet", and the empty type of an
// unreadable profile, do not dial.
bool IsDialUpKind(const std::string& kind)
{
    return kind == "gsm" || kind == "cdma" || kind == "pppoe" || kind == "adsl" || kind == "bluetooth";
}

// One call lists the paths, then one more call per profile reads its settings. A failed listing
// gives an empty list, the same as having no such profiles.
std::vector<DialUpProfile> DialUpProfiles()
{
    std::vector<DialUpProfile> profiles;
    QDBusMessage const reply = Call(kSettingsPath, kSettings, QStringLiteral("ListConnections"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return profiles;
    for (const QDBusObjectPath& path : Paths(reply.arguments().first())) {
        ConnectionSettings const settings = SettingsOf(path.path());
        QVariantMap const connection = settings.value(QStringLiteral("connection"));
        DialUpProfile profile;
        profile.path = path.path().toStdString();
        profile.name = Text(connection.value(QStringLiteral("id")));
        profile.kind = Text(connection.value(QStringLiteral("type")));
        if (!IsDialUpKind(profile.kind))
            continue;
        // The user name and number are in the section of the kind; a
        // Bluetooth dial-up profile keeps them in its gsm or cdma section.
        for (const char* section : { "gsm", "cdma", "pppoe", "adsl" }) {
            // The first non-empty value wins, and an absent section gives empty texts. For a
            // "pppoe" profile without mobile sections, the first two rounds leave the user name
            // empty and the third fills it.
            QVariantMap const values = settings.value(QString::fromLatin1(section));
            if (profile.userName.empty())
                profile.userName = Text(values.value(QStringLiteral("username")));
            if (profile.number.empty())
                profile.number = Text(values.value(QStringLiteral("number")));
        }
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

// Each entry takes three further property reads, so the list is no snapshot: a connection that
// ends meanwhile stays in it with empty texts and state 0 (kActiveUnknown).
std::vector<ActiveConnection> ActiveConnections()
{
    std::vector<ActiveConnection> active;
    for (const QDBusObjectPath& path : Paths(Property(kManagerPath, kManager, QStringLiteral("ActiveConnections")))) {
        ActiveConnection connection;
        connection.path = path.path().toStdString();
        connection.kind = Text(Property(path.path(), kActive, QStringLiteral("Type")));
        connection.profilePath
            = Property(path.path(), kActive, QStringLiteral("Connection")).value<QDBusObjectPath>().path().toStdString();
        connection.state = Property(path.path(), kActive, QStringLiteral("State")).toUInt();
        active.push_back(std::move(connection));
    }
    return active;
}

uint32_t ActiveConnectionState(const std::string& path)
{
    QVariant const state = Property(QString::fromStdString(path), kActive, QStringLiteral("State"));
    // A failed read for whatever cause, a timeout included, counts as deactivated here, while
    // ActiveConnections would report the same failure as kActiveUnknown.
    return state.isValid() ? state.toUInt() : uint32_t(kActiveDeactivated);
}

// Returns once NetworkManager has accepted the request; the connection may still be activating
// then, and its outcome shows in its state. `error` is written only on failure.
std::string Activate(const std::string& profilePath, std::string& error)
{
    // The path "/" means "no object" to NetworkManager: it stands for the device and for the
    // specific object, which leaves both choices to it.
    QDBusObjectPath const none(QStringLiteral("/"));
    QDBusMessage const reply = Call(kManagerPath, kManager, QStringLiteral("ActivateConnection"),
        { QVariant::fromValue(QDBusObjectPath(QString::fromStdString(profilePath))), QVariant::fromValue(none),
            QVariant::fromValue(none) });
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        error = ErrorOf(reply);
        return {};
    }
    return reply.arguments().first().value<QDBusObjectPath>().path().toStdString();
}

bool Deactivate(const std::string& activePath, std::string& error)
{
    QDBusMessage const reply = Call(kManagerPath, kManager, QStringLiteral("DeactivateConnection"),
        { QVariant::fromValue(QDBusObjectPath(QString::fromStdString(activePath))) });
    // The reply has no arguments on success, so only its type is tested here, unlike in Activate.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        error = ErrorOf(reply);
        return false;
    }
    return true;
}

// For the reasons of an active connection's StateChanged. Numbers not in the table keep their
// value in the text: 13 gives "The connection failed (NetworkManager reason 13)."
std::string ActiveReasonText(uint32_t reason)
{
    static const std::map<uint32_t, const char*> texts {
        { 2, "The connection was ended by the user." },
        { 3, "The device was disconnected." },
        { 4, "The connection service stopped." },
        { 5, "The connection got no valid address." },
        { 6, "The connection timed out." },
        { 7, "The connection service did not start in time." },
        { 8, "The connection service failed to start." },
        { 9, "The password or other secrets are missing." },
        { 10, "The user name or password was not accepted." },
        { 11, "The connection profile was removed." },
        { 12, "A connection this one depends on failed." },
        { 14, "The device was removed." },
    };
    auto const found = texts.find(reason);
    return found != texts.end() ? found->second : "The connection failed (NetworkManager reason " + std::to_string(reason) + ").";
}

// For the reasons of DeviceStateChanged, which are numbered apart from those above: 4 means a
// stopped service there and a device that could not be configured here, so the tables cannot be
// exchanged.
std::string DeviceReasonText(uint32_t reason)
{
    static const std::map<uint32_t, const char*> texts {
        { 4, "The device could not be configured." },
        { 5, "The connection got no address." },
        { 7, "The password or other secrets are missing." },
        { 13, "The dial-up (PPP) service did not start." },
        { 14, "The dial-up (PPP) connection was ended." },
        { 15, "The dial-up (PPP) connection failed." },
        { 24, "The line is busy." },
        { 25, "There is no dial tone." },
        { 26, "There is no carrier." },
        { 27, "Dialing timed out." },
        { 28, "Dialing failed." },
        { 29, "The modem could not be started." },
        { 30, "The access point name (APN) was refused." },
        { 32, "The mobile network refused the registration." },
        { 35, "The SIM PIN check failed." },
        { 44, "No modem was found." },
        { 46, "No SIM card is inserted." },
        { 47, "The SIM card needs its PIN." },
        { 48, "The SIM card needs its PUK." },
        { 49, "The SIM card was refused." },
    };
    auto const found = texts.find(reason);
    return found != texts.end() ? found->second : "The device failed (NetworkManager reason " + std::to_string(reason) + ").";
}

// Subscribes to the connection before the blocking read of its devices, so that a change during
// that read is still delivered. A state reached earlier is not signalled again;
// ActiveConnectionState tells it.
ActiveConnectionWatch::ActiveConnectionWatch(const std::string& activePath, QObject* parent)
    : QObject(parent)
    , m_path(QString::fromStdString(activePath))
{
    QDBusConnection bus = Bus();
    bus.connect(kService, m_path, kActive, QStringLiteral("StateChanged"), this, SLOT(OnStateChanged(uint, uint)));
    bus.connect(kService, m_path, kProperties, QStringLiteral("PropertiesChanged"), this,
        SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    // The devices are read once, here; m_devices keeps their paths so that the destructor can undo
    // the same subscriptions.
    for (const QDBusObjectPath& device : Paths(Property(m_path, kActive, QStringLiteral("Devices")))) {
        m_devices << device.path();
        bus.connect(kService, device.path(), kDevice, QStringLiteral("StateChanged"), this,
            SLOT(OnDeviceStateChanged(uint, uint, uint)));
    }
}

// A subscription is found again only by the same path, interface, signal and slot, so a change to
// a connect call above needs the same change here.
ActiveConnectionWatch::~ActiveConnectionWatch()
{
    QDBusConnection bus = Bus();
    bus.disconnect(kService, m_path, kActive, QStringLiteral("StateChanged"), this, SLOT(OnStateChanged(uint, uint)));
    bus.disconnect(kService, m_path, kProperties, QStringLiteral("PropertiesChanged"), this,
        SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    for (const QString& device : m_devices)
        bus.disconnect(kService, device, kDevice, QStringLiteral("StateChanged"), this,
            SLOT(OnDeviceStateChanged(uint, uint, uint)));
}

void ActiveConnectionWatch::OnStateChanged(uint state, uint reason) { emit StateChanged(state, reason); }

void ActiveConnectionWatch::OnDeviceStateChanged(uint state, uint oldState, uint reason)
{
    emit DeviceStateChanged(state, oldState, reason);
}

// Properties of other interfaces on the same object arrive here too and are dropped. No reason
// comes with a property, so 0 is passed; where NetworkManager sends both signals, listeners hear
// of one change twice, once with reason 0.
void ActiveConnectionWatch::OnPropertiesChanged(
    const QString& interface, const QVariantMap& changed, const QStringList&)
{
    // Older NetworkManagers tell a new state only as a changed property.
    if (interface == kActive && changed.contains(QStringLiteral("State")))
        emit StateChanged(changed.value(QStringLiteral("State")).toUInt(), 0);
}

} // namespace vistrel::net

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_NetworkManager.cpp"
