// An account without units: the control tab's no-unit page leads, through its tips, to the
// network list; the unit added there is the control tab's focused unit afterwards, linked on
// the home network and taking a power command.
#include "ProvisioningRoadFixture.h"

#include "attemperation/groupMng/attemperationMainViewController.h"
#include "attemperation/noGroupViewController.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"

using namespace provisioning;

class NoUnitRoadTest : public ProvisioningRoadTest {
protected:
    std::vector<BoundUnit> home() const override { return {}; }

    // The alert on show whose tag is given (a tip of the no-unit page).
    AlertView* shownAlertTagged(int tag)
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
};

TEST_F(NoUnitRoadTest, TheNoUnitPageLeadsToTheNetworkListAndTheNewUnitIsOnTheControlTab)
{
    startModule();
    launchApp(true);
    mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
    ASSERT_TRUE(menu);
    auto* control = qobject_cast<attemperationMainViewController*>(menu->selectedViewController());
    ASSERT_TRUE(control);
    ASSERT_TRUE(waitFor([&] { return control->noGroupPage() && control->noGroupPage()->view()->isVisible(); }, kWaitMs));

    // The two tips of adding an air conditioner, each answered with its Next button.
    AlertView* first = shownAlertTagged(noGroupViewController::kAirConditionerStep1Tag);
    ASSERT_TRUE(first);
    press(first, 1);
    AlertView* last = shownAlertTagged(noGroupViewController::kLastStepTag);
    ASSERT_TRUE(last);
    press(last, 1);
    ASSERT_TRUE(waitFor([&] { return top<findWifiViewController>() != nullptr; }, kWaitMs));
    findWifiViewController* list = top<findWifiViewController>();
    EXPECT_EQ(list->chooseForZacOrPur(), 0);
    EXPECT_TRUE(logHas("set pause monitor [1]"));

    AtempBindViewController* form = openForm(list);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->groupDataAry(), (QStringList{homeroad::text("myFamily"), homeroad::text("New AC group")}));
    setNickName(form, "Study");
    tap(form->nextButton());
    ASSERT_TRUE(waitFor([&] { return !requestsTo("device/dev_bind").empty(); }));
    ASSERT_TRUE(waitFor([&] { return menuOnTop() && navigation()->viewControllers().size() == 2; }));

    // The control tab leaves its no-unit page for the new unit, which answers a power command.
    ASSERT_TRUE(waitFor([&] {
        return manager()->getSelectedDevice() && control->currentViewType() != attemperationMainViewController::kNoUnitView &&
               control->isIndicatorHidden();
    }));
    EXPECT_EQ(QString::fromStdString(manager()->getSelectedDevice()->WiFiMac()).toLower(), kModuleMac);
    EXPECT_FALSE(control->noGroupPage()->view()->isVisible());
    UnitStandIn* newUnit = module->configuredUnit();
    ASSERT_TRUE(newUnit);
    ASSERT_TRUE(newUnit->waitForConnections(1, std::chrono::milliseconds(kRoadWaitMs)));
    const size_t before = newUnit->receivedMessages().size();
    const std::shared_ptr<Aircon> unit = manager()->getSelectedDevice();
    const auto command = unit->produceCommand("20e001", "30e002", 0);
    ASSERT_TRUE(command);
    unit->setPower(1, command);
    ASSERT_TRUE(newUnit->waitForMessages(before + 1, std::chrono::milliseconds(kWaitMs)));
    EXPECT_FALSE(logHas(provisioning::kPassword));
}
