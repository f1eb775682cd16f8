// The group power button of the control tab end to end: one command with one serial number on
// the sockets of the group's units, the wait it starts, and each way the wait ends (the
// answer, silence, cancel, a refusal, the unit going offline), against the unit stand-ins.
#include "ControlScreenFixture.h"
#include "HandledReportCount.h"
#include "ControlPageFixture.h"
#include "WaitUntil.h"

#include "attemperation/ControlTimings.h"
#include "attemperation/offlineViewController.h"
#include "attemperation/powerOFFViewController.h"
#include "attemperation/powerONViewController.h"

#include "DeviceOperations.h"
#include "RelayServiceLink.h"
#include "ReplyGate.h"
#include "SleepLineOperations.h"

#include <QEvent>

#include <atomic>
#include <thread>

#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/Window.h"

#include "basic/Aircon.h"
#include "basic/AirconCMDThreadFunction.h"
#include "util/NotificationCenter.h"
#include "network/User.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/LocalizedStrings.h"
#include "util/Settings.h"
#include "basic/AirconMng.h"

namespace {

using homeroad::text;

// Where the serial number and the frame sit in a unit-link command message; its first word is
// the message kind, 10004 for a command.
constexpr size_t kSnOffset = 72;
constexpr size_t kFrameOffset = 76;
constexpr uint32_t kCommandMessage = 10004;
constexpr uint32_t kStatusQueryMessage = 24013;

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class ControlCommandTest : public ControlScreenTest {
protected:
    // On the control tab with the focused unit's page up and no wait running.
    attemperationMainViewController* ready()
    {
        attemperationMainViewController* screen = logInToControl();
        EXPECT_TRUE(screen);
        EXPECT_TRUE(screen && waitFor([&] { return onUnitPage(screen) && screen->isIndicatorHidden(); }));
        return screen;
    }
    // Ready, under single control, with the focused unit's page of that view type up (the
    // power button turns the unit to it).
    attemperationMainViewController* readyOn(int viewType)
    {
        attemperationMainViewController* screen = ready();
        if (!screen)
            return nullptr;
        User::getLoginUser()->setControlSingel(true);
        if (screen->currentViewType() != viewType) {
            tapPower(screen);
            EXPECT_TRUE(waitFor([&] { return screen->currentViewType() == viewType && screen->isIndicatorHidden(); }, kWaitMs));
        }
        return screen->currentViewType() == viewType ? screen : nullptr;
    }
    static bool onUnitPage(attemperationMainViewController* screen)
    {
        return screen->currentViewType() == attemperationMainViewController::kPoweredOnView
               || screen->currentViewType() == attemperationMainViewController::kPoweredOffView;
    }
    // The command messages a unit received after the first `from` messages.
    static std::vector<std::vector<uint8_t>> commandsSince(const UnitStandIn& unit, size_t from)
    {
        std::vector<std::vector<uint8_t>> commands;
        const auto all = unit.receivedMessages();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].size() > kFrameOffset && be32(all[i].data()) == kCommandMessage)
                commands.push_back(all[i]);
        return commands;
    }
    void tapPower(attemperationMainViewController* screen)
    {
        ASSERT_TRUE(UserInput::waitUntilReachable(screen->powerButton()));
        UserInput::tap(screen->powerButton());
    }
    bool waitShown(attemperationMainViewController* screen) const
    {
        return screen->waitView() && screen->waitView()->isVisible();
    }
};

TEST_F(ControlCommandTest, PowerSendsOneCommandToEveryUnitOfTheGroupAndTheAnswerEndsTheWait)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    User::getLoginUser()->setControlSingel(false);
    const int before = screen->currentViewType();
    const auto group = manager()->airconArr().at(size_t(manager()->currentGroupIndex()));
    ASSERT_EQ(group.size(), 2u);
    std::vector<size_t> counts;
    for (const auto& unit : unitStandIns)
        counts.push_back(unit->receivedMessages().size());

    const int after = before == attemperationMainViewController::kPoweredOnView ? attemperationMainViewController::kPoweredOffView
                                                                                 : attemperationMainViewController::kPoweredOnView;
    tapPower(screen);
    // The wait shows, in the group power state, until the group's answer comes; the units on
    // loopback may have answered, and ended it, before the tap returns.
    const bool waiting = waitShown(screen) && screen->statusMachine() == attemperationMainViewController::kGroupPower;
    const bool answered = screen->currentViewType() == after && screen->isIndicatorHidden()
                          && screen->statusMachine() == attemperationMainViewController::kIdle;
    EXPECT_TRUE(waiting || answered) << "status " << screen->statusMachine();

    // One command, one serial number, the same frame on each unit's socket of the group.
    std::vector<std::vector<uint8_t>> sent;
    for (size_t i = 0; i < unitStandIns.size(); ++i) {
        const bool inGroup = manager()->getDevIndexInCurrentGroup(unitStandIns[i]->config().mac) >= 0;
        if (!inGroup)
            continue;
        ASSERT_TRUE(waitFor([&] { return !commandsSince(*unitStandIns[i], counts[i]).empty(); }, kWaitMs));
        const auto commands = commandsSince(*unitStandIns[i], counts[i]);
        EXPECT_EQ(commands.size(), 1u);
        sent.push_back(commands.front());
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(be32(sent[0].data() + kSnOffset), be32(sent[1].data() + kSnOffset));
    EXPECT_EQ(std::vector<uint8_t>(sent[0].begin() + kFrameOffset, sent[0].end()),
              std::vector<uint8_t>(sent[1].begin() + kFrameOffset, sent[1].end()));

    // The answer refreshes the page and ends the wait.
    ASSERT_TRUE(waitFor([&] { return screen->currentViewType() == after && screen->isIndicatorHidden(); }, kWaitMs));
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_FALSE(screen->waitAirconResponse());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    // The unit of the other group got nothing.
    for (size_t i = 0; i < unitStandIns.size(); ++i) {
        if (manager()->getDevIndexInCurrentGroup(unitStandIns[i]->config().mac) < 0) {
            EXPECT_TRUE(commandsSince(*unitStandIns[i], counts[i]).empty());
        }
    }
}

