// The main control screen's start-up notices and the screens it opens, end to end: the weather
// of the focused unit's city, then the update offer whose web address leaves the app only when
// it is one; the bar buttons, the running-curves button and list, and the page of a curve
// chosen there.
#include "FunctionScreensFixture.h"

#include <QFontMetricsF>

#include <set>

#include "SleepLineOperations.h"

#include "attemperation/groupMng/attemperationMainViewController.h"
#include "attemperation/functions/MainScreenLinks.h"
#include "attemperation/AirPurifierViewController.h"
#include "attemperation/powerONViewController.h"

#include "kit/BlockAlertView.h"
#include "kit/NavigationItem.h"
#include "kit/URLOpener.h"
#include "kit/Window.h"
#include "shell/BQAlertView.h"
#include "shell/securityViewController.h"

using namespace functionroad;
using cloudstandin::AppUpdateOperation;
using cloudstandin::SleepLineOperations;
using homeroad::text;

namespace {

class MainScreenLinksTest : public FunctionScreensTest {
protected:
    void SetUp() override
    {
        FunctionScreensTest::SetUp();
        // Filed under the city code that the first test expects back in the weather request;
        // "Sunny" is the word it then looks for in the popup.
        weather.setWeather("101010100", {std::string("Beijing"), std::string("101010100"), std::string("21"),
                                         std::string("3"), std::string("Sunny"), std::string("N"), std::string("40%")});
        // Returning true reports the address as opened, so the app carries on as after a
        // successful hand-over.
        URLOpener::setHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The handler holds this fixture's pointer, so it has to go before the fixture does; a
        // later open would otherwise write into a destroyed list.
        URLOpener::setHandler({});
        FunctionScreensTest::TearDown();
    }

    // The app with recording makers for the screens other features build, logged in to the
    // control tab.
    attemperationMainViewController* logInToControl()
    {
        GuideMngTable::setUsed(GuideMngTable::kLauncher, true);
        AppDelegate::Parts parts = AppParts::make();
        parts.reachability = source;
        // Gives back a maker, so a name is recorded when the app asks for the screen and not while
        // the parts are being put together. Only the pointer to the name is kept, which is enough
        // for string literals. The object name lets a test recognise the screen on top of the
        // navigation.
        const auto recorder = [this](const char* name) {
            return [this, name]() -> ViewController* {
                opens.push_back(name);
                auto* screen = new securityViewController(nullptr);
                screen->setObjectName(name);
                return screen;
            };
        };
        parts.menuScreens.groupEditor = recorder("groupEditor");
        parts.menuScreens.information = recorder("messageCentre");
        // Packs all three arguments into one string so that a single comparison checks them: id
        // C100, use NowRunSleepShow and running true give "curve C100 NowRunSleepShow running".
        parts.menuScreens.oneSleepCurve = [this](const std::string& id, const std::string& use, bool running) -> ViewController* {
            opens.push_back("curve " + id + " " + use + (running ? " running" : " stopped"));
            return new securityViewController(nullptr);
        };
        // The makers are copied here, so the recorders above must already be in place or the
        // control screen would open the real screens. The wait overlay is fetched inside the maker
        // because the app delegate is only constructed below.
        parts.menuScreens.control = [screens = parts.menuScreens] {
            return new attemperationMainViewController(AppDelegate::appDelegate()->waitOverlay(), screens);
        };
        app = new AppDelegate(parts);
        // The hand-over needs the app object and is installed before launching, so that the login
        // that follows goes through this app.
        LoginRoadHandOver::install(std::make_shared<AppLoginRoadHandOver>(app));
        EXPECT_TRUE(app->didFinishLaunchingWithOptions());
        settle();
        mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
        // Null when the login failed or another kind of screen is selected. The checks here are
        // EXPECTs because a function that returns a value cannot use ASSERT, so callers must test
        // the result themselves.
        auto* screen = menu ? qobject_cast<attemperationMainViewController*>(menu->selectedViewController()) : nullptr;
        EXPECT_TRUE(screen);
        EXPECT_TRUE(waitFor([&] { return screen && screen->isIndicatorHidden(); }));
        focusedStatusKnown();
        opens.clear();  // the menu makes its own tabs with some of these makers
        return screen;
    }

