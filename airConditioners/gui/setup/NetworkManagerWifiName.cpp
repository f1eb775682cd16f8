/*
 * Finds the name of the joined Wi-Fi network through a chain of blocking D-Bus calls on the system
 * bus: device, then access point, then its Ssid property. ask() first makes sure that the service
 * has an owner, then gives the helpers one Asker, which holds the connection and the timeout. Each
 * step yields an object path for the next, and a step without a result ends the chain with
 * Answered and no name. Failed calls travel as empty optionals, so the caller cannot tell them
 * from a device that is not joined.
 */
#include "NetworkManagerWifiName.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariant>

namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr const char* kManagerInterface = "org.freedesktop.NetworkManager";
constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr const char* kWirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr const char* kActiveConnectionInterface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr unsigned kWifiDeviceType = 2;
// The path NetworkManager gives for "none".
const QString kNoObject = QStringLiteral("/");

class Asker {
public:
    Asker(QDBusConnection bus, int timeoutMs) : m_bus(std::move(bus)), m_timeoutMs(timeoutMs) {}

    // Waits for the reply and keeps only its first argument. An error reply, a timeout and a reply
    // without arguments all become nullopt.
    std::optional<QVariant> call(const QString& path, const char* interface, const char* method,
                                 const QVariantList& arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = m_bus.call(message, QDBus::Block, m_timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply.arguments().front();
    }
    std::optional<QVariant> property(const QString& path, const char* interface, const char* name) const
    {
        const auto value = call(path, kPropertiesInterface, "Get", {QString::fromLatin1(interface), QString::fromLatin1(name)});
        if (!value)
            return std::nullopt;
        // Properties.Get wraps its result in a D-Bus variant, so the QVariant from call() holds a
        // QDBusVariant that has to be unwrapped once to reach the typed value.
        return value->value<QDBusVariant>().variant();
    }
    // Turns NetworkManager's "/" into nullopt, so that callers need a single test for "no such
    // object".
    std::optional<QString> objectProperty(const QString& path, const char* interface, const char* name) const
    {
        const auto value = property(path, interface, name);
        if (!value || !value->canConvert<QDBusObjectPath>())
            return std::nullopt;
        const QString object = value->value<QDBusObjectPath>().path();
        if (object.isEmpty() || object == kNoObject)
            return std::nullopt;
        return object;
    }

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
};

std::vector<QString> objectList(const QVariant& value)
{
    std::vector<QString> paths;
    // An array of object paths arrives as a still encoded QDBusArgument, whose elements can only
    // be read in sequence between beginArray and endArray. A value of another type gives an empty
    // list.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusObjectPath path;
            argument >> path;
            paths.push_back(path.path());
        }
        argument.endArray();
    }
    return paths;
}

std::optional<QString> wifiDevice(const Asker& asker, const std::string& interfaceName)
{
    // A named interface is final: when the lookup fails there is no fallback to the scan below,
    // which would report another device's network.
    if (!interfaceName.empty()) {
        const auto device = asker.call(kManagerPath, kManagerInterface, "GetDeviceByIpIface",
                                       {QString::fromStdString(interfaceName)});
        if (!device || !device->canConvert<QDBusObjectPath>())
            return std::nullopt;
        return device->value<QDBusObjectPath>().path();
    }
    const auto devices = asker.call(kManagerPath, kManagerInterface, "GetDevices");
    if (!devices)
        return std::nullopt;
    for (const QString& path : objectList(*devices)) {
        const auto type = asker.property(path, kDeviceInterface, "DeviceType");
        // A device whose type cannot be read is passed over and the scan goes on.
        if (type && type->toUInt() == kWifiDeviceType)
            return path;
    }
    return std::nullopt;
}

// The access point the device is joined to: the device's own record of it or, where that is
// not kept, the one its active connection names.
std::optional<QString> joinedAccessPoint(const Asker& asker, const QString& device)
{
    if (auto accessPoint = asker.objectProperty(device, kWirelessInterface, "ActiveAccessPoint"))
        return accessPoint;
    const auto active = asker.objectProperty(device, kDeviceInterface, "ActiveConnection");
    if (!active)
        return std::nullopt;
    return asker.objectProperty(*active, kActiveConnectionInterface, "SpecificObject");
}

}  // namespace

NetworkManagerWifiName::Answer NetworkManagerWifiName::ask(const std::string& interfaceName,
                                                           std::chrono::milliseconds callTimeout)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return {};
    const auto owner = bus.interface()->isServiceRegistered(QString::fromLatin1(kService));
    if (!owner.isValid() || !owner.value())
        return {};
    // The timeout holds for each call, not for the whole chain: a named interface needs up to five
    // calls, so the default 1000 ms can add up to about 5 seconds.
    const Asker asker(bus, static_cast<int>(callTimeout.count()));
    Answer answer{Source::Answered, std::nullopt};
    const auto device = wifiDevice(asker, interfaceName);
    if (!device)
        return answer;
    const auto accessPoint = joinedAccessPoint(asker, *device);
    if (!accessPoint)
        return answer;
    const auto ssid = asker.property(*accessPoint, kAccessPointInterface, "Ssid");
    if (!ssid)
        return answer;
    // An SSID is raw bytes, not text. The variant may hold them decoded or as a QDBusArgument, so
    // the second form is tried when the first gives nothing; an empty SSID leaves the name unset.
    QByteArray bytes = ssid->toByteArray();
    if (bytes.isEmpty() && ssid->canConvert<QDBusArgument>())
        ssid->value<QDBusArgument>() >> bytes;
    if (!bytes.isEmpty())
        answer.name = bytes.toStdString();
    return answer;
}
