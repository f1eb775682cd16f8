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
    // The host adopts the tab as a child controller here, but the tab's view is attached later, in
    // viewDidLoad. The host then has to pass on rotation, size and appearance itself.
    explicit TurningHost(energyViewController* tab) : m_tab(tab) { addChildViewController(tab); }
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) const override
    {
        return orientation != Orientation::PortraitUpsideDown;
    }
    // The content view is swapped before the tab is told of the new orientation, so the tab's
    // orientation methods run with the matching container in place. Status bar and navigation bar
    // are hidden when turned and come back upright, because both are set from the same flag on
    // each turn.
    void willAnimateRotationToInterfaceOrientation(Orientation orientation) override
    {
        const bool landscape = isLandscape(orientation);
        m_tab->setContentView(landscape ? m_tab->landscapeContainerView() : m_tab->portraitView());
        Window::mainWindow()->setStatusBarHidden(landscape);
        navigationController()->setNavigationBarHidden(landscape);
        if (landscape) {
            // Only the turn to landscape needs this extra call, and it goes before the orientation
            // change.
            m_tab->rotationHdView();
            m_tab->interfaceOrientationChange2Landscape();
        } else {
            m_tab->interfaceOrientationChange2Portrait();
        }
    }

protected:
    // The tab's view takes the host's bounds once here. The event filter installed on the host's
    // view then keeps the two equal when a turn resizes it; without it the tab would keep its
    // first size.
    void viewDidLoad() override
    {
        m_tab->view()->setFrame(view()->bounds());
        view()->addSubview(m_tab->view());
        view()->installEventFilter(this);
    }
    // The tab's appearance is driven by hand as a pair: begun here and ended in viewDidAppear.
    // Dropping either half would leave the transition unbalanced.
    void viewWillAppear(bool animated) override { m_tab->beginAppearanceTransition(true, animated); }
    void viewDidAppear(bool) override { m_tab->endAppearanceTransition(); }
    // Resizes of the host's own view are copied to the tab's view. The event still goes on to the
    // base class, so it is observed and not swallowed.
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
        // Each day has three readings of 12.75 times the day number, odd days on kAc1 and even
        // days on kAc2. The 1st adds up to 38.25 and the 4th to 153.00, so the labels have to hold
        // figures of up to three digits before the point.
        for (int day = 1; day <= 4; ++day)
            for (int hour : {8, 9, 20})
                reading(day % 2 ? kAc1 : kAc2, {2015, 6, day}, hour, 12.75 * day);
        // March lies outside the quarter from April to June but inside the year, so the year view
        // has a second month with use.
        reading(kAc1, {2015, 3, 10}, 10, 123.5);
    }

    // Pushes the screen and waits until its figures are shown.
    QWidget* show(ViewController* screen)
    {
        // An overlay left from an earlier load must go first; otherwise the wait after the push
        // could not tell the new screen's load from the old one. The navigation's view is
        // returned, not the screen's, so the bar's texts are checked too.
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
        // Index 1 is the menu, above the login screen at index 0, so this needs a logged-in stack
        // of at least two controllers.
        navigation()->popToViewController(navigation()->viewControllers()[1], false);
        settle();
    }
    // Units and range are set before the page is pushed, so its first load already has them. The
    // range, 1 to 4 June, covers the days seeded in SetUp.
    energyDetail* detail(const char* type)
    {
        auto* page = new energyDetail(app->waitOverlay(), type);
        page->setEnergyMacArry({kAc1, kAc2});
        page->setSearchTimeDateAy(QDateTime(QDate(2015, 6, 1), QTime(10, 0)), QDateTime(QDate(2015, 6, 4), QTime(10, 0)));
        return page;
    }
};

// One period a case, upright and turned: each case checks six languages, so the cases run as
// tests of their own.
struct EnergyTabCase {
    // Serves as the button to tap, the end of the screenshot name and the test's name, so it must
    // be unique among the cases and hold only characters GoogleTest accepts in a name.
    const char* periodButton;
    // Must agree with the button: the "prot" buttons are tapped upright, the "Land" ones after the
    // turn.
    bool turned;
};

class EnergyTabTextFitTest : public EnergyTextFitTest, public ::testing::WithParamInterface<EnergyTabCase> {};

TEST_P(EnergyTabTextFitTest, TheEnergyTabInThePeriod)
{
    const EnergyTabCase tabCase = GetParam();
    launchAndLogIn();
    // Turns a landscape window back before popping, so the next language starts upright again and
    // its own turn goes to landscape, not away from it.
    const auto takeDown = [&] {
        if (ViewController::isLandscape(window()->interfaceOrientation()))
            turnTheWindow();
        popToMenu();
    };
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            // A new tab is made on each call, so no text set in one language is carried into the
            // next.
            auto* tab = new energyViewController(app->waitOverlay());
            QWidget* root = show(new TurningHost(tab));
            if (tabCase.turned) {
                turnTheWindow();
                settled();
                root = window();
            }
            // The tap comes after the turn, and the second wait covers the load that the tap
            // starts.
            UserInput::tap(tab->button(tabCase.periodButton));
            settled();
            return root;
        },
        takeDown, QString("textfit_energy_%1").arg(tabCase.periodButton)));
}

