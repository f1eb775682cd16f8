// The joined Wi-Fi network's name on a desktop: the setting first, then NetworkManager over
// the system bus, then the wireless driver. NetworkManager is played by python3-dbusmock's
// template on a private bus that stands for the system bus.
#include "NetworkManagerDeviceInfoProvider.h"
#include "NetworkManagerWifiName.h"

#include "util/Settings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

// Runs the Wi-Fi name lookup against real D-Bus processes instead of fakes inside the test. The
// suite starts one bus and puts its address in the environment, from which both this process and
// the mock's process find it. A test that needs the service starts it, fills it through addWifi
// and then asks NetworkManagerWifiName directly or through the provider. TearDown stops the
// service and clears the settings, so the tests may run in either order.
constexpr int kStartBoundMs = 30000;
constexpr const char* kMockPath = "/org/freedesktop";
constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
constexpr unsigned kActivated = 100;

class NetworkManagerWifiNameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so they are static: they must
        // outlive this method.
        static int argc = 1;
        static char name[] = "network_manager_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            s_app = new QCoreApplication(argc, argv);
        // A private bus daemon stands for the system bus, before anything connects to it.
        s_bus = new QProcess();
        // The session configuration lets an ordinary user own the service's name. Without forking,
        // the daemon stays the direct child that kill() reaches.
        s_bus->start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(s_bus->waitForStarted(kStartBoundMs));
        ASSERT_TRUE(s_bus->waitForReadyRead(kStartBoundMs));
        // readLine keeps the line's newline, which must not become part of the address.
        const QByteArray address = s_bus->readLine().trimmed();
        ASSERT_FALSE(address.isEmpty());
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.constData(), 1);
    }
    static void TearDownTestSuite()
    {
        stopNetworkManager();
        if (s_bus) {
            s_bus->kill();
            s_bus->waitForFinished(kStartBoundMs);
            delete s_bus;
            s_bus = nullptr;
        }
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so neither the service nor the shared settings reach
        // the next test.
        stopNetworkManager();
        Settings::shared().set("device", "wifi_name", "");
        Settings::shared().set("device", "wifi_interface", "");
    }

    static bool networkManagerOnBus()
    {
        const QDBusConnection bus = QDBusConnection::systemBus();
        // interface() is null without a connection, hence the order of the checks. A failed query
        // yields false, the same as an unowned name.
        return bus.isConnected() && bus.interface()
               && bus.interface()->isServiceRegistered("org.freedesktop.NetworkManager").value();
    }
    static bool startNetworkManager()
    {
        s_networkManager = new QProcess();
        s_networkManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child inherits DBUS_SYSTEM_BUS_ADDRESS, so --system takes it to the private bus.
        s_networkManager->start("/usr/bin/python3", {"-m", "dbusmock", "--system", "--template", "networkmanager"});
        if (!s_networkManager->waitForStarted(kStartBoundMs))
            return false;
        const QDeadlineTimer bound(kStartBoundMs);
        // A started process has not yet claimed its bus name; calls made before that would find no
        // service. On failure the process object stays for TearDown to end and delete.
        while (!networkManagerOnBus()) {
            if (bound.hasExpired() || s_networkManager->state() != QProcess::Running)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    static void stopNetworkManager()
    {
        if (!s_networkManager)
            return;
        s_networkManager->terminate();
        if (!s_networkManager->waitForFinished(kStartBoundMs))
            s_networkManager->kill();
        s_networkManager->waitForFinished(kStartBoundMs);
        delete s_networkManager;
        s_networkManager = nullptr;
        const QDeadlineTimer bound(kStartBoundMs);
        // The bus may drop the name slightly after the process ends. Without this wait, the next
        // test could still see the old owner.
        while (networkManagerOnBus() && !bound.hasExpired())
            QThread::msleep(20);
    }
    // A call to the mock's own interface; the object path it returns.
    static QString mock(const char* method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.NetworkManager", kMockPath, kMockInterface, method);
        call.setArguments(arguments);
        // Blocking makes each change complete before the next call builds on it. A failed call
        // marks the test as failed but does not stop it.
        const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, kStartBoundMs);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method << ": " << reply.errorMessage().toStdString();
        return reply.arguments().isEmpty() ? QString() : reply.arguments().front().toString();
    }
    // A Wi-Fi device `interfaceName` with one access point `ssid`, joined to it when `joined`.
    static void addWifi(const QString& interfaceName, const QString& ssid, bool joined)
    {
        // A QVariant's C++ type decides the D-Bus type sent. kActivated makes the conditional
        // unsigned, so the cast turns it back into a signed integer.
        const QString device = mock("AddWiFiDevice", {interfaceName, interfaceName, int(joined ? kActivated : 30)});
        const QString accessPoint = mock("AddAccessPoint", {device, interfaceName + "_ap", ssid, QString("00:23:F8:7E:12:BB"),
                                                            2u, 2425u, 5400u, QVariant::fromValue(uchar(82)), 0x100u});
        if (!joined)
            return;
        // The active connection comes last because it refers to the paths that the three earlier
        // calls returned.
        const QString connection = mock("AddWiFiConnection", {device, interfaceName + "_connection", ssid, QString("wpa-psk")});
        mock("AddActiveConnection", {QStringList{device}, connection, accessPoint, interfaceName + "_active", 2u});
    }

    static inline QCoreApplication* s_app = nullptr;
    static inline QProcess* s_bus = nullptr;
    static inline QProcess* s_networkManager = nullptr;
};

