// The control tab as a user meets it after logging in: the focused unit's page, the title with
// the group's name and power look, a pager dot per group and the add dot, the bar's buttons,
// and the alarm badge and page of a unit that reports an alarm.
#include "ControlScreenFixture.h"
#include "DrawnScreen.h"

#include <QFontMetricsF>

#include "attemperation/addGroupViewController.h"
#include "attemperation/airErrorViewController.h"
#include "attemperation/noGroupViewController.h"
#include "attemperation/offlineViewController.h"
#include "attemperation/powerBtnViewController.h"
#include "attemperation/powerOFFViewController.h"
#include "attemperation/powerONViewController.h"

#include "kit/ImageLoader.h"
#include "kit/NavigationBar.h"
#include "kit/NavigationController.h"
#include "kit/Label.h"
#include "kit/WorkThreads.h"
#include "shell/commonPagecontrol.h"

#include "basic/Aircon.h"
#include "util/StringAdditions.h"

namespace {

using homeroad::text;

// The pictures of the menu and of its control tab are decoded on a worker while the login goes
// to the cloud, not on the turn that builds the menu.
TEST_F(ControlScreenTest, ALoginDecodesTheMenusPicturesOffTheMainThread)
{
    WorkThreads::resetForTests();
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    EXPECT_GE(WorkThreads::runs(ImageLoader::kPreloadWork), 1);
    EXPECT_EQ(WorkThreads::runsOnMainThread(ImageLoader::kPreloadWork), 0);
}

TEST_F(ControlScreenTest, TheTabShowsTheFocusedUnitsPageTitlePagerAndBar)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] {
        return screen->currentViewType() == attemperationMainViewController::kPoweredOnView
               || screen->currentViewType() == attemperationMainViewController::kPoweredOffView;
    }));
    const bool on = manager()->getPowerSts() == 1;
    ViewController* onPage = screen->powerOnPage();
    ViewController* offPage = screen->powerOffPage();
    EXPECT_TRUE(shown(on ? onPage : offPage));
    EXPECT_FALSE(shown(on ? offPage : onPage));
    EXPECT_FALSE(shown(screen->offlinePage()));
    EXPECT_FALSE(shown(screen->alarmPage()));

    // A dot per group and the add dot; the current group's dot is the grey one.
    const int groups = int(manager()->airconArr().size());
    ASSERT_EQ(groups, 2);
    commonPagecontrol* pager = screen->pageController();
    EXPECT_EQ(pager->numberOfPages(), groups + 1);
    const QStringList dots = pager->dotPictures();
    ASSERT_EQ(dots.size(), groups + 1);
    EXPECT_EQ(dots.last(), "pagectrl_add_black.png");
    EXPECT_EQ(dots.at(pager->currentPage()), "pagectrl_dot_gray.png");
    EXPECT_EQ(pager->dots().size(), groups + 1);

    // The title: the current group's name in the look of the page.
    const QString groupName =
        QString::fromStdString(StringAdditions::changeLabelSystemGroupName(manager()->getCurrentGroupName().value_or("")));
    powerBtnViewController* title = screen->titleViewController();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->look(), on ? powerBtnViewController::kPoweredOn : powerBtnViewController::kPoweredOff);
    EXPECT_EQ(title->shownGroupName()->text(), groupName);
    EXPECT_TRUE(title->view()->isVisible());
    EXPECT_TRUE(title->enabledStatusView()->isHidden());
    EXPECT_TRUE(UserInput::isReachable(screen->powerButton()));

    // The bar's buttons are the menu's items while the tab shows.
    EXPECT_EQ(barItem()->leftBarButtonView(), screen->fastsetButton());
    EXPECT_EQ(barItem()->rightBarButtonView(), screen->groupButton());
    EXPECT_EQ(screen->groupButton()->titleForState(Control::Normal), groupName);
    EXPECT_TRUE(screen->groupButton()->isEnabled());
    EXPECT_EQ(screen->fastsetButton()->isEnabled(), on);
    EXPECT_TRUE(screen->errImgv()->isHidden());
}

