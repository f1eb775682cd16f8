// The detail, history and search pages of the energy tab, end to end: the requests they send
// in order, and the rows, statistics, curve and axis they show from the stand-in's figures.
#include "EnergyAppTest.h"
#include "HeldWork.h"

#include "energy/energyCurveBGView.h"
#include "energy/energyCurveView.h"
#include "energy/energyDetail.h"
#include "energy/energyDetailCell.h"
#include "energy/energySearchView.h"

#include "kit/DatePicker.h"
#include "kit/ImageView.h"
#include "kit/TableView.h"

#include "network/NetworkConstants.h"
#include "util/NotificationCenter.h"

namespace {

using Rows = std::vector<QStringList>;
using Electric = cloudstandin::EnergyOperations;

// A successful electricity reply holding these items.
std::string electricReply(const std::string& items)
{
    // The items go in as they are, neither escaped nor checked, so a caller can pass values the
    // service itself would not send.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_zaircon_cloud_electric_result><error>ERROR_OK</error>"
           "<group>" + items + "</group></get_zaircon_cloud_electric_result>";
}

// The value is text and not a number, which lets a test write "many" or a negative figure. The
// time is fixed at 1, so tests that use these items do not check running hours through them.
std::string item(const char* date, const char* value)
{
    return std::string("<item><date>") + date + "</date><value>" + value + "</value><time>1</time></item>";
}

// Decodes each text as UTF-8, so that the Chinese units compare equal to what the labels show.
QStringList row(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* text : texts)
        out << QString::fromUtf8(text);
    return out;
}

// Helpers that open the pages from the energy tab and return the page then on top. Those that
// return a value use EXPECT, because gtest's ASSERT macros only work in void functions; a failed
// wait can therefore hand back null, and callers check the pointer where they rely on it.
class EnergyDetailTest : public EnergyAppTest {
protected:
    // The expected figures below all come from these readings. By day, 1 June has 2.00 in 90
    // minutes, 3 June 3.00 in 60 and 4 June, which is today, 2.00 in 60. That makes 7.00 and 3.5
    // hours for June, against 2.00 and 1 hour for March.
    void SetUp() override
    {
        EnergyAppTest::SetUp();
        reading(kAc1, {2015, 6, 1}, 9, 1.25, 60);
        reading(kAc1, {2015, 6, 1}, 21, 0.75, 30);
        reading(kAc2, {2015, 6, 3}, 14, 3.0, 60);
        reading(kAc1, {2015, 6, 4}, 8, 1.5, 45);
        reading(kAc1, {2015, 6, 4}, 9, 0.5, 15);
        reading(kAc2, {2015, 3, 10}, 10, 2.0, 60);
    }

    // Opens a row of the energy tab's list and waits for the page's figures.
    energyDetail* openRow(int section)
    {
        // An overlay left from an earlier load has to be gone before the tap, and the same check
        // after it tells that the page's own loading has ended.
        EXPECT_TRUE(waitFor([] { return !overlayShown(); }));
        tap(energyTab()->view()->findChild<QWidget*>(QString("energyRow%1").arg(section)));
        EXPECT_TRUE(waitFor([&] { return top<energyDetail>() && !overlayShown(); }));
        settle();
        return top<energyDetail>();
    }
    // Takes the number of energy requests seen before an action and returns the later ones in
    // order. The text after the last space, the MACs, is cut off: "2015-01..2015-12 STEP_MONTH"
    // stays.
    std::vector<std::string> requestsSince(std::size_t first) const
    {
        const auto all = energyRequests();
        std::vector<std::string> out;
        for (std::size_t i = first; i < all.size(); ++i)
            out.push_back(all[i].substr(0, all[i].rfind(' ')));
        return out;
    }
    void back()
    {
        tap(visible<Button>("backButton"));
        ASSERT_TRUE(waitFor([] { return !overlayShown(); }));
        settle();
    }
    // The picker's wheel rows, tapped as a finger does.
    void tapWheel(DatePicker* picker, DatePicker::Wheel wheel, int offset)
    {
        // The offset counts rows from the one now in the centre, so taps add up: -2 and then -1
        // take 4 June to 1 June. Settling after each tap matters, since the next offset starts
        // from where the wheel came to rest.
        tapAt(picker->mapTo(window(), picker->rowCenter(wheel, offset).toPoint()));
        settle();
    }
    // Confirms the dates on the search page and returns the result page. Tests that name their
    // page "search" have to call this through this->, because the local variable hides it.
    energyDetail* search(energySearchView* page)
    {
        tap(visible<Button>("okButton"));
        EXPECT_TRUE(waitFor([&] { return top<energyDetail>() && !overlayShown(); }));
        settle();
        return top<energyDetail>();
    }
    energySearchView* openSearch()
    {
        EXPECT_TRUE(waitFor([] { return !overlayShown(); }));
        tap(energyTab()->view()->findChild<QWidget*>("energyRow3"));
        EXPECT_TRUE(waitFor([&] { return top<energySearchView>() != nullptr; }));
        settle();
        return top<energySearchView>();
    }
};