    // Looked up afresh on each call, and null while the window has no such popup; that is why
    // waits for its end accept either no popup or an invisible one.
    static BQAlertView* weatherPopup() { return Window::mainWindow()->findChild<BQAlertView*>("weatherAlert"); }
    static BlockAlertView* updateOffer()
    {
        // Other alerts may be showing at the same time, so the offer is picked out by its type.
        for (AlertView* alert : AlertView::visibleAlerts())
            if (auto* offer = qobject_cast<BlockAlertView*>(alert))
                return offer;
        return nullptr;
    }

    // Filled by the handler from SetUp, in the order the addresses were handed over.
    std::vector<QUrl> opened;
    // Emptied at the end of logInToControl, so a test finds only the screens opened by its own
    // touches.
    std::vector<std::string> opens;
};

TEST_F(MainScreenLinksTest, TheWeatherShowsFirstThenTheOfferWhoseUpgradeOpensTheWebAddress)
{
    // A second at scale 0.2 means five seconds at full scale. TearDown puts the scale back to 1.
    ControlTimings::setScaleForTests(0.2);  // the weather stays a second
    // The notes carry a backslash followed by an n, two characters, as the service sends them; the
    // offer's message is expected to show a real line break in that place.
    appUpdate.offer({"2.0.0", "http://127.0.0.1:9/get/norvo-2.0.0.tar.gz", "Faster start\\nNew curves"});
    attemperationMainViewController* control = logInToControl();
    ASSERT_TRUE(control);
    ASSERT_TRUE(waitFor([] { return weatherPopup() && weatherPopup()->visible(); }, kWaitMs));
    EXPECT_EQ(weatherPopup()->title(), text("norvoAirconditioningWarmPromptYou"));
    EXPECT_TRUE(weatherPopup()->message().contains("Sunny"));
    EXPECT_EQ(requestsTo("weather/get_info/").back().field("citycode"), "101010100");
    // The offer waits for the weather to go.
    EXPECT_TRUE(requestsTo(AppUpdateOperation::kPath).empty());
    saveScreenshot(app->window(), "main_screen_weather");
    // It closes by itself.
    ASSERT_TRUE(waitFor([] { return !weatherPopup() || !weatherPopup()->visible(); }, kWaitMs));
    ASSERT_TRUE(waitFor([] { return updateOffer() != nullptr; }, kWaitMs));
    const auto checks = requestsTo(AppUpdateOperation::kPath);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].field("appid"), "IOS");
    EXPECT_EQ(checks[0].field("session"), User::getLoginUser()->session());
    BlockAlertView* offer = updateOffer();
    EXPECT_EQ(offer->title(), text("alert.update_app"));
    EXPECT_EQ(offer->message(), "Faster start\nNew curves");
    EXPECT_EQ(offer->buttonTitleAtIndex(offer->cancelButtonIndex()), text("alert.later"));
    saveScreenshot(app->window(), "main_screen_update_offer");
    // The cancel button is the "later" one checked above, so the first other button is the
    // upgrade.
    press(offer, offer->firstOtherButtonIndex());
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }, kWaitMs));
    EXPECT_EQ(opened.front(), QUrl("http://127.0.0.1:9/get/norvo-2.0.0.tar.gz"));
    // The address is used up by the upgrade: once it has been handed over, the links keep none.
    EXPECT_TRUE(control->links()->updateUrl().isEmpty());
}

TEST_F(MainScreenLinksTest, ATouchClosesTheWeatherAtOnceAndAnAddressOfAnotherSchemeIsNotOpened)
{
    // A well-formed address, but with a file scheme, so only the check of the scheme can keep it
    // from being opened.
    appUpdate.offer({"2.0.1", "file:///etc/passwd", "Fixes"});
    attemperationMainViewController* control = logInToControl();
    ASSERT_TRUE(control);
    ASSERT_TRUE(waitFor([] { return weatherPopup() && weatherPopup()->visible(); }, kWaitMs));
    UserInput::tap(weatherPopup());
    ASSERT_TRUE(waitFor([] { return updateOffer() != nullptr; }, kWaitMs));
    // The offer may already be up while the popup is still going away, hence a wait and not a
    // plain check.
    EXPECT_TRUE(waitFor([] { return !weatherPopup() || !weatherPopup()->visible(); }, kWaitMs));
    EXPECT_EQ(requestsTo(AppUpdateOperation::kPath).size(), 1u);
    BlockAlertView* offer = updateOffer();
    press(offer, offer->firstOtherButtonIndex());
    // Waiting for the offer to go shows that the press was dealt with; an empty list checked
    // earlier would prove nothing.
    ASSERT_TRUE(waitFor([] { return updateOffer() == nullptr; }, kWaitMs));
    EXPECT_TRUE(opened.empty());
}

