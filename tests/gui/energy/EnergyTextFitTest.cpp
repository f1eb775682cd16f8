// Every energy and air-report screen in each of the six interface languages passes the kit's
// text-fit check, upright and, for the energy tab, turned.
#include "EnergyAppTest.h"

#include "energy/energyDetail.h"
#include "energy/energySearchView.h"
#include "energy/selectAirEnergViewController.h"

#include "kit/ScrollView.h"

namespace {

// Shows the energy screen alone and turns it as the main menu does (only the Chinese menu has
// the energy tab, and the check wants every language).
class TurningHost : public ViewController {
public:
    explicit TurningHost(energyViewController* tab) : m_tab(tab) { addChildViewController(tab); }
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) const override
    {
        return orientation != Orientation::PortraitUpsideDown;
    }
    void willAnimateRotationToInterfaceOrientation(Orientation orientation) override
    {
        const bool landscape = isLandscape(orientation);
        m_tab->setContentView(landscape ? m_tab->landscapeContainerView() : m_tab->portraitView());
        Window::mainWindow()->setStatusBarHidden(landscape);
        navigationController()->setNavigationBarHidden(landscape);
        if (landscape) {
            m_tab->rotationHdView();
            m_tab->interfaceOrientationChange2Landscape();
        } else {
            m_tab->interfaceOrientationChange2Portrait();
        }
    }

protected:
    void viewDidLoad() override
    {
        m_tab->view()->setFrame(view()->bounds());
        view()->addSubview(m_tab->view());
        view()->installEventFilter(this);
    }
    void viewWillAppear(bool animated) override { m_tab->beginAppearanceTransition(true, animated); }
    void viewDidAppear(bool) override { m_tab->endAppearanceTransition(); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view() && event->type() == QEvent::Resize)
            m_tab->view()->setFrame(view()->bounds());
        return ViewController::eventFilter(watched, event);
    }

private:
    energyViewController* m_tab;
};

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

    // Pushes the screen and waits until its figures are shown.
    QWidget* show(ViewController* screen)
    {
        EXPECT_TRUE(waitFor([] { return !overlayShown(); }));
        navigation()->pushViewController(screen, false);
        settled();
        return navigation()->view();
    }
    void settled()
    {
        EXPECT_TRUE(waitFor([] { return !overlayShown(); }));
        settle();
    }
    void popToMenu()
    {
        navigation()->popToViewController(navigation()->viewControllers()[1], false);
        settle();
    }
    energyDetail* detail(const char* type)
    {
        auto* page = new energyDetail(app->waitOverlay(), type);
        page->setEnergyMacArry({kAc1, kAc2});
        page->setSearchTimeDateAy(QDateTime(QDate(2015, 6, 1), QTime(10, 0)), QDateTime(QDate(2015, 6, 4), QTime(10, 0)));
        return page;
    }
};

TEST_F(EnergyTextFitTest, TheEnergyTabUprightInEveryPeriodAndTurned)
{
    launchAndLogIn();
    const auto takeDown = [&] {
        if (ViewController::isLandscape(window()->interfaceOrientation()))
            turnThePhone();
        popToMenu();
    };
    const char* const periods[] = {"protdayBtn", "protweekBtn", "protmonthBtn", "prothreemonthBtn", "protyearBtn"};
    for (const char* period : periods) {
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                auto* tab = new energyViewController(app->waitOverlay());
                QWidget* root = show(new TurningHost(tab));
                UserInput::tap(tab->button(period));
                settled();
                return root;
            },
            takeDown, QString("textfit_energy_%1").arg(period)))
            << period;
    }
    const char* const turned[] = {"LanddayBtn", "LandweekBtn", "LandtmonthBtn", "LandthreemonthBtn", "LandyearBtn"};
    for (const char* period : turned) {
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                auto* tab = new energyViewController(app->waitOverlay());
                show(new TurningHost(tab));
                turnThePhone();
                settled();
                UserInput::tap(tab->button(period));
                settled();
                return static_cast<QWidget*>(window());
            },
            takeDown, QString("textfit_energy_%1").arg(period)))
            << period;
    }
}

TEST_F(EnergyTextFitTest, TheDetailSearchChoiceAndReportPages)
{
    launchAndLogIn();
    const auto takeDown = [&] { popToMenu(); };
    EXPECT_TRUE(textFitsInAllLanguages([&] { return show(detail(energyDetail::kShowDetails)); }, takeDown,
                                       "textfit_details"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            energyDetail* page = detail(energyDetail::kShowDetails);
            QWidget* root = show(page);
            UserInput::tap(visible<Button>("switchRightButton"));
            return root;
        },
        takeDown, "textfit_details_today"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return show(detail(energyDetail::kHistoryDetails)); }, takeDown,
                                       "textfit_history"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return show(detail(energyDetail::kTimeSection)); }, takeDown,
                                       "textfit_range_curve"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            QWidget* root = show(detail(energyDetail::kTimeSection));
            UserInput::tap(visible<Button>("switchRightButton"));
            return root;
        },
        takeDown, "textfit_range_list"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return show(new energySearchView(app->waitOverlay())); }, takeDown,
                                       "textfit_search"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] { return show(new selectAirEnergViewController(app->waitOverlay())); }, takeDown, "textfit_unit_choice"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            auto* report = new AirReportViewController(app->waitOverlay());
            QWidget* root = show(report);
            EXPECT_TRUE(waitFor([&] { return !report->isLoading() && !overlayShown(); }));
            return root;
        },
        takeDown, "textfit_air_report"));
}

}  // namespace
