// The curve list and the shop driven as a user drives them, against the cloud stand-in: the
// cards, the run switches under single and group control, the rights, the download.
#include "SleepScreensFixture.h"

#include "tableSleepDraw.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "shell/VXSwitchSleep.h"
#include "util/Settings.h"

namespace {

using cloudstandin::SleepLineOperations;

class SleepCurveListScreenTest : public SleepScreensTest {
protected:
    TableViewCell* card(attemperationAllSleepCurve* list, int section)
    {
        return list->tableView()->cellForRowAtIndexPath({section, 0});
    }
    template <typename T>
    T* in(TableViewCell* cell, const char* name)
    {
        return cell ? cell->findChild<T*>(name) : nullptr;
    }
    VXSwitch* runSwitch(attemperationAllSleepCurve* list, int section) { return in<VXSwitch>(card(list, section), "runSwitch"); }
    std::vector<bool> switches(attemperationAllSleepCurve* list)
    {
        std::vector<bool> states;
        for (int s = 0; s < list->tableView()->numberOfSections(); ++s)
            states.push_back(runSwitch(list, s)->isOn());
        return states;
    }
    // Slides a card's switch to the other side, as a finger does.
    void slide(VXSwitch* sw)
    {
        const QRectF area(sw->rect());
        const QPointF from = sw->isOn() ? QPointF(area.right() - 4, area.center().y()) : QPointF(area.left() + 4, area.center().y());
        const QPointF to = sw->isOn() ? QPointF(area.left() + 2, area.center().y()) : QPointF(area.right() - 2, area.center().y());
        UserInput::drag(UserInput::pointIn(sw, from), UserInput::pointIn(sw, to));
    }
};

TEST_F(SleepCurveListScreenTest, TheListShowsSystemThenOwnCurvesWithDrawingsAndRunStates)
{
    setLanguage("zh-Hans");
    auto* list = openList();
    ASSERT_EQ(list->tableView()->numberOfSections(), 3);
    EXPECT_EQ(list->allSleepIDArry(), (QStringList{"S1", "S2", "C100"}));
    EXPECT_EQ(in<Label>(card(list, 0), "curveName")->text(), "Deep sleep");
    EXPECT_EQ(in<Label>(card(list, 0), "curveWindow")->text(), "(22:00-06:00)");
    EXPECT_EQ(in<Label>(card(list, 0), "curveHighest")->text(), QString::fromUtf8("27°"));
    EXPECT_EQ(in<Label>(card(list, 0), "curveLowest")->text(), QString::fromUtf8("24°"));
    // The week text: the day texts parted by blanks, in brackets, with no blank before the bracket.
    EXPECT_EQ(in<Label>(card(list, 1), "curveWeek")->text(), QString::fromUtf8("(周六 周日)"));
    EXPECT_EQ(in<Label>(card(list, 2), "curveWeek")->text(), QString::fromUtf8("(周一 周日)"));
    // The small drawing spreads the 17 points over 245 points, 27 degrees at the top.
    auto* drawing = in<tableSleepDraw>(card(list, 0), "tableSleepDraw");
    ASSERT_TRUE(drawing);
    ASSERT_EQ(drawing->sleepTimePointDataAy().size(), 17u);
    EXPECT_EQ(drawing->sleepTimePointDataAy()[1]->timePointHeight(), "0.000000");
    EXPECT_EQ(drawing->sleepTimePointDataAy()[7]->timePointHeight(), "40.000000");
    EXPECT_EQ(drawing->highlightedPointCount(), 1);
    // Only the own curve runs on the addressed units.
    EXPECT_EQ(switches(list), (std::vector<bool>{false, false, true}));
    const auto selects = requestsTo(SleepLineOperations::kSelectPath);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].field("mac"), "A0B1C2D3E401,A0B1C2D3E402");
    EXPECT_TRUE(manager->bHaveSelectedCurve());
    saveScreenshot(Window::mainWindow(), "sleep_list_zh");
    setLanguage("en");
    list = openList();
    EXPECT_EQ(in<Label>(card(list, 1), "curveWeek")->text(), "(Sat Sun)");
}