TEST_F(MainScreenLinksTest, TheGroupButtonOpensTheMessageCentreWithAlarmsElseTheGroupEditor)
{
    attemperationMainViewController* control = logInToControl();
    ASSERT_TRUE(control);
    ASSERT_TRUE(waitFor([] { return !weatherPopup() || !weatherPopup()->visible(); }, kWaitMs));
    ASSERT_TRUE(UserInput::waitUntilReachable(control->groupButton()));
    UserInput::tap(control->groupButton());
    // Compares the whole list, so a second screen opened by the same touch would fail too.
    ASSERT_EQ(opens, std::vector<std::string>{"groupEditor"});
    EXPECT_EQ(navigation()->topViewController()->objectName(), "groupEditor");
    navigation()->popViewController(false);
    settle();
    // The focused unit reports a fault.
    ASSERT_TRUE(focusedUnit().sendAlarmReport({0x01}, 0));
    // The manager's alarm summary is text, and "0" is its value without alarms; the button is
    // touched only after the report has changed it.
    ASSERT_TRUE(waitFor([&] { return manager()->getAlarmSummerOfCurrentGroup() != "0"; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return control->groupButton()->isEnabled() && UserInput::isReachable(control->groupButton()); }, kWaitMs));
    UserInput::tap(control->groupButton());
    // The group editor from the first touch is still in the list, so only the last entry counts.
    EXPECT_EQ(opens.back(), "messageCentre");
}