// The control screen goes (a logout, a new start-up pass) at once after the power tap: the
// command still reaches the unit, every time. Each round makes a control screen as the menu
// does, shows it over the menu, taps its power button and deletes it straight after.
TEST_F(ControlCommandTest, APowerTapReachesTheUnitWhenTheScreenGoesAtOnceAfterIt)
{
    ASSERT_TRUE(ready());
    User::getLoginUser()->setControlSingel(true);
    UnitStandIn& unit = unitAt(manager()->getSelectedDevice()->WiFiMac().c_str());
    constexpr int kRounds = 30;
    int reached = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QPointer<attemperationMainViewController> screen =
            new attemperationMainViewController(app->waitOverlay(), app->menuScreens());
        navigation()->pushViewController(screen, false);
        ASSERT_TRUE(waitFor([&] { return onUnitPage(screen) && screen->isIndicatorHidden(); }, kWaitMs));
        const size_t from = unit.receivedMessages().size();
        tapPower(screen);
        navigation()->popViewController(false);
        delete screen.data();
        // The command's thread has ended; a status query written after it on the same link
        // reaches the unit, so a command written before it has arrived too.
        AirconCMDThreadFunction::waitForCommandThreads();
        const size_t queried = unit.receivedMessages().size();
        ASSERT_TRUE(manager()->getSelectedDevice()->QueryStatus());
        ASSERT_TRUE(waitFor([&] {
            const auto all = unit.receivedMessages();
            for (size_t i = queried; i < all.size(); ++i)
                if (all[i].size() >= 4 && be32(all[i].data()) == kStatusQueryMessage)
                    return true;
            return false;
        }, kWaitMs));
        reached += commandsSince(unit, from).empty() ? 0 : 1;
    }
    EXPECT_EQ(reached, kRounds);
    drainMainQueue();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

// Watches the control tab's wait overlay as it happens: each time it is shown, and its first
// paint after each show, with what the test wants to look at in those moments.
class WaitOverlayWatch : public QObject {
public:
    WaitOverlayWatch(attemperationMainViewController* screen, std::function<void()> atShow, std::function<void()> atPaint)
        : m_screen(screen), m_atShow(std::move(atShow)), m_atPaint(std::move(atPaint))
    {
        qApp->installEventFilter(this);
    }
    ~WaitOverlayWatch() override { qApp->removeEventFilter(this); }
    int shows() const { return int(m_shown.size()); }
    int paints() const { return m_paints; }
    // The overlay objects shown, one per show.
    const std::vector<QPointer<QWidget>>& shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->objectName() != QLatin1String("waitOverlay") || !m_screen || !m_screen->waitView()
            || !m_screen->waitView()->isAncestorOf(widget))
            return false;
        if (event->type() == QEvent::Show) {
            m_shown.emplace_back(widget);
            m_paintedSinceShow = false;
            if (m_atShow)
                m_atShow();
        } else if (!m_paintedSinceShow) {
            m_paintedSinceShow = true;
            ++m_paints;
            if (m_atPaint)
                m_atPaint();
        }
        return false;
    }

private:
    QPointer<attemperationMainViewController> m_screen;
    std::function<void()> m_atShow;
    std::function<void()> m_atPaint;
    std::vector<QPointer<QWidget>> m_shown;
    bool m_paintedSinceShow = false;
    int m_paints = 0;
};

// The power tap hands the group's command on before the wait overlay is shown, and the command
// reaches every unit of the group while the main thread is busy drawing the overlay: the way
// to the units needs nothing of the main thread after the tap.
TEST_F(ControlCommandTest, ThePowerTapSendsBeforeTheWaitOverlayIsShownAndDrawn)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    User::getLoginUser()->setControlSingel(false);
    std::vector<UnitStandIn*> group;
    std::vector<size_t> counts;
    for (const auto& unit : unitStandIns) {
        if (manager()->getDevIndexInCurrentGroup(unit->config().mac) < 0)
            continue;
        // Silent units: the wait stays until the user cancels it, so the overlay surely paints.
        unit->setSilent(true);
        group.push_back(unit.get());
        counts.push_back(unit->receivedMessages().size());
    }
    ASSERT_EQ(group.size(), 2u);
    ASSERT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());

    bool commandOutAtShow = false;
    std::vector<bool> unitHoldsItAtPaint;
    WaitOverlayWatch watch(
        screen, [&] { commandOutAtShow = AirconCMDThreadFunction::isWaitCMDResponse(); },
        [&] {
            // The main thread stays in this paint while the units' sockets are looked at.
            for (size_t i = 0; i < group.size(); ++i)
                unitHoldsItAtPaint.push_back(
                    waitUntil([&] { return !commandsSince(*group[i], counts[i]).empty(); }));
        });
    tapPower(screen);
    ASSERT_TRUE(waitFor([&] { return watch.paints() >= 1; }, kWaitMs));
    EXPECT_EQ(watch.shows(), 1);
    EXPECT_TRUE(commandOutAtShow);
    EXPECT_EQ(unitHoldsItAtPaint, std::vector<bool>(group.size(), true));

    // The user gives up the wait; the page stays as it was.
    QWidget* cancel = overlayCancelButton();
    ASSERT_TRUE(cancel);
    UserInput::tap(cancel);
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs));
    for (UnitStandIn* unit : group)
        unit->setSilent(false);
}

