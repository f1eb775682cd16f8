// The extra-functions screen end to end: the table as an air conditioner and a purifier show
// it, each function switch's command as the unit stand-ins receive it, the unit's answer, its
// refusal, its silence and its switching off.
#include "FunctionScreensFixture.h"
#include "HandledReportCount.h"
#include "QueuedCallCounter.h"
#include "WaitUntil.h"

#include "DrawnScreen.h"

#include <set>

#include "SleepLineOperations.h"
#include "TextFitCheck.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/TableViewCell.h"

#include "shell/WaitOverlay.h"

#include "basic/AirPurifierStatus.h"
#include "RunSleepCurveViewController.h"

using namespace functionroad;
using cloudstandin::SleepLineOperations;
using homeroad::text;

namespace {

class ExtraFunctionsTest : public FunctionScreensTest {};

TEST_F(ExtraFunctionsTest, AnAirConditionerShowsTheCurvesTheSpacerAndNineFunctionsInTheirSections)
{
    logIn();
    standin.clearRequests();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_TRUE(screen);
    // One batch: every curve, and the curves of the two units of the group.
    ASSERT_EQ(requestsTo(SleepLineOperations::kListPath).size(), 1u);
    const auto selects = requestsTo(SleepLineOperations::kSelectPath);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].field("mac"), groupMacField());
    EXPECT_NE(groupMacField().find(kAc1), std::string::npos);
    EXPECT_NE(groupMacField().find(kAc2), std::string::npos);
    EXPECT_EQ(selects[0].field("session"), User::getLoginUser()->session());

    TableView* table = screen->fucAdjustTable();
    ASSERT_EQ(table->numberOfSections(), 4);
    // The switch is on: a curve runs. System curves first, then the own ones, then the new row.
    EXPECT_TRUE(screen->cellSleepSwitch()->isOn());
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screen->sleepShowNameArr(),
              (QStringList{"Deep sleep(22:00-01:00)", "Short nap(13:00-14:00)", "Mine(22:00-01:00)", "Idle(23:00-23:30)"}));
    ASSERT_EQ(table->numberOfRowsInSection(1), 5);
    EXPECT_EQ(table->numberOfRowsInSection(2), 0);
    ASSERT_EQ(table->numberOfRowsInSection(3), airFuctionAdjustViewController::kAirconFunctionCount);
    EXPECT_EQ(screen->userSleepIdAy(), (QStringList{"C100", "C200"}));
    // The curve running on both units carries the full mark; the others none.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        auto* mark = table->cellForRowAtIndexPath({1, row})->findChild<ImageView*>("runMark");
        EXPECT_EQ(mark != nullptr, row == 2);
        if (mark) {
            EXPECT_EQ(mark->alpha(), 1.0);
        }
    }
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 4})->findChild<Label*>("curveTitle")->text(), text("newSleepCurve2"));
    // Heights of rows, headers and footers.
    EXPECT_EQ(table->rectForRowAtIndexPath({3, 0}).height(), 40);
    const double headers[] = {20, 5, 5, 30};
    for (int section = 0; section < 4; ++section)
        EXPECT_EQ(screen->heightForHeaderInSection(table, section), headers[section]);
    EXPECT_EQ(table->headerViewForSection(3)->findChild<Label*>("functionsTitle")->text(), text("addFuctionForTitle"));
    const char* labels[] = {"Health", "setNewWind", "addHot", "LOCK", "UpDownWind", "LeftRightWind", "selfClean",
                            "spritMan", "addWater"};
    // The stand-in's units start cooling with the up/down swing and the key lock on.
    const bool on[] = {false, false, false, true, true, false, false, false, false};
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(labels[row]);
        AdditionalFunctionCell* cell = functionCell(screen, 3, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->functionLabel()->text(), text(labels[row]));
        EXPECT_EQ(cell->functionSwitch()->isOn(), on[row]);
    }
    saveScreenshot(app->window(), "extra_functions_aircon");
}