// A service that gave two of the account's curves one id: each row still opens its own curve,
// told apart by its name, never the other one.
TEST_F(SleepCurveListScreenTest, RowsThatShareAnIdEachOpenTheirOwnCurve)
{
    sleepLines.addCurve(kAccount, {"C100", "Afternoon nap", "6,7", "13:00,26,13:30,25,14:00,26"});
    auto* list = openList();
    ASSERT_EQ(list->tableView()->numberOfSections(), 4);
    for (int section : {2, 3}) {
        SCOPED_TRACE(section);
        // The finger pushes the list up until the card's title line is in sight, and taps there.
        const auto titleInSight = [&] {
            TableViewCell* shown = card(list, section);
            return shown && UserInput::frameInWindow(shown).top() + 40 < UserInput::frameInWindow(list->tableView()).bottom();
        };
        for (int push = 0; push < 4 && !titleInSight(); ++push) {
            const QRectF table = UserInput::frameInWindow(list->tableView());
            UserInput::drag(QPointF(table.center().x(), table.bottom() - 40), QPointF(table.center().x(), table.top() + 40));
            // Until the list has come to rest after the finger let go.
            QPointF last(-1, -1);
            int still = 0;
            ASSERT_TRUE(waitFor([&] {
                const QPointF now = list->tableView()->contentOffset();
                still = now == last ? still + 1 : 0;
                last = now;
                return still >= 20;
            }));
        }
        ASSERT_TRUE(titleInSight());
        saveScreenshot(Window::mainWindow(), QString("sleep_list_shared_id_%1").arg(section));
        const QString name = in<Label>(card(list, section), "curveName")->text();
        UserInput::tap(UserInput::pointIn(card(list, section), {160, 25}));
        attemperationSleepView* screen = nullptr;
        ASSERT_TRUE(waitFor([&] {
            screen = qobject_cast<attemperationSleepView*>(navigation->topViewController());
            return screen && screen->sleepNoWCurve() && !waiting();
        }));
        EXPECT_EQ(screen->sleepNameLb()->text(), name);
        EXPECT_EQ(QString::fromStdString(screen->sleepNoWCurve()->name()), name);
        navigation->popViewController(false);
        // Back on the list, which loads its curves again behind its wait view.
        ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == list && !waiting(); }));
        settle();
    }
}