// Successive taps show the same overlay again, with its message, instead of building one each.
TEST_F(ControlCommandTest, OneWaitOverlayServesSuccessiveTaps)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    User::getLoginUser()->setControlSingel(false);
    QStringList messages;
    WaitOverlayWatch watch(screen, [&] {
        auto* label = screen->waitView()->findChild<Label*>("waitLabel");
        messages << (label && label->isVisibleTo(screen->waitView()) ? label->text() : QString());
    }, {});
    constexpr int kTaps = 3;
    for (int i = 0; i < kTaps; ++i) {
        SCOPED_TRACE(i);
        const int before = screen->currentViewType();
        tapPower(screen);
        ASSERT_TRUE(waitFor([&] { return screen->currentViewType() != before && onUnitPage(screen) && screen->isIndicatorHidden(); },
                            kWaitMs));
        ASSERT_EQ(watch.shows(), i + 1);
    }
    for (const QPointer<QWidget>& shown : watch.shown()) {
        EXPECT_TRUE(shown);
        EXPECT_EQ(shown.data(), watch.shown().front().data());
    }
    EXPECT_EQ(screen->waitView()->findChildren<QWidget*>("waitOverlay").size(), 1);
    EXPECT_EQ(messages, QStringList(QVector<QString>(kTaps, QString::fromStdString(LocalizedStrings::text("waitAirconAnswer")))));
}

TEST_F(ControlCommandTest, UnderSingleControlOnlyTheFocusedUnitIsCommanded)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    User::getLoginUser()->setControlSingel(true);
    const std::string focused = manager()->getSelectedDevice()->WiFiMac();
    std::vector<size_t> counts;
    for (const auto& unit : unitStandIns)
        counts.push_back(unit->receivedMessages().size());
    tapPower(screen);
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs));
    for (size_t i = 0; i < unitStandIns.size(); ++i)
        EXPECT_EQ(commandsSince(*unitStandIns[i], counts[i]).size(),
                  QString::fromStdString(unitStandIns[i]->config().mac).compare(QString::fromStdString(focused), Qt::CaseInsensitive) == 0
                      ? 1u
                      : 0u)
            << unitStandIns[i]->config().mac;
}

// Cloud adaptive as a user picks it from the mode list: the service sets the group's units
// through the relay, their answers and the service's reply end the wait with no time-out, and
// the page shows cloud mode and the weather the service sent.
TEST_F(ControlCommandTest, CloudAdaptiveEndsWithTheServicesAnswerAndItsWeather)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    User::getLoginUser()->setControlSingel(false);
    ASSERT_TRUE(waitFor([&] { return screen->currentViewType() == attemperationMainViewController::kPoweredOnView; }));
    powerONViewController* page = screen->powerOnPage();
    ASSERT_TRUE(page);
    const std::string focused = manager()->getSelectedDevice()->WiFiMac();
    const size_t before = unitAt(focused.c_str()).receivedMessages().size();

    ASSERT_TRUE(UserInput::waitUntilReachable(page->modeButton()));
    UserInput::tap(page->modeButton());
    ASSERT_TRUE(UserInput::waitUntilReachable(page->modeListButton(powerONViewController::CloudAdaptive)));
    UserInput::tap(page->modeListButton(powerONViewController::CloudAdaptive));

    ASSERT_TRUE(waitFor([&] { return !requestsTo(cloudstandin::DeviceOperations::kCloudModePath).empty(); }, kWaitMs));
    EXPECT_EQ(requestsTo(cloudstandin::DeviceOperations::kCloudModePath)[0].field("mac"), focused);
    // The service's three settings reach the focused unit, marked as the service's own.
    ASSERT_TRUE(waitFor([&] { return commandsSince(unitAt(focused.c_str()), before).size() >= 3; }, kWaitMs));
    for (const auto& command : commandsSince(unitAt(focused.c_str()), before))
        EXPECT_EQ(be32(command.data() + kSnOffset), cloudstandin::RelayServiceLink::kSmartModeSerial);

    // The wait ends with the answers, well before its time-out, and nothing says "no answer".
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden() && !screen->waitAirconResponse(); },
                        int(ControlTimings::commandWait().count() / 2)));
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    ASSERT_TRUE(waitFor([&] { return manager()->getRunMode() == 254; }, kWaitMs));
    EXPECT_EQ(page->currentMode(), powerONViewController::CloudAdaptive);
    // The page tells the weather the service answered with.
    ASSERT_TRUE(waitFor([&] { return alertTagged(powerONViewController::kCloudModeAlertTag) != nullptr; }, kWaitMs));
    EXPECT_TRUE(alertTagged(powerONViewController::kCloudModeAlertTag)->message().contains("Beijing"));
    settle();
    saveScreenshot(app->window(), "control_cloud_adaptive_weather");
    for (AlertView* alert : AlertView::visibleAlerts())
        EXPECT_EQ(alert->tag(), powerONViewController::kCloudModeAlertTag);
}