TEST_F(NetworkManagerWifiNameTest, WithoutNetworkManagerTheDriverAndThenTheSettingAnswer)
{
    ASSERT_FALSE(networkManagerOnBus());
    // NotRunning differs from Answered without a name, which is what an unjoined device gives.
    EXPECT_EQ(NetworkManagerWifiName::ask("").source, NetworkManagerWifiName::Source::NotRunning);

    // Loopback is no wireless interface: the driver knows no network.
    Settings::shared().set("device", "wifi_interface", "lo");
    NetworkManagerDeviceInfoProvider provider;
    EXPECT_EQ(provider.wifiNetworkName(), std::nullopt);
    Settings::shared().set("device", "wifi_name", "Configured");
    // The same provider object must notice the changed setting.
    EXPECT_EQ(provider.wifiNetworkName(), "Configured");
}

TEST_F(NetworkManagerWifiNameTest, NetworkManagerNamesTheJoinedNetworkOfTheConfiguredOrFirstWifiDevice)
{
    ASSERT_TRUE(startNetworkManager());
    // Added first and left unjoined, so the lookup without an interface name has to stop here
    // although wlan0 has a network.
    addWifi("wlan7", "Spare", false);
    addWifi("wlan0", "Home Wi-Fi 家", true);

    struct Case {
        const char* interfaceName;
        std::optional<std::string> name;
    };
    // An unjoined device and an unknown interface both count as answered, with no name.
    for (const Case& c : {Case{"wlan0", "Home Wi-Fi 家"}, Case{"wlan7", std::nullopt}, Case{"wlan9", std::nullopt}}) {
        SCOPED_TRACE(c.interfaceName);
        const auto answer = NetworkManagerWifiName::ask(c.interfaceName);
        EXPECT_EQ(answer.source, NetworkManagerWifiName::Source::Answered);
        EXPECT_EQ(answer.name, c.name);
    }
    // No interface named: the first Wi-Fi device, which has not joined any network.
    EXPECT_EQ(NetworkManagerWifiName::ask("").name, std::nullopt);

    // The app's provider asks from a worker, as the configuration run does; the setting still wins.
    Settings::shared().set("device", "wifi_interface", "wlan0");
    NetworkManagerDeviceInfoProvider provider;
    std::optional<std::string> fromWorker;
    // join() comes before fromWorker is read, so the plain variable needs no lock.
    std::thread([&] { fromWorker = provider.wifiNetworkName(); }).join();
    EXPECT_EQ(fromWorker, "Home Wi-Fi 家");
    Settings::shared().set("device", "wifi_name", "Configured");
    EXPECT_EQ(provider.wifiNetworkName(), "Configured");
}

}  // namespace
