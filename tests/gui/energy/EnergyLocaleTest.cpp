// The energy tab and the air report show the same figures whatever locale the user runs the
// app under, also one that writes a decimal comma: the service writes "12.75" either way.
#include "EnergyAppTest.h"
#include "UserLocale.h"

#include "energy/ChartScrollView.h"
#include "energy/ChartView.h"
#include "energy/ReportChartData.h"
#include "energy/ReportChartView.h"
#include "energy/energyBarView.h"

#include "kit/Label.h"

namespace {

// Runs each test once for every locale of the parameter list. The expected texts are the same for
// all of them, so a figure read or written by the user's locale shows up as a difference.
class EnergyUnderLocaleTest : public EnergyAppTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        EnergyAppTest::SetUp();
        // A locale that could not be installed fails the test here, instead of letting it pass
        // under another one.
        locale = std::make_unique<UserLocale>(GetParam());
        ASSERT_TRUE(locale->installed());
    }
    void TearDown() override
    {
        EnergyAppTest::TearDown();
        // Dropped last, so that the base class still tears down under the locale the test ran
        // with.
        locale.reset();
    }

    // Stores an hour with a temperature but no energy or running time. The humidity is a constant
    // that the tests do not look at.
    void climate(Day day, int hour, double temperature)
    {
        cloudstandin::EnergyOperations::HourReading r;
        r.kwh = 0;
        r.minutes = 0;
        r.temperature = temperature;
        r.humidity = 50;
        energy.addReading(kAc1, day, hour, r);
    }

    std::unique_ptr<UserLocale> locale;
};

// The two units' readings add up to 12.75 + 0.35 = 13.10. Reading that stopped at the decimal
// point would give 12.00 instead.
TEST_P(EnergyUnderLocaleTest, TheEnergyTabAddsUpTheFractionsTheServiceWrites)
{
    reading(kAc1, {2015, 6, 1}, 9, 12.75);
    reading(kAc2, {2015, 6, 4}, 8, 0.35);
    launchAndLogIn();
    energyViewController* tab = openEnergyTab();
    ASSERT_TRUE(tab);
    saveScreenshot(window(), QString("energy_tab_%1").arg(GetParam()));

    const auto label = [&](const char* name) { return tab->label(name)->text(); };
    EXPECT_EQ(label("monthTotalEnergyLabel"), "13.10");
    EXPECT_EQ(label("todayTotalEnergyLabel"), "0.35");
    EXPECT_EQ(label("landStemperLb"), QString::fromUtf8("13.10度"));
    // The scale: the greatest day, 12.75, rounded up to a multiple of 4.
    EXPECT_EQ(label("SHUtimeTitle1LB"), "16");
    EXPECT_EQ(label("SHUtimeTitle3LB"), "8");
    // June has 30 bars, and each is a fraction of the scale's top: 12.75 / 16 = 0.796875 for the
    // 1st and 0.35 / 16 = 0.021875 for the 4th.
    std::vector<double> expected(30, 0.0);
    expected[0] = 12.75 / 16;
    expected[3] = 0.35 / 16;
    ASSERT_TRUE(tab->barChart());
    const std::vector<double> bars = tab->barChart()->values();
    ASSERT_EQ(bars.size(), expected.size());
    for (std::size_t day = 0; day < bars.size(); ++day)
        EXPECT_NEAR(bars[day], expected[day], 1e-9) << "day " << day + 1;
}

TEST_P(EnergyUnderLocaleTest, TheAirReportDrawsTheFractionsTheServiceWrites)
{
    // Two-hour slots: 22.5 degrees in the first, 23.5 in the second.
    climate({2015, 6, 4}, 0, 22.5);
    // Hour 2 opens the next slot; at hour 1 the reading would share the first.
    climate({2015, 6, 4}, 2, 23.5);
    launchAndLogIn();
    tap(menu()->tabButtons()[4]);
    settle();
    tap(visible("settingsCell_2_0"));
    ASSERT_TRUE(waitFor([&] {
        auto* screen = top<AirReportViewController>();
        return screen && !screen->isLoading() && !overlayShown();
    }));
    settle();
    auto* screen = top<AirReportViewController>();
    saveScreenshot(window(), QString("air_report_%1").arg(GetParam()));

    ReportChartView* temperature = nullptr;
    for (ReportChartView* panel : screen->chartViews())
        if (panel->type() == ReportChartView::Temperature)
            temperature = panel;
    ASSERT_TRUE(temperature);
    // The scale is computed from float literals, not from text, so it does not depend on the
    // locale.
    const ReportChartData::Scale scale = ReportChartData::yLabelsForData({22.5f, 23.5f});
    QStringList shownLabels;
    for (Label* label : temperature->chart()->yLabels())
        shownLabels << label->text();
    EXPECT_EQ(shownLabels, scale.labels);
    const auto& data = temperature->chart()->chart()->data();
    ASSERT_GE(data.size(), 2u);
    // Slots can be empty, so both are checked before they are read.
    ASSERT_TRUE(data[0] && data[1]);
    const float span = scale.end - scale.start;
    // Points are kept as their share of the scale: between 20 and 25, for example, 22.5 would lie
    // at 0.5.
    EXPECT_FLOAT_EQ(*data[0], (22.5f - scale.start) / span);
    EXPECT_FLOAT_EQ(*data[1], (23.5f - scale.start) / span);
}

INSTANTIATE_TEST_SUITE_P(Locales, EnergyUnderLocaleTest, ::testing::ValuesIn(kUserLocales), localeTestName);

}  // namespace