// A command that also stops a running sleep curve waits for two messages; when the service
// keeps the curve running ("UnexecCurve" "0"), the wait still ends with the refresh and the
// unit's new state, not at the time-out, whichever of the two messages comes first.
TEST_F(ControlCommandTest, ACurveLeftRunningAfterTheUnitsAnswerEndsTheWaitWithTheRefresh)
{
    attemperationMainViewController* screen = readyOn(attemperationMainViewController::kPoweredOnView);
    ASSERT_TRUE(screen);
    const auto focused = manager()->getSelectedDevice();
    focused->setBExecCurve(true);
    powerONViewController* page = screen->powerOnPage();
    const bool toHeat = page->currentMode() != powerONViewController::Heat;
    const int wanted = toHeat ? powerONViewController::Heat : powerONViewController::Cool;
    const int wantedRunMode = toHeat ? 2 : 1;
    // The service answers the stop once the app holds the unit's new mode, and refuses it (no
    // curve of this account runs there). The unit then falls silent: no later report of it
    // (the answer to the command's repeat) is there to end the wait.
    const auto stop = standin.operation(cloudstandin::SleepLineOperations::kUnexecPath);
    ASSERT_TRUE(stop);
    UnitStandIn& unit = unitAt(focused->WiFiMac().c_str());
    standin.addOperation(cloudstandin::SleepLineOperations::kUnexecPath, [this, stop, wantedRunMode, &unit](const auto& request) {
        waitUntil([&] { return manager()->getRunMode() == wantedRunMode; }, std::chrono::seconds(10));
        unit.setSilent(true);
        return stop(request);
    });

    ASSERT_TRUE(UserInput::waitUntilReachable(page->modeButton()));
    UserInput::tap(page->modeButton());
    ASSERT_TRUE(UserInput::waitUntilReachable(page->modeListButton(wanted)));
    UserInput::tap(page->modeListButton(wanted));
    AlertView* confirmation = nullptr;
    ASSERT_TRUE(waitFor([&] { return (confirmation = alertTagged(powerONViewController::kModeConfirmationTag + wanted)) != nullptr; },
                        kWaitMs));
    const std::uint64_t waitsBefore = screen->waitStamp();
    press(confirmation, 0);
    // The confirmation began a wait (the quick answers may have ended it already).
    ASSERT_TRUE(waitFor([&] { return screen->waitStamp() > waitsBefore; }, kWaitMs));
    // The wait says what it waits for, in the user's language.
    auto* waitText = screen->waitView()->findChild<Label*>("waitLabel");
    ASSERT_TRUE(waitText);
    EXPECT_EQ(waitText->text(), QString::fromStdString(LocalizedStrings::text("waitAirconAnswer")));
    EXPECT_NE(waitText->text(), "waitAirconAnswer");

    // Well before the 20-second time-out.
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, 10000));
    EXPECT_EQ(requestsTo(cloudstandin::SleepLineOperations::kUnexecPath).size(), 1u);
    EXPECT_EQ(manager()->getRunMode(), wantedRunMode);
    EXPECT_EQ(page->currentMode(), wanted);
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_FALSE(screen->waitAirconResponse());
    drainMainQueue();
    EXPECT_EQ(alertTagged(attemperationMainViewController::kTimeOutAlertTag), nullptr);
}

// Cloud adaptive waits for the unit's answer and the service's news (the command runner's
// cloud-mode notification) both. Held at the service, the second keeps the wait after the unit
// has answered; once it comes the wait ends with the refresh, before the time-out, and that
// refresh tells the weather the service answered with. With a curve running on the unit, the
// switch cancels it on its way; the news of that cancel is not the service's answer: counted in
// its place, it would end the wait before the weather is there, and the weather would not be
// told.
class CloudAdaptiveTest : public ControlCommandTest {
protected:
    // On the powered-on page of a unit reached on the LAN only, at automatic wind, the user
    // switches to cloud adaptive while the service holds its answer; returns once the unit has
    // answered and the service has the request. curveRunning: a curve runs on the unit.
    std::shared_ptr<ReplyGate> switchToCloudAdaptiveWhileTheServiceHolds(attemperationMainViewController* screen,
                                                                        bool curveRunning)
    {
        const auto focused = manager()->getSelectedDevice();
        // Reached on the LAN only: the app itself switches it, the service answers the weather.
        focused->setIsOnlineOnServer(false);
        UnitStandIn& unit = unitAt(focused->WiFiMac().c_str());
        // Automatic wind, with which the page tells the weather of cloud adaptive.
        auto status = unit.statusData();
        status[13] = 3;
        unit.setStatusData(status);
        EXPECT_TRUE(unit.sendStatusReport(0));
        powerONViewController* page = screen->powerOnPage();
        EXPECT_TRUE(waitFor([&] { return page->currentWind() == powerONViewController::WindAuto; }, kWaitMs));
        focused->setBExecCurve(curveRunning);
        const size_t from = unit.receivedMessages().size();
        auto gate = ReplyGate::holdAnswersTo(standin, cloudstandin::DeviceOperations::kCloudModePath);
        if (!gate)
            return nullptr;

        EXPECT_TRUE(UserInput::waitUntilReachable(page->modeButton()));
        UserInput::tap(page->modeButton());
        EXPECT_TRUE(UserInput::waitUntilReachable(page->modeListButton(powerONViewController::CloudAdaptive)));
        UserInput::tap(page->modeListButton(powerONViewController::CloudAdaptive));
        if (AlertView* confirmation = alertTagged(powerONViewController::kModeConfirmationTag + powerONViewController::CloudAdaptive))
            press(confirmation, 0);

        // The unit answered (its new mode is in the manager) while the service holds its answer.
        // The mode is cloud adaptive (0), or the cloud's own (254) when the unit's report of the
        // cloud's first command, which comes over the relay, was read before its LAN answer.
        EXPECT_TRUE(waitFor([&] {
            return !commandsSince(unit, from).empty()
                   && powerONViewController::modeIndexForRunMode(manager()->getRunMode())
                          == powerONViewController::CloudAdaptive;
        }, kWaitMs));
        EXPECT_TRUE(waitFor([&] { return !requestsTo(cloudstandin::DeviceOperations::kCloudModePath).empty(); }, kWaitMs));
        return gate;
    }
};

