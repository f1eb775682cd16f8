// Every page of the control tab as a user meets it after logging in, in each of the six
// interface languages: every text must be readable whole (the kit's text-fit check). The
// pictures go to <build>/screenshots/control_*_<language>.png.
#include "ControlScreenFixture.h"

#include "DrawnScreen.h"

#include <QFontMetricsF>

#include "attemperation/airErrorViewController.h"
#include "attemperation/airGrayViewController.h"
#include "attemperation/noGroupViewController.h"
#include "attemperation/powerBtnViewController.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/NavigationBar.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"

#include "basic/Aircon.h"
#include "basic/TransmitDevice.h"
#include "util/Base64.h"
#include "util/GlobalQueue.h"
#include "util/Settings.h"
#include "util/StringAdditions.h"

#include <string_view>

namespace {

class ControlScreenTextTest : public ControlScreenTest {
protected:
    // Logs in afresh in each language, brings the tab to the state and checks the window.
    ::testing::AssertionResult fitsInEveryLanguage(const QString& name,
                                                   const std::function<bool(attemperationMainViewController*)>& reach)
    {
        auto show = [&]() -> QWidget* {
            attemperationMainViewController* screen = logInToControl();
            if (!screen || !reach(screen))
                return nullptr;
            settle(50);
            return app->window();
        };
        auto takeDown = [&] {
            for (AlertView* alert : AlertView::visibleAlerts())
                alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
            settle();
            closeApp();
            GlobalQueue::shutdown();
            TransmitDevice::CloseTransmitConnection();
        };
        return textFitsInAllLanguages(show, takeDown, "control_" + name);
    }
    static bool onUnitPage(attemperationMainViewController* screen) { return waitForUnitPageAtRest(screen); }
    // The unit's page in the power state asked for, through the title's power button.
    bool withPower(attemperationMainViewController* screen, bool on)
    {
        if (!onUnitPage(screen))
            return false;
        const int wanted = on ? attemperationMainViewController::kPoweredOnView : attemperationMainViewController::kPoweredOffView;
        if (screen->currentViewType() != wanted) {
            UserInput::tap(screen->powerButton());
            if (!waitFor([&] { return screen->currentViewType() == wanted && screen->isIndicatorHidden(); }, kWaitMs))
                return false;
        }
        return UserInput::waitUntilReachable(screen->powerButton());
    }
};

TEST_F(ControlScreenTextTest, ThePoweredOnPage)
{
    EXPECT_TRUE(fitsInEveryLanguage("powered_on", [&](attemperationMainViewController* screen) { return withPower(screen, true); }));
}

TEST_F(ControlScreenTextTest, ThePoweredOffPage)
{
    EXPECT_TRUE(fitsInEveryLanguage("powered_off", [&](attemperationMainViewController* screen) { return withPower(screen, false); }));
}

TEST_F(ControlScreenTextTest, TheAlarmPage)
{
    EXPECT_TRUE(fitsInEveryLanguage("alarm", [&](attemperationMainViewController* screen) {
        if (!onUnitPage(screen))
            return false;
        unitAt(manager()->getSelectedDevice()->WiFiMac().c_str()).sendAlarmReport({0x02}, 0);
        const bool shownNow = waitFor([&] { return shown(screen->alarmPage()); }, kWaitMs);
        // The next login starts without the alarm.
        unitAt(manager()->getSelectedDevice()->WiFiMac().c_str()).sendAlarmReport({0x00}, 0);
        return shownNow;
    }));
}

// Every unit reports a fault, and a tap on the fault page tells so: the alert speaks of the
// faults the units report, not of units that do not answer (they do answer, with faults).
TEST_F(ControlScreenTextTest, TheFaultAlertSaysTheUnitsReportFaults)
{
    struct Words {
        const char* language;
        // A word the alert must hold, and words of an offline unit that it must not.
        const char* fault;
        std::vector<const char*> offline;
    };
    const Words words[] = {
        {"zh-Hans", "故障", {"离线", "无响应"}},
        {"en", "fault", {"offline", "answer"}},
        {"it", "guast", {"in linea", "rispond"}},
        {"ru", "неисправн", {"не в сети", "не отвечает"}},
        {"es", "aver", {"desconectad", "respond"}},
        {"fr", "panne", {"hors ligne", "répond"}},
    };
    // Every unit of the current group reports (an alarm bit, or none), each once its link is up.
    auto sendAlarms = [&](std::uint8_t alarm) {
        const auto group = manager()->airconArr().at(std::size_t(manager()->currentGroupIndex()));
        bool sent = !group.empty();
        for (const auto& unit : group) {
            UnitStandIn& standIn = unitAt(unit->WiFiMac().c_str());
            sent = waitFor([&] { return standIn.sendAlarmReport({alarm}, 0); }, kWaitMs) && sent;
        }
        return sent;
    };
    QStringList checked;
    EXPECT_TRUE(fitsInEveryLanguage("fault_alert", [&](attemperationMainViewController* screen) {
        if (!onUnitPage(screen) || !sendAlarms(0x02))
            return false;
        const bool alerted = waitFor([&] { return shown(screen->alarmPage()); }, kWaitMs)
                             && UserInput::waitUntilReachable(screen->alarmPage()->view())
                             && (UserInput::tap(screen->alarmPage()->view()), true)
                             && waitFor([&] { return alertTagged(attemperationMainViewController::kAlarmAlertTag) != nullptr; },
                                        kWaitMs);
        // The next login starts without the faults.
        sendAlarms(0x00);
        if (!alerted)
            return false;
        AlertView* alert = alertTagged(attemperationMainViewController::kAlarmAlertTag);
        const QString language = QString::fromStdString(StringAdditions::currentLanguage());
        const QString said = (alert->title() + " " + alert->message()).toLower();
        for (const Words& expected : words) {
            if (language != QLatin1String(expected.language))
                continue;
            checked << language;
            EXPECT_TRUE(said.contains(QString::fromUtf8(expected.fault))) << language.toStdString() << ": " << said.toStdString();
            for (const char* offline : expected.offline)
                EXPECT_FALSE(said.contains(QString::fromUtf8(offline))) << language.toStdString() << ": " << said.toStdString();
        }
        return true;
    }));
    EXPECT_EQ(checked.size(), int(std::size(words))) << checked.join(", ").toStdString();
}

TEST_F(ControlScreenTextTest, TheUnitList)
{
    EXPECT_TRUE(fitsInEveryLanguage("unit_list", [&](attemperationMainViewController* screen) {
        if (!onUnitPage(screen))
            return false;
        UserInput::drag(UserInput::pointIn(screen->view(), {160, 330}), UserInput::pointIn(screen->view(), {165, 120}));
        return waitFor([&] { return screen->unitList()->isShowAirList() && UserInput::isReachable(screen->unitList()->attempBindV()); },
                       kWaitMs);
    }));
}

TEST_F(ControlScreenTextTest, TheAddGroupPage)
{
    EXPECT_TRUE(fitsInEveryLanguage("add_group", [&](attemperationMainViewController* screen) {
        if (!onUnitPage(screen))
            return false;
        for (int turns = 0; turns < 3 && screen->currentViewType() != attemperationMainViewController::kAddGroupView; ++turns) {
            const int page = screen->currentPageIndex();
            UserInput::drag(UserInput::pointIn(screen->view(), {270, 150}), UserInput::pointIn(screen->view(), {50, 160}));
            waitFor([&] { return screen->currentPageIndex() != page && screen->isIndicatorHidden(); }, kWaitMs);
        }
        return screen->currentViewType() == attemperationMainViewController::kAddGroupView;
    }));
}

TEST_F(ControlScreenTextTest, TheOfflinePage)
{
    EXPECT_TRUE(fitsInEveryLanguage("offline", [&](attemperationMainViewController* screen) {
        if (!onUnitPage(screen))
            return false;
        const auto focused = manager()->getSelectedDevice();
        focused->setIsOnlineOnServer(false);
        UnitStandIn& unit = unitAt(focused->WiFiMac().c_str());
        unit.stop();
        const bool offline = waitFor([&] { return screen->currentViewType() == attemperationMainViewController::kOfflineView; }, kWaitMs);
        unit.start();
        return offline;
    }));
}

class NoUnitTextTest : public ControlScreenTextTest {
protected:
    std::vector<BoundUnit> home() const override { return {}; }
};

TEST_F(NoUnitTextTest, TheNoUnitPageWithItsFirstTip)
{
    EXPECT_TRUE(fitsInEveryLanguage("no_unit", [&](attemperationMainViewController* screen) {
        return screen->currentViewType() == attemperationMainViewController::kNoUnitView
               && waitFor([] { return !AlertView::visibleAlerts().isEmpty(); }, kWaitMs);
    }));
}

// The tips put off with their way-out button: the page's own word.
TEST_F(NoUnitTextTest, TheNoUnitPageAfterTheTipsArePutOff)
{
    EXPECT_TRUE(fitsInEveryLanguage("no_unit_put_off", [&](attemperationMainViewController* screen) {
        AlertView* tip = nullptr;
        if (screen->currentViewType() != attemperationMainViewController::kNoUnitView
            || !waitFor([&] { return (tip = AlertView::visibleAlerts().value(0)) != nullptr; }, kWaitMs))
            return false;
        UserInput::tap(tip->buttonAtIndex(tip->cancelButtonIndex()));
        QWidget* caption = screen->noGroupPage()->caption();
        return waitFor([&] { return caption->isVisible() && AlertView::visibleAlerts().isEmpty(); }, kWaitMs);
    }));
}

TEST_F(NoUnitTextTest, AFamilyMembersNoUnitNotice)
{
    accounts.addAccount(kAccount, {Base64::base64Encode(kPassword), "2", "", ""});
    EXPECT_TRUE(fitsInEveryLanguage("no_unit_member", [&](attemperationMainViewController* screen) {
        return screen->currentViewType() == attemperationMainViewController::kNoUnitView && waitFor([] {
            const auto alerts = AlertView::visibleAlerts();
            return alerts.size() == 1 && alerts.front()->message() == homeroad::text("NOAirconToOperationMessage");
        }, kWaitMs);
    }));
}

// The demo, entered from the login screen: in the Chinese interface each of its three units
// has a group of its own, whose name the bar's group button shows on that group's page.
TEST_F(NoUnitTextTest, TheDemosGroupPages)
{
    accounts.addAccount(Settings::shared().demoAccountName(), {Base64::base64Encode(std::string_view("780915")), "1", "", ""});
    QStringList titles;
    EXPECT_TRUE(textFitsInAllLanguages(
        [&]() -> QWidget* {
            launchControlApp();
            UserInput::drag({160, 450}, {160, 150});  // up the login screen, into the demo
            attemperationMainViewController* screen = waitFor([&] { return menuOnTop() != nullptr; }) ? control() : nullptr;
            if (!screen || !waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs))
                return nullptr;
            // The last group's page: the check looks at it; the pages before it are checked here.
            const int groups = int(manager()->airconArr().size());
            for (int page = 1; page < groups; ++page) {
                titles << screen->groupButton()->titleLabel()->text();
                if (!textFits(app->window()))
                    ADD_FAILURE() << textFits(app->window()).message() << " on page " << page;
                // Across the open middle of the page, clear of its buttons.
                if (!UserInput::waitUntilReachable(screen->pageController()->parentWidget()))
                    return nullptr;
                UserInput::drag(UserInput::pointIn(screen->view(), {220, 150}), UserInput::pointIn(screen->view(), {20, 160}));
                if (!waitFor([&] { return screen->currentPageIndex() == page && screen->isIndicatorHidden(); }, kWaitMs))
                    return nullptr;
            }
            titles << screen->groupButton()->titleLabel()->text();
            settle(50);
            return app->window();
        },
        [&] {
            closeApp();
            GlobalQueue::shutdown();
            TransmitDevice::CloseTransmitConnection();
        },
        "control_demo_last_group"));
    EXPECT_TRUE(titles.contains(QString::fromUtf8("虚拟桌面净化器"))) << titles.join(", ").toStdString();
}

}  // namespace