TEST_F(ExtraFunctionsTest, APurifierShowsOneSectionOfTwoRowsAndBothScreensFitInEveryLanguage)
{
    logIn();
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] { return openFunctions()->view(); }, [&] { navigation()->popViewController(false); settle(); },
        "extra_functions_aircon"));
    // Purifiers are offered in the Chinese interface.
    logOutThroughSettings();
    setLanguage("zh-Hans");
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    switchToGroup("G2");
    ASSERT_TRUE(manager()->isSeletedAirPurifier());
    standin.clearRequests();
    inEveryLanguage([&](airFuctionAdjustViewController* screen) {
        TableView* table = screen->fucAdjustTable();
        ASSERT_EQ(table->numberOfSections(), 1);
        ASSERT_EQ(table->numberOfRowsInSection(0), 2);
        EXPECT_EQ(screen->heightForHeaderInSection(table, 0), 0);
        EXPECT_EQ(table->headerViewForSection(0), nullptr);
        EXPECT_EQ(functionCell(screen, 0, 0)->functionLabel()->text(), QString::fromUtf8("童锁"));
        EXPECT_EQ(functionCell(screen, 0, 1)->functionLabel()->text(), QString::fromUtf8("摆风"));
        EXPECT_TRUE(textFits(screen->view()));
    });
    // A purifier has no curves: nothing was asked of the service.
    EXPECT_TRUE(requestsTo(SleepLineOperations::kListPath).empty());
}

// How the screen looks in every language: the curve switch row and each function row show an
// icon, the "Extra functions" header stands out from the dark ground, a long curve title is
// shown whole, and the function names share one size.
TEST_F(ExtraFunctionsTest, EveryRowHasItsIconTheHeaderReadsAndTheNamesShareOneSize)
{
    sleepLines.addSystemCurve({"S3", "Afternoon nap", "6,7", "13:00,26,13:30,25,14:00,25,14:30,26"});
    logIn();
    inEveryLanguage([&](airFuctionAdjustViewController* screen) {
        TableView* table = screen->fucAdjustTable();
        TableViewCell* switchRow = table->cellForRowAtIndexPath({0, 0});
        ASSERT_TRUE(switchRow);
        bool switchIcon = false;
        for (ImageView* icon : switchRow->findChildren<ImageView*>())
            switchIcon = switchIcon || (icon->isVisible() && !icon->image().isNull() && icon->frame().width() < 40);
        EXPECT_TRUE(switchIcon) << "the curve switch row has no icon";
        EXPECT_TRUE(textFits(app->window()));

        // The header's words are drawn light on the dark ground.
        QWidget* header = table->headerViewForSection(3);
        ASSERT_TRUE(header);
        Label* title = header->findChild<Label*>("functionsTitle");
        ASSERT_TRUE(title);
        ASSERT_TRUE(title->isVisible());
        ASSERT_LT(UserInput::frameInWindow(title).bottom(), UserInput::frameInWindow(table).bottom());
        const QImage picture = app->window()->grab().toImage();
        const QRectF words = UserInput::frameInWindow(title).adjusted(0, 4, 0, -4);
        int light = 0;
        for (int y = int(words.top()); y < int(words.bottom()); ++y)
            for (int x = int(words.left()); x < int(words.left() + 120); ++x)
                light += qGray(picture.pixel(int(x * picture.devicePixelRatio()), int(y * picture.devicePixelRatio()))) > 150;
        EXPECT_GT(light, 20) << "the header can hardly be seen";

        // Every function row has its icon; all names are drawn in one size.
        std::set<int> sizes;
        for (int row = 0; row < table->numberOfRowsInSection(3); ++row) {
            AdditionalFunctionCell* cell = functionCell(screen, 3, row);
            if (!cell)
                continue;
            EXPECT_FALSE(cell->functionIcon()->image().isNull()) << row;
            sizes.insert(cell->functionLabel()->fittedFont(cell->functionLabel()->frame().width()).pixelSize());
        }
        EXPECT_EQ(sizes.size(), 1u);
    });
}

