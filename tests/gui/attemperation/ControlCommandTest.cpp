// The group power button of the control tab end to end: one command with one serial number on
// the sockets of the group's units, the wait it starts, and each way the wait ends (the
// answer, silence, cancel, a refusal, the unit going offline), against the unit stand-ins.
#include "ControlScreenFixture.h"

#include "attemperation/ControlTimings.h"
#include "attemperation/offlineViewController.h"

#include "kit/Button.h"
#include "kit/Window.h"

#include "basic/Aircon.h"
#include "network/User.h"

namespace {

using homeroad::text;

// Where the serial number and the frame sit in a unit-link command message; its first word is
// the message kind, 10004 for a command.
constexpr size_t kSnOffset = 72;
constexpr size_t kFrameOffset = 76;
constexpr uint32_t kCommandMessage = 10004;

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

    tapPower(screen);
    EXPECT_TRUE(waitShown(screen));
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kGroupPower);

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
    const int after = before == attemperationMainViewController::kPoweredOnView ? attemperationMainViewController::kPoweredOffView
                                                                                 : attemperationMainViewController::kPoweredOnView;
    ASSERT_TRUE(waitFor([&] { return screen->currentViewType() == after && screen->isIndicatorHidden(); }, kWaitMs));
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_FALSE(screen->waitAirconResponse());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    // The unit of the other group got nothing.
    for (size_t i = 0; i < unitStandIns.size(); ++i)
        if (manager()->getDevIndexInCurrentGroup(unitStandIns[i]->config().mac) < 0)
            EXPECT_TRUE(commandsSince(*unitStandIns[i], counts[i]).empty());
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
    ASSERT_TRUE(waitShown(screen));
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
        if (c.alertMessageKey)
            EXPECT_EQ(alertTagged(c.alertTag)->message(), text(c.alertMessageKey));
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
