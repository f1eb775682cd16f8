// The air report end to end, opened from the settings as a user does: the request fetched on a
// worker, the score ring, one row per unit, a panel per measure with data, and paging.
#include "EnergyAppTest.h"

#include "energy/AirReportList.h"
#include "energy/AirReportUsageView.h"
#include "energy/ChartScrollView.h"
#include "energy/ChartView.h"
#include "energy/CircularProgressView.h"
#include "energy/ReportBackgroundView.h"
#include "energy/ReportChartView.h"

#include "kit/ScrollView.h"

namespace {

using Measure = cloudstandin::EnergyOperations::Measure;

class AirReportTest : public EnergyAppTest {
protected:
    void SetUp() override
    {
        EnergyAppTest::SetUp();
        climate(kAc1, {2015, 6, 4}, 0, 24, 50, 30);
        climate(kAc1, {2015, 6, 4}, 1, 26, 50, 30);
        // Hour 22 lies after the app's fixed clock of 10:00; it is there to fill the last of the
        // day's twelve slots.
        climate(kAc1, {2015, 6, 4}, 22, 26, 55, 40);
        climate(kAc2, {2015, 6, 4}, 5, 25, 60, 0);
        // The day before the present, so the previous day's report has data as well.
        climate(kAc1, {2015, 6, 3}, 9, 23, 45, 80);
        energy.markNoData(kAc2, Measure::Pm25);
    }

    // Each call is worth 1 kWh and 60 minutes, so a unit's usage row simply counts its readings
    // for the period.
    void climate(const char* mac, Day day, int hour, double temperature, double humidity, double pm)
    {
        cloudstandin::EnergyOperations::HourReading r;
        r.kwh = 1.0;
        r.minutes = 60;
        r.temperature = temperature;
        r.humidity = humidity;
        // A dust value of 0 means no reading: the field stays unset instead of being sent as clean
        // air.
        if (pm > 0)
            r.pm25 = pm;
        energy.addReading(mac, day, hour, r);
    }

    AirReportViewController* report() const { return top<AirReportViewController>(); }
    // The null check comes first because report() is null while another screen is on top. An
    // overlay still on view counts as unsettled, since it would cover the control to be tapped
    // next.
    bool settled() const { return report() && !report()->isLoading() && !overlayShown(); }

