// An account without units: the control tab's no-unit page leads, through its tips, to the
// network list (so does the settings tab's unit list once the tips are put off); the unit
// added there is the control tab's focused unit afterwards, linked on the home network, shown
// on its own page and taking a power command, and the service's cloud mode through the relay.
#include "ProvisioningRoadFixture.h"

#include "AirConditionerManageViewController.h"

#include "attemperation/groupMng/attemperationMainViewController.h"
#include "attemperation/noGroupViewController.h"
#include "attemperation/offlineViewController.h"
#include "attemperation/powerOFFViewController.h"
#include "attemperation/powerONViewController.h"

#include "shell/mainMenuViewController.h"

#include "RelayServiceLink.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"

using namespace provisioning;

namespace {
// Each pass of the LAN search broadcasts its request five times: a listener that has heard
// more than this many requests has heard the last pass begin.
constexpr int kLastPassAfter = (LinkTimings::lanSearchPasses - 1) * 5;
// The run mode of a unit in the service's cloud mode.
constexpr int kCloudRunMode = 254;
// The road's generous bound, for the waits that take a duration.
constexpr std::chrono::milliseconds kRoadBound{homeroad::kRoadWaitMs};
// Where a link message carries its serial number (big-endian).
constexpr size_t kSerialAt = 72;

uint32_t serialOf(const std::vector<uint8_t>& message)
{
    return uint32_t(message[kSerialAt]) << 24 | uint32_t(message[kSerialAt + 1]) << 16 | uint32_t(message[kSerialAt + 2]) << 8
           | uint32_t(message[kSerialAt + 3]);
}
}  // namespace

class NoUnitRoadTest : public ProvisioningRoadTest {
protected:
    std::vector<BoundUnit> home() const override { return {}; }

    static bool onUnitPage(attemperationMainViewController* control)
    {
        return control->currentViewType() == attemperationMainViewController::kPoweredOnView
               || control->currentViewType() == attemperationMainViewController::kPoweredOffView;
    }
    // The page the user sees for a unit's power: the powered-on or the powered-off page.
    static bool pageShown(attemperationMainViewController* control, int viewType)
    {
        ViewController* page = viewType == attemperationMainViewController::kPoweredOnView
                                   ? static_cast<ViewController*>(control->powerOnPage())
                                   : static_cast<ViewController*>(control->powerOffPage());
        return control->currentViewType() == viewType && page->view()->isVisible()
               && !(control->offlinePage() && control->offlinePage()->view()->isVisible());
    }
    static int otherPowerPage(int viewType)
    {
        return viewType == attemperationMainViewController::kPoweredOnView ? attemperationMainViewController::kPoweredOffView
                                                                           : attemperationMainViewController::kPoweredOnView;
    }
    // The no-unit page's two tips of adding an air conditioner, each answered with its Next
    // button, lead to the network list.
    findWifiViewController* networkListThroughTheTips(attemperationMainViewController* control)
    {
        if (!waitFor([&] { return control->noGroupPage() && control->noGroupPage()->view()->isVisible(); }, kWaitMs))
            return nullptr;
        AlertView* first = visibleAlertWithTag(noGroupViewController::kAirConditionerStep1Tag);
        if (!first)
            return nullptr;
        press(first, 1);
        AlertView* last = visibleAlertWithTag(noGroupViewController::kLastStepTag);
        if (!last)
            return nullptr;
        press(last, 1);
        waitFor([&] { return top<findWifiViewController>() != nullptr; }, kWaitMs);
        return top<findWifiViewController>();
    }
    // A machine on the home network that hears the LAN search's broadcasts and answers none.
    std::unique_ptr<UnitStandIn> startListener()
    {
        UnitStandIn::Config config;
        config.address = "127.0.0.12";
        config.unitPort = Settings::shared().unitPort();
        config.discoveryPort = discoveryPort;
        config.mac = "c8934612ffff";
        config.answerDiscovery = false;
        auto listener = std::make_unique<UnitStandIn>(config);
        EXPECT_TRUE(listener->start());
        return listener;
    }
};

