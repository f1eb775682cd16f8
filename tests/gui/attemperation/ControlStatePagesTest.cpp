// The no-unit page of the control tab: a master is led by the binding tips to the network list
// with the kind of unit chosen; the add-group page's refusal for a lone unit.
#include "ControlScreenFixture.h"
#include "DrawnScreen.h"

#include "attemperation/addGroupViewController.h"
#include "attemperation/noGroupViewController.h"
#include "attemperation/offlineViewController.h"

#include "kit/BlockAlertView.h"
#include "kit/Button.h"
#include "kit/Window.h"
#include "kit/Label.h"
#include "shell/mainMenuViewController.h"

#include "network/User.h"
#include "util/StringAdditions.h"
#include "util/Base64.h"

namespace {

using homeroad::text;

class NoUnitControlTest : public ControlScreenTest {
protected:
    std::vector<BoundUnit> home() const override { return {}; }

    // The alert's button pressed: it goes, nothing else comes up and nothing is opened.
    void pressAndExpectNothingToFollow(AlertView* alert, int button)
    {
        press(alert, button);
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
        drainMainQueue();
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        EXPECT_TRUE(networkListKinds.empty());
        EXPECT_TRUE(menuOnTop());
    }

    void putOffTheTipsThenComeBackToThePage();

    AlertView* waitForAlert(int tag)
    {
        AlertView* found = nullptr;
        EXPECT_TRUE(waitFor([&] { return (found = alertTagged(tag)) != nullptr; }, kWaitMs)) << tag;
        return found;
    }
};

TEST_F(NoUnitControlTest, AMasterIsLedByTheTipsToTheNetworkListForAnAirConditioner)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->currentViewType(), attemperationMainViewController::kNoUnitView);
    EXPECT_TRUE(shown(screen->noGroupPage()));
    EXPECT_EQ(screen->pageController()->numberOfPages(), 1);
    EXPECT_FALSE(screen->powerButton()->isEnabled());
    EXPECT_FALSE(screen->fastsetButton()->isEnabled());
    EXPECT_FALSE(screen->groupButton()->isEnabled());

    // The first tip is the platform's alert with blocks: white, its message left-aligned.
    AlertView* first = waitForAlert(noGroupViewController::kAirConditionerStep1Tag);
    ASSERT_TRUE(qobject_cast<BlockAlertView*>(first));
    EXPECT_EQ(first->boxColor(), QColor(Qt::white));
    EXPECT_EQ(first->messageAlignment(), Qt::AlignLeft);
    EXPECT_EQ(first->message(), text("TipsForBindZacMessage"));
    EXPECT_EQ(first->buttonTitleAtIndex(0), text("NotToAddNow"));
    press(first, 1);

    AlertView* second = waitForAlert(noGroupViewController::kLastStepTag);
    EXPECT_EQ(second->message(), text("TipsForBindZacMessageFor2"));
    press(second, 1);
    ASSERT_TRUE(waitFor([&] { return navigation()->topViewController()->objectName() == "networkListStandIn"; }, kWaitMs));
    EXPECT_EQ(networkListKinds, std::vector<int>{noGroupViewController::kAirConditioner});
}

TEST_F(NoUnitControlTest, NotNowEndsTheTipsWithoutOpeningAnything)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    AlertView* first = waitForAlert(noGroupViewController::kAirConditionerStep1Tag);
    pressAndExpectNothingToFollow(first, 0);
}

TEST_F(NoUnitControlTest, AChineseMasterChoosesTheKindAndTheDesktopTipsFollow)
{
    setLanguage("zh-Hans");
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    AlertView* chooser = waitForAlert(noGroupViewController::kKindChooserTag);
    ASSERT_EQ(chooser->numberOfButtons(), 4);
    EXPECT_EQ(chooser->buttonTitleAtIndex(3), QString::fromUtf8("桌面净化器"));
    press(chooser, 3);
    AlertView* first = waitForAlert(noGroupViewController::kDesktopStep1Tag);
    EXPECT_EQ(first->message(), text("TipsForBindDeskTopACMessageStep1"));
    press(first, 1);
    AlertView* second = waitForAlert(noGroupViewController::kLastStepTag);
    EXPECT_EQ(second->message(), text("TipsForBindDeskTopACMessageStep2"));
    press(second, 1);
    ASSERT_TRUE(waitFor([&] { return navigation()->topViewController()->objectName() == "networkListStandIn"; }, kWaitMs));
    EXPECT_EQ(networkListKinds, std::vector<int>{noGroupViewController::kDesktopUnit});
}

