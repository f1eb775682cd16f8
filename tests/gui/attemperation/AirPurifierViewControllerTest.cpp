// The purifier page as a user meets it: the two lists opened and chosen from with taps on the
// window, what reaches the purifier stand-in byte for byte, the refresh after its answer, and
// the flashing filter notice.
#include "ControlPageFixture.h"

#include "AirPurifierViewController.h"
#include "ControlTimings.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Timer.h"

using namespace controlpage;

// Holds one purifier from three sides: placed.sim is the simulated device that receives commands,
// placed.unit the app's model of it, and page the screen under test. After a change to the unit
// the tests call updateViewStatus() before they read the page.
class AirPurifierViewControllerTest : public ControlPageTest {
protected:
    void SetUp() override
    {
        ControlPageTest::SetUp();
        setLanguage("zh-Hans");
        placed = placeUnits({kPurifierType})[0];
        // Switched on in fresh mode, middle wind: both buttons work.
        report(placed, [](auto& d) {
            // The OR sets one bit and keeps the rest of byte 17. Byte 11 carries the mode step,
            // where 6 is Fresh, and byte 13 the wind, where 1 is middle.
            d[17] = uint8_t(d[17] | 0x01);
            d[11] = 6;
            d[13] = 1;
        });
        // Created after the report, so its first updateViewStatus() already finds these settings.
        page = new AirPurifierViewController();
        page->setIndicatorDelegate(&indicator);
        show(page);
        page->updateViewStatus();
    }
    void TearDown() override
    {
        // The filter test shortens the timings for the whole process. Resetting them here also
        // covers a test that an ASSERT ended early.
        ControlTimings::setScaleForTests(1.0);
        ControlPageTest::TearDown();
    }

    // The user opens a list and taps a choice; returns the commands the purifier received.
    std::vector<ReceivedCommand> choose(Button* opener, Button* choice, size_t expected)
    {
        // Messages pile up over the test, so only those past this count belong to the choice made
        // here.
        const size_t before = placed.sim->receivedMessages().size();
        EXPECT_TRUE(UserInput::isReachable(opener));
        UserInput::tap(opener);
        EXPECT_TRUE(choice->isVisible());
        EXPECT_TRUE(UserInput::isReachable(choice));
        UserInput::tap(choice);
        // Waiting for a number of commands cannot show that none came, so this case first lets
        // deliveries finish and then returns whatever is there.
        if (expected == 0) {
            commandsDelivered(placed);  // anything the tap sent has arrived by now
            return commandsOf(*placed.sim, before);
        }
        return waitForCommands(*placed.sim, before, expected);
    }

    Placed placed;
    RecordingIndicator indicator;
    QPointer<AirPurifierViewController> page;
};

TEST_F(AirPurifierViewControllerTest, EachModeGoesOutOn22100bAndThePageFollowsTheAnswer)
{
    struct Case {
        int mode;
        uint8_t step;  // of the value word "32100<step + 1>"
        const char* picture;
        bool windEnabled;
    };
    // The page starts in Fresh, and Fresh comes third, after Sleep, so each round picks a mode
    // other than the one shown. Only Sleep and Auto disable the wind button.
    const Case cases[] = {
        {AirPurifierViewController::Sterilize, 3, "purifier_shajun_button", true},
        {AirPurifierViewController::Sleep, 2, "purifier_shuimian_button", false},
        {AirPurifierViewController::Fresh, 6, "purifier_qinxin_button", true},
        {AirPurifierViewController::WetClean, 7, "purifier_jiashi_button", true},
        {AirPurifierViewController::AirClean, 8, "purifier_kongqi_button", true},
        {AirPurifierViewController::Auto, 1, "purifier_zhineng_button", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // The counter runs on across the cases, so each round compares with its own starting
        // value.
        const int shows = indicator.shows.load();
        // One command stating every setting of the purifier, the new mode among them.
        auto expected = placed.sim->statusData();
        // Byte 11 takes the step, not the mode constant: Sterilize writes 3, which stands for
        // value word 321004. The other bytes come from the simulator's state in this round, so the
        // results of earlier rounds are part of the expected frame.
        expected[11] = c.step;
        if (c.mode == AirPurifierViewController::Sleep)
            expected[13] = AirPurifierViewController::Mute;  // sleep runs muted
        const auto sent = choose(page->modeButton(), page->modeButtonFor(c.mode), 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].frame, purifierSettingsFrame(expected));
        EXPECT_EQ(indicator.shows.load(), shows + 1);
        EXPECT_FALSE(page->modeListView()->isVisible());
        EXPECT_TRUE(page->modeButton()->isVisible());
        // The purifier's answer; the main control screen then refreshes the page.
        ASSERT_TRUE(waitFor([&] { return placed.unit->purifierStatus()->purifyMode() == c.mode; }));
        page->updateViewStatus();
        EXPECT_EQ(page->mode(), c.mode);
        EXPECT_EQ(page->modeButton()->imageForState(Control::Normal).name(), c.picture);
        EXPECT_EQ(page->windButton()->isEnabled(), c.windEnabled);
    }
    // Sleep shows mute whatever wind the purifier reports. The answer to the last mode command may
    // still be on its way when the report is sent (the unit takes its mode as the command goes):
    // the report is taken once the unit holds its wind.
    report(placed, [](auto& d) {
        d[11] = 2;
        d[13] = 0;
    });
    // Wind byte 0 reads back as High, so a unit at High has taken this report, and the page still
    // has to show Mute.
    ASSERT_TRUE(waitFor([&] { return placed.unit->purifierStatus()->purifyWind() == AirPurifierViewController::High; }));
    page->updateViewStatus();
    EXPECT_EQ(page->mode(), AirPurifierViewController::Sleep);
    EXPECT_EQ(page->wind(), AirPurifierViewController::Mute);
    EXPECT_EQ(page->windButton()->imageForState(Control::Normal).name(), "purifier_jingyin_button");
    EXPECT_FALSE(page->windButton()->isEnabled());
}

