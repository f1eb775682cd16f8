/*
 * Finds the joined Wi-Fi network's name by walking NetworkManager's objects over D-Bus: from the
 * active connections to a wireless one, from that to its access point, and from there to the SSID.
 * Each step is a separate blocking property read, and a failed read turns into an empty value that
 * makes the walk skip that connection. The bus is the system bus unless a test address is set;
 * that address and its generation counter are shared by all threads and change together under one
 * mutex.
 */
#include "NetworkManagerWifiName.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariant>

#include <atomic>
#include <mutex>

namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr const char* kManagerInterface = "org.freedesktop.NetworkManager";
constexpr const char* kActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr const char* kAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kWirelessType = "802-11-wireless";
// A local daemon answers at once; a hung one must not hold the caller.
constexpr int kCallTimeoutMs = 500;
// An SSID holds at most 32 bytes.
constexpr int kMaxSsidBytes = 32;

std::mutex& addressMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& testAddress()
{
    static std::string address;
    return address;
}

// Counts the changes of the test address. Qt hands back the existing connection when a name is
// used again, so each address needs a new name to be really connected to: after the second change
// the name is norvo-nm-test-2.
std::atomic<int>& connectionGeneration()
{
    static std::atomic<int> generation{0};
    return generation;
}

QDBusConnection bus()
{
    // Held until the connection is made, so the address and the generation in the name belong
    // together.
    std::lock_guard lock(addressMutex());
    const std::string& address = testAddress();
    if (address.empty())
        return QDBusConnection::systemBus();
    const QString name = QString("norvo-nm-test-%1").arg(connectionGeneration().load());
    return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

// One property's value, unwrapped from its variant; invalid when the call failed.
QVariant property(const QDBusConnection& connection, const QString& path, const char* interface, const char* name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, "Get");
    call << QString(interface) << QString(name);
    const QDBusMessage reply = connection.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its result in a D-Bus variant, which has to be opened to reach the value itself.
    return reply.arguments().front().value<QDBusVariant>().variant();
}

// An array of object paths arrives still marshalled and is read out here. An invalid value, as
// from a failed call, gives an empty list, so the callers' loops simply do not run.
QList<QDBusObjectPath> paths(const QVariant& value)
{
    QList<QDBusObjectPath> out;
    if (!value.canConvert<QDBusArgument>())
        return out;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument >> out;
    return out;
}

QByteArray bytes(const QVariant& value)
{
    // Qt delivers a D-Bus byte array as a QByteArray already; the marshalled form is handled below
    // as well.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    QByteArray out;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument >> out;
    }
    return out;
}

// A connection can list several devices; one match is enough. An empty name accepts the connection
// without asking about its devices.
bool onInterface(const QDBusConnection& connection, const QList<QDBusObjectPath>& devices, const std::string& interfaceName)
{
    if (interfaceName.empty())
        return true;
    for (const QDBusObjectPath& device : devices)
        if (property(connection, device.path(), kDeviceInterface, "Interface").toString().toStdString() == interfaceName)
            return true;
    return false;
}

}  // namespace

void NetworkManagerWifiName::setBusAddressForTests(const std::string& address)
{
    std::lock_guard lock(addressMutex());
    testAddress() = address;
    ++connectionGeneration();
}

NetworkManagerWifiName::Answer NetworkManagerWifiName::read(const std::string& interfaceName)
{
    Answer answer;
    const QDBusConnection connection = bus();
    if (!connection.isConnected() || !connection.interface())
        return answer;
    // Asks the bus itself, so when NetworkManager is not running no property calls are made and
    // managerRuns stays false.
    const QDBusReply<bool> registered = connection.interface()->isServiceRegistered(kService);
    if (!registered.isValid() || !registered.value())
        return answer;
    // Set before the search, so a running manager without a wireless connection is told apart from
    // an absent one: true with no name.
    answer.managerRuns = true;
    for (const QDBusObjectPath& active : paths(property(connection, kManagerPath, kManagerInterface, "ActiveConnections"))) {
        if (property(connection, active.path(), kActiveInterface, "Type").toString() != kWirelessType)
            continue;
        if (!onInterface(connection, paths(property(connection, active.path(), kActiveInterface, "Devices")), interfaceName))
            continue;
        // A Wi-Fi connection's specific object is the access point it joined.
        const QVariant specific = property(connection, active.path(), kActiveInterface, "SpecificObject");
        const QString accessPoint = specific.value<QDBusObjectPath>().path();
        // "/" is how D-Bus writes "no object" where a path is required.
        if (accessPoint.isEmpty() || accessPoint == "/")
            continue;
        const QByteArray ssid = bytes(property(connection, accessPoint, kAccessPointInterface, "Ssid"));
        if (ssid.isEmpty() || ssid.size() > kMaxSsidBytes)
            continue;
        // The SSID is passed on as raw bytes, since it need not be valid text in any encoding.
        answer.name = ssid.toStdString();
        return answer;
    }
    return answer;
}
