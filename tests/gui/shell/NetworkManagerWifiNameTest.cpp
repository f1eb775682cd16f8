// The joined Wi-Fi network's name from NetworkManager, against a mocked NetworkManager
// (python3-dbusmock's template) on a private bus of the test's own; [device] wifi_name
// overrides it, and without NetworkManager the wireless driver is asked.
#include "GuiTestSupport.h"

#include "shell/DesktopDeviceInfoProvider.h"
#include "shell/NetworkManagerWifiName.h"

#include "util/Settings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <memory>

namespace {

constexpr int kStartBoundMs = 20000;
// The template's own methods that set up devices and connections.
constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
constexpr const char* kMockPath = "/org/freedesktop";
// dbusmock is a module of the system's Python.
constexpr const char* kPython = "/usr/bin/python3";

class NetworkManagerWifiNameTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Settings::shared().set("device", "wifi_name", "");
        Settings::shared().set("device", "wifi_interface", "");
        bus.setProgram("dbus-daemon");
        bus.setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
        bus.start();
        ASSERT_TRUE(bus.waitForStarted(kStartBoundMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, kStartBoundMs));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        NetworkManagerWifiName::setBusAddressForTests(address.toStdString());
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "nm-test-driver"));
        ASSERT_TRUE(connection->isConnected());
    }
    void TearDown() override
    {
        stopManager();
        connection.reset();
        QDBusConnection::disconnectFromBus("nm-test-driver");
        NetworkManagerWifiName::setBusAddressForTests("");
        bus.kill();
        bus.waitForFinished();
        Settings::shared().set("device", "wifi_name", "");
        GuiTest::TearDown();
    }

    // The mocked NetworkManager, on the test's bus as if it were the system bus.
    void startManager()
    {
        ASSERT_TRUE(QFile::exists(kPython));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
        manager.setProcessEnvironment(environment);
        manager.setProgram(kPython);
        manager.setArguments({"-m", "dbusmock", "--template", "networkmanager"});
        manager.start();
        ASSERT_TRUE(manager.waitForStarted(kStartBoundMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return connection->interface()->isServiceRegistered("org.freedesktop.NetworkManager").value(); },
            kStartBoundMs))
            << manager.readAllStandardError().toStdString();
    }
    void stopManager()
    {
        if (manager.state() == QProcess::NotRunning)
            return;
        manager.terminate();
        if (!manager.waitForFinished(kStartBoundMs))
            manager.kill();
    }
    QString mock(const char* method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.NetworkManager", kMockPath, kMockInterface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = connection->call(call, QDBus::Block, kStartBoundMs);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method << " " << reply.errorMessage().toStdString();
        return reply.arguments().isEmpty() ? QString() : reply.arguments().front().toString();
    }
    // A Wi-Fi device on the interface, joined to the network.
    void joinWifi(const QString& interfaceName, const QString& ssid)
    {
        const QString device = mock("AddWiFiDevice", {QString("dev_") + interfaceName, interfaceName, 100u});
        const QString accessPoint = mock("AddAccessPoint", {device, QString("ap_") + interfaceName, ssid, QString("00:11:22:33:44:55"),
                                                            2u, 2437u, 54000u, QVariant::fromValue(uchar(80)), 0x100u});  // WPA-PSK
        const QString saved = mock("AddWiFiConnection", {device, QString("conn_") + interfaceName, ssid, QString("wpa-psk")});
        mock("AddActiveConnection", {QStringList{device}, saved, accessPoint, QString("active_") + interfaceName, 2u});
    }

    QProcess bus;
    QProcess manager;
    QString address;
    std::unique_ptr<QDBusConnection> connection;
};

TEST_F(NetworkManagerWifiNameTest, TheJoinedNetworkComesFromNetworkManagerAndTheSettingOverridesIt)
{
    startManager();
    // Running, but no Wi-Fi joined: no name, and no other source is asked.
    NetworkManagerWifiName::Answer answer = NetworkManagerWifiName::read("");
    EXPECT_TRUE(answer.managerRuns);
    EXPECT_FALSE(answer.name);

    joinWifi("wlp2s0", "HomeNet");
    answer = NetworkManagerWifiName::read("");
    EXPECT_TRUE(answer.managerRuns);
    EXPECT_EQ(answer.name, std::optional<std::string>("HomeNet"));
    EXPECT_EQ(NetworkManagerWifiName::read("wlp2s0").name, std::optional<std::string>("HomeNet"));
    EXPECT_FALSE(NetworkManagerWifiName::read("wlan9").name);  // another interface is not joined

    DesktopDeviceInfoProvider provider;
    Settings::shared().set("device", "wifi_interface", "wlp2s0");
    EXPECT_EQ(provider.wifiNetworkName(), std::optional<std::string>("HomeNet"));
    Settings::shared().set("device", "wifi_name", "Norvo-zAC");
    EXPECT_EQ(provider.wifiNetworkName(), std::optional<std::string>("Norvo-zAC"));
}

TEST_F(NetworkManagerWifiNameTest, WithoutNetworkManagerTheWirelessDriverIsAsked)
{
    // No NetworkManager on the bus: the provider falls back to the driver, which knows of no
    // wireless interface of that name here.
    EXPECT_FALSE(NetworkManagerWifiName::read("").managerRuns);
    Settings::shared().set("device", "wifi_interface", "wlan-none");
    DesktopDeviceInfoProvider provider;
    EXPECT_FALSE(provider.wifiNetworkName());
    Settings::shared().set("device", "wifi_name", "HomeNet");
    EXPECT_EQ(provider.wifiNetworkName(), std::optional<std::string>("HomeNet"));
}

}  // namespace