// A unit out of reach disables the title; its group name is drawn as clearly as while it was
// enabled, not veiled.
TEST_F(ControlScreenTest, ADisabledTitleIsDrawnAsClearlyAsAnEnabledOne)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitForUnitPageAtRest(screen));
    powerBtnViewController* title = screen->titleViewController();
    ASSERT_TRUE(title->enabledStatusView()->isHidden());
    settle();
    const double enabledContrast = DrawnScreen::inkContrast(UserInput::frameInWindow(title->shownGroupName()));
    ASSERT_GT(enabledContrast, 3.0);

    const auto focused = manager()->getSelectedDevice();
    focused->setIsOnlineOnServer(false);
    UnitStandIn& unit = unitAt(focused->WiFiMac().c_str());
    unit.stop();
    ASSERT_TRUE(waitFor([&] {
        return screen->currentViewType() == attemperationMainViewController::kOfflineView && screen->isIndicatorHidden();
    }, kWaitMs));
    EXPECT_FALSE(screen->powerButton()->isEnabled());
    EXPECT_TRUE(title->enabledStatusView()->isVisible());
    EXPECT_FALSE(title->shownGroupName()->text().isEmpty());
    settle();
    const double disabledContrast = DrawnScreen::inkContrast(UserInput::frameInWindow(title->shownGroupName()));
    EXPECT_GT(disabledContrast, enabledContrast * 0.9) << enabledContrast;
    unit.start();
}

TEST_F(ControlScreenTest, ARefreshWhileAnotherTabShowsLeavesThatTabsBar)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    mainMenuViewController* menu = menuOnTop();
    UserInput::tap(menu->tabButtons().back());
    ASSERT_TRUE(waitFor([&] { return menu->selectedViewController() == menu->settingsScreen(); }, kWaitMs));
    QWidget* settingsRight = barItem()->rightBarButtonView();
    QWidget* settingsTitle = barItem()->titleView();
    auto named = [](QWidget* widget) { return widget ? widget->objectName() : QString(); };
    EXPECT_NE(named(barItem()->leftBarButtonView()), "fastsetButton");
    EXPECT_NE(named(settingsRight), "groupButton");
    EXPECT_NE(named(settingsTitle), "powerTitleHolder");

    // The menu refreshes the control screen after a re-synchronisation, whichever tab shows.
    screen->reloadInfo();
    screen->setPageCtrlStatus();
    EXPECT_FALSE(screen->isMainViewShown());
    EXPECT_EQ(barItem()->rightBarButtonView(), settingsRight);
    EXPECT_EQ(barItem()->titleView(), settingsTitle);

    // Back on the control tab, its own bar returns.
    UserInput::tap(menu->tabButtons().front());
    ASSERT_TRUE(waitFor([&] { return barItem()->rightBarButtonView() == screen->groupButton(); }, kWaitMs));
    EXPECT_EQ(barItem()->leftBarButtonView(), screen->fastsetButton());
}

TEST_F(ControlScreenTest, AnAlarmReportLaysTheAlarmPageOverTheUnitsPage)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] {
        return screen->currentViewType() == attemperationMainViewController::kPoweredOnView
               || screen->currentViewType() == attemperationMainViewController::kPoweredOffView;
    }));
    const auto focused = manager()->getSelectedDevice();
    ASSERT_TRUE(focused);
    UnitStandIn& unit = unitAt(focused->WiFiMac().c_str());
    ASSERT_TRUE(unit.sendAlarmReport({0x02}, 0));

    ASSERT_TRUE(waitFor([&] { return shown(screen->alarmPage()); }, kWaitMs));
    EXPECT_FALSE(screen->errImgv()->isHidden());
    EXPECT_EQ(screen->errLb()->text(), "1");
    // The badge leaves the group's name whole: the drawn name starts past what shows of the badge.
    settle();
    const QRectF button = UserInput::frameInWindow(screen->groupButton());
    const QRectF badge = UserInput::frameInWindow(screen->errImgv()).intersected(button);
    ASSERT_FALSE(badge.isEmpty());
    Label* title = screen->groupButton()->titleLabel();
    const QRectF titleFrame = UserInput::frameInWindow(title);
    const double titleWidth = QFontMetricsF(title->fittedFont(titleFrame.width())).horizontalAdvance(title->text());
    EXPECT_GE(titleFrame.center().x() - titleWidth / 2, badge.right()) << title->text().toStdString();
    EXPECT_LE(titleFrame.center().x() + titleWidth / 2, button.right());
    EXPECT_TRUE(textFits(app->window()));
    saveScreenshot(app->window(), "control_alarm_badge");
    EXPECT_FALSE(screen->fastsetButton()->isEnabled());
    EXPECT_TRUE(screen->groupButton()->isEnabled());
    EXPECT_TRUE(screen->powerButton()->isEnabled());

    // A tap on the alarm page shows the alarm alert of the catalogue.
    ASSERT_TRUE(UserInput::waitUntilReachable(screen->alarmPage()->view()));
    UserInput::tap(screen->alarmPage()->view());
    ASSERT_TRUE(waitFor([&] { return alertTagged(attemperationMainViewController::kAlarmAlertTag) != nullptr; }, kWaitMs));
    press(alertTagged(attemperationMainViewController::kAlarmAlertTag), 0);

    // The alarm cleared, the page goes.
    ASSERT_TRUE(unit.sendAlarmReport({0x00}, 0));
    ASSERT_TRUE(waitFor([&] { return !shown(screen->alarmPage()); }, kWaitMs));
    EXPECT_TRUE(screen->errImgv()->isHidden());
}