// One opening of the page sends both requests, the month first and today second, so the switch
// only changes between two lists. The month's range ends on day 31 even for June, which has 30
// days.
TEST_F(EnergyDetailTest, DetailsShowThisMonthByDayThenTodayByHour)
{
    launchAndLogIn();
    openEnergyTab();
    const std::size_t first = energyRequests().size();
    energyDetail* page = openRow(1);
    ASSERT_TRUE(page);
    EXPECT_EQ(requestsSince(first),
              (std::vector<std::string>{"2015-06-01..2015-06-31 STEP_DAY", "2015-06-04 00..2015-06-04 23 STEP_HOUR"}));
    EXPECT_EQ(page->listTitle()->text(), QString::fromUtf8("本月用电情况"));
    // Minutes become hours with one decimal: the 60 and 30 minutes of 1 June give 1.5. The 2nd has
    // no reading and so no row.
    const Rows month{row({"06-01", "2.00度", "1.5小时"}), row({"06-03", "3.00度", "1.0小时"}),
                     row({"06-04", "2.00度", "1.0小时"})};
    EXPECT_EQ(page->shownRows(), month);
    ASSERT_EQ(page->table()->numberOfRowsInSection(0), 3);
    auto* cell = qobject_cast<energyDetailCell*>(page->table()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->FristLabel()->text(), "06-03");
    EXPECT_EQ(cell->SecondLabel()->text(), QString::fromUtf8("3.00度"));
    EXPECT_EQ(cell->ThridLabel()->text(), QString::fromUtf8("1.0小时"));
    saveScreenshot(window(), "energy_details_month");

    tap(visible<Button>("switchRightButton"));
    EXPECT_EQ(page->listTitle()->text(), QString::fromUtf8("今日用电情况"));
    EXPECT_EQ(page->shownRows(), (Rows{row({"08:00", "1.50度"}), row({"09:00", "0.50度"})}));
    cell = qobject_cast<energyDetailCell*>(page->table()->cellForRowAtIndexPath({0, 0}));
    EXPECT_FALSE(cell->SecondLabel());
    EXPECT_EQ(cell->ThridLabel()->text(), QString::fromUtf8("1.50度"));  // the energy in the third place
    saveScreenshot(window(), "energy_details_today");
    tap(visible<Button>("switchLeftButton"));
    // Switching back must bring the month's rows again unchanged, although today's were shown in
    // the same table.
    EXPECT_EQ(page->shownRows(), month);
    back();
    EXPECT_TRUE(menu());
}

TEST_F(EnergyDetailTest, HistoryOfTheYearOpensAMonthAndTapsWorkAgainAfterComingBack)
{
    launchAndLogIn();
    openEnergyTab();
    const std::size_t first = energyRequests().size();
    energyDetail* history = openRow(2);
    ASSERT_TRUE(history);
    EXPECT_EQ(requestsSince(first), std::vector<std::string>{"2015-01..2015-12 STEP_MONTH"});
    EXPECT_EQ(history->listTitle()->text(), QString::fromUtf8("今年各月用电情况"));
    // Only months with readings make rows. June is the sum of its three days, 2.00 + 3.00 + 2.00.
    EXPECT_EQ(history->shownRows(), (Rows{row({"2015-03", "2.00度"}), row({"2015-06", "7.00度"})}));
    EXPECT_TRUE(history->table()->cellForRowAtIndexPath({0, 0})->findChild<ImageView*>());
    saveScreenshot(window(), "energy_history");

    // The same row is opened twice, because a tap flag left standing after the first visit would
    // make the second tap do nothing.
    for (int visit = 0; visit < 2; ++visit) {
        tap(history->table()->cellForRowAtIndexPath({0, 1}));
        ASSERT_TRUE(waitFor([&] { return top<energyDetail>() != history && !overlayShown(); }));
        settle();
        energyDetail* month = top<energyDetail>();
        EXPECT_EQ(month->showstyles(), energyDetail::kHistoryDetailsDetail);
        EXPECT_EQ(requestsSince(first).back(), "2015-06-01..2015-06-31 STEP_DAY");
        EXPECT_EQ(month->listTitle()->text(), "2015.06");
        EXPECT_EQ(month->shownRows().size(), 3u);
        back();
        ASSERT_EQ(top<energyDetail>(), history);
        EXPECT_FALSE(history->tableViewRowClickedSign());
    }
    // One request for the year and one for each visit to June: coming back does not load the year
    // again, while the month is fetched anew each time.
    EXPECT_EQ(requestsSince(first).size(), 3u);
}