TEST_F(MainScreenLinksTest, TheRunningCurvesButtonOpensTheListAndAChosenCurveOpensItsPage)
{
    attemperationMainViewController* control = logInToControl();
    ASSERT_TRUE(control);
    ASSERT_TRUE(waitFor([] { return !weatherPopup() || !weatherPopup()->visible(); }, kWaitMs));
    // The extra functions through the left bar button; leaving them with curves running shows
    // the running-curves button.
    const bool ready = waitFor([&] { return control->fastsetButton()->isEnabled() && UserInput::isReachable(control->fastsetButton()); }, kWaitMs);
    ASSERT_TRUE(ready);
    UserInput::tap(control->fastsetButton());
    ASSERT_TRUE(waitFor([&] { return qobject_cast<airFuctionAdjustViewController*>(navigation()->topViewController()) != nullptr; }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    Button* back = Window::mainWindow()->findChild<Button*>("backButton");
    ASSERT_TRUE(back && UserInput::waitUntilReachable(back));
    UserInput::tap(back);
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }, kWaitMs));
    // The button has to be shown, enabled and uncovered, and the screen's own wait over, before a
    // touch can reach it.
    ASSERT_TRUE(waitFor([&] {
        Button* button = control->showRunSleepBtn();
        return button->isVisible() && button->isEnabled() && UserInput::isReachable(button) && control->isIndicatorHidden();
    }, kWaitMs));

    UserInput::tap(control->showRunSleepBtn());
    RunSleepCurveViewController* list = control->links()->runSleepViewCtrl();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return !list->isLoading() && !list->isWaitViewShown(); }, kWaitMs));
    // The list lies directly on the window, not inside the control screen.
    EXPECT_EQ(list->view()->parentWidget(), Window::mainWindow());
    // What the user sees: a close button drawn over the list, and each card's header (name,
    // time window) inside the card and clear of its switch.
    settle();
    Button* close = control->links()->runSleepCloseButton();
    ASSERT_TRUE(close && UserInput::isReachable(close));
    // The picture is in device pixels while frames are in window points, so coordinates are
    // multiplied by the ratio below: at ratio 2, point 100 is read at pixel 200.
    const QImage picture = Window::mainWindow()->grab().toImage();
    const QRectF closeArea = UserInput::frameInWindow(close);
    // A button that is not drawn leaves a nearly uniform patch. Sampling every second point, two
    // points in from the edges, must find at least four different colours.
    std::set<QRgb> colours;
    for (double y = closeArea.top() + 2; y < closeArea.bottom() - 2; y += 2)
        for (double x = closeArea.left() + 2; x < closeArea.right() - 2; x += 2)
            colours.insert(picture.pixel(int(x * picture.devicePixelRatio()), int(y * picture.devicePixelRatio())));
    EXPECT_GT(colours.size(), 3u) << "the close button is not drawn";
    TableViewCell* card = list->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(card);
    ImageView* background = nullptr;
    // The card's background is told from its smaller pictures by its width.
    for (ImageView* image : card->findChildren<ImageView*>())
        if (image->frame().width() > 300)
            background = image;
    ASSERT_TRUE(background);
    const QRectF cardArea = UserInput::frameInWindow(background);
    const QRectF switchArea = UserInput::frameInWindow(card->findChild<QWidget*>("curveSwitch"));
    for (const char* name : {"curveName", "curveWindow"}) {
        Label* label = card->findChild<Label*>(name);
        ASSERT_TRUE(label);
        const QRectF frame = UserInput::frameInWindow(label);
        // Measured with the font the label really uses after fitting its text to the width, since
        // the label's frame can be wider than the words in it.
        const QFontMetricsF metrics(label->fittedFont(frame.width()));
        const double width = metrics.horizontalAdvance(label->text());
        // Centred text starts half its width left of the middle: with the middle at 100 and a
        // width of 60 it starts at 70. Other text is taken to start at the frame's left edge.
        const double left = label->textAlignment() & Qt::AlignHCenter ? frame.center().x() - width / 2 : frame.left();
        const QRectF drawn(left, frame.center().y() - metrics.height() / 2, width, metrics.height());
        EXPECT_TRUE(cardArea.contains(drawn)) << name << " runs over the card's edge";
        EXPECT_FALSE(drawn.intersects(switchArea)) << name << " runs under the switch";
    }
    EXPECT_TRUE(textFits(Window::mainWindow()));
    saveScreenshot(Window::mainWindow(), "running_curves_overlay");
    // The close button: the list goes and the group is switched to again behind the wait.
    const std::size_t selectsBefore = requestsTo(SleepLineOperations::kSelectPath).size();
    UserInput::tap(control->links()->runSleepCloseButton());
    EXPECT_EQ(list->view()->parentWidget(), nullptr);
    ASSERT_TRUE(waitFor([&] { return requestsTo(SleepLineOperations::kSelectPath).size() > selectsBefore; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return control->isIndicatorHidden(); }, kWaitMs));

    // Again, and a curve chosen: its page opens, running.
    ASSERT_TRUE(waitFor([&] {
        Button* button = control->showRunSleepBtn();
        return button->isVisible() && button->isEnabled() && UserInput::isReachable(button);
    }, kWaitMs));
    UserInput::tap(control->showRunSleepBtn());
    // Fetched again because the list closed above need not be the one now on the window.
    list = control->links()->runSleepViewCtrl();
    ASSERT_TRUE(waitFor([&] { return list && !list->isLoading() && !list->isWaitViewShown(); }, kWaitMs));
    tapRow(list->tableView(), {0, 0});
    ASSERT_TRUE(waitFor([&] { return !opens.empty(); }, kWaitMs));
    // C100 is the curve SetUp set running on both living-room units, so it is the card in the
    // first row.
    EXPECT_EQ(opens.back(), "curve C100 NowRunSleepShow running");
}

// The purifier page (Chinese interface) reaches down to the tab bar as the other pages do: no
// empty band is left under it, the moon button and the pull-up swipe both lie on the page.
TEST_F(MainScreenLinksTest, ThePurifierPageReachesAsFarDownAsTheOtherPages)
{
    // Set before the app is built, so that the screen is made in this language from the start.
    setLanguage("zh-Hans");
    attemperationMainViewController* control = logInToControl();
    ASSERT_TRUE(control);
    ASSERT_TRUE(control->purifierPage());
    // Both frames are taken in window coordinates, which makes them comparable whatever views the
    // pages sit in.
    const QRectF purifier = UserInput::frameInWindow(control->purifierPage()->view());
    const QRectF poweredOn = UserInput::frameInWindow(control->powerOnPage()->view());
    EXPECT_EQ(purifier.top(), poweredOn.top());
    EXPECT_GE(purifier.bottom(), poweredOn.bottom());
    setLanguage("en");
}

}  // namespace