namespace {

// Units with longer names, as the run command's stand-ins name them.
class UnitListLookTest : public ControlScreenTest {
protected:
    std::vector<BoundUnit> home() const override
    {
        return {{"A0B1C2D3E401", "127.0.0.2", "G1", "Living", "Living room unit"},
                {"A0B1C2D3E402", "127.0.0.3", "G1", "Living", "Kitchen unit"}};
    }
};

// The pulled-up unit list shows each unit's whole name and whole picture, above the tab bar.
TEST_F(UnitListLookTest, NamesAndPicturesShowWholeAboveTheTabBar)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] {
        return (screen->currentViewType() == attemperationMainViewController::kPoweredOnView
                || screen->currentViewType() == attemperationMainViewController::kPoweredOffView)
               && screen->isIndicatorHidden();
    }, kWaitMs));
    UserInput::drag(UserInput::pointIn(screen->view(), {160, 330}), UserInput::pointIn(screen->view(), {165, 120}));
    ASSERT_TRUE(waitFor([&] { return screen->unitList()->isShowAirList() && UserInput::isReachable(screen->unitList()->attempBindV()); },
                        kWaitMs));
    settle();
    const double tabBarTop = UserInput::frameInWindow(menuOnTop()->tabBarView()).top();
    int names = 0;
    for (Label* name : screen->unitList()->attempBindV()->findChildren<Label*>()) {
        if (!name->objectName().startsWith("unitName"))
            continue;
        ++names;
        EXPECT_LE(UserInput::frameInWindow(name).bottom(), tabBarTop);
    }
    EXPECT_EQ(names, 2);
    int pictures = 0;
    for (Button* unit : screen->unitList()->attempBindV()->findChildren<Button*>()) {
        if (!unit->objectName().startsWith("unitIcon"))
            continue;
        ++pictures;
        EXPECT_LE(UserInput::frameInWindow(unit).bottom(), tabBarTop) << unit->objectName().toStdString();
    }
    EXPECT_EQ(pictures, 2);
    EXPECT_TRUE(textFits(app->window()));
    saveScreenshot(app->window(), "control_unit_list_long_names");
}

}  // namespace