INSTANTIATE_TEST_SUITE_P(Periods, EnergyTabTextFitTest,
                         ::testing::Values(EnergyTabCase{"protdayBtn", false}, EnergyTabCase{"protweekBtn", false},
                                           EnergyTabCase{"protmonthBtn", false},
                                           EnergyTabCase{"prothreemonthBtn", false},
                                           EnergyTabCase{"protyearBtn", false}, EnergyTabCase{"LanddayBtn", true},
                                           EnergyTabCase{"LandweekBtn", true}, EnergyTabCase{"LandtmonthBtn", true},
                                           EnergyTabCase{"LandthreemonthBtn", true},
                                           EnergyTabCase{"LandyearBtn", true}),
                         [](const ::testing::TestParamInfo<EnergyTabCase>& info) {
                             return std::string(info.param.periodButton);
                         });

// The other energy screens, one a case.
enum class EnergyPage { Details, DetailsToday, History, RangeCurve, RangeList, Search, UnitChoice, AirReport };

class EnergyPagesTextFitTest : public EnergyTextFitTest, public ::testing::WithParamInterface<EnergyPage> {
protected:
    QWidget* showPage(EnergyPage page)
    {
        switch (page) {
        case EnergyPage::Details:
            return show(detail(energyDetail::kShowDetails));
        case EnergyPage::DetailsToday: {
            // The page must be up and settled before the tap, since the switch button is looked up
            // among the visible ones.
            QWidget* root = show(detail(energyDetail::kShowDetails));
            UserInput::tap(visible<Button>("switchRightButton"));
            return root;
        }
        case EnergyPage::History:
            return show(detail(energyDetail::kHistoryDetails));
        case EnergyPage::RangeCurve:
            return show(detail(energyDetail::kTimeSection));
        case EnergyPage::RangeList: {
            QWidget* root = show(detail(energyDetail::kTimeSection));
            UserInput::tap(visible<Button>("switchRightButton"));
            return root;
        }
        case EnergyPage::Search:
            return show(new energySearchView(app->waitOverlay()));
        case EnergyPage::UnitChoice:
            return show(new selectAirEnergViewController(app->waitOverlay()));
        case EnergyPage::AirReport: {
            auto* report = new AirReportViewController(app->waitOverlay());
            QWidget* root = show(report);
            // The report has a loading state of its own, so the overlay's absence alone does not
            // show that its figures are in.
            EXPECT_TRUE(waitFor([&] { return !report->isLoading() && !overlayShown(); }));
            return root;
        }
        }
        // Reached only by a value outside the enum. The switch has no default, which lets a
        // compiler warn about a page without a case.
        return nullptr;
    }
};

TEST_P(EnergyPagesTextFitTest, ThePage)
{
    const EnergyPage page = GetParam();
    // Indexed by the enumerator's value, so the order must follow EnergyPage: Details is 0 and
    // AirReport is 7.
    static const char* const kShotNames[] = {"textfit_details", "textfit_details_today", "textfit_history",
                                             "textfit_range_curve", "textfit_range_list", "textfit_search",
                                             "textfit_unit_choice", "textfit_air_report"};
    launchAndLogIn();
    EXPECT_TRUE(textFitsInAllLanguages([&] { return showPage(page); }, [&] { popToMenu(); },
                                       kShotNames[int(page)]));
}

std::string energyPageName(const ::testing::TestParamInfo<EnergyPage>& info)
{
    // Same order as EnergyPage, as for the screenshot names. GoogleTest needs these names unique
    // and without spaces.
    static const char* const kNames[] = {"Details",   "DetailsToday", "History",    "RangeCurve",
                                         "RangeList", "Search",       "UnitChoice", "AirReport"};
    return kNames[int(info.param)];
}

// A page added to the enum runs only once it is listed here, and it also needs a case in showPage
// and an entry in both name arrays.
INSTANTIATE_TEST_SUITE_P(Pages, EnergyPagesTextFitTest,
                         ::testing::Values(EnergyPage::Details, EnergyPage::DetailsToday, EnergyPage::History,
                                           EnergyPage::RangeCurve, EnergyPage::RangeList, EnergyPage::Search,
                                           EnergyPage::UnitChoice, EnergyPage::AirReport),
                         energyPageName);

}  // namespace