// The search page starts with both fields on today and the start field chosen, so the first wheel
// taps change the start without selecting it.
TEST_F(EnergyDetailTest, ASearchedRangeIsFetchedByDayWithItsStatisticsCurveAndList)
{
    launchAndLogIn();
    openEnergyTab();
    energySearchView* search = openSearch();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->starTimeLb()->text(), QString::fromUtf8("2015年06月04日"));
    EXPECT_EQ(search->endTimeLb()->text(), QString::fromUtf8("2015年06月04日"));
    DatePicker* picker = search->datePicker();
    // The start field takes the picker's date: three days back.
    tapWheel(picker, DatePicker::DayWheel, -2);
    tapWheel(picker, DatePicker::DayWheel, -1);
    EXPECT_EQ(search->starTimeLb()->text(), QString::fromUtf8("2015年06月01日"));
    tap(search->endtimeBtn());
    EXPECT_TRUE(search->startImg()->isHidden());
    // The picker keeps the start's date when the end field is chosen: 1 June plus 2 and 1 rows
    // gives 4 June. Had it jumped to the end's own date, the result would be 7 June.
    tapWheel(picker, DatePicker::DayWheel, 2);
    tapWheel(picker, DatePicker::DayWheel, 1);
    EXPECT_EQ(search->endTimeLb()->text(), QString::fromUtf8("2015年06月04日"));
    saveScreenshot(window(), "energy_search");

    const std::size_t first = energyRequests().size();
    energyDetail* range = this->search(search);
    ASSERT_TRUE(range);
    // Different days within one month are asked for by day.
    EXPECT_EQ(requestsSince(first), std::vector<std::string>{"2015-06-01..2015-06-04 STEP_DAY"});
    EXPECT_FALSE(range->curvePage()->isHidden());
    auto label = [&](const char* name) { return range->curvePage()->findChild<Label*>(name)->text(); };
    EXPECT_EQ(label("rangeLabel"), QString::fromUtf8("2015年06月01日 至 2015年06月04日"));
    EXPECT_EQ(label("totalLabel"), QString::fromUtf8("7.00度"));
    EXPECT_EQ(range->searchEnergySum(), QString::fromUtf8("7.00度"));
    // The average is taken over the days that have a row, 7.00 / 3 = 2.33, and not over the four
    // days of the range, which would give 1.75.
    EXPECT_EQ(label("averageLabel"), QString::fromUtf8("2.33度"));
    EXPECT_EQ(label("countLabel"), QString::fromUtf8("3天"));
    EXPECT_EQ(label("maximumLabel"), QString::fromUtf8("3.00度"));
    EXPECT_EQ(label("maximumTimeLabel"), QString::fromUtf8("06月03日"));
    EXPECT_EQ(label("minimumLabel"), QString::fromUtf8("2.00度"));
    EXPECT_EQ(label("minimumTimeLabel"), QString::fromUtf8("06月01日"));  // a later equal value does not replace it
    EXPECT_EQ(label("unitLabel"), QString::fromUtf8("日"));
    // The greatest value, 3.00, gives an axis up to 4, with half of it in the middle.
    EXPECT_EQ(label("upperAxisLabel"), "4");
    EXPECT_EQ(label("middleAxisLabel"), "2");
    auto* curve = range->curvePage()->findChild<energyCurveView*>();
    ASSERT_TRUE(curve);
    // The points are spread evenly by their place in the list, 281 / 2 = 140.50 apart, so the
    // missing 2 June leaves no gap.
    EXPECT_EQ(curve->LineArray(), (QStringList{"0.00", "140.50", "281.00"}));
    // Heights count down from the top, so a greater value has a smaller number. They fit a chart
    // 152 high with the axis at 4: 2.00 lies at 152 * (1 - 2/4) = 76 and 3.00 at 152 * (1 - 3/4) =
    // 38.
    EXPECT_EQ(curve->HeightArray(), (QStringList{"76.00", "38.00", "76.00"}));
    auto* axis = range->curvePage()->findChild<energyCurveBGView*>();
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->showDateCount(), 3);
    EXPECT_EQ(axis->lblShowDateArry()[0]->text(), "01");
    saveScreenshot(window(), "energy_range_curve");

    tap(visible<Button>("switchRightButton"));
    EXPECT_TRUE(range->curvePage()->isHidden());
    EXPECT_EQ(range->shownRows(), (Rows{row({"06-01", "2.00度", "1.5小时"}), row({"06-03", "3.00度", "1.0小时"}),
                                        row({"06-04", "2.00度", "1.0小时"})}));
    saveScreenshot(window(), "energy_range_list");
    back();
    EXPECT_TRUE(menu());  // back past the search screen
}

