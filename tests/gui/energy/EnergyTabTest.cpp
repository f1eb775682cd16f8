// The energy tab upright, end to end: what its loads ask of the service, what the bars and
// totals show, the unit choice, and the failures a user meets.
#include "EnergyAppTest.h"
#include "HeldWork.h"

#include "energy/energyBarView.h"
#include "energy/selectAirEnergViewController.h"

#include "DrawnScreen.h"
#include "UserInput.h"

#include "kit/ImageView.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "network/NetworkConstants.h"
#include "util/UserDefaults.h"

namespace {

using Electric = cloudstandin::EnergyOperations;

class EnergyTabTest : public EnergyAppTest {
protected:
    void SetUp() override
    {
        EnergyAppTest::SetUp();
        reading(kAc1, {2015, 6, 1}, 9, 1.25);
        reading(kAc1, {2015, 6, 1}, 21, 0.75);
        reading(kAc2, {2015, 6, 3}, 14, 3.0);
        reading(kAc1, {2015, 6, 4}, 8, 1.5);
        reading(kPurifier, {2015, 6, 2}, 10, 5.0);  // never asked for: purifiers are left out
        reading(kAc2, {2015, 3, 10}, 10, 2.0);
    }

    QString text(const char* name) const { return energyTab()->label(name)->text(); }
    std::vector<double> bars() const
    {
        energyBarView* chart = energyTab()->barChart();
        return chart ? chart->values() : std::vector<double>{};
    }
    void tapPeriod(const char* name)
    {
        const std::size_t before = standin.requestCount();
        tap(energyTab()->button(name));
        ASSERT_TRUE(waitFor([&] { return standin.requestCount() > before && !overlayShown(); }));
        settle();
    }
};

TEST_F(EnergyTabTest, FirstAppearanceShowsTheMonthOfTheGroupsAirConditioners)
{
    launchAndLogIn();
    energyViewController* tab = openEnergyTab();
    ASSERT_TRUE(tab);
    saveScreenshot(window(), "energy_tab_month");

    const auto requests = requestsTo(Electric::kElectricPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "get_zaircon_cloud_electric");
    EXPECT_EQ(requests[0].field("session"), session());
    EXPECT_EQ(requests[0].field("mac"), acMacs());
    EXPECT_EQ(requests[0].field("start"), "2015-06-01");
    EXPECT_EQ(requests[0].field("end"), "2015-06-31");
    EXPECT_EQ(requests[0].field("step"), "STEP_DAY");

    // One bar a day of June, each its share of the scale 4 (the greatest day, 3, rounded up).
    std::vector<double> expected(30, 0.0);
    expected[0] = 2.0 / 4;
    expected[2] = 3.0 / 4;
    expected[3] = 1.5 / 4;
    EXPECT_EQ(bars(), expected);
    energyBarView* chart = tab->barChart();
    ASSERT_TRUE(chart->tintColor());
    EXPECT_EQ(chart->highlightedIndex(), 3);  // today, the 4th
    // The reference line: the mean of the days so far, today included.
    ASSERT_TRUE(chart->referenceLine());
    EXPECT_DOUBLE_EQ(*chart->referenceLine(), (0.5 + 0 + 0.75 + 0.375) / 4);
    EXPECT_EQ(text("SHOWtimeLb"), QString::fromUtf8("2015年06月"));
    EXPECT_EQ(text("landStemperLb"), QString::fromUtf8("6.50度"));
    EXPECT_EQ(text("SHUtimeTitle1LB"), "4");
    EXPECT_EQ(text("SHUtimeTitle3LB"), "2");
    EXPECT_EQ(text("monthTotalEnergyLabel"), "6.50");
    EXPECT_EQ(text("todayTotalEnergyLabel"), "1.50");
    EXPECT_EQ(UserDefaults::standard().real(energyViewController::kTotalEnergyKey), 6.5);
    EXPECT_EQ(UserDefaults::standard().real(energyViewController::kTodayEnergyKey), 1.5);
    EXPECT_FALSE(tab->label("month_30dateProIMV")->isHidden());
    EXPECT_TRUE(tab->label("month_31dateProIMV")->isHidden());

    // Today's bar in its tint, as drawn.
    const QImage image = chart->grab().toImage();
    const QRectF today = QRectF(3 * 8.5, (1 - 0.375) * 129, 6, 0.375 * 129);
    EXPECT_EQ(image.pixelColor(today.center().toPoint()), QColor(68, 197, 235));
    EXPECT_EQ(image.pixelColor(QPoint(int(2 * 8.5 + 3), 129 - 2)), energyBarView::barColor());
}

TEST_F(EnergyTabTest, EachPeriodButtonAsksForItsWindowAndStep)
{
    launchAndLogIn();
    openEnergyTab();
    const std::string kBothMacs = acMacs();
    struct Case {
        const char* button;
        std::string request;
        std::size_t bars;
        const char* title;
    };
    const Case cases[] = {
        {"protdayBtn", "2015-06-04 00..2015-06-04 23 STEP_HOUR " + kBothMacs, 24, "2015年06月04日"},
        {"protweekBtn", "week 2015-06-04 " + kBothMacs, 7, "2015年06月01日-2015年06月07日 第23周"},
        {"prothreemonthBtn", "2015-04..2015-06 STEP_MONTH " + kBothMacs, 3, "2015年04月-06月"},
        {"protyearBtn", "2015-01..2015-12 STEP_MONTH " + kBothMacs, 12, "2015年"},
        {"protmonthBtn", "2015-06-01..2015-06-31 STEP_DAY " + kBothMacs, 30, "2015年06月"},
    };
    for (const auto& c : cases) {
        standin.clearRequests();
        tapPeriod(c.button);
        EXPECT_EQ(energyRequests(), std::vector<std::string>{c.request}) << c.button;
        EXPECT_EQ(bars().size(), c.bars) << c.button;
        EXPECT_EQ(text("SHOWtimeLb"), QString::fromUtf8(c.title)) << c.button;
        // Other periods show the month's stored totals.
        EXPECT_EQ(text("monthTotalEnergyLabel"), "6.50") << c.button;
    }
    tapPeriod("protweekBtn");
    // The week's days are named by weekday in the reply: Monday the 1st and Wednesday the 3rd.
    EXPECT_EQ(bars(), (std::vector<double>{2.0 / 4, 0, 3.0 / 4, 1.5 / 4, 0, 0, 0}));
    EXPECT_FALSE(energyTab()->label("monPLabel")->isHidden());
    tapPeriod("prothreemonthBtn");
    EXPECT_EQ(bars(), (std::vector<double>{0, 0, 6.5 / 8}));
    EXPECT_EQ(text("threeMonth_ProfristLb"), "4");
    EXPECT_EQ(text("threeMonth_ProthreeLb"), "6");
    saveScreenshot(window(), "energy_tab_three_months");
}

TEST_F(EnergyTabTest, ThePeriodsTitleReadsBesideItsTotal)
{
    // A week's title holds its two days and its number: it takes the row up to the total
    // rather than shrinking into the row's left half (to 9 points, about 7 pixels of ink).
    constexpr int kLeastTitleSize = 11;
    launchAndLogIn();
    openEnergyTab();
    for (const char* period : {"protweekBtn", "protdayBtn", "prothreemonthBtn", "protmonthBtn"}) {
        SCOPED_TRACE(period);
        tapPeriod(period);
        Label* title = energyTab()->label("SHOWtimeLb");
        EXPECT_GE(title->fittedFont(title->frame().width()).pixelSize(), kLeastTitleSize) << title->text().toStdString();
        // Whole, and clear of the total.
        EXPECT_TRUE(textFits(window()));
    }
    saveScreenshot(window(), "energy_tab_month_title");
}

TEST_F(EnergyTabTest, TheUnitChoiceListsAirConditionersAndLeavingItReloads)
{
    launchAndLogIn();
    energyViewController* tab = openEnergyTab();
    tap(visible<Button>("unitChoiceButton"));
    ASSERT_TRUE(waitFor([&] { return top<selectAirEnergViewController>() != nullptr; }));
    settle();
    auto* choice = top<selectAirEnergViewController>();
    // The air conditioners of every group, in the manager's order; the purifier is not listed.
    std::vector<std::string> listed;
    for (const auto& unit : manager()->devicesWithType(0))
        listed.push_back(unit->WiFiMac());
    EXPECT_EQ(choice->macAy(), listed);
    EXPECT_EQ(choice->selectDeviceAy(), (std::vector<std::string>{"1", "1"}));
    const int livingRow = listed[0] == kAc1 ? 0 : 1;
    TableViewCell* living = choice->table()->cellForRowAtIndexPath({0, livingRow});
    ASSERT_TRUE(living);
    EXPECT_EQ(living->findChild<Label*>("unitName")->text(), QString::fromUtf8("客厅空调(客厅)"));
    EXPECT_TRUE(living->findChild<ImageView*>("unitTick"));
    // Dark from edge to edge: beside the list and above it the page's grey texts would read too.
    const QRectF page = UserInput::frameInWindow(choice->view());
    for (const QPointF& point : {QPointF(page.left() + 4, page.center().y()), QPointF(page.right() - 4, page.center().y()),
                                 QPointF(page.center().x(), page.top() + 4)}) {
        const QColor seen = DrawnScreen::colourAt(point);
        EXPECT_GE(DrawnScreen::contrastRatio(QColor(200, 200, 200), seen), 4.5)
            << point.x() << "," << point.y() << " " << seen.name().toStdString();
    }
    saveScreenshot(window(), "energy_unit_choice");

    // The living room's unit untaken; going back confirms and reloads with the other alone.
    tap(living);
    settle();
    EXPECT_EQ(choice->selectDeviceAy()[std::size_t(livingRow)], "0");
    standin.clearRequests();
    tap(visible<Button>("backButton"));
    ASSERT_TRUE(waitFor([&] { return menu() && !requestsTo(Electric::kElectricPath).empty() && !overlayShown(); }));
    settle();
    EXPECT_EQ(energyRequests(), std::vector<std::string>{std::string("2015-06-01..2015-06-31 STEP_DAY ") + kAc2});
    EXPECT_EQ(tab->currtGpMacAy(), std::vector<std::string>{kAc2});
    EXPECT_EQ(text("monthTotalEnergyLabel"), "3.00");

    // Nothing chosen: the request is refused with its alert, once.
    tap(visible<Button>("unitChoiceButton"));
    ASSERT_TRUE(waitFor([&] { return top<selectAirEnergViewController>() != nullptr; }));
    settle();
    tap(top<selectAirEnergViewController>()->table()->cellForRowAtIndexPath({0, 1 - livingRow}));
    settle();
    standin.clearRequests();
    tap(visible<Button>("backButton"));
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
    EXPECT_EQ(onlyAlert()->title(), QString::fromUtf8("提示"));
    EXPECT_EQ(onlyAlert()->message(), QString::fromStdString(LocalizedStrings::text("selectMachine")));
    EXPECT_EQ(standin.requestCount(), 0u);
    EXPECT_EQ(text("monthTotalEnergyLabel"), "0.0");
    EXPECT_EQ(text("landStemperLb"), QString::fromUtf8("0.0度"));
    EXPECT_EQ(text("SHUtimeTitle1LB"), "0");
    EXPECT_TRUE(tab->portaitDrawView()->isHidden());
    saveScreenshot(window(), "energy_tab_no_unit");
    press(onlyAlert(), 0);
    settle();
    // Without a unit the refusal is decided in the tap itself, before any request could go.
    tap(tab->button("protyearBtn"));
    settle();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());  // a second refusal stays silent
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(EnergyTabTest, TheDaysTotalAndTodaysUseAgreeForTheSameDay)
{
    // The service's own readings, as the run command seeds them: five weeks of hours up to now.
    for (const char* mac : {kAc1, kAc2})
        energy.seed(mac, {2015, 6, 4}, 10, 35);
    launchAndLogIn();
    energyViewController* tab = openEnergyTab();
    ASSERT_TRUE(tab);
    tapPeriod("protdayBtn");
    saveScreenshot(window(), "energy_tab_day_seeded");

    // Today's total of the day view and today's use beside it tell of one day: one figure.
    const QString dayTotal = text("landStemperLb");
    ASSERT_TRUE(dayTotal.endsWith(QString::fromUtf8("度"))) << dayTotal.toStdString();
    EXPECT_EQ(dayTotal.chopped(1).toStdString(), text("todayTotalEnergyLabel").toStdString());
    const double use = energy.use({kAc1, kAc2}, {2015, 6, 4}, 0, {2015, 6, 4}, 10);
    EXPECT_GT(use, 0);
    EXPECT_EQ(text("todayTotalEnergyLabel").toStdString(), QString::number(use, 'f', 2).toStdString());
}

TEST_F(EnergyTabTest, AnExpiredSessionShowsTheShellsAlertAndEndsAtTheLoginScreen)
{
    launchAndLogIn();
    energyViewController* tab = openEnergyTab();
    standin.scriptOnce(Electric::kElectricPath, cloudstandin::StandinReply::sessionVoid());
    tap(tab->button("protyearBtn"));
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
    EXPECT_EQ(onlyAlert()->tag(), AppDelegate::kSessionAlertTag);
    // Nothing read: the year's chart, drawn on the next frame, is flat.
    EXPECT_TRUE(waitFor([&] { return bars() == std::vector<double>(12, 0.0); })) << ::testing::PrintToString(bars());
    saveScreenshot(window(), "energy_tab_session_expired");
    press(onlyAlert(), 0);
    ASSERT_TRUE(waitFor([&] { return navigation()->viewControllers().size() == 1; }));
    EXPECT_EQ(User::getLoginUser(), nullptr);
}

TEST_F(EnergyTabTest, ATimeOutKeepsTheChartAndACancelledLoadDrawsNothing)
{
    launchAndLogIn();
    energyViewController* tab = openEnergyTab();
    const std::vector<double> month = bars();

    // A reply that never comes: the time-out alert after the client's wait; the chart stays.
    // (The web client's real ten seconds are tested with the client itself.)
    NetworkConstants::setRequestTimeoutForTests(std::chrono::milliseconds(1500));
    standin.scriptOnce(Electric::kElectricPath, cloudstandin::StandinReply::silence());
    tap(tab->button("protdayBtn"));
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }, 30000));
    EXPECT_EQ(onlyAlert()->title(), QString::fromStdString(LocalizedStrings::text("ConnectTimeOutTitle")));
    EXPECT_EQ(bars(), month);
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));
    saveScreenshot(window(), "energy_tab_time_out");
    press(onlyAlert(), 0);
    settle();
    NetworkConstants::setRequestTimeoutForTests(std::chrono::milliseconds(0));

    // Cancelling the overlay: the slow reply that would follow draws nothing.
    auto slow = cloudstandin::StandinReply::ok();
    standin.scriptOnce(Electric::kElectricPath, slow.after(std::chrono::milliseconds(1500)));
    const std::size_t before = standin.requestCount();
    tap(tab->button("protyearBtn"));
    QWidget* cancel = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* button : window()->findChildren<QWidget*>("waitCancelButton"))
            if (button->isVisible())
                cancel = button;
        return cancel != nullptr;
    }));
    tap(cancel);
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));
    ASSERT_TRUE(standin.waitForRequests(before + 1, std::chrono::seconds(30)));
    ASSERT_TRUE(waitFor([&] { return !tab->hasRunningCancelledRequest(); }));
    settle();
    EXPECT_EQ(bars(), month);
    EXPECT_EQ(text("SHOWtimeLb"), QString::fromUtf8("2015年"));  // the label moved, the chart did not
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(EnergyTabTest, AReplyOfTensOfThousandsOfItemsIsReadWithoutStallingTheScreen)
{
    launchAndLogIn();
    energyViewController* tab = openEnergyTab();
    ASSERT_TRUE(tab);
    // Under the client's 4 MiB cap: 52,000 items of the 5th (the last one counts), and one item
    // whose value no household could have used.
    std::string items;
    for (int i = 0; i < 52000; ++i)
        items += "<item><date>2015-06-05</date><value>0.5</value><time>1</time></item>";
    items += "<item><date>2015-06-02</date><value>-15116868.12</value><time>1</time></item>";
    items += "<item><date>2015-06-03</date><value>2.25</value><time>1</time></item>";
    const std::string reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_zaircon_cloud_electric_result><error>ERROR_OK</error>"
                              "<group>" + items + "</group></get_zaircon_cloud_electric_result>";
    ASSERT_GT(reply.size(), 3u * 1024 * 1024);
    ASSERT_LT(reply.size(), NetworkConstants::kMaxReplyBytes);
    standin.scriptOnce(Electric::kElectricPath, cloudstandin::StandinReply::raw(reply));
    const std::size_t before = standin.requestCount();
    WorkThreads::resetForTests();
    HeldWork reading(energyViewController::kReadWork);
    tap(tab->button("protmonthBtn"));
    // The reply is read on a worker, and the screen answers meanwhile.
    ASSERT_TRUE(reading.waitUntilHeld(60000));
    EXPECT_TRUE(reading.screenAnswersWhileHeld());
    reading.release();
    ASSERT_TRUE(waitFor([&] { return standin.requestCount() > before && !overlayShown(); }, 60000));
    settle();
    EXPECT_GE(WorkThreads::runs(energyViewController::kReadWork), 1);
    EXPECT_EQ(WorkThreads::runsOnMainThread(energyViewController::kReadWork), 0);
    // The month shows the possible readings; the negative one is missing, not drawn.
    const std::vector<double> shown = bars();
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_GT(shown[2], 0);
    EXPECT_GT(shown[4], 0);
    EXPECT_EQ(shown[1], 0);
    EXPECT_EQ(text("monthTotalEnergyLabel"), "2.75");
}

}  // namespace