TEST_F(AirPurifierViewControllerTest, EachWindGoesOutOn22100aAndTheShownOneSendsNothing)
{
    const int shown = page->wind();
    const int shows = indicator.shows.load();
    // The shown wind is middle, from SetUp. Choosing it again closes the list without a command
    // and without the wait indicator.
    EXPECT_TRUE(choose(page->windButton(), page->windButtonFor(shown), 0).empty());
    EXPECT_EQ(indicator.shows.load(), shows);
    EXPECT_FALSE(page->windListView()->isVisible());

    const struct {
        int wind;
        const char* picture;
    } cases[] = {{AirPurifierViewController::High, "purifier_gaofeng_button"},
                 {AirPurifierViewController::Middle, "purifier_zhongfeng_button"},
                 {AirPurifierViewController::Low, "purifier_difeng_button"},
                 {AirPurifierViewController::Mute, "purifier_jingyin_button"},
                 {AirPurifierViewController::AutoWind, "purifier_zidong_button"}};
    for (const auto& c : cases) {
        // Choosing the shown wind sends nothing, so waiting for a command would fail. In this
        // order no case is skipped: the page starts at Middle, moves to High first, and Middle is
        // then a change again.
        if (c.wind == page->wind())
            continue;
        SCOPED_TRACE(c.picture);
        // Tapped step by step instead of through choose(), because the open list is examined
        // between the two taps.
        UserInput::tap(page->windButton());
        EXPECT_TRUE(page->windButtonFor(c.wind)->isVisible());
        EXPECT_TRUE(page->windButtonFor(page->wind())->isSelected());
        EXPECT_EQ(page->windButtons().size(), 5);
        auto expected = placed.sim->statusData();
        // Unlike the mode, the wind constant goes into its byte unchanged.
        expected[13] = uint8_t(c.wind);
        const size_t before = placed.sim->receivedMessages().size();
        UserInput::tap(page->windButtonFor(c.wind));
        const auto sent = waitForCommands(*placed.sim, before, 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].frame, purifierSettingsFrame(expected));
        ASSERT_TRUE(waitFor([&] { return placed.unit->purifierStatus()->purifyWind() == c.wind; }));
        page->updateViewStatus();
        EXPECT_EQ(page->windButton()->imageForState(Control::Normal).name(), c.picture);
    }
}

TEST_F(AirPurifierViewControllerTest, AChoiceTheRunnerCannotIssueClosesTheWait)
{
    // With no current group the command cannot be issued, so no answer will come to end the wait.
    manager->setCurrentGroupIndex(-1);
    const size_t before = placed.sim->receivedMessages().size();
    UserInput::tap(page->modeButton());
    // Picks a mode that is not the shown one, so the tap is a real change; from SetUp's Fresh it
    // takes AirClean.
    UserInput::tap(page->modeButtonFor(page->mode() == AirPurifierViewController::Fresh ? AirPurifierViewController::AirClean
                                                                                       : AirPurifierViewController::Fresh));
    EXPECT_EQ(indicator.shows.load(), 1);
    // The indicator has to be taken down even though nothing was sent; otherwise the user would be
    // left waiting.
    ASSERT_TRUE(waitFor([&] { return indicator.hides.load() == 1; }));
    EXPECT_TRUE(commandsOf(*placed.sim, before).empty());
}