// The step follows from the two dates: the same day gives hours, and different months give whole
// months.
TEST_F(EnergyDetailTest, OneDayIsFetchedByHourAndMonthsApartByMonth)
{
    launchAndLogIn();
    openEnergyTab();
    energySearchView* search = openSearch();
    std::size_t first = energyRequests().size();
    energyDetail* day = this->search(search);
    EXPECT_EQ(requestsSince(first), std::vector<std::string>{"2015-06-04 00..2015-06-04 23 STEP_HOUR"});
    // The hours of use are rounded to one decimal: 45 minutes are 0.75 and show as 0.8, 15 minutes
    // are 0.25 and show as 0.2.
    EXPECT_EQ(day->shownRows(), (Rows{row({"08:00", "1.50度", "0.8小时"}), row({"09:00", "0.50度", "0.2小时"})}));
    EXPECT_EQ(day->curvePage()->findChild<Label*>("countLabel")->text(), QString::fromUtf8("2小时"));
    back();

    search = openSearch();
    tapWheel(search->datePicker(), DatePicker::MonthWheel, -2);
    tapWheel(search->datePicker(), DatePicker::MonthWheel, -1);
    EXPECT_EQ(search->starTimeLb()->text(), QString::fromUtf8("2015年03月04日"));
    first = energyRequests().size();
    energyDetail* months = this->search(search);
    EXPECT_EQ(requestsSince(first), std::vector<std::string>{"2015-03..2015-06 STEP_MONTH"});
    // Whole months are summed whatever the day in the fields: the range starts on 4 March, and
    // June counts from its 1st, which gives 7.00 and 3.5 hours.
    EXPECT_EQ(months->shownRows(), (Rows{row({"2015-03", "2.00度", "1.0小时"}), row({"2015-06", "7.00度", "3.5小时"})}));
    back();
}

TEST_F(EnergyDetailTest, AnEndBeforeTheStartOrInAnotherYearIsRefused)
{
    launchAndLogIn();
    openEnergyTab();
    energySearchView* search = openSearch();
    tap(search->endtimeBtn());
    // Moves the end to 4 May, a month before the start, which stays on 4 June.
    tapWheel(search->datePicker(), DatePicker::MonthWheel, -1);
    const std::size_t before = standin.requestCount();
    tap(visible<Button>("okButton"));
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
    EXPECT_EQ(onlyAlert()->message(), QString::fromUtf8(LocalizedStrings::text("searchTimeScaleNotCorrect").c_str()));
    press(onlyAlert(), 0);
    settle();
    // The end is now 4 May 2016, after the start and only eleven months away, yet it is refused
    // with the other message because the year differs.
    tapWheel(search->datePicker(), DatePicker::YearWheel, 1);
    EXPECT_EQ(search->endTimeLb()->text(), QString::fromUtf8("2016年05月04日"));
    tap(visible<Button>("okButton"));
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }));
    EXPECT_EQ(onlyAlert()->message(), QString::fromUtf8(LocalizedStrings::text("searchTimeNotWithiinOneYear").c_str()));
    saveScreenshot(window(), "energy_search_refused");
    press(onlyAlert(), 0);
    settle();
    EXPECT_EQ(top<energySearchView>(), search);
    // Neither refused search may reach the service, and the page stays open so that the dates can
    // be corrected.
    EXPECT_EQ(standin.requestCount(), before);
}