namespace {

// Groups named as a household names its rooms: names that fill the title in English and in
// Russian letters, one of them too long for a single line of a readable size, and one long
// word that the group button, made at the start for the short first name, must still show
// whole once a page turn brings it.
class LongGroupTitleTest : public ControlScreenTextTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::vector<BoundUnit> home() const override
    {
        return {{"A0B1C2D3E400", "127.0.0.7", "G0", "Hall", "Hall unit"},
                {"A0B1C2D3E401", "127.0.0.2", "G1", "Guest room", "Guest room unit"},
                {"A0B1C2D3E402", "127.0.0.3", "G2", "Bedroom", "Bedroom unit"},
                {"A0B1C2D3E403", "127.0.0.4", "G3", "Гостиная", "Living room unit"},
                {"A0B1C2D3E404", "127.0.0.5", "G4", "Спальня гостей", "Guest unit"},
                {"A0B1C2D3E405", "127.0.0.6", "G5", "Conservatory", "Conservatory unit"}};
    }

    // The pixels of the area that stand out from the bar's ground beside them: the bar's
    // picture darkens downwards, so each row is measured against its own first pixel.
    static QRect inkAlongBar(const QRect& area)
    {
        const QImage picture = DrawnScreen::windowPicture();
        QRect ink;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor ground = picture.pixelColor(area.left(), y);
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (std::max({std::abs(pixel.red() - ground.red()), std::abs(pixel.green() - ground.green()),
                              std::abs(pixel.blue() - ground.blue())}) > 60)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        return ink;
    }