class CloudAdaptiveWaitTest : public CloudAdaptiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloudAdaptiveWaitTest, TheUnitAndTheServiceBothAnswerBeforeTheWaitEnds)
{
    const bool curveRunning = GetParam();
    attemperationMainViewController* screen = readyOn(attemperationMainViewController::kPoweredOnView);
    ASSERT_TRUE(screen);
    std::atomic<bool> curveNews{false};
    const auto newsToken = NotificationCenter::defaultCenter().addObserver(
        AirconMng::kCancelCurve, nullptr, [&curveNews](const Notification&) { curveNews = true; });
    const auto gate = switchToCloudAdaptiveWhileTheServiceHolds(screen, curveRunning);
    ASSERT_TRUE(gate);
    ASSERT_FALSE(HasFailure());
    if (curveRunning) {  // the cancel's news has come and been handed to the screen
        ASSERT_TRUE(waitFor([&] { return curveNews.load(); }, kWaitMs));
    }
    drainMainQueue();
    NotificationCenter::defaultCenter().removeObserver(newsToken);
    EXPECT_EQ(curveNews.load(), curveRunning);
    EXPECT_TRUE(screen->waitAirconResponse());
    EXPECT_TRUE(waitShown(screen));
    EXPECT_EQ(alertTagged(powerONViewController::kCloudModeAlertTag), nullptr);

    gate->release();
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs));
    EXPECT_FALSE(screen->waitAirconResponse());
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());
    // The page tells the weather the service answered with.
    ASSERT_TRUE(waitFor([&] { return alertTagged(powerONViewController::kCloudModeAlertTag) != nullptr; }, kWaitMs));
    EXPECT_TRUE(alertTagged(powerONViewController::kCloudModeAlertTag)->message().contains("Beijing"));
    EXPECT_EQ(alertTagged(attemperationMainViewController::kTimeOutAlertTag), nullptr);
}

// The command runner's news that the service has the cloud-mode command, posted under the
// runner's own name for it, is what the control screen waits for: with the unit's answer in,
// it ends the wait while the service's reply is still held.
TEST_F(CloudAdaptiveTest, TheRunnersCloudModeNewsEndsTheScreensWait)
{
    attemperationMainViewController* screen = readyOn(attemperationMainViewController::kPoweredOnView);
    ASSERT_TRUE(screen);
    const auto gate = switchToCloudAdaptiveWhileTheServiceHolds(screen, false);
    ASSERT_TRUE(gate);
    ASSERT_FALSE(HasFailure());
    drainMainQueue();
    ASSERT_TRUE(screen->waitAirconResponse());

    NotificationCenter::defaultCenter().post(AirconCMDThreadFunction::kCloudMode, screen);
    EXPECT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs));
    EXPECT_FALSE(screen->waitAirconResponse());
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_EQ(alertTagged(attemperationMainViewController::kTimeOutAlertTag), nullptr);
    gate->release();
}

INSTANTIATE_TEST_SUITE_P(Curves, CloudAdaptiveWaitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "running" : "none"; });

// In demo mode the demo units answer on the spot: the power button and the page follow them,
// with nothing on any unit's socket.
TEST_F(ControlCommandTest, InDemoModeTheDemoUnitAnswersAndThePageFollows)
{
    accounts.addAccount(Settings::shared().demoAccountName(), {Base64::base64Encode("780915"), "1", "", ""});
    launchControlApp();
    UserInput::drag({160, 450}, {160, 150});  // up the login screen, into the demo
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }, kWaitMs));
    ASSERT_TRUE(AppState::shared().isVirtualAiron());
    attemperationMainViewController* screen = control();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return onUnitPage(screen) && screen->isIndicatorHidden(); }, kWaitMs));
    ASSERT_TRUE(manager()->getSelectedDevice()->isVirtualDevice());
    size_t sent = 0;
    for (const auto& unit : unitStandIns)
        sent += unit->receivedMessages().size();

    for (int round = 0; round < 2; ++round) {
        const int before = screen->currentViewType();
        const int after = before == attemperationMainViewController::kPoweredOnView ? attemperationMainViewController::kPoweredOffView
                                                                                     : attemperationMainViewController::kPoweredOnView;
        tapPower(screen);
        ASSERT_TRUE(waitFor([&] { return screen->currentViewType() == after && screen->isIndicatorHidden(); }, kWaitMs)) << round;
        EXPECT_EQ(manager()->getPowerSts() == 1, after == attemperationMainViewController::kPoweredOnView);
        EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    }
    size_t sentAfter = 0;
    for (const auto& unit : unitStandIns)
        sentAfter += unit->receivedMessages().size();
    EXPECT_EQ(sentAfter, sent);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

// A report of the focused unit that was handled just before the tap queues its refresh; that
// refresh runs after the tap and must leave the new command's wait alone. The unit keeps silent,
// so the wait ends only at its time-out, with the time-out alert.
TEST_F(ControlCommandTest, ARefreshQueuedBeforeTheTapLeavesTheCommandsWaitToItsTimeOut)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    User::getLoginUser()->setControlSingel(true);
    const int before = screen->currentViewType();
    const std::string mac = manager()->getSelectedDevice()->WiFiMac();
    unitAt(mac.c_str()).setSilent(true);
    ControlTimings::setScaleForTests(0.05);
    ASSERT_TRUE(UserInput::waitUntilReachable(screen->powerButton()));

    // The finger is down when the unit's report is handled, on the main thread as a relay
    // report is; its refresh waits in the main queue while the finger lifts.
    const QPointF power = UserInput::centerOf(screen->powerButton());
    UserInput::press(power);
    NotificationCenter::defaultCenter().post(Aircon::kStatusChanged, nullptr, {{Aircon::kDevMacKey, mac}});
    UserInput::release(power);
    const std::uint64_t stamp = screen->waitStamp();
    drainMainQueue();
    EXPECT_TRUE(screen->waitAirconResponse());
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kGroupPower);
    EXPECT_FALSE(screen->isIndicatorHidden());

    ASSERT_TRUE(waitFor([&] { return alertTagged(attemperationMainViewController::kTimeOutAlertTag) != nullptr; }, kWaitMs));
    EXPECT_EQ(screen->waitStamp(), stamp);
    EXPECT_TRUE(screen->isIndicatorHidden());
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());
    press(alertTagged(attemperationMainViewController::kTimeOutAlertTag), 0);
    EXPECT_EQ(screen->currentViewType(), before);
}