// The curve switch's caption ("Courbe de sommeil") ends a gap short of the switch in every
// language, rather than running up to it.
TEST_F(ExtraFunctionsTest, TheCurveSwitchCaptionStandsClearOfTheSwitch)
{
    constexpr int kLeastGap = 6;
    logIn();
    inEveryLanguage([&](airFuctionAdjustViewController* screen) {
        TableViewCell* switchRow = screen->fucAdjustTable()->cellForRowAtIndexPath({0, 0});
        ASSERT_TRUE(switchRow);
        auto* caption = switchRow->findChild<Label*>("sleepSwitchLabel");
        ASSERT_TRUE(caption);
        SCOPED_TRACE(caption->text().toStdString());
        const QRectF switchFrame = UserInput::frameInWindow(screen->cellSleepSwitch());
        const QRectF row = UserInput::frameInWindow(switchRow);
        // The caption's letters, looked for along the row from past the icon up to the switch.
        const QRect ink = DrawnScreen::inkBounds(
            QRectF(UserInput::frameInWindow(caption).left(), row.top() + 4, switchFrame.left() - UserInput::frameInWindow(caption).left(),
                   row.height() - 8));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(switchFrame.left() - (ink.right() + 1), kLeastGap);
        EXPECT_TRUE(textFits(app->window()));
    });
}

// Each row's command, as both units of the group receive it (class, command byte), changes the
// setting on the units; their answer refreshes the switch and ends the wait.
TEST_F(ExtraFunctionsTest, EachFunctionSwitchSendsItsCommandToTheGroupAndTheAnswerEndsTheWait)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_TRUE(screen);
    // Each command is the unit's whole settings with the one function changed: the
    // all-settings frame, whose data bytes carry the settings as the status report does.
    struct Case {
        int row;
        int byte;  // where the setting sits in the status data (frame offset - 12)
        int bit;
        bool after;
    };
    const Case cases[] = {
        {0, 17, 3, true},   // health on
        {1, 19, 0, true},   // fresh air on
        {2, 17, 1, true},   // electric heat on
        {3, 16, 7, false},  // key lock off
        {4, 15, 0, false},  // up/down swing off
        {5, 15, 1, true},   // left/right swing on
        {6, 17, 2, true},   // self-clean started
        {7, 16, 4, true},   // people sensing on
        {8, 17, 6, true},   // humidifying on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        AdditionalFunctionCell* cell = functionCell(screen, 3, c.row);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(scrollTo(screen->fucAdjustTable(), cell->functionSwitch()));
        const std::size_t before1 = unit(kAc1).receivedMessages().size();
        const std::size_t before2 = unit(kAc2).receivedMessages().size();
        flip(cell->functionSwitch());
        for (auto [standIn, before] : {std::pair{&unit(kAc1), before1}, std::pair{&unit(kAc2), before2}}) {
            ASSERT_TRUE(waitForCommand(*standIn, before));
            const auto message = *commandAfter(*standIn, before);
            EXPECT_EQ(message[kFrameOffset + 10], 0x4D);
            EXPECT_EQ(message[kFrameOffset + 11], 0x5F);
            EXPECT_EQ((message[kFrameOffset + 12 + c.byte] >> c.bit) & 1, c.after ? 1 : 0);
            ASSERT_TRUE(waitFor([&] { return bitOf(*standIn, c.byte, c.bit) == c.after; }, kWaitMs));
        }
        ASSERT_TRUE(overlayGone());
        ASSERT_TRUE(waitFor([&] { return !screen->isWaitingForFunction(); }, kWaitMs));
        EXPECT_EQ(functionCell(screen, 3, c.row)->functionSwitch()->isOn(), c.after);
        EXPECT_EQ(onlyAlert(), nullptr);
    }
}