    // The title as the bar draws it: the whole name, clear of the group button and of the
    // extra-functions button, at no less than the bar's smallest title size.
    void expectTitleReadsWhole(attemperationMainViewController* screen, const QString& name, const QString& shot)
    {
        SCOPED_TRACE(name.toStdString());
        Label* label = screen->titleViewController()->shownGroupName();
        ASSERT_TRUE(waitFor([&] { return label->text() == name && label->isVisible(); }, kWaitMs));
        settle();
        saveScreenshot(app->window(), shot);
        NavigationBar* bar = navigation()->navigationBar();
        EXPECT_TRUE(textFits(bar));

        // Where the bar lets the title stand: between its side items, a gap from each.
        const QRectF barFrame = UserInput::frameInWindow(bar);
        double roomLeft = barFrame.left();
        double roomRight = barFrame.right();
        if (screen->fastsetButton()->isVisible())
            roomLeft = UserInput::frameInWindow(screen->fastsetButton()).right();
        if (screen->groupButton()->isVisible())
            roomRight = UserInput::frameInWindow(screen->groupButton()).left();
        // The letters at the size they are drawn, one line each, within that room.
        const QFont font = label->numberOfLines() == 1 ? label->fittedFont(label->width()) : label->font();
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        EXPECT_GE(size, NavigationBar::kTitleMinimumFontSize);
        const QRectF labelFrame = UserInput::frameInWindow(label);
        EXPECT_GE(labelFrame.left(), roomLeft);
        EXPECT_LE(labelFrame.right(), roomRight);

        // What the window shows along the name's line between the items (their edges left
        // out): the icon and the name, whose ink runs to the end of the name's letters and
        // stops short of the group button.
        const double edge = NavigationBar::kTitleGap / 2;
        const QRect band = QRectF(roomLeft + edge, labelFrame.top(), roomRight - roomLeft - 2 * edge, labelFrame.height())
                               .toAlignedRect();
        const QRect ink = inkAlongBar(band);
        ASSERT_FALSE(ink.isEmpty());
        double lettersRight = labelFrame.left();
        for (const QString& line : label->numberOfLines() == 1 ? QStringList{name} : name.split(' '))
            lettersRight = std::max(lettersRight, labelFrame.left() + QFontMetricsF(font).horizontalAdvance(line));
        EXPECT_GE(ink.right() + 1, std::min(lettersRight, labelFrame.right()) - 3) << "the name is cut";
        EXPECT_LT(ink.right() + 1, band.right() - 1) << "the name runs into the group button";
    }
};