// Back on the control tab, the units' cloud and curve state is fetched behind a wait. When the
// user cancels that wait and taps a command before the fetch answers, the late answer leaves
// the command's wait alone: with the unit silent, it ends at its time-out, with its alert.
TEST_F(ControlCommandTest, ALateAnswerOfTheReturnsFetchLeavesANewerCommandsWaitToItsTimeOut)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    User::getLoginUser()->setControlSingel(true);
    const std::string mac = manager()->getSelectedDevice()->WiFiMac();
    const auto gate = ReplyGate::holdAnswersTo(standin, cloudstandin::DeviceOperations::kExtraPath);
    ASSERT_TRUE(gate);
    const size_t fetches = requestsTo(cloudstandin::DeviceOperations::kExtraPath).size();

    mainMenuViewController* menu = menuOnTop();
    UserInput::tap(menu->tabButtons().back());
    ASSERT_TRUE(waitFor([&] { return menu->selectedViewController() == menu->settingsScreen(); }, kWaitMs));
    UserInput::tap(menu->tabButtons().front());
    ASSERT_TRUE(waitFor([&] { return requestsTo(cloudstandin::DeviceOperations::kExtraPath).size() > fetches; }, kWaitMs));
    if (waitShown(screen)) {
        QWidget* cancel = overlayCancelButton();
        ASSERT_TRUE(cancel);
        UserInput::tap(cancel);
        ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs));
    }

    unitAt(mac.c_str()).setSilent(true);
    ControlTimings::setScaleForTests(0.25);
    tapPower(screen);
    const std::uint64_t stamp = screen->waitStamp();
    ASSERT_TRUE(waitShown(screen));
    gate->release();
    ASSERT_TRUE(waitFor([&] { return alertTagged(attemperationMainViewController::kTimeOutAlertTag) != nullptr; }, kWaitMs));
    EXPECT_EQ(screen->waitStamp(), stamp);
    EXPECT_TRUE(screen->isIndicatorHidden());
    press(alertTagged(attemperationMainViewController::kTimeOutAlertTag), 0);
}

// During a wait only the focused unit's report with the command's serial number answers it:
// the same unit with another serial number, and another unit of the group with the right one,
// leave the wait running.
// Paint events a widget gets, counted as they come.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The mode clip plays over the powered-on page: each frame covers the page's picture under it,
// which is not painted again per frame; the clip stands still while another tab shows and goes
// on when the control tab is back.
TEST_F(ControlCommandTest, TheModeClipCoversThePageAndStandsStillWhileAnotherTabShows)
{
    attemperationMainViewController* screen = readyOn(attemperationMainViewController::kPoweredOnView);
    ASSERT_TRUE(screen);
    QWidget* page = screen->powerOnPage()->view();
    auto* layer = page->findChild<QWidget*>("modeVideoLayer");
    auto* picture = page->findChild<QWidget*>("backgroundImageView");
    ASSERT_TRUE(layer && picture);
    const auto frames = [&] { return layer->property("framesShown").toLongLong(); };
    const auto running = [&] { return layer->property("clipRunning").toBool(); };
    ASSERT_TRUE(waitFor([&] { return running() && frames() > 0; }, kWaitMs));

    // What lies over the clip is drawn again with each frame, but not the tab bar: its opaque
    // picture hides the clip's lower edge, which the frames leave alone.
    mainMenuViewController* menu = menuOnTop();
    auto* overClip = page->findChild<QWidget*>("temperatureLabel");
    ASSERT_TRUE(overClip && overClip->isVisible());
    const QRect clipArea(layer->mapTo(layer->window(), QPoint(0, 0)), layer->size());
    QWidget* barButton = menu->tabButtons().front();
    ASSERT_TRUE(clipArea.intersects(QRect(barButton->mapTo(barButton->window(), QPoint(0, 0)), barButton->size())));
    PaintCounter picturePaints(picture);
    PaintCounter overClipPaints(overClip);
    PaintCounter barPaints(barButton);
    // Counted from a frame on, after what the page had still to draw.
    const long long settled = frames();
    ASSERT_TRUE(waitFor([&] { return frames() > settled; }, kWaitMs));
    for (PaintCounter* counter : {&picturePaints, &overClipPaints, &barPaints})
        counter->paints = 0;
    const long long first = frames();
    ASSERT_TRUE(waitFor([&] { return frames() >= first + 10; }, kWaitMs));
    EXPECT_EQ(picturePaints.paints, 0);
    EXPECT_GE(overClipPaints.paints, 5);
    EXPECT_EQ(barPaints.paints, 0);

    UserInput::tap(menu->tabButtons().back());
    ASSERT_TRUE(waitFor([&] { return menu->selectedViewController() == menu->settingsScreen(); }, kWaitMs));
    EXPECT_TRUE(waitFor([&] { return !running(); }, kWaitMs));
    UserInput::tap(menu->tabButtons().front());
    ASSERT_TRUE(waitFor([&] { return menu->selectedViewController() == screen; }, kWaitMs));
    const long long back = frames();
    EXPECT_TRUE(waitFor([&] { return running() && frames() > back; }, kWaitMs));
}