TEST_F(AirPurifierViewControllerTest, ATapBesideTheListsClosesThem)
{
    UserInput::tap(page->modeButton());
    ASSERT_TRUE(page->modeListView()->isVisible());
    // The open list takes the place of its button, so closing it has to bring the button back.
    EXPECT_FALSE(page->modeButton()->isVisible());
    UserInput::tap(UserInput::pointIn(page->view(), {160, 120}));
    EXPECT_FALSE(page->modeListView()->isVisible());
    EXPECT_TRUE(page->modeButton()->isVisible());
}

TEST_F(AirPurifierViewControllerTest, TheAirQualityShowsItsLevel)
{
    // The level is the reported byte plus one, and it also ends both picture names: byte 2 gives
    // level 3 and "purifier_jinghua_3".
    const struct {
        uint8_t byte;
        int level;
        const char* text;
    } cases[] = {{0, 1, "空气质量优"}, {1, 2, "空气质量良"}, {2, 3, "空气质量一般"}, {3, 4, "空气质量差"}, {4, 5, "空气质量很差"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Changes byte 2 alone, so the other settings stay as they were reported.
        report(placed, [&](auto& d) { d[2] = c.byte; });
        page->updateViewStatus();
        EXPECT_EQ(page->level(), c.level);
        EXPECT_EQ(page->qualityLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(page->qualityIcon()->image().name(), QString("purifier_jinghua_%1").arg(c.level));
        EXPECT_EQ(page->qualityBackground()->image().name(), QString("purifier_background_%1").arg(c.level));
    }
}

TEST_F(AirPurifierViewControllerTest, AFilterAlertFlashesOnOneTimerUntilItClears)
{
    // Set before the alert is reported, so that the timer starts with the shortened interval that
    // filterFlash() returns below.
    ControlTimings::setScaleForTests(0.2);
    // Bit 0x10 is the filter alert; the OR leaves the 0x01 from SetUp in place.
    report(placed, [](auto& d) { d[17] = uint8_t(d[17] | 0x10); });
    ASSERT_TRUE(placed.unit->purifierStatus()->purifyFilterAlert());
    page->updateViewStatus();
    Timer* timer = page->filterTimer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), ControlTimings::filterFlash());
    EXPECT_TRUE(timer->repeats());
    // Further refreshes during an alert have to keep the running timer. A new one each time would
    // restart the flashing or leave several timers working on one icon.
    for (int i = 0; i < 3; ++i) {
        page->updateViewStatus();
        EXPECT_EQ(page->filterTimer(), timer);
    }
    EXPECT_TRUE(page->filterLabel()->isVisible());
    // Hidden and then visible again makes a full flash. Only the icon blinks; the label stays.
    ASSERT_TRUE(waitFor([&] { return !page->filterIcon()->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return page->filterIcon()->isVisible(); }));
    EXPECT_TRUE(page->filterLabel()->isVisible());

    // Clears the alert bit alone: 0x11 becomes 0x01. The cast is needed because the operators work
    // in int.
    report(placed, [](auto& d) { d[17] = uint8_t(d[17] & ~0x10); });
    page->updateViewStatus();
    // When the alert clears, the timer has to go too, or a later tick could show the icon again.
    EXPECT_EQ(page->filterTimer(), nullptr);
    EXPECT_FALSE(page->filterIcon()->isVisible());
    EXPECT_FALSE(page->filterLabel()->isVisible());
}

TEST_F(AirPurifierViewControllerTest, ItsTextsFitInEveryLanguage)
{
    // Brings up the filter notice and the level 5 quality text, so that both are on the page when
    // it is measured.
    report(placed, [](auto& d) {
        d[17] = uint8_t(d[17] | 0x10);
        d[2] = 4;
    });
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            // Refreshes the page before handing over the window, so its texts are up to date when
            // they are measured.
            page->updateViewStatus();
            return Window::mainWindow();
        },
        {}, "purifierPage"));
    // The first pass ran with the lists closed, so the open mode list is measured separately.
    UserInput::tap(page->modeButton());
    EXPECT_TRUE(textFits(Window::mainWindow()));
    saveScreenshot(Window::mainWindow(), "purifierPage_modeList");
}