TEST_F(NoUnitControlTest, AFamilyMemberIsToldThatNoUnitIsThereToOperate)
{
    // The cloud knows the account as a family member to whom no unit was given.
    accounts.addAccount(kAccount, {Base64::base64Encode(kPassword), "2", "", ""});
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_EQ(User::getLoginUser()->userType(), User::kMemberType);
    EXPECT_EQ(screen->currentViewType(), attemperationMainViewController::kNoUnitView);
    EXPECT_TRUE(shown(screen->noGroupPage()));
    EXPECT_FALSE(screen->powerButton()->isEnabled());

    // The notice instead of the binding tips: one button, and nothing follows it.
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    AlertView* notice = onlyAlert();
    EXPECT_EQ(qobject_cast<BlockAlertView*>(notice), nullptr);
    EXPECT_EQ(notice->title(), text("tishi"));
    EXPECT_EQ(notice->message(), text("NOAirconToOperationMessage"));
    ASSERT_EQ(notice->numberOfButtons(), 1);
    EXPECT_EQ(notice->buttonTitleAtIndex(0), text("sure"));
    EXPECT_TRUE(UserInput::isReachable(notice->buttonAtIndex(0)));
    pressAndExpectNothingToFollow(notice, 0);
    EXPECT_TRUE(shown(screen->noGroupPage()));
}

// Once the tips are put off, the page itself says why it is empty; it offers no button of its
// own: the tips start again each time the page shows, as when the user comes back to the tab.
void NoUnitControlTest::putOffTheTipsThenComeBackToThePage()
{
    const bool chinese = StringAdditions::isChineseInterface();
    const int firstTag = chinese ? noGroupViewController::kKindChooserTag : noGroupViewController::kAirConditionerStep1Tag;
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    noGroupViewController* page = screen->noGroupPage();
    AlertView* putOff = waitForAlert(firstTag);
    ASSERT_TRUE(putOff);
    pressAndExpectNothingToFollow(putOff, 0);

    // The word is drawn where it stands, in sight, and the page holds no button.
    ASSERT_TRUE(waitFor([&] { return page->caption()->isVisible(); }, kWaitMs));
    EXPECT_EQ(page->caption()->text(), text("NOAirconNorGroupMessage"));
    EXPECT_TRUE(UserInput::frameInWindow(screen->view()).contains(UserInput::frameInWindow(page->caption())));
    EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(page->caption())), 50);
    EXPECT_TRUE(page->view()->findChildren<Button*>().isEmpty());
    EXPECT_TRUE(textFits(Window::mainWindow()));
    saveScreenshot(Window::mainWindow(), chinese ? "control_no_unit_page_zh" : "control_no_unit_page_en");

    // To the settings tab and back: the page shows again and so do the tips.
    mainMenuViewController* menu = menuOnTop();
    ASSERT_TRUE(menu);
    UserInput::tap(menu->tabButtons().back());
    ASSERT_TRUE(waitFor([&] { return menu->selectedViewController() != screen; }, kWaitMs));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    UserInput::tap(menu->tabButtons().front());
    AlertView* first = waitForAlert(firstTag);
    ASSERT_TRUE(first);
    EXPECT_EQ(menu->selectedViewController(), screen);
    press(first, 1);
    if (chinese)
        press(waitForAlert(noGroupViewController::kAirConditionerStep1Tag), 1);
    press(waitForAlert(noGroupViewController::kLastStepTag), 1);
    ASSERT_TRUE(waitFor([&] { return navigation()->topViewController()->objectName() == "networkListStandIn"; }, kWaitMs));
    EXPECT_EQ(networkListKinds, std::vector<int>{noGroupViewController::kAirConditioner});
}

TEST_F(NoUnitControlTest, AfterNotNowThePageSaysSoWithoutAButtonAndTheTipsComeAgainWhenItShowsAgain)
{
    putOffTheTipsThenComeBackToThePage();
}

TEST_F(NoUnitControlTest, AfterCancelTheChineseChooserComesAgainWhenThePageShowsAgain)
{
    setLanguage("zh-Hans");
    putOffTheTipsThenComeBackToThePage();
}

// A family member gets the word and no button.
TEST_F(NoUnitControlTest, AFamilyMembersPageSaysThereIsNothingToOperateAndOffersNoAdd)
{
    accounts.addAccount(kAccount, {Base64::base64Encode(kPassword), "2", "", ""});
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    pressAndExpectNothingToFollow(onlyAlert(), 0);
    noGroupViewController* page = screen->noGroupPage();
    ASSERT_TRUE(waitFor([&] { return page->caption()->isVisible(); }, kWaitMs));
    EXPECT_EQ(page->caption()->text(), text("NOAirconToOperationMessage"));
    EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(page->caption())), 50);
    EXPECT_TRUE(page->view()->findChildren<Button*>().isEmpty());
}

}  // namespace