    // Settings tab, then its air-report row.
    AirReportViewController* openReport()
    {
        tap(menu()->tabButtons()[4]);
        settle();
        tap(visible("settingsCell_2_0"));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a pointer. Callers check that pointer themselves.
        EXPECT_TRUE(waitFor([&] { return settled(); }));
        settle();
        return report();
    }
    // Taps a control that should fetch a report and waits for the new one. The old report is still
    // settled just after the tap, so settled() alone could pass at once; the request count must
    // also have grown. A control that sends nothing makes this time out.
    void tapAndWait(QWidget* control)
    {
        const std::size_t before = requestsTo(AirReportList::kPath).size();
        tap(control);
        ASSERT_TRUE(waitFor([&] { return requestsTo(AirReportList::kPath).size() > before && settled(); }));
        settle();
    }
    // Needs at least one recorded request, as back() on an empty list is undefined. The field is
    // copied into the returned string before the temporary list goes away.
    std::string lastDay() const { return requestsTo(AirReportList::kPath).back().field("searchtime"); }
    std::string lastFlag() const { return requestsTo(AirReportList::kPath).back().field("timeflag"); }
    QString title() const { return report()->DateTitleLabel()->text(); }
};

TEST_F(AirReportTest, TheDayReportShowsTheScoreARowPerUnitAndAPanelPerMeasureWithData)
{
    launchAndLogIn();
    AirReportViewController* screen = openReport();
    ASSERT_TRUE(screen);
    const auto requests = requestsTo(AirReportList::kPath);
    // launchAndLogIn() clears the recorded requests at its end, so this counts what opening the
    // screen sent: one request, with no second one for the same day.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "get_reportdata_info");
    EXPECT_EQ(requests[0].field("session"), session());
    EXPECT_EQ(requests[0].field("searchtime"), "2015-06-04");
    EXPECT_EQ(requests[0].field("timeflag"), "1");
    EXPECT_EQ(requests[0].field("mac"), acMacs());
    EXPECT_EQ(title(), QString::fromUtf8("6月04日空气健康分析详情"));
    EXPECT_TRUE(screen->nextButton()->isHidden());

    // The score as a number and as the ring's share.
    const int score = screen->airScore()->text().toInt();
    EXPECT_GT(score, 0);
    EXPECT_FLOAT_EQ(screen->circularProgress()->progress(), float(score / 100.0));

    // One row per air conditioner, as the service named and measured them.
    ASSERT_EQ(screen->usageViews().size(), 2u);
    // Keyed by name because the order of the units is not fixed here. The living room has three
    // readings on 4 June, giving 3.0 hours and 3.00 kWh, the bedroom one.
    std::map<QString, std::pair<QString, QString>> rows;
    for (AirReportUsageView* row : screen->usageViews())
        rows[row->deviceName()->text()] = {row->timeNum()->text(), row->powerNum()->text()};
    EXPECT_EQ(rows[QString::fromUtf8("客厅空调")], std::pair(QString::fromUtf8("3.0小时"), QString::fromUtf8("3.00度")));
    EXPECT_EQ(rows[QString::fromUtf8("卧室空调")], std::pair(QString::fromUtf8("1.0小时"), QString::fromUtf8("1.00度")));

    // The living room's three measures, the bedroom's two: it never reports fine dust.
    std::vector<std::pair<int, QString>> panels;
    for (ReportChartView* panel : screen->chartViews())
        panels.emplace_back(panel->type(), panel->titleLabel()->text());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // manager lists the living room's unit first. The expected panel order and the index of its
    // temperature panel both depend on it.
    const bool livingFirst = acMacs().rfind(kAc1, 0) == 0;
    const QString living = QString::fromUtf8(" (客厅空调)");
    const QString bedroom = QString::fromUtf8(" (卧室空调)");
    std::vector<std::pair<int, QString>> expected{{0, QString::fromUtf8("PM2.5变化趋势") + living},
                                                  {1, QString::fromUtf8("温度变化趋势") + living},
                                                  {2, QString::fromUtf8("湿度变化趋势") + living}};
    const std::vector<std::pair<int, QString>> second{{1, QString::fromUtf8("温度变化趋势") + bedroom},
                                                      {2, QString::fromUtf8("湿度变化趋势") + bedroom}};
    // The bedroom's two panels go behind the living room's three or in front of them, keeping each
    // unit's panels together.
    expected.insert(livingFirst ? expected.end() : expected.begin(), second.begin(), second.end());
    EXPECT_EQ(panels, expected);
    // Panels start 60 below the last row, 200 apart; the content ends 20 below the last.
    const double rowsBottom = View::frameOf(screen->usageViews().back()).bottom();
    EXPECT_EQ(View::frameOf(screen->chartViews().front()).top(), rowsBottom + 60);
    // Five panels make the height 60 + 5 * 200 = 1060 below the rows. The last panel starts 860
    // below them, and the rest is its own height with the 20 under it.
    EXPECT_EQ(screen->scrollView()->contentSize().height(), rowsBottom + 60 + 5 * 200);
    // The living room's temperature: slots 2 (24 and 26) and 24; the hours between are gaps.
    ReportChartView* temperature = screen->chartViews()[livingFirst ? 1 : 3];
    const auto& data = temperature->chart()->chart()->data();
    ASSERT_EQ(data.size(), 12u);
    // A label maps to index label / 2 - 1, so "2" is 0, "4" is 1 and "24" is 11. The reply's list
    // leaves gaps out, while the chart keeps an empty place for them so that the points stay at
    // their hours.
    EXPECT_TRUE(data[0].has_value());
    EXPECT_FALSE(data[1].has_value());
    EXPECT_TRUE(data[11].has_value());
    saveScreenshot(window(), "air_report_day");
    screen->scrollView()->setContentOffset(QPointF(0, 400));
    saveScreenshot(window(), "air_report_day_panels");
}

TEST_F(AirReportTest, PagingMovesBackFreelyAndForwardUpToThePresent)
{
    launchAndLogIn();
    AirReportViewController* screen = openReport();
    ASSERT_TRUE(screen);
    tapAndWait(screen->previousButton());
    EXPECT_EQ(lastDay(), "2015-06-03");
    EXPECT_EQ(title(), QString::fromUtf8("6月03日空气健康分析详情"));
    EXPECT_FALSE(screen->nextButton()->isHidden());
    // Two days back and one forward ends on 3 June, still short of the present, so the next button
    // has to stay; the step after that reaches 4 June and hides it.
    tapAndWait(screen->previousButton());
    tapAndWait(screen->nextButton());
    EXPECT_EQ(lastDay(), "2015-06-03");
    EXPECT_FALSE(screen->nextButton()->isHidden());
    tapAndWait(screen->nextButton());
    EXPECT_EQ(lastDay(), "2015-06-04");
    EXPECT_TRUE(screen->nextButton()->isHidden());

    // kind is the index of the type button and also the expected background image; flag is the
    // value sent for it, one higher. The previous fields hold what one step back should ask for
    // and show.
    struct Case {
        int kind;
        const char* flag;
        const char* title;
        const char* previousDay;
        const char* previousTitle;
    };
    // One step back is a week (4 June to 28 May), a month on the same day number (4 May) or a day.
    // The day report comes last because the check after the loop starts from it.
    const Case cases[] = {
        {1, "2", "6月1日-7日空气健康分析详情", "2015-05-28", "5月25日-31日空气健康分析详情"},
        {2, "3", "6月空气健康分析详情", "2015-05-04", "5月空气健康分析详情"},
        {0, "1", "6月04日空气健康分析详情", "2015-06-03", "6月03日空气健康分析详情"},
    };
    for (const auto& c : cases) {
        // The round before left the screen paged back, at 28 May before the month and 4 May before
        // the day, so finding 4 June again shows that changing the kind resets the date.
        tapAndWait(screen->reportTypeButtons()[std::size_t(c.kind)]);
        EXPECT_EQ(lastFlag(), c.flag);
        EXPECT_EQ(lastDay(), "2015-06-04");  // a kind starts at the present
        EXPECT_EQ(title(), QString::fromUtf8(c.title));
        EXPECT_TRUE(screen->nextButton()->isHidden());
        EXPECT_TRUE(screen->reportTypeButtons()[std::size_t(c.kind)]->isSelected());
        EXPECT_EQ(screen->backgroundView()->topImageIndex(), c.kind);
        tapAndWait(screen->previousButton());
        EXPECT_EQ(lastDay(), c.previousDay);
        EXPECT_EQ(title(), QString::fromUtf8(c.previousTitle));
    }
    // The same kind again asks again, for the date shown.
    tapAndWait(screen->reportTypeButtons()[0]);
    // The last case left the day report on 3 June. Tapping its own button keeps that date, unlike
    // a change of kind, which would return to 4 June.
    EXPECT_EQ(lastDay(), "2015-06-03");
}

// Replaces the computed report with a fixed reply, so that score, gap marker, emptied series and
// missing name can be checked on the screen with exact values.
TEST_F(AirReportTest, AScriptedReportShowsItsScoreGapsAndEmptiedSeries)
{
    launchAndLogIn();
    const std::string unit =
        "<dev_healthdate_info><mac>A0B1C2D3E401</mac><usedtime>5小时</usedtime><electric>2度</electric>"
        "<avgtemp_indoor_info_list><avgtemp_indoor_info><time>2</time><temp>21.5</temp></avgtemp_indoor_info>"
        "<avgtemp_indoor_info><time>4</time><temp>9999</temp></avgtemp_indoor_info>"
        "<avgtemp_indoor_info><time>6</time><temp>22.0</temp></avgtemp_indoor_info></avgtemp_indoor_info_list>"
        "<avghum_indoor_info_list><avghum_indoor_info><time>2</time><hum>40</hum></avghum_indoor_info>"
        "<avghum_indoor_info><time>4</time><hum>-9999</hum></avghum_indoor_info></avghum_indoor_info_list>"
        "<pmavg_indoor_info_list/></dev_healthdate_info>";
    // Set after the login and before the report is opened, so the screen's first request already
    // gets this reply.
    standin.script(AirReportList::kPath,
                   cloudstandin::StandinReply::raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_reportdata_result>"
                                                   "<error>ERROR_OK</error><pmMark>85</pmMark><dev_healthdate_list>"
                                                   + unit + "</dev_healthdate_list></get_reportdata_result>"));
    AirReportViewController* screen = openReport();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->airScore()->text(), "85");
    // The ring runs up to its value, so its end position is read once the animation has stopped.
    QTRY_VERIFY(!screen->circularProgress()->isAnimating());
    // The share passes through a float: 0.85f widened to double differs from 0.85 by about 2e-8,
    // which is far more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(screen->circularProgress()->strokeEnd(), double(0.85f));
    // The home has two air conditioners but the reply describes one, so the rows follow the reply
    // and not the manager's units.
    ASSERT_EQ(screen->usageViews().size(), 1u);
    EXPECT_EQ(screen->usageViews()[0]->deviceName()->text(), "");  // no name in the reply
    // Only the temperature has points: the humidity was emptied by -9999, fine dust had none.
    ASSERT_EQ(screen->chartViews().size(), 1u);
    ReportChartView* panel = screen->chartViews()[0];
    EXPECT_EQ(panel->type(), ReportChartView::Temperature);
    // With no name in the reply the title ends after the measure, without the bracketed part that
    // named units get.
    EXPECT_EQ(panel->titleLabel()->text(), QString::fromUtf8("温度变化趋势"));
    const auto& data = panel->chart()->chart()->data();
    EXPECT_TRUE(data[0].has_value());
    EXPECT_FALSE(data[1].has_value());  // the gap at 4
    EXPECT_TRUE(data[2].has_value());
    saveScreenshot(window(), "air_report_scripted");
}