TEST_F(SleepCurveListScreenTest, RunSwitchesStartAndStopTheCurveOnTheAddressedUnits)
{
    auto* list = openList();
    standin.clearRequests();

    // Group control: the system curve starts on both units; the list then shows what runs.
    slide(runSwitch(list, 0));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !waiting(); }));
    EXPECT_EQ(onlyAlert()->message(), text("configureSleepSuc"));
    const auto execs = requestsTo(SleepLineOperations::kExecPath);
    ASSERT_EQ(execs.size(), 1u);
    EXPECT_EQ(execs[0].field("curve_id"), "S1");
    EXPECT_EQ(execs[0].field("mac"), "A0B1C2D3E401,A0B1C2D3E402");
    EXPECT_EQ(execs[0].field("session"), User::getLoginUser()->session());
    EXPECT_EQ(sleepLines.running(kAccount), (std::map<std::string, std::string>{{kAc1, "S1"}, {kAc2, "S1"}}));
    EXPECT_EQ(switches(list), (std::vector<bool>{true, false, false}));
    press(onlyAlert(), 0);

    // Single control: the focused unit alone, its MAC ending in a comma for the start.
    User::getLoginUser()->setControlSingel(true);
    standin.clearRequests();
    slide(runSwitch(list, 2));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !waiting(); }));
    ASSERT_EQ(requestsTo(SleepLineOperations::kExecPath).size(), 1u);
    EXPECT_EQ(requestsTo(SleepLineOperations::kExecPath)[0].field("mac"), "A0B1C2D3E401,");
    EXPECT_EQ(sleepLines.running(kAccount), (std::map<std::string, std::string>{{kAc1, "C100"}, {kAc2, "S1"}}));
    EXPECT_EQ(switches(list), (std::vector<bool>{false, false, true}));
    press(onlyAlert(), 0);

    // And the stop: the same unit, without the comma.
    standin.clearRequests();
    slide(runSwitch(list, 2));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !waiting(); }));
    EXPECT_EQ(onlyAlert()->message(), text("cancelSleepCurveSuc"));
    const auto stops = requestsTo(SleepLineOperations::kUnexecPath);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].field("mac"), kAc1);
    EXPECT_EQ(stops[0].field("curve_id"), "C100");
    EXPECT_EQ(switches(list), (std::vector<bool>{false, false, false}));
    press(onlyAlert(), 0);

    // A refused start puts the switch back without an alert of the list.
    standin.scriptOnce(SleepLineOperations::kExecPath, StandinReply::code("ERROR_LINE_NULL", std::string("gone")));
    slide(runSwitch(list, 1));
    ASSERT_TRUE(waitFor([&] { return !waiting() && !runSwitch(list, 1)->isOn(); }));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    // A stop the service cannot be reached for: its failure alert, the switch back on.
    User::getLoginUser()->setControlSingel(false);
    sleepLines.setRunning(kAccount, kAc1, "S2");
    sleepLines.setRunning(kAccount, kAc2, "S2");
    navigation->popViewController(false);
    list = openList();
    ASSERT_TRUE(runSwitch(list, 1)->isOn());
    failTransportOf(SleepLineOperations::kUnexecPath);
    slide(runSwitch(list, 1));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !waiting(); }));
    EXPECT_EQ(onlyAlert()->message(), text("cancelSleepCurveFail"));
    EXPECT_TRUE(runSwitch(list, 1)->isOn());
    standin.clearScripts();
}

TEST_F(SleepCurveListScreenTest, WithoutTheCurveRightTheSwitchAndTheShopSayNoAndSendNothing)
{
    auto* list = openList();
    becomeMemberWithRights("20e001,20e002");
    standin.clearRequests();
    slide(runSwitch(list, 0));
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
    EXPECT_EQ(onlyAlert()->message(), QString::fromUtf8("您不具有该权限，无法操作"));
    EXPECT_FALSE(runSwitch(list, 0)->isOn());
    press(onlyAlert(), 0);
    ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
    UserInput::tap(list->shopButton());
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
    EXPECT_EQ(onlyAlert()->message(), QString::fromUtf8("您不具有该权限，无法操作"));
    EXPECT_EQ(top<attemperationAllSleepCurve>(), list);
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(SleepCurveListScreenTest, TheShopDownloadsASystemCurveOnceAndMarksIt)
{
    auto* shop = openList(attemperationAllSleepCurve::kShowAllSleepShop);
    ASSERT_EQ(shop->tableView()->numberOfSections(), 2);
    EXPECT_EQ(shop->allSleepIDArry(), (QStringList{"S1", "S2"}));
    auto* download = in<Button>(card(shop, 0), "downloadButton");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->backgroundImageForState(Control::Normal).name(), "shop_button_nor.png");
    saveScreenshot(Window::mainWindow(), "sleep_shop_before");
    standin.clearRequests();

    UserInput::tap(download);
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !waiting(); }));
    EXPECT_EQ(onlyAlert()->message(), text("sleepCurveDownLoadSuccess"));
    EXPECT_EQ(onlyAlert()->tag(), SleepScreensUi::kLeaveAlertTag);
    // The copy is an own curve of the same name, points and days.
    const auto adds = requestsTo(SleepLineOperations::kAddPath);
    ASSERT_EQ(adds.size(), 1u);
    const StandinField* curve = nullptr;
    for (const auto& field : adds[0].fields)
        if (field.name == "curve")
            curve = &field;
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->child("name"), "Deep sleep");
    EXPECT_EQ(curve->child("week"), "1,2,3,4,5,6,7");
    EXPECT_EQ(curve->child("data"), kDeepSleepData);
    const auto own = sleepLines.curves(kAccount);
    ASSERT_EQ(own.size(), 2u);
    // The mark: the system curve's id pointing to the copy.
    EXPECT_TRUE(SleepCurve::isExistInLocal("S1"));
    EXPECT_EQ(SleepCurve::getAllCustomIDDownloadFromShop().value_or(SleepCurve::Texts{}), SleepCurve::Texts{own[1].id});
    download = in<Button>(card(shop, 0), "downloadButton");
    EXPECT_EQ(download->backgroundImageForState(Control::Normal).name(), "shop_button_did.png");
    // Dismissing the alert leaves the shop.
    press(onlyAlert(), 0);
    EXPECT_EQ(top<attemperationAllSleepCurve>(), nullptr);

    // Again in the shop: the downloaded curve's button does nothing.
    shop = openList(attemperationAllSleepCurve::kShowAllSleepShop);
    standin.clearRequests();
    UserInput::tap(in<Button>(card(shop, 0), "downloadButton"));
    settle();
    EXPECT_TRUE(requestsTo(SleepLineOperations::kAddPath).empty());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    saveScreenshot(Window::mainWindow(), "sleep_shop_after");
}