TEST_F(EnergyDetailTest, AHistoryReplyOfTensOfThousandsOfItemsIsReadWithoutStallingTheScreen)
{
    launchAndLogIn();
    openEnergyTab();
    // Under the client's 4 MiB cap: 50,000 items whose values no unit could give (negative),
    // one that is no number, and two possible ones, which alone become rows.
    std::string items;
    for (int i = 0; i < 50000; ++i)
        items += item("2015-05", "-15116868.12");
    items += item("2015-03", "2.00") + item("2015-04", "many") + item("2015-06", "7.00");
    const std::string reply = electricReply(items);
    // Each of the 50,000 items takes 74 bytes, about 3.7 million in all. The two bounds keep the
    // reply large enough to be slow to read and small enough for the client to accept.
    ASSERT_GT(reply.size(), 3u * 1024 * 1024);
    ASSERT_LT(reply.size(), NetworkConstants::kMaxReplyBytes);
    auto scripted = cloudstandin::StandinReply::raw(reply);
    standin.scriptOnce(Electric::kElectricPath, scripted.after(std::chrono::milliseconds(500)));
    ASSERT_TRUE(waitFor([] { return !overlayShown(); }));
    const std::size_t before = standin.requestCount();
    WorkThreads::resetForTests();
    // The hold has to exist before the tap, or the worker could finish reading before the test
    // looks. openRow is not used here, since it waits for a finished page and the held reading
    // keeps the page from finishing.
    HeldWork reading(EnergyDetailReply::kReadWork);
    tap(energyTab()->view()->findChild<QWidget*>("energyRow2"));
    ASSERT_TRUE(waitFor([&] { return top<energyDetail>() && standin.requestCount() > before; }));
    energyDetail* history = top<energyDetail>();
    // The reply is read on a worker, and the screen answers meanwhile.
    ASSERT_TRUE(reading.waitUntilHeld(60000));
    EXPECT_TRUE(reading.screenAnswersWhileHeld());
    EXPECT_TRUE(history->isReading());
    reading.release();
    ASSERT_TRUE(waitFor([&] { return !overlayShown() && !history->isReading(); }, 60000));
    settle();
    EXPECT_GE(WorkThreads::runs(EnergyDetailReply::kReadWork), 1);
    // Counting the runs on the main thread catches a reading that would block the screen, even if
    // it were fast enough to go unnoticed.
    EXPECT_EQ(WorkThreads::runsOnMainThread(EnergyDetailReply::kReadWork), 0);
    EXPECT_EQ(history->shownRows(), (Rows{row({"2015-03", "2.00度"}), row({"2015-06", "7.00度"})}));
    EXPECT_EQ(history->table()->numberOfRowsInSection(0), 2);
    // Items that cannot be used are dropped silently; they do not turn the reply into an error.
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(EnergyDetailTest, TheReplyOfAnOlderRequestOfTheListDrawsNothing)
{
    launchAndLogIn();
    openEnergyTab();
    energyDetail* page = openRow(1);
    ASSERT_TRUE(page);
    tap(visible<Button>("switchRightButton"));
    const Rows today{row({"08:00", "1.50度"}), row({"09:00", "0.50度"})};
    ASSERT_EQ(page->shownRows(), today);

    // Today's hours asked again twice, as the month's answer asks for them: the first answer
    // comes back while the second request is still on its way, and must not show.
    auto older = cloudstandin::StandinReply::raw(electricReply(item("2015-06-04 07", "9.75")));
    standin.scriptOnce(Electric::kElectricPath, older.after(std::chrono::milliseconds(1500)));
    // Keeps the normal operation, which the slowed one below calls for its answer and which is put
    // back at the end.
    const auto served = standin.operation(Electric::kElectricPath);
    standin.addOperation(Electric::kElectricPath, [served](const cloudstandin::RecordedRequest& request) {
        cloudstandin::StandinReply reply = served(request);
        reply.after(std::chrono::milliseconds(4000));
        return reply;
    });
    const std::size_t before = standin.requestCount();
    NotificationCenter::defaultCenter().post(energyDetail::kShowDetails2);
    // The second request may only go out once the first has arrived; otherwise the scripted 07:00
    // reply could be handed to the newer one.
    ASSERT_TRUE(standin.waitForRequests(before + 1, std::chrono::seconds(30)));
    NotificationCenter::defaultCenter().post(energyDetail::kShowDetails2);
    ASSERT_TRUE(standin.waitForRequests(before + 2, std::chrono::seconds(30)));
    bool olderShown = false;
    ASSERT_TRUE(waitFor(
        [&] {
            // The stale row could show briefly and then be replaced, so each check of the wait
            // looks for it and remembers it. Today's rows were on the page before the requests
            // too, so equal rows alone prove nothing; only together with the end of reading do
            // they mean that the newer answer is in.
            olderShown = olderShown || (!page->shownRows().empty() && page->shownRows().front().value(0) == "07:00");
            return page->shownRows() == today && !page->isReading();
        },
        60000));
    settle();
    EXPECT_FALSE(olderShown);
    EXPECT_EQ(page->shownRows(), today);
    EXPECT_EQ(page->table()->numberOfRowsInSection(0), 2);
    standin.addOperation(Electric::kElectricPath, served);
}

}  // namespace