TEST_F(AirReportTest, WithoutASessionNothingIsSentAndTheReportIsEmpty)
{
    launchAndLogIn();
    // Emptied after the login, so the app is in its menu with a user present and lacks just the
    // session.
    User::getLoginUser()->setSession("");
    // openReport() waits for a settled screen and not for a request, so it also works here, where
    // the loading has to end without one.
    AirReportViewController* screen = openReport();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(requestsTo(AirReportList::kPath).empty());
    EXPECT_EQ(screen->airScore()->text(), "0");
    EXPECT_FLOAT_EQ(screen->circularProgress()->progress(), 0.0f);
    EXPECT_TRUE(screen->usageViews().empty());
    EXPECT_TRUE(screen->chartViews().empty());
    // With neither rows nor panels, usageView() sits 40 below the circle and the content ends 60
    // below its top, so the page keeps a defined height.
    const double marker = View::frameOf(screen->usageView()).top();
    EXPECT_EQ(marker, View::frameOf(screen->circleView()).bottom() + 40);
    EXPECT_EQ(screen->scrollView()->contentSize().height(), marker + 60);
    // The title follows the app's clock and the chosen kind, so it is there even when no report
    // came.
    EXPECT_EQ(title(), QString::fromUtf8("6月04日空气健康分析详情"));
    saveScreenshot(window(), "air_report_empty");
}

}  // namespace
