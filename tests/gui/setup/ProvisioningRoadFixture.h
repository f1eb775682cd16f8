#pragma once

// The provisioning road of the whole app: logged in through the real login road against the
// cloud, relay and unit stand-ins, with a module stand-in in access-point mode on the
// configured module host, a scripted Wi-Fi name and the internet probes pointed at the cloud
// stand-in. The network list is opened through the control screens' maker, as the no-unit
// page does.
#include "HomeRoadFixture.h"

#include "ModuleStandIn.h"

#include "ADHocCtrler.h"
#include "AtempBindViewController.h"
#include "EditGroupViewController.h"
#include "SetupTimings.h"
#include "basic/LinkTimings.h"
#include "WiFiPassViewController.h"
#include "cityViewController.h"
#include "findWifiViewController.h"
#include "provinceViewController.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"
#include "shell/BQAlertView.h"
#include "shell/XUIAlertView.h"
#include "util/Log.h"

#include "storage/Device.h"
#include "storage/DeviceTable.h"

#include <deque>

namespace provisioning {

constexpr const char* kModuleHost = "127.0.0.10";
constexpr const char* kNewUnitAddress = "127.0.0.11";
constexpr const char* kModuleMac = "c8934612ab01";
constexpr const char* kPassword = "wifi-pass-0042";

// The Wi-Fi names the machine reports one after the other; the last one stays.
class ScriptedWifi final : public DeviceInfoProvider {
public:
    void script(std::deque<std::optional<std::string>> names)
    {
        std::lock_guard lock(m_mutex);
        m_names = std::move(names);
    }
    std::optional<std::vector<unsigned char>> wifiHardwareAddress() const override
    {
        return std::vector<unsigned char>{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    }
    std::optional<std::string> wifiNetworkName() const override
    {
        std::lock_guard lock(m_mutex);
        if (m_names.empty())
            return std::nullopt;
        std::optional<std::string> name = m_names.front();
        if (m_names.size() > 1)
            m_names.pop_front();
        return name;
    }
    std::string machineIdentifier() const override { return "x86_64"; }
    std::string systemName() const override { return "Linux"; }
    std::string systemVersion() const override { return "6.1.0-test"; }
    std::string deviceName() const override { return "test-host"; }

private:
    mutable std::mutex m_mutex;
    mutable std::deque<std::optional<std::string>> m_names{std::string("HomeNet")};
};

}  // namespace provisioning

class ProvisioningRoadTest : public HomeRoadTest {
protected:
    std::vector<BoundUnit> home() const override { return {homeroad::kHome.front()}; }

    void SetUp() override
    {
        HomeRoadTest::SetUp();
        SetupTimings::setScaleForTests(0.01);
        // The provisioned unit joins the home network while the road searches for it: the
        // search listens its real passes here, as it does after a real configuration.
        searchScaleBefore = LinkTimings::lanSearchScaleForTests();
        LinkTimings::setLanSearchScaleForTests(1.0);
        wifi = std::make_shared<provisioning::ScriptedWifi>();
        wifi->script({"Norvo-zAC", "norvo-zac", "HomeNet"});
        Util::setDeviceInfoProvider(wifi);
        modulePort = homeroad::freeLoopbackPort();
        ASSERT_GT(modulePort, 0);
        Settings::shared().set("module", "host", provisioning::kModuleHost);
        Settings::shared().set("module", "port", std::to_string(modulePort));
        Settings::shared().set("network", "probe_host_1", "127.0.0.1");
        Settings::shared().set("network", "probe_host_2", "127.0.0.1");
        Settings::shared().set("network", "probe_port", std::to_string(standin.port()));
        Log::setCapture([this](Log::Level, const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        });
    }

    void TearDown() override
    {
        HomeRoadTest::TearDown();
        Log::setCapture(nullptr);
        if (module)
            module->stop();
        SetupTimings::setScaleForTests(1.0);
        LinkTimings::setLanSearchScaleForTests(searchScaleBefore);
    }

    ModuleStandIn& startModule(ModuleStandIn::Config config = {})
    {
        config.address = provisioning::kModuleHost;
        config.port = modulePort;
        config.mac = provisioning::kModuleMac;
        config.accessPoints = {{"Neighbour", -75}, {"HomeNet", -40}, {"Cafe", -60}};
        config.unitAddress = provisioning::kNewUnitAddress;
        config.unitPort = Settings::shared().unitPort();
        config.discoveryPort = Settings::shared().discoveryPort();
        module = std::make_unique<ModuleStandIn>(config);
        EXPECT_TRUE(module->start());
        return *module;
    }