TEST_F(ExtraFunctionsTest, SelfCleanAlreadyRunningIsToldAtOnceAndTheStartStillGoes)
{
    for (const char* mac : {kAc1, kAc2}) {
        UnitStandIn::StatusData cleaning = unit(mac).statusData();
        cleaning[17] |= 1 << 2;
        unit(mac).setStatusData(cleaning);
    }
    logIn();
    ASSERT_EQ(manager()->getAutoCleanStatus(), 1);
    airFuctionAdjustViewController* screen = openFunctions();
    AdditionalFunctionCell* cell = functionCell(screen, 3, 6);
    ASSERT_TRUE(scrollTo(screen->fucAdjustTable(), cell->functionSwitch()));
    EXPECT_TRUE(cell->functionSwitch()->isOn());
    const std::size_t before = unit(kAc1).receivedMessages().size();
    flip(cell->functionSwitch());
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    EXPECT_EQ(onlyAlert()->message(), text("AirconSelfCleanMessage"));
    EXPECT_TRUE(overlayGone());
    EXPECT_FALSE(screen->isWaitingForFunction());
    ASSERT_TRUE(waitForCommand(unit(kAc1), before));
    EXPECT_EQ(((*commandAfter(unit(kAc1), before))[kFrameOffset + 12 + 17] >> 2) & 1, 1);
    press(onlyAlert(), 0);
}