// The alarm badge stands over the group button's top-left corner as a whole disc: it reaches
// above the button and left of it, not cut flat along the button's edges.
TEST_F(ControlScreenTest, TheAlarmBadgeShowsWholeOverTheGroupButtonsCorner)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitForUnitPageAtRest(screen));
    const auto focused = manager()->getSelectedDevice();
    ASSERT_TRUE(focused);
    ASSERT_TRUE(unitAt(focused->WiFiMac().c_str()).sendAlarmReport({0x02}, 0));
    ASSERT_TRUE(waitFor([&] { return screen->errImgv()->isVisible(); }, kWaitMs));
    settle();
    saveScreenshot(app->window(), "control_alarm_badge_whole");

    const QRectF button = UserInput::frameInWindow(screen->groupButton());
    const QRectF badge = UserInput::frameInWindow(screen->errImgv());
    EXPECT_EQ(badge.topLeft(), button.topLeft() + QPointF(-8, -8));
    // The badge's red, counted where the button is not: above its top and left of its left edge
    // (within the bar, whose top the disc's edge reaches).
    const QImage picture = DrawnScreen::windowPicture();
    const double barTop = UserInput::frameInWindow(navigation()->navigationBar()).top();
    auto redPixels = [&](const QRectF& area) {
        int red = 0;
        const QRect pixels = area.toAlignedRect().intersected(picture.rect());
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QColor colour = picture.pixelColor(x, y);
                red += colour.red() > 150 && colour.green() < 110 && colour.blue() < 110;
            }
        return red;
    };
    const QRectF aboveButton(badge.left(), std::max(barTop, badge.top()), badge.width(), button.top() - std::max(barTop, badge.top()));
    const QRectF leftOfButton(badge.left(), button.top(), button.left() - badge.left(), badge.bottom() - button.top());
    EXPECT_GT(redPixels(aboveButton), 40);
    EXPECT_GT(redPixels(leftOfButton), 40);
    EXPECT_TRUE(textFits(app->window()));

    // Off the bar with the tab it belongs to, and back with it.
    mainMenuViewController* menu = menuOnTop();
    UserInput::tap(menu->tabButtons().back());
    ASSERT_TRUE(waitFor([&] { return menu->selectedViewController() == menu->settingsScreen(); }, kWaitMs));
    for (QWidget* shownBadge : app->window()->findChildren<QWidget*>("errImgv"))
        EXPECT_FALSE(shownBadge->isVisible());
    UserInput::tap(menu->tabButtons().front());
    ASSERT_TRUE(waitFor([&] { return barItem()->rightBarButtonView() == screen->groupButton(); }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return screen->errImgv()->isVisible(); }, kWaitMs));
    EXPECT_EQ(UserInput::frameInWindow(screen->errImgv()).topLeft(),
              UserInput::frameInWindow(screen->groupButton()).topLeft() + QPointF(-8, -8));
    ASSERT_TRUE(unitAt(focused->WiFiMac().c_str()).sendAlarmReport({0x00}, 0));
    ASSERT_TRUE(waitFor([&] { return !screen->errImgv()->isVisible(); }, kWaitMs));
}

}  // namespace