    // Logged in, the network list pushed over the menu as the no-unit page pushes it.
    findWifiViewController* openNetworkList(int kind = 0)
    {
        launchApp(true);
        if (!logInToMenu(kAccount, kPassword))
            return nullptr;
        navigation()->pushViewController(app->menuScreens().networkList(kind), true);
        return top<findWifiViewController>();
    }
    // Rows of the list as shown: name and signal level.
    std::vector<std::pair<QString, QString>> shownNetworks(findWifiViewController* list) const
    {
        std::vector<std::pair<QString, QString>> rows;
        TableView* table = list->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            if (TableViewCell* cell = table->cellForRowAtIndexPath({0, row}))
                rows.emplace_back(cell->textLabel()->text(), cell->detailTextLabel()->text());
        return rows;
    }
    // From the list to the password screen, the first network chosen.
    WiFiPassViewController* openPasswordScreen(findWifiViewController* list)
    {
        if (!waitFor([&] { return list->tableView()->numberOfRowsInSection(0) > 0; }, kWaitMs))
            return nullptr;
        // The searching alert goes once the list is in.
        if (!waitFor([&] { return !list->searchingAlert() || !list->searchingAlert()->visible(); }, kWaitMs))
            return nullptr;
        TableViewCell* first = list->tableView()->cellForRowAtIndexPath({0, 0});
        if (!first || !UserInput::waitUntilReachable(first)) {
            saveScreenshot(app->window(), "provisioning_list_unreachable");
            return nullptr;
        }
        UserInput::tap(first);
        if (!waitFor([&] { return top<WiFiPassViewController>() != nullptr; }, kWaitMs))
            return nullptr;
        return top<WiFiPassViewController>();
    }
    // From the list through the password screen to the form, the first network chosen.
    AtempBindViewController* openForm(findWifiViewController* list, const QString& password = provisioning::kPassword)
    {
        WiFiPassViewController* passwordScreen = openPasswordScreen(list);
        if (!passwordScreen)
            return nullptr;
        type(passwordScreen->textField(), password);
        tap(passwordScreen->nextButton());
        waitFor([&] { return top<AtempBindViewController>() != nullptr; }, kWaitMs);
        return top<AtempBindViewController>();
    }
    void setNickName(AtempBindViewController* form, const QString& name)
    {
        type(form->nickNameField(), name);
        UserInput::keyClick(Qt::Key_Return);
    }
    // The row of a table whose caption is the text.
    static TableViewCell* rowWithText(TableView* table, const QString& text)
    {
        for (int section = 0; section < table->numberOfSections(); ++section)
            for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
                if (TableViewCell* cell = table->cellForRowAtIndexPath({section, row}))
                    if (cell->textLabel()->text().trimmed() == text)
                        return cell;
        return nullptr;
    }
    // A finger swipes the table towards its end (or back to its start) until the widget is in reach.
    static void swipeUntilReachable(TableView* table, QWidget* target, bool towardsEnd = true)
    {
        for (int swipe = 0; swipe < 6 && !UserInput::isReachable(target); ++swipe) {
            const QRectF frame = UserInput::frameInWindow(table);
            const QPointF low(frame.center().x(), frame.bottom() - 20);
            const QPointF high(frame.center().x(), frame.top() + 40);
            UserInput::drag(towardsEnd ? low : high, towardsEnd ? high : low);
            settle();
        }
    }
    // The button among the screen's right bar items.
    static Button* rightButton(ViewController* screen)
    {
        for (const BarButtonItem& item : screen->navigationItem()->rightBarButtonItems())
            if (auto* button = qobject_cast<Button*>(item.customView))
                return button;
        return nullptr;
    }
    XUIAlertView* alertWithTag(int tag)
    {
        XUIAlertView* shown = nullptr;
        waitFor([&] {
            shown = XUIAlertView::getAlertOnshow();
            return shown && shown->tag() == tag;
        }, kWaitMs);
        return shown && shown->tag() == tag ? shown : nullptr;
    }
    bool logHas(const std::string& text) const
    {
        std::lock_guard lock(logMutex);
        for (const auto& line : log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Any alert on screen with the tag, whether it goes through the one-alert slot or not.
    AlertView* visibleAlertWithTag(int tag)
    {
        AlertView* found = nullptr;
        waitFor([&] {
            for (AlertView* alert : AlertView::visibleAlerts())
                if (alert->tag() == tag)
                    found = alert;
            return found != nullptr;
        }, kWaitMs);
        return found;
    }
    AlertView* runUntilNoConnection(bool anotherAlertOnShow = false);
    std::vector<Device> unboundRows() const
    {
        return DeviceTable::getUnbindDevice().value_or(std::vector<Device>{});
    }

    std::shared_ptr<provisioning::ScriptedWifi> wifi;
    int modulePort = 0;
    double searchScaleBefore = 1.0;
    std::unique_ptr<ModuleStandIn> module;
    mutable std::mutex logMutex;
    std::vector<std::string> log;
};