// The purifier's child lock goes off and on again: the switch's new position is the command.
// The purifier's status report (asked for when the group was chosen) may refresh the table
// while the finger is on the switch; the flip still belongs to the lock's row.
TEST_F(ExtraFunctionsTest, ThePurifiersChildLockAndSwingFollowTheSwitches)
{
    setLanguage("zh-Hans");  // purifiers are offered in the Chinese interface
    logIn();
    switchToGroup("G2");
    airFuctionAdjustViewController* screen = openFunctions();
    UnitStandIn& purifier = unit(kPurifier);
    ASSERT_TRUE(bitOf(purifier, 16, 7));  // the stand-in starts locked
    for (const bool lockOn : {false, true}) {
        SCOPED_TRACE(lockOn);
        AdditionalFunctionCell* cell = functionCell(screen, 0, 0);
        ASSERT_EQ(cell->functionSwitch()->isOn(), !lockOn);
        ASSERT_TRUE(UserInput::waitUntilReachable(cell->functionSwitch()));
        const std::size_t before = purifier.receivedMessages().size();
        flip(cell->functionSwitch());
        // The lock's new position only: in the all-settings frame once the unit's settings are
        // known (the lock bit), else the lock's own frame (0x06 on, 0x05 off).
        const auto carriesLock = [&] {
            const auto messages = purifier.receivedMessages();
            for (std::size_t i = before; i < messages.size(); ++i) {
                const auto& m = messages[i];
                if (m.size() <= kFrameOffset + 12 || be32(m.data()) != kCommandMessage || m[kFrameOffset + 10] != 0x4D)
                    continue;
                const std::uint8_t command = m[kFrameOffset + 11];
                if (command == (lockOn ? 0x06 : 0x05))
                    return true;
                if (command == 0x5F && m.size() > kFrameOffset + 12 + 16
                    && ((m[kFrameOffset + 12 + 16] >> 7) & 1) == (lockOn ? 1 : 0))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(waitFor(carriesLock, kWaitMs));
        ASSERT_TRUE(waitFor([&] { return bitOf(purifier, 16, 7) == lockOn; }, kWaitMs));
        ASSERT_TRUE(overlayGone());
        ASSERT_TRUE(waitFor([&] { return !screen->isWaitingForFunction(); }, kWaitMs));
        EXPECT_EQ(functionCell(screen, 0, 0)->functionSwitch()->isOn(), lockOn);
        EXPECT_EQ(onlyAlert(), nullptr);
    }
    AdditionalFunctionCell* swing = functionCell(screen, 0, 1);
    const bool swingWas = swing->functionSwitch()->isOn();
    ASSERT_TRUE(UserInput::waitUntilReachable(swing->functionSwitch()));
    flip(swing->functionSwitch());
    ASSERT_TRUE(waitFor([&] { return !screen->isWaitingForFunction(); }, kWaitMs));
    EXPECT_EQ(functionCell(screen, 0, 1)->functionSwitch()->isOn(), !swingWas);
    EXPECT_EQ(manager()->seletedAirPurifier()->purifierStatus()->purifyWindSwing(), !swingWas);
}

TEST_F(ExtraFunctionsTest, ARefusalGivesSettingFailedAtOnce)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    focusedUnit().setRefuseCommands(true);
    AdditionalFunctionCell* cell = functionCell(screen, 3, 0);
    ASSERT_TRUE(scrollTo(screen->fucAdjustTable(), cell->functionSwitch()));
    flip(cell->functionSwitch());
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    EXPECT_EQ(onlyAlert()->message(), text("Setting failed"));
    EXPECT_TRUE(overlayGone());
    EXPECT_FALSE(screen->isWaitingForFunction());
    EXPECT_FALSE(functionCell(screen, 3, 0)->functionSwitch()->isOn());
    press(onlyAlert(), 0);
}

// Without the awaited answer the time-out decides: no status at all gives the time-out alert;
// a status of the focused unit that leaves the function as it was gives "Setting failed".
TEST_F(ExtraFunctionsTest, WithoutTheAnswerTheTimeOutTellsWhetherAnyStatusCame)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ControlTimings::setScaleForTests(0.1);
    for (const bool statusComes : {false, true}) {
        SCOPED_TRACE(statusComes);
        unit(kAc1).setSilent(true);
        unit(kAc2).setSilent(true);
        AdditionalFunctionCell* cell = functionCell(screen, 3, 0);
        ASSERT_TRUE(scrollTo(screen->fucAdjustTable(), cell->functionSwitch()));
        const std::size_t before = focusedUnit().receivedMessages().size();
        flip(cell->functionSwitch());
        ASSERT_TRUE(screen->isWaitingForFunction());
        ASSERT_TRUE(waitForCommand(focusedUnit(), before));
        if (statusComes) {
            // The unit reports, but with the setting unchanged.
            UnitStandIn::StatusData unchanged = focusedUnit().statusData();
            unchanged[17] &= ~(1 << 3);
            focusedUnit().setSilent(false);
            focusedUnit().setStatusData(unchanged);
            ASSERT_TRUE(focusedUnit().sendStatusReport(0));
        }
        ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
        EXPECT_EQ(onlyAlert()->tag(), statusComes ? 0 : 13307);
        EXPECT_EQ(onlyAlert()->message(), text(statusComes ? "Setting failed" : "WaitAirconTimeOutMessage"));
        EXPECT_TRUE(overlayGone());
        EXPECT_FALSE(functionCell(screen, 3, 0)->functionSwitch()->isOn());
        press(onlyAlert(), 0);
        unit(kAc1).setSilent(false);
        unit(kAc2).setSilent(false);
    }
}

TEST_F(ExtraFunctionsTest, CancelEndsTheWaitWithoutAnAlertLater)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ControlTimings::setScaleForTests(0.05);
    unit(kAc1).setSilent(true);
    unit(kAc2).setSilent(true);
    AdditionalFunctionCell* cell = functionCell(screen, 3, 1);
    ASSERT_TRUE(scrollTo(screen->fucAdjustTable(), cell->functionSwitch()));
    flip(cell->functionSwitch());
    auto* cancel = qobject_cast<Button*>(View::viewWithTag(navigation()->view(), WaitOverlay::kCancelButtonTag));
    ASSERT_TRUE(cancel);
    UserInput::tap(cancel);
    EXPECT_FALSE(screen->isWaitingForFunction());
    EXPECT_TRUE(overlayGone());
    EXPECT_FALSE(functionCell(screen, 3, 1)->functionSwitch()->isOn());  // the unit's last known state
    EXPECT_EQ(onlyAlert(), nullptr);
    unit(kAc1).setSilent(false);
    unit(kAc2).setSilent(false);
}

