// Every energy and air-report screen in each of the six interface languages: all the texts a
// user sees fit their labels.
#include "EnergyAppTest.h"
#include "EnergyTextFit.h"

#include "energy/energyDetail.h"
#include "energy/energySearchView.h"
#include "energy/selectAirEnergViewController.h"

#include "kit/ScrollView.h"

namespace {

class EnergyTextFitTest : public EnergyAppTest {
protected:
    void SetUp() override
    {
        EnergyAppTest::SetUp();
        for (int day = 1; day <= 4; ++day)
            for (int hour : {8, 9, 20})
                reading(day % 2 ? kAc1 : kAc2, {2015, 6, day}, hour, 12.75 * day);
        reading(kAc1, {2015, 3, 10}, 10, 123.5);
    }

    // Pushes the screen, waits for its figures and checks every text on the window.
    template <typename Screen>
    Screen* show(Screen* screen, const std::string& language, const char* name)
    {
        EXPECT_TRUE(waitFor([] { return !overlayShown(); }));
        navigation()->pushViewController(screen, false);
        EXPECT_TRUE(waitFor([] { return !overlayShown(); }));
        settle();
        check(language, name);
        return screen;
    }
    void check(const std::string& language, const char* name)
    {
        EXPECT_GE(energytest::visibleTexts(window()), 4) << language << ": " << name;
        const QStringList problems = energytest::labelsThatDoNotFit(window());
        EXPECT_TRUE(problems.isEmpty()) << language << ": " << name << "\n" << problems.join("\n").toStdString();
        saveScreenshot(window(), QString("textfit_%1_%2").arg(QString::fromStdString(language), name));
    }
    void popToMenu()
    {
        navigation()->popToViewController(navigation()->viewControllers()[1], false);
        settle();
    }
};

TEST_F(EnergyTextFitTest, EveryScreenFitsItsTextsInAllSixLanguages)
{
    launchAndLogIn();
    for (const std::string language : {"zh-Hans", "en", "it", "ru", "es", "fr"}) {
        setLanguage(language);
        WaitOverlay* overlay = app->waitOverlay();
        auto* tab = show(new energyViewController(overlay), language, "energy_month");
        for (const char* period : {"protdayBtn", "protweekBtn", "prothreemonthBtn", "protyearBtn"}) {
            tap(tab->button(period));
            EXPECT_TRUE(waitFor([&] { return !tab->isLoading(energyViewController::kPortrait) && !overlayShown(); }));
            settle();
            check(language, period);
        }
        // The turned content, as the menu shows it.
        tab->setContentView(tab->landscapeContainerView());
        tab->interfaceOrientationChange2Landscape();
        for (const char* period : {"LandweekBtn", "LanddayBtn", "LandthreemonthBtn"}) {
            tab->LandTimeBtnClick(QString(period) == "LandweekBtn" ? 2 : QString(period) == "LanddayBtn" ? 1 : 4);
            EXPECT_TRUE(waitFor([&] { return !tab->isLoading(energyViewController::kLandscape) && !overlayShown(); }));
            settle();
            check(language, period);
        }
        tab->setContentView(tab->portraitView());
        tab->interfaceOrientationChange2Portrait();
        popToMenu();

        auto detailOf = [&](const char* type) {
            auto* page = new energyDetail(overlay, type);
            page->setEnergyMacArry({kAc1, kAc2});
            page->setSearchTimeDateAy(QDateTime(QDate(2015, 6, 1), QTime(10, 0)), QDateTime(QDate(2015, 6, 4), QTime(10, 0)));
            return page;
        };
        energyDetail* details = show(detailOf(energyDetail::kShowDetails), language, "details");
        details->dateclick();
        check(language, "details_today");
        show(detailOf(energyDetail::kHistoryDetails), language, "history");
        energyDetail* range = show(detailOf(energyDetail::kTimeSection), language, "range_curve");
        range->dateclick();
        check(language, "range_list");
        popToMenu();
        show(new energySearchView(overlay), language, "search");
        show(new selectAirEnergViewController(overlay), language, "unit_choice");
        popToMenu();
        auto* report = show(new AirReportViewController(overlay), language, "air_report");
        EXPECT_TRUE(waitFor([&] { return !report->isLoading() && !overlayShown(); }));
        check(language, "air_report");
        report->scrollView()->setContentOffset(QPointF(0, 500));
        check(language, "air_report_panels");
        popToMenu();
    }
}

}  // namespace