TEST_F(NoUnitRoadTest, TheNoUnitPageLeadsToTheNetworkListAndTheNewUnitIsOnTheControlTab)
{
    startModule();
    const std::unique_ptr<UnitStandIn> listener = startListener();
    launchApp(true);
    mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
    ASSERT_TRUE(menu);
    auto* control = qobject_cast<attemperationMainViewController*>(menu->selectedViewController());
    ASSERT_TRUE(control);
    findWifiViewController* list = networkListThroughTheTips(control);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->chooseForZacOrPur(), 0);
    EXPECT_TRUE(logHas("set pause monitor [1]"));

    AtempBindViewController* form = openForm(list);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->groupDataAry(), (QStringList{homeroad::text("myFamily"), homeroad::text("New AC group")}));
    setNickName(form, "Study");
    // The user is quick: the search of the login, which heard no unit, is in its last pass
    // when the new unit joins the network and the run hands over.
    ASSERT_TRUE(waitFor([&] { return listener->discoveryRequests() > kLastPassAfter; }, kRoadWaitMs));
    tap(form->nextButton());
    ASSERT_TRUE(waitFor([&] { return !requestsTo("device/dev_bind").empty(); }));
    ASSERT_TRUE(waitFor([&] { return menuOnTop() && navigation()->viewControllers().size() == 2; }));

    // The control tab leaves its no-unit page for the new unit, found on the home network and
    // linked before the hand-over ends: its own page, not the offline one.
    ASSERT_TRUE(waitFor([&] {
        return manager()->getSelectedDevice() && control->currentViewType() != attemperationMainViewController::kNoUnitView &&
               control->isIndicatorHidden();
    }));
    EXPECT_EQ(QString::fromStdString(manager()->getSelectedDevice()->WiFiMac()).toLower(), kModuleMac);
    EXPECT_FALSE(control->noGroupPage()->view()->isVisible());
    // A loaded machine may take a while over each step: every check waits for what it checks,
    // with the road's generous bound.
    ASSERT_TRUE(waitFor([&] { return onUnitPage(control); })) << "view type " << control->currentViewType();
    const int before = control->currentViewType();
    EXPECT_TRUE(waitFor([&] { return pageShown(control, before); }));
    UnitStandIn* newUnit = module->configuredUnit();
    ASSERT_TRUE(newUnit);
    EXPECT_TRUE(waitFor([&] { return newUnit->connectionCount() >= 1; }));

    // The unit's own page says it is in; no alert stands over the tab.
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());

    // Its power button works from the bar as for any unit.
    const size_t received = newUnit->receivedMessages().size();
    ASSERT_TRUE(UserInput::waitUntilReachable(control->powerButton(), kRoadBound));
    UserInput::tap(control->powerButton());
    ASSERT_TRUE(newUnit->waitForMessages(received + 1, kRoadBound));
    const int after = otherPowerPage(before);
    ASSERT_TRUE(waitFor([&] { return pageShown(control, after) && control->isIndicatorHidden(); }));

    // Switched back at the unit itself while the user is on another tab: the control tab shows
    // the unit's new state when it appears again.
    // (A wait that comes back for a moment covers the tab bar too: each tap waits until its tab
    // button is in reach.)
    ASSERT_TRUE(UserInput::waitUntilReachable(menu->tabButtons().back(), kRoadBound));
    tap(menu->tabButtons().back());
    ASSERT_TRUE(waitFor([&] { return menu->selectedViewController() != control && !control->isMainViewShown(); }));
    auto status = newUnit->statusData();
    status[17] = uint8_t(status[17] ^ 0x01);  // power
    newUnit->setStatusData(status);
    // The report goes out once the app's link to the unit is there (the same report again until
    // then).
    ASSERT_TRUE(waitFor([&] { return newUnit->sendStatusReport(0); }));
    const int reported = before == attemperationMainViewController::kPoweredOnView ? 1 : 0;
    ASSERT_TRUE(waitFor([&] { return manager()->getSelectedDevice()->getPowerSts() == reported; }));
    ASSERT_TRUE(UserInput::waitUntilReachable(menu->tabButtons().front(), kRoadBound));
    tap(menu->tabButtons().front());
    EXPECT_TRUE(waitFor([&] { return pageShown(control, before) && control->isIndicatorHidden(); }));
    EXPECT_FALSE(logHas(provisioning::kPassword));
}