TEST_P(LongGroupTitleTest, TheTitleShowsTheWholeNameBetweenTheBarsButtons)
{
    setLanguage(GetParam());
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(onUnitPage(screen));
    const QString language = QString::fromLatin1(GetParam());
    // Each group's page in turn, from the first, then the add-group page with its own title.
    while (screen->currentPageIndex() > 0) {
        const int page = screen->currentPageIndex();
        UserInput::drag(UserInput::pointIn(screen->view(), {50, 150}), UserInput::pointIn(screen->view(), {270, 160}));
        ASSERT_TRUE(waitFor([&] { return screen->currentPageIndex() == page - 1 && screen->isIndicatorHidden(); }, kWaitMs));
    }
    const int groups = int(manager()->airconArr().size());
    for (int page = 0; page <= groups; ++page) {
        if (page > 0) {
            UserInput::drag(UserInput::pointIn(screen->view(), {270, 150}), UserInput::pointIn(screen->view(), {50, 160}));
            ASSERT_TRUE(waitFor([&] { return screen->currentPageIndex() == page && screen->isIndicatorHidden(); }, kWaitMs));
        }
        const QString name = page < groups ? QString::fromStdString(manager()->getCurrentGroupName().value_or(""))
                                           : homeroad::text("newGroup");
        expectTitleReadsWhole(screen, name, QString("control_title_%1_%2").arg(language).arg(page));
    }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, LongGroupTitleTest, ::testing::Values("en", "ru"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "en" ? std::string("English") : std::string("Russian");
                         });

}  // namespace