TEST_F(ControlCommandTest, OnlyTheFocusedUnitsReportWithTheCommandsSerialNumberEndsTheWait)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    User::getLoginUser()->setControlSingel(false);
    const auto group = manager()->airconArr().at(size_t(manager()->currentGroupIndex()));
    ASSERT_EQ(group.size(), 2u);
    const std::string focusedMac = manager()->getSelectedDevice()->WiFiMac();
    UnitStandIn& focused = unitAt(focusedMac.c_str());
    UnitStandIn* other = nullptr;
    for (const auto& unit : group)
        if (unit->WiFiMac() != focusedMac)
            other = &unitAt(unit->WiFiMac().c_str());
    ASSERT_TRUE(other && other != &focused);
    focused.setSilent(true);
    other->setSilent(true);
    const size_t from = focused.receivedMessages().size();
    const int before = screen->currentViewType();
    tapPower(screen);
    ASSERT_TRUE(waitFor([&] { return !commandsSince(focused, from).empty(); }, kWaitMs));
    const uint32_t sn = be32(commandsSince(focused, from).front().data() + kSnOffset);
    ASSERT_TRUE(waitShown(screen));

    // Counted after the screen has handled each report: observers run in the order they came.
    std::atomic<int> handled{0};
    const auto counter = NotificationCenter::defaultCenter().addObserver(
        Aircon::kStatusChanged, this, [&](const Notification&) { ++handled; });
    const auto unchanged = NotificationCenter::defaultCenter().addObserver(
        Aircon::kStatusNoChanged, this, [&](const Notification&) { ++handled; });
    ASSERT_TRUE(focused.sendStatusReport(sn + 1));
    ASSERT_TRUE(other->sendStatusReport(sn));
    ASSERT_TRUE(waitFor([&] { return handled.load() >= 2; }, kWaitMs));
    NotificationCenter::defaultCenter().removeObserver(counter);
    NotificationCenter::defaultCenter().removeObserver(unchanged);
    drainMainQueue();
    EXPECT_TRUE(screen->waitAirconResponse());
    EXPECT_TRUE(waitShown(screen));
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kGroupPower);

    // The silent unit applied nothing: its answer refreshes the page with the state it has.
    ASSERT_TRUE(focused.sendStatusReport(sn));
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs));
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_EQ(screen->currentViewType(), before);
    drainMainQueue();
    EXPECT_EQ(alertTagged(attemperationMainViewController::kTimeOutAlertTag), nullptr);
}

// A unit that floods its link with reports while the main thread is busy: the page is refreshed
// once with the newest state, not once per report, and the answer to the command under way,
// somewhere among the reports, still ends its wait.
TEST_F(ControlCommandTest, AFloodOfReportsRefreshesThePageOnceWithTheNewestStateAndKeepsTheAnswer)
{
    constexpr int kReports = 600;
    attemperationMainViewController* screen = readyOn(attemperationMainViewController::kPoweredOnView);
    ASSERT_TRUE(screen);
    const auto unit = manager()->getSelectedDevice();
    UnitStandIn& focused = unitAt(unit->WiFiMac().c_str());
    focused.setSilent(true);
    const size_t from = focused.receivedMessages().size();
    tapPower(screen);
    ASSERT_TRUE(waitFor([&] { return !commandsSince(focused, from).empty(); }, kWaitMs));
    const uint32_t sn = be32(commandsSince(focused, from).front().data() + kSnOffset);
    ASSERT_TRUE(waitShown(screen));

    auto handled = std::make_unique<HandledReportCount>(unit->WiFiMac());

    // The main thread handles nothing while the reports come: each one flips the power, the
    // answer comes half-way, and the last one turns the unit off at 27 degrees.
    QueuedCallCounter tasks;
    auto data = focused.statusData();
    for (int i = 0; i < kReports; ++i) {
        const bool last = i == kReports - 1;
        data[17] = uint8_t(last || i % 2 == 0 ? data[17] & ~0x01 : data[17] | 0x01);
        controlpage::setTemperatureOf(data, last ? 27 : 22 + i % 3);
        focused.setStatusData(data);
        ASSERT_TRUE(focused.sendStatusReport(i == kReports / 2 ? sn : sn + 1 + uint32_t(i)));
    }
    ASSERT_TRUE(waitUntil([&] { return handled->count() >= kReports; }));
    handled.reset();
    EXPECT_EQ(unit->getSTemp(), 27);

    ASSERT_TRUE(waitFor([&] {
        return screen->currentViewType() == attemperationMainViewController::kPoweredOffView && screen->isIndicatorHidden();
    }, kWaitMs));
    drainMainQueue();
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_FALSE(screen->waitAirconResponse());
    EXPECT_FALSE(AirconCMDThreadFunction::isWaitCMDResponse());
    EXPECT_EQ(alertTagged(attemperationMainViewController::kTimeOutAlertTag), nullptr);
    EXPECT_LT(tasks.count, kReports / 20) << "main-queue tasks for " << kReports << " reports";
}

// The powered-off page's clean-air button switches the focused group's unit on in air mode with
// low wind and health on: one command, one all-settings frame, whether the unit is reached on
// the LAN or through the relay.
class CleanAirTest : public ControlCommandTest, public ::testing::WithParamInterface<bool> {
protected:
    std::vector<BoundUnit> home() const override
    {
        std::vector<BoundUnit> units = homeroad::kHome;
        // Through the relay: the living room's units stay off the LAN search.
        units[0].onLan = !GetParam();
        units[1].onLan = !GetParam();
        return units;
    }
};