// A unit that floods its link with reports while the main thread is busy: the table is reloaded
// with the newest state once, not once per report, and the answer to the flip, somewhere among
// the reports, still ends its wait.
TEST_F(ExtraFunctionsTest, AFloodOfReportsReloadsOnceWithTheNewestStateAndKeepsTheAnswer)
{
    constexpr int kReports = 600;
    constexpr std::size_t kSnOffset = 72;
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_TRUE(screen);
    const auto focusedMac = manager()->getSelectedDevice()->WiFiMac();
    UnitStandIn& focused = focusedUnit();
    AdditionalFunctionCell* health = functionCell(screen, 3, 0);
    ASSERT_TRUE(health);
    ASSERT_TRUE(scrollTo(screen->fucAdjustTable(), health->functionSwitch()));
    ASSERT_FALSE(health->functionSwitch()->isOn());
    focused.setSilent(true);
    const std::size_t from = focused.receivedMessages().size();
    flip(health->functionSwitch());
    ASSERT_TRUE(waitForCommand(focused, from));
    const std::uint32_t sn = be32(commandAfter(focused, from)->data() + kSnOffset);
    ASSERT_TRUE(screen->isWaitingForFunction());

    auto handled = std::make_unique<HandledReportCount>(focusedMac);

    // The main thread handles nothing while the reports come: each one flips health, the answer
    // comes half-way, and the last one leaves health on.
    QueuedCallCounter tasks;
    auto data = focused.statusData();
    for (int i = 0; i < kReports; ++i) {
        const bool on = i == kReports - 1 || i % 2 == 1;
        data[17] = std::uint8_t(on ? data[17] | 0x08 : data[17] & ~0x08);
        focused.setStatusData(data);
        ASSERT_TRUE(focused.sendStatusReport(i == kReports / 2 ? sn : sn + 1 + std::uint32_t(i)));
    }
    ASSERT_TRUE(waitUntil([&] { return handled->count() >= kReports; }));
    handled.reset();

    ASSERT_TRUE(waitFor([&] { return !screen->isWaitingForFunction(); }, kWaitMs));
    settle();
    EXPECT_TRUE(functionCell(screen, 3, 0)->functionSwitch()->isOn());
    EXPECT_EQ(onlyAlert(), nullptr);
    EXPECT_EQ(navigation()->topViewController(), screen);
    EXPECT_LT(tasks.count, kReports / 20) << "main-queue tasks for " << kReports << " reports";
    focused.setSilent(false);
}

TEST_F(ExtraFunctionsTest, TheFocusedUnitReportedOffClosesTheScreen)
{
    logIn();
    airFuctionAdjustViewController* screen = openFunctions();
    ASSERT_EQ(navigation()->topViewController(), screen);
    NotificationRecorder notices({airFuctionAdjustViewController::kShowSleepView, RunSleepCurveViewController::kHideSleepView});
    UnitStandIn::StatusData off = focusedUnit().statusData();
    off[17] &= ~1;
    focusedUnit().setStatusData(off);
    ASSERT_TRUE(focusedUnit().sendStatusReport(0));
    ASSERT_TRUE(waitFor([&] { return navigation()->topViewController() != screen; }, kWaitMs));
    EXPECT_EQ(onlyAlert(), nullptr);
    // Curves still run on the group: the main screen keeps its running-curves button.
    EXPECT_EQ(notices.count(airFuctionAdjustViewController::kShowSleepView), 1);
}

}  // namespace