// Cloud adaptive on the added unit's group: the service sets the unit through the relay server,
// which the unit came online at once it was configured, and the unit's answers end the control
// tab's wait, as for the units the account had before; no "No answer" alert.
TEST_F(NoUnitRoadTest, TheAddedUnitTakesTheServicesCloudModeThroughTheRelay)
{
    startModule();
    launchApp(true);
    mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
    ASSERT_TRUE(menu);
    auto* control = qobject_cast<attemperationMainViewController*>(menu->selectedViewController());
    ASSERT_TRUE(control);
    AtempBindViewController* form = openForm(networkListThroughTheTips(control));
    ASSERT_TRUE(form);
    setNickName(form, "Study");
    tap(form->nextButton());
    ASSERT_TRUE(waitFor([&] { return !requestsTo("device/dev_bind").empty(); }));
    ASSERT_TRUE(waitFor([&] {
        const auto focused = manager()->getSelectedDevice();
        return focused && QString::fromStdString(focused->WiFiMac()).toLower() == kModuleMac && onUnitPage(control)
               && control->isIndicatorHidden() && menuOnTop();
    }));
    UnitStandIn* newUnit = module->configuredUnit();
    ASSERT_TRUE(newUnit);
    // The mode list is the powered-on page's.
    if (control->currentViewType() != attemperationMainViewController::kPoweredOnView) {
        ASSERT_TRUE(UserInput::waitUntilReachable(control->powerButton()));
        UserInput::tap(control->powerButton());
        ASSERT_TRUE(waitFor([&] { return pageShown(control, attemperationMainViewController::kPoweredOnView) && control->isIndicatorHidden(); },
                            kWaitMs));
    }
    const size_t before = newUnit->receivedMessages().size();
    powerONViewController* page = control->powerOnPage();
    ASSERT_TRUE(UserInput::waitUntilReachable(page->modeButton()));
    UserInput::tap(page->modeButton());
    ASSERT_TRUE(UserInput::waitUntilReachable(page->modeListButton(powerONViewController::CloudAdaptive)));
    UserInput::tap(page->modeListButton(powerONViewController::CloudAdaptive));
    ASSERT_TRUE(waitFor([&] { return !requestsTo(cloudstandin::DeviceOperations::kCloudModePath).empty(); }, kWaitMs));

    // The service's three settings reach the new unit, marked as the service's own.
    const auto serviceCommands = [&] {
        size_t count = 0;
        const auto messages = newUnit->receivedMessages();
        for (size_t i = before; i < messages.size(); ++i)
            if (messages[i].size() > kSerialAt + 4 && serialOf(messages[i]) == cloudstandin::RelayServiceLink::kSmartModeSerial)
                ++count;
        return count;
    };
    EXPECT_TRUE(waitFor([&] { return serviceCommands() >= 3; }, kWaitMs)) << serviceCommands() << " reached the unit";
    // Its answers end the wait: the unit is in cloud mode, and no time-out said "No answer".
    ASSERT_TRUE(waitFor([&] { return control->isIndicatorHidden() && !control->waitAirconResponse(); }));
    EXPECT_TRUE(waitFor([&] { return manager()->getRunMode() == kCloudRunMode; }, kWaitMs));
    EXPECT_EQ(page->currentMode(), powerONViewController::CloudAdaptive);
    for (AlertView* alert : AlertView::visibleAlerts())
        EXPECT_NE(alert->tag(), attemperationMainViewController::kTimeOutAlertTag) << alert->message().toStdString();
}

// An account without units whose tips were put off on the control tab: the settings tab's
// unit list adds the first unit, through the same tips, to the network list.
TEST_F(NoUnitRoadTest, AfterTheTipsArePutOffTheSettingsUnitListAddsTheFirstUnit)
{
    startModule();
    launchApp(true);
    mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
    ASSERT_TRUE(menu);
    auto* control = qobject_cast<attemperationMainViewController*>(menu->selectedViewController());
    ASSERT_TRUE(control);
    AlertView* putOff = visibleAlertWithTag(noGroupViewController::kAirConditionerStep1Tag);
    ASSERT_TRUE(putOff);
    press(putOff, 0);
    ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));

    tap(menu->tabButtons().back());
    QWidget* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = app->window()->findChild<QWidget*>("settingsCell_1_0");
        return row && UserInput::isReachable(row);
    }, kWaitMs));
    UserInput::tap(row);
    ASSERT_TRUE(waitFor([&] { return top<AirConditionerManageViewController>() != nullptr; }, kWaitMs));
    AirConditionerManageViewController* list = top<AirConditionerManageViewController>();
    Button* add = rightButton(list);
    ASSERT_TRUE(add);
    tap(add);

    AlertView* first = nullptr;
    ASSERT_TRUE(waitFor([&] {
        first = onlyAlert();
        return first && first->message() == homeroad::text("TipsForBindZacMessage");
    }, kWaitMs));
    press(first, 1);
    AlertView* last = nullptr;
    ASSERT_TRUE(waitFor([&] {
        last = onlyAlert();
        return last && last != first && last->message() == homeroad::text("TipsForBindZacMessageFor2");
    }, kWaitMs));
    press(last, 1);
    ASSERT_TRUE(waitFor([&] { return top<findWifiViewController>() != nullptr; }, kWaitMs));
    EXPECT_EQ(top<findWifiViewController>()->chooseForZacOrPur(), 0);
}