TEST_F(SleepCurveListScreenTest, TheDemoAccountOfTheSettingsMayNotDownload)
{
    // The demo account is the one the settings name, here the logged-in account.
    Settings::shared().set("demo", "account", kAccount);
    auto* shop = openList(attemperationAllSleepCurve::kShowAllSleepShop);
    standin.clearRequests();
    UserInput::tap(in<Button>(card(shop, 1), "downloadButton"));
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
    EXPECT_EQ(onlyAlert()->message(), QString::fromUtf8("您不具有该权限，无法操作"));
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(SleepCurveListScreenTest, ACardOpensItsCurveAndEachReturnReloadsTheLists)
{
    auto* list = openList();
    UserInput::tap(in<Label>(card(list, 2), "curveName"));
    auto* curve = top<attemperationSleepView>();
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->sleepIDs(), "C100");
    EXPECT_EQ(curve->showOrDowns(), attemperationSleepView::kAllSleepCurveShow);
    EXPECT_TRUE(curve->executeSts());
    EXPECT_TRUE(list->popView());
    ASSERT_TRUE(waitFor([&] { return !waiting(); }));

    // The service runs another curve meanwhile: back on the list the switches show it.
    sleepLines.setRunning(kAccount, kAc1, "S1");
    standin.clearRequests();
    navigation->popViewController(false);
    ASSERT_TRUE(waitFor([&] { return !waiting() && !requestsTo(SleepLineOperations::kListPath).empty(); }));
    ASSERT_TRUE(waitFor([&] { return !waiting() && list->runSleepIDArry().contains("S1"); }));
    // The shop's list of system curves is made anew with every load.
    EXPECT_EQ(list->shopSleepArray().size(), 2u);
}

TEST_F(SleepCurveListScreenTest, WithoutAGroupOrWithABadReplyTheListStaysEmpty)
{
    manager->clearData();
    auto* list = openList();
    EXPECT_EQ(list->tableView()->numberOfSections(), 0);
    EXPECT_EQ(list->allSleepArry().size(), 3u);
    Window::mainWindow()->setRootViewController(nullptr);
    delete navigation.data();
    settle();

    for (StandinReply reply : {StandinReply::notXml(), StandinReply::nullText(), StandinReply::sessionVoid()}) {
        standin.scriptOnce(SleepLineOperations::kListPath, reply);
        list = openList();
        EXPECT_EQ(list->tableView()->numberOfSections(), 0);
        EXPECT_TRUE(list->allSleepArry().empty());
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation.data();
        settle();
    }
}

}  // namespace