TEST_P(CleanAirTest, TheButtonSendsOneCommandThatSwitchesTheUnitOnInAirModeWithHealth)
{
    setLanguage("zh-Hans");  // the button is there in the Chinese interface only
    attemperationMainViewController* screen = readyOn(attemperationMainViewController::kPoweredOffView);
    ASSERT_TRUE(screen);
    ASSERT_EQ(manager()->getSelectedDevice()->isLocalMachine(), !GetParam());
    UnitStandIn& unit = unitAt(manager()->getSelectedDevice()->WiFiMac().c_str());
    auto expected = unit.statusData();
    expected[17] = uint8_t(expected[17] | 0x01 | 0x08);  // on, health on
    expected[11] = 3;                                     // air
    expected[13] = 2;                                     // low wind
    controlpage::setTemperatureOf(expected, 24);          // air mode's own temperature
    const size_t from = unit.receivedMessages().size();

    Button* cleanAir = screen->powerOffPage()->pMButton();
    ASSERT_TRUE(UserInput::waitUntilReachable(cleanAir));
    UserInput::tap(cleanAir);
    ASSERT_TRUE(waitFor([&] {
        return screen->currentViewType() == attemperationMainViewController::kPoweredOnView && screen->isIndicatorHidden();
    }, kWaitMs));
    // Nothing more leaves for it: a status query written after the command arrives after it.
    AirconCMDThreadFunction::waitForCommandThreads();
    const size_t settled = unit.receivedMessages().size();
    ASSERT_TRUE(manager()->getSelectedDevice()->QueryStatus());
    ASSERT_TRUE(waitFor([&] { return unit.receivedMessages().size() > settled; }, kWaitMs));

    // Appliance frames only: through the relay the status query is a command message too.
    std::vector<std::vector<uint8_t>> commands;
    for (const auto& message : commandsSince(unit, from))
        if (message.size() > controlpage::kFrameOffset + 1 && message[controlpage::kFrameOffset] == 0xFF
            && message[controlpage::kFrameOffset + 1] == 0xFF)
            commands.push_back(message);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(commands[0].begin() + controlpage::kFrameOffset, commands[0].end()),
              controlpage::acSettingsFrame(expected));
    const auto applied = unit.statusData();
    EXPECT_EQ(applied[17] & 0x09, 0x09);
    EXPECT_EQ(applied[11], 3);
    EXPECT_EQ(applied[13], 2);
    EXPECT_EQ(manager()->getSelectedDevice()->getHealth(), 1);
    EXPECT_EQ(manager()->getRunMode(), 4);
}

INSTANTIATE_TEST_SUITE_P(Links, CleanAirTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "relay" : "lan"); });

// Each way a wait ends without the unit's answer; the page keeps the unit's last state.
struct WaitEnding {
    const char* name;
    bool silent;      // the focused unit answers nothing
    bool refuse;      // the focused unit refuses the command
    bool pressCancel; // the user presses the overlay's cancel button
    bool goOffline;   // the focused unit's stand-in stops
    int alertTag;     // -1: no alert
    const char* alertMessageKey;
};

class ControlWaitEndingTest : public ControlCommandTest, public ::testing::WithParamInterface<WaitEnding> {};

TEST_P(ControlWaitEndingTest, TheWaitEndsAndThePageShowsTheUnitsLastState)
{
    const WaitEnding& c = GetParam();
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    // The 20-second wait runs a hundredth as long where nothing else can end it.
    if (c.alertTag == attemperationMainViewController::kTimeOutAlertTag)
        ControlTimings::setScaleForTests(0.01);
    const int before = screen->currentViewType();
    UnitStandIn& unit = unitAt(manager()->getSelectedDevice()->WiFiMac().c_str());
    unit.setSilent(c.silent);
    unit.setRefuseCommands(c.refuse);
    tapPower(screen);
    // The wait shows once the command is on its way; an ending with an alert (the refusal, the
    // shortened time-out) may have ended it already by then.
    ASSERT_TRUE(waitFor([&] { return waitShown(screen) || (c.alertTag >= 0 && alertTagged(c.alertTag) != nullptr); },
                        kWaitMs));
    if (c.pressCancel) {
        QWidget* cancel = overlayCancelButton();
        ASSERT_TRUE(cancel);
        UserInput::tap(cancel);
    }
    if (c.goOffline) {
        // Neither the LAN nor the cloud reaches it any more.
        manager()->getSelectedDevice()->setIsOnlineOnServer(false);
        unit.stop();
    }
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs));
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_FALSE(screen->waitAirconResponse());
    if (c.alertTag >= 0) {
        ASSERT_TRUE(waitFor([&] { return alertTagged(c.alertTag) != nullptr; }, kWaitMs));
        if (c.alertMessageKey) {
            EXPECT_EQ(alertTagged(c.alertTag)->message(), text(c.alertMessageKey));
        }
        press(alertTagged(c.alertTag), 0);
    } else {
        drainMainQueue();
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    }
    if (c.goOffline)
        EXPECT_TRUE(waitFor([&] { return screen->currentViewType() == attemperationMainViewController::kOfflineView; }, kWaitMs));
    else
        EXPECT_EQ(screen->currentViewType(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ControlWaitEndingTest,
    ::testing::Values(WaitEnding{"silence", true, false, false, false, attemperationMainViewController::kTimeOutAlertTag, nullptr},
                      WaitEnding{"cancel", true, false, true, false, -1, nullptr},
                      WaitEnding{"refusal", false, true, false, false, 0, "Setting failed"},
                      WaitEnding{"offline", true, false, false, true, -1, nullptr}),
    [](const ::testing::TestParamInfo<WaitEnding>& info) { return std::string(info.param.name); });

}  // namespace
