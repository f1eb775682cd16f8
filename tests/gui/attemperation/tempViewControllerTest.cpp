// The temperature panel as a user meets it: the slider dragged with a finger on the window, what
// reaches the unit stand-in byte for byte, the confirmation while a sleep curve runs, the digit
// pictures, the energy-saving level and the community temperature.
#include "ControlPageFixture.h"

#include "DrawnScreen.h"

#include "PageParts.h"
#include "ControlTimings.h"
#include "OutlineEffect.h"
#include "hideListViewDelegate.h"
#include "tempViewController.h"

#include "SleepCurveManagerLink.h"
#include "shell/GifPlayManagerView.h"

#include "util/NotificationCenter.h"

#include "ReplyGate.h"
#include "network/Message.h"
#include "basic/AirconMng.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include <QTimer>

using namespace controlpage;

namespace {

class ListCloser : public hideListViewDelegate {
public:
    void hideListView() override { ++closed; }
    int closed = 0;
};

}  // namespace

class tempViewControllerTest : public ControlPageTest {
protected:
    void TearDown() override
    {
        ControlTimings::setScaleForTests(1.0);
        ControlPageTest::TearDown();
    }

    // The panel as the powered-on page holds it; the slider stays up unless a test shortens the
    // intervals.
    tempViewController* showPanel(unsigned layout = 0)
    {
        panel = new tempViewController(16, 1);
        panel->setIndicatorDelegate(&indicator);
        panel->setHideListViewDelegate(&lists);
        show(panel);
        panel->updateTemperature(layout);
        return panel;
    }

    // A finger drags the slider's thumb to the value and lifts; returns the commands that then
    // reach the unit.
    void dragSliderTo(double value)
    {
        Slider* slider = panel->adjustSlider();
        ASSERT_TRUE(UserInput::isReachable(slider));
        UserInput::drag(UserInput::pointIn(slider, slider->pointForValue(slider->value())),
                        UserInput::pointIn(slider, slider->pointForValue(value)));
    }

    static void coolAt(UnitStandIn::StatusData& d, int celsius)
    {
        d[17] = uint8_t(d[17] | 0x01);
        d[11] = 1;
        setTemperatureOf(d, celsius);
    }

    RecordingIndicator indicator;
    ListCloser lists;
    QPointer<tempViewController> panel;
};

TEST_F(tempViewControllerTest, ReleasingTheSliderSendsItsWholeValueOnce)
{
    auto placed = placeUnits({kAcType, kAcType});
    for (auto& p : placed)
        report(p, [](auto& d) { coolAt(d, 26); });
    showPanel();
    ASSERT_TRUE(panel->adjustSlider()->isVisible());
    ASSERT_TRUE(panel->adjustSlider()->isEnabled());
    const size_t before = placed[0].sim->receivedMessages().size();
    const size_t beforeSecond = placed[1].sim->receivedMessages().size();

    dragSliderTo(21.6);
    EXPECT_EQ(int(panel->adjustSlider()->value()), 21);
    EXPECT_EQ(panel->currentTemp(), 21);
    EXPECT_EQ(panel->temperatureLabel()->text(), text("label.setting_temperature"));
    EXPECT_EQ(lists.closed, 1);
    EXPECT_EQ(indicator.shows.load(), 1);
    const auto sent = waitForCommands(*placed[0].sim, before, 1);
    ASSERT_EQ(sent.size(), 1u);
    auto expected = placed[0].sim->statusData();
    setTemperatureOf(expected, 21);
    // One command that states every setting, the new temperature at its place ("20e002").
    EXPECT_EQ(sent[0].frame, acSettingsFrame(expected));
    // Group control: the other unit of the group gets the same command, serial number and all.
    const auto second = waitForCommands(*placed[1].sim, beforeSecond, 1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].sn, sent[0].sn);
    ASSERT_TRUE(waitFor([&] { return placed[0].unit->getSTemp() == 21; }));

    // Released on the unit's own temperature: nothing goes out.
    panel->updateTemperature(0);
    const size_t after = placed[0].sim->receivedMessages().size();
    dragSliderTo(21.2);
    commandsDelivered(placed[0]);
    EXPECT_TRUE(commandsOf(*placed[0].sim, after).empty());
    EXPECT_EQ(indicator.shows.load(), 1);
    EXPECT_TRUE(panel->hideSliderTimer());
}

TEST_F(tempViewControllerTest, WhileACurveRunsTheUserIsAskedFirst)
{
    cloudstandin::SleepLineOperations sleepLines(standin, accounts);
    SleepCurveManagerLink::install(*manager);
    User::getLoginUser()->setControlSingel(true);
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { coolAt(d, 24); });
    showPanel();

    // Refused: nothing is sent and the unit's own temperature is drawn again.
    placed[0].unit->setBExecCurve(true);
    size_t before = placed[0].sim->receivedMessages().size();
    dragSliderTo(27.2);
    AlertView* alert = AlertView::visibleAlerts().value(0);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), tempViewController::kConfirmationTag);
    EXPECT_EQ(alert->title(), text("tishi"));
    EXPECT_EQ(alert->message(), text("cancelNowRunSleep"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), text("yesText"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), text("noText"));
    UserInput::tap(alert->buttonAtIndex(1));
    commandsDelivered(placed[0]);
    EXPECT_TRUE(commandsOf(*placed[0].sim, before).empty());
    EXPECT_EQ(panel->currentTemp(), 24);
    EXPECT_EQ(indicator.shows.load(), 0);

    // Confirmed: the curve is stopped on the service and the unit gets its command.
    sleepLines.setRunning(kAccount, placed[0].unit->WiFiMac(), "curve1");
    std::atomic<int> cancelled{0};
    NotificationCenter::defaultCenter().addObserver(AirconMng::kCancelCurve, &cancelled, [&](const Notification& n) {
        if (n.text(AirconMng::kUnexecCurveKey) == "1")
            cancelled.fetch_add(1);
    });
    before = placed[0].sim->receivedMessages().size();
    dragSliderTo(27.2);
    alert = AlertView::visibleAlerts().value(0);
    ASSERT_TRUE(alert);
    UserInput::tap(alert->buttonAtIndex(0));
    EXPECT_EQ(indicator.shows.load(), 1);
    const auto sent = waitForCommands(*placed[0].sim, before, 1);
    ASSERT_TRUE(waitFor([&] { return cancelled.load() == 1; }));
    NotificationCenter::defaultCenter().removeObserversOf(&cancelled);
    ASSERT_EQ(sent.size(), 1u);
    auto expected = placed[0].sim->statusData();
    setTemperatureOf(expected, 27);
    EXPECT_EQ(sent[0].frame, acSettingsFrame(expected));
    const auto unexec = requestsTo(cloudstandin::SleepLineOperations::kUnexecPath);
    ASSERT_EQ(unexec.size(), 1u);
    EXPECT_EQ(unexec[0].field("mac"), placed[0].unit->WiFiMac());
}

TEST_F(tempViewControllerTest, ACommandTheRunnerCannotIssueRedrawsTheUnitsTemperatureAndEndsTheWait)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { coolAt(d, 25); });
    User::getLoginUser()->setUserType(User::kMemberType);
    User::getLoginUser()->setOperRights("20e001");
    showPanel();
    const size_t before = placed[0].sim->receivedMessages().size();
    dragSliderTo(19.1);
    EXPECT_EQ(indicator.shows.load(), 1);
    ASSERT_TRUE(waitFor([&] { return indicator.hides.load() == 1; }));
    EXPECT_EQ(panel->currentTemp(), 25);
    EXPECT_EQ(int(panel->adjustSlider()->value()), 25);
    EXPECT_TRUE(commandsOf(*placed[0].sim, before).empty());
}

TEST_F(tempViewControllerTest, TheSliderHidesAfterItsRestButNotUnderTheFinger)
{
    ControlTimings::setScaleForTests(0.05);
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) {
        d[11] = 2;  // heat
        setTemperatureOf(d, 18);
        d[0] = 0;
        d[1] = 23;
    });
    showPanel();
    EXPECT_EQ(panel->temperatureLabel()->text(), text("label.setting_temperature"));
    EXPECT_EQ(panel->pngLeftTempNum()->image().name(), "air_Nornum_1.png");
    EXPECT_EQ(panel->pngRightTempNum()->image().name(), "air_Nornum_8.png");
    ASSERT_TRUE(waitFor([&] { return !panel->adjustSlider()->isVisible(); }));
    // The room temperature takes its place.
    EXPECT_EQ(panel->temperatureLabel()->text(), text("label.indoor_temperature"));
    EXPECT_EQ(panel->pngLeftTempNum()->image().name(), "air_Nornum_2.png");
    EXPECT_EQ(panel->pngRightTempNum()->image().name(), "air_Nornum_3.png");

    // A tap brings it up again; a finger that holds the thumb keeps it up past its rest.
    UserInput::tap(UserInput::pointIn(panel->view(), {60, 60}));
    ASSERT_TRUE(panel->adjustSlider()->isVisible());
    EXPECT_EQ(panel->temperatureLabel()->text(), text("label.setting_temperature"));
    Slider* slider = panel->adjustSlider();
    const QPointF thumb = UserInput::pointIn(slider, slider->pointForValue(slider->value()));
    UserInput::press(thumb);
    UserInput::move(thumb + QPointF(12, 0));
    EXPECT_FALSE(panel->canHiddenSlider());
    // The rest the tap started would end before a rest twice as long started now.
    auto restOver = std::make_shared<bool>(false);
    QTimer::singleShot(ControlTimings::sliderHide() * 2, [restOver] { *restOver = true; });
    ASSERT_TRUE(waitFor([&] { return *restOver; }));
    EXPECT_TRUE(slider->isVisible());
    UserInput::release(thumb + QPointF(12, 0));
    EXPECT_TRUE(panel->canHiddenSlider());
    ASSERT_TRUE(waitFor([&] { return !slider->isVisible(); }));
}

TEST_F(tempViewControllerTest, AirAndCloudModeAndTheDesktopUnitLockTheSlider)
{
    struct Case {
        const char* name;
        const char* type;
        uint8_t mode;  // the report's mode byte
        unsigned layout;
        bool tapShowsSlider;
    };
    const Case cases[] = {
        {"air", kAcType, 3, 0, false},
        {"cloud", kAcType, 0x30, 0, true},
        {"desktop", kDesktopType, 1, 1, false},
    };
    auto placed = placeUnits({kAcType, kDesktopType});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed& unit = placed[c.type == std::string(kAcType) ? 0 : 1];
        manager->setFocusedItemWith(c.type == std::string(kAcType) ? 0 : 1, false);
        report(unit, [&](auto& d) {
            d[11] = c.mode;
            setTemperatureOf(d, 20);
        });
        showPanel(c.layout);
        EXPECT_FALSE(panel->adjustSlider()->isEnabled());
        panel->setTemperatureCtrlHidden(true);
        UserInput::tap(UserInput::pointIn(panel->view(), {60, 60}));
        EXPECT_EQ(panel->adjustSlider()->isVisible(), c.tapShowsSlider);
        EXPECT_EQ(lists.closed > 0, true);
        Window::mainWindow()->setRootViewController(nullptr);
        delete host.data();
    }
}

TEST_F(tempViewControllerTest, CoolModeAnimatesTheDigitsToTheirLastFrame)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { coolAt(d, 27); });
    showPanel();
    GifPlayManagerView* tens = panel->gifLeftTempNum();
    GifPlayManagerView* units = panel->gifRightTempNum();
    ASSERT_TRUE(tens && units);
    EXPECT_FALSE(panel->pngLeftTempNum()->isVisible());
    EXPECT_EQ(tens->frame(), panel->pngLeftTempNum()->frame());
    EXPECT_GT(tens->count(), 1u);
    ASSERT_TRUE(waitFor([&] { return !tens->isTicking() && !units->isTicking(); }));
    EXPECT_EQ(tens->index(), tens->count() - 1);
    EXPECT_FALSE(tens->currentImage().isNull());

    // A new drawing replaces the animated digits; heat mode draws still pictures.
    report(placed[0], [](auto& d) { d[11] = 2; });
    panel->updateTemperature(0);
    EXPECT_EQ(panel->gifLeftTempNum(), nullptr);
    EXPECT_TRUE(panel->pngLeftTempNum()->isVisible());
    EXPECT_EQ(panel->pngRightTempNum()->image().name(), "air_Nornum_7.png");
}

// The cooling digits stand on the panel's own ground like the heating ones (no black boxes), and
// the energy-saving leaf beside them shows where it reaches under the digits.
TEST_F(tempViewControllerTest, CoolingDigitsShowThePanelThroughTheirGroundAndTheLeafBesideThem)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) {
        d[17] = uint8_t(d[17] | 0x01);
        d[11] = 2;
        setTemperatureOf(d, 26);
    });
    showPanel();
    // The blue of the page the panel lies on.
    panel->view()->setBackgroundColor(QColor(40, 110, 220));
    const QRectF left = UserInput::frameInWindow(panel->pngLeftTempNum());
    const QRectF right = UserInput::frameInWindow(panel->pngRightTempNum());
    const QImage heating = Window::mainWindow()->grab().toImage();

    report(placed[0], [](auto& d) { d[11] = 1; });
    panel->updateTemperature(0);
    ASSERT_TRUE(panel->gifLeftTempNum() && panel->gifRightTempNum());
    ASSERT_TRUE(waitFor([&] { return !panel->gifLeftTempNum()->isTicking() && !panel->gifRightTempNum()->isTicking(); }));
    ASSERT_TRUE(panel->energySavingView() && panel->energySavingView()->isVisible());
    settle();
    const QImage cooling = Window::mainWindow()->grab().toImage();
    saveScreenshot(Window::mainWindow(), "control_cooling_digits");
    const double scale = cooling.devicePixelRatio();
    const auto at = [scale](const QImage& image, double x, double y) {
        return image.pixelColor(int(x * scale), int(y * scale));
    };
    // Where no digit is drawn, the ground is the one the heating digits stand on.
    for (const QRectF& box : {left, right})
        for (const QPointF& corner : {box.topLeft() + QPointF(2, 2), box.topRight() + QPointF(-3, 2), box.bottomLeft() + QPointF(2, -3)})
            EXPECT_EQ(at(cooling, corner.x(), corner.y()), at(heating, corner.x(), corner.y())) << corner.x() << "," << corner.y();
    // The green leaf shows inside the right digit's box.
    const QRectF leafInBox = UserInput::frameInWindow(panel->energySavingView()).intersected(right);
    ASSERT_FALSE(leafInBox.isEmpty());
    int green = 0;
    for (double y = leafInBox.top(); y < leafInBox.bottom(); y += 1)
        for (double x = leafInBox.left(); x < leafInBox.right(); x += 1) {
            const QColor c = at(cooling, x, y);
            green += c.green() > c.red() + 40 && c.green() > c.blue() + 20;
        }
    EXPECT_GT(green, 10);
}

// The cooling digits fade in as white ink growing out of the panel's ground: every frame drawn,
// the first one too (which a page turn slides in as it stands), is free of the dots of colour
// and of lightness into which the pictures' few colours break the fade's greys.
TEST_F(tempViewControllerTest, TheCoolingDigitsFadeInWithoutSpeckles)
{
    auto placed = placeUnits({kAcType});
    // No energy-saving leaf over the digits at the temperatures below.
    report(placed[0], [](auto& d) { coolAt(d, 24); });
    showPanel();
    ASSERT_TRUE(waitFor([&] { return !panel->gifLeftTempNum()->isTicking() && !panel->gifRightTempNum()->isTicking(); }));
    // A ground of the digits' outline colour, on which the outline does not show: what is left
    // is the digits' white ink.
    auto* outline = qobject_cast<OutlineEffect*>(panel->gifRightTempNum()->graphicsEffect());
    ASSERT_TRUE(outline);
    const QColor ground = outline->colour().toRgb();
    panel->view()->setBackgroundColor(QColor(ground.red(), ground.green(), ground.blue()));

    // The share of white a pixel shows over the ground, by channel.
    auto shares = [&](const QColor& c) {
        return std::array<double, 3>{(c.red() - ground.red()) / double(255 - ground.red()),
                                     (c.green() - ground.green()) / double(255 - ground.green()),
                                     (c.blue() - ground.blue()) / double(255 - ground.blue())};
    };
    auto white = [&](const QColor& c) {
        const auto s = shares(c);
        return (s[0] + s[1] + s[2]) / 3;
    };
    // Pixels that are no white ink over the ground (a hue of their own), and dots lighter or
    // darker than all four neighbours (a dither's grain).
    auto speckles = [&](const QImage& picture) {
        const double scale = picture.devicePixelRatio();
        int found = 0;
        for (const QRectF& digit : {UserInput::frameInWindow(panel->pngLeftTempNum()), UserInput::frameInWindow(panel->pngRightTempNum())})
            for (int y = int(digit.top() * scale) + 1; y < int(digit.bottom() * scale) - 1; ++y)
                for (int x = int(digit.left() * scale) + 1; x < int(digit.right() * scale) - 1; ++x) {
                    const auto s = shares(picture.pixelColor(x, y));
                    const bool hued = *std::max_element(s.begin(), s.end()) - *std::min_element(s.begin(), s.end()) > 0.15;
                    const double here = white(picture.pixelColor(x, y));
                    double lighter = 1;
                    double darker = 1;
                    for (const QPoint& next : {QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1)}) {
                        const double there = white(picture.pixelColor(next));
                        lighter = std::min(lighter, here - there);
                        darker = std::min(darker, there - here);
                    }
                    const bool grain = lighter > 0.12 || darker > 0.12;
                    found += hued || grain;
                }
        return found;
    };

    // Each new temperature draws its digits anew (every digit in turn): the first frame as
    // drawn at once, then each frame the event loop shows until the last.
    for (int temperature = 16; temperature <= 25; ++temperature) {
        SCOPED_TRACE(temperature);
        report(placed[0], [&](auto& d) { coolAt(d, temperature); });
        panel->updateTemperature(0);
        ASSERT_TRUE(panel->gifLeftTempNum() && panel->gifRightTempNum());
        ASSERT_LT(panel->gifRightTempNum()->index(), panel->gifRightTempNum()->count() - 1);
        int pictures = 0;
        do {
            ++pictures;
            EXPECT_EQ(speckles(Window::mainWindow()->grab().toImage()), 0)
                << "picture " << pictures << ", frame " << panel->gifRightTempNum()->index();
            settle();
        } while (panel->gifLeftTempNum()->isTicking() || panel->gifRightTempNum()->isTicking());
        EXPECT_EQ(speckles(Window::mainWindow()->grab().toImage()), 0);
    }
}

// The room temperature, its caption and its digits white, reads on the palest frames of the
// mode clips (the cloud sky, the heating glow) as on their dark ones: the letters and the digits
// stand out of the ground around them, still and animated.
TEST_F(tempViewControllerTest, TheRoomTemperatureReadsOnThePaleFramesOfTheClips)
{
    auto placed = placeUnits({kAcType});
    struct Case {
        uint8_t mode;
        QColor ground;
    };
    for (const Case& c : {Case{2, QColor(255, 214, 140)}, Case{0, QColor(240, 245, 255)}, Case{1, QColor(240, 245, 255)}}) {
        SCOPED_TRACE(c.mode);
        report(placed[0], [&](auto& d) {
            d[17] = uint8_t(d[17] | 0x01);
            d[11] = c.mode;
            setTemperatureOf(d, 23);
        });
        showPanel();
        panel->view()->setBackgroundColor(c.ground);
        panel->setTemperatureCtrlHidden(true);
        if (GifPlayManagerView* units = panel->gifRightTempNum()) {
            ASSERT_TRUE(waitFor([&] { return !units->isTicking() && !panel->gifLeftTempNum()->isTicking(); }));
        }
        settle();
        ASSERT_EQ(panel->temperatureLabel()->text(), PageParts::text("label.indoor_temperature"));
        saveScreenshot(Window::mainWindow(), QString("control_room_temperature_pale_%1").arg(c.mode));
        // Large text wants a contrast of 3 to its ground.
        EXPECT_GE(DrawnScreen::inkContrast(UserInput::frameInWindow(panel->temperatureLabel())), 3.0);
        for (ImageView* digit : {panel->pngLeftTempNum(), panel->pngRightTempNum()})
            EXPECT_GE(DrawnScreen::inkContrast(UserInput::frameInWindow(digit)), 3.0) << digit->objectName().toStdString();
        Window::mainWindow()->setRootViewController(nullptr);
        delete host.data();
    }
}

// The leaf and its dots stand right of the last digit's letters ("26", "27"), never over them.
TEST_F(tempViewControllerTest, TheEnergySavingLeafStandsClearOfTheLastDigit)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [&](auto& d) { coolAt(d, 26); });
    showPanel();
    // The blue of the page the panel lies on.
    panel->view()->setBackgroundColor(QColor(40, 110, 220));
    for (int temperature : {26, 27, 28, 30}) {
        SCOPED_TRACE(temperature);
        report(placed[0], [&](auto& d) { coolAt(d, temperature); });
        panel->updateTemperature(0);
        ASSERT_TRUE(panel->gifRightTempNum());
        ASSERT_TRUE(waitFor([&] { return !panel->gifLeftTempNum()->isTicking() && !panel->gifRightTempNum()->isTicking(); }));
        ASSERT_TRUE(panel->energySavingView() && panel->energySavingView()->isVisible());
        settle();
        const QImage picture = Window::mainWindow()->grab().toImage();
        const double scale = picture.devicePixelRatio();
        const QRectF digit = UserInput::frameInWindow(panel->pngRightTempNum());
        const QRectF leaf = UserInput::frameInWindow(panel->energySavingView());
        // The digit's letters are white; the leaf and its dots green.
        int lettersRight = -1;
        int leafLeft = 1 << 20;
        for (int y = int(std::min(digit.top(), leaf.top())); y < int(std::max(digit.bottom(), leaf.bottom())); ++y)
            for (int x = int(digit.left()); x < int(leaf.right()); ++x) {
                const QColor c = picture.pixelColor(int(x * scale), int(y * scale));
                if (x < digit.right() && c.red() > 200 && c.green() > 200 && c.blue() > 200)
                    lettersRight = std::max(lettersRight, x);
                if (c.green() > c.red() + 40 && c.green() > c.blue() + 20)
                    leafLeft = std::min(leafLeft, x);
            }
        ASSERT_GE(lettersRight, 0);
        EXPECT_GT(leafLeft, lettersRight + 1) << "letters end at x " << lettersRight << ", the leaf starts at x " << leafLeft;
    }
}

TEST_F(tempViewControllerTest, EconomicalSettingsShowTheirEnergySavingLevel)
{
    struct Case {
        int mode;
        int temperature;
        int level;
    };
    const Case cases[] = {{1, 25, 0}, {1, 26, 5}, {1, 28, 3}, {1, 30, 1}, {1, 32, 1}, {2, 21, 0}, {2, 20, 5},
                          {2, 18, 3}, {2, 16, 1}, {2, 12, 1}, {3, 28, 0}, {4, 16, 0}, {254, 26, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(tempViewController::energySavingLevel(c.mode, c.temperature), c.level) << c.mode << " " << c.temperature;

    auto placed = placeUnits({kAcType, kDesktopType});
    report(placed[0], [](auto& d) { coolAt(d, 28); });
    showPanel();
    ASSERT_TRUE(panel->energySavingView());
    EXPECT_TRUE(panel->energySavingView()->isVisible());
    EXPECT_EQ(panel->energySavingView()->image().name(), "energy_saving_3");
    EXPECT_EQ(panel->energySavingView()->frame(), QRectF(panel->pngRightTempNum()->frame().right() - 20,
                                                         panel->pngRightTempNum()->frame().top() + 20, 40, 40));
    report(placed[0], [](auto& d) { setTemperatureOf(d, 24); });
    panel->updateTemperature(0);
    EXPECT_FALSE(panel->energySavingView()->isVisible());

    manager->setFocusedItemWith(1, false);
    report(placed[1], [](auto& d) { coolAt(d, 27); });
    panel->updateTemperature(1);
    EXPECT_FALSE(panel->energySavingView()->isVisible());
}

TEST_F(tempViewControllerTest, TheCommunityTemperatureShowsInChineseForAnAirConditionerOnly)
{
    setLanguage("zh-Hans");
    auto placed = placeUnits({kAcType, kDesktopType});
    aroundTemps.setTemperature(placed[0].unit->WiFiMac(), "29");
    aroundTemps.setTemperature(placed[1].unit->WiFiMac(), "11");
    showPanel();
    ASSERT_TRUE(waitFor([&] { return panel->aroundTempView()->isVisible() && panel->aroundTempLabel()->text() == "29"; }));
    EXPECT_EQ(panel->aroundTempDeviceMac(), placed[0].unit->WiFiMac());
    panel->updateTemperature(0);
    NotificationCenter::defaultCenter().post(Message::kAroundTempNotification, nullptr,
                                             {{Message::kMacKey, placed[0].unit->WiFiMac()}, {Message::kTempKey, std::string("30")}});
    EXPECT_EQ(panel->aroundTempLabel()->text(), "30");
    backgroundWorkDone();
    EXPECT_EQ(requestsTo(cloudstandin::AroundTempOperation::kPath).size(), 1u);

    manager->setFocusedItemWith(1, false);
    panel->updateTemperature(1);
    EXPECT_FALSE(panel->aroundTempView()->isVisible());
    NotificationCenter::defaultCenter().post(Message::kAroundTempNotification, nullptr,
                                             {{Message::kMacKey, placed[1].unit->WiFiMac()}, {Message::kTempKey, std::string("12")}});
    EXPECT_FALSE(panel->aroundTempView()->isVisible());
    backgroundWorkDone();
    EXPECT_EQ(requestsTo(cloudstandin::AroundTempOperation::kPath).size(), 1u);

    setLanguage("en");
    manager->setFocusedItemWith(0, false);
    panel->updateTemperature(0);
    EXPECT_FALSE(panel->aroundTempView()->isVisible());
}

TEST_F(tempViewControllerTest, ALateCommunityTemperatureOfTheUnitFocusedBeforeIsNotShownForTheOneFocusedNow)
{
    setLanguage("zh-Hans");
    auto placed = placeUnits({kAcType, kAcType});
    const std::string first = placed[0].unit->WiFiMac();
    const std::string second = placed[1].unit->WiFiMac();
    aroundTemps.setTemperature(first, "29");
    aroundTemps.setTemperature(second, "24");
    // The service answers for the first unit only once the panel shows the second one's.
    auto secondShown = std::make_shared<ReplyGate>();  // shared: the handler may outlive a failed test
    const auto answer = standin.operation(cloudstandin::AroundTempOperation::kPath);
    ASSERT_TRUE(answer);
    standin.addOperation(cloudstandin::AroundTempOperation::kPath, [answer, first, secondShown](const auto& request) {
        const auto reply = answer(request);
        if (request.field("mac") == first)
            secondShown->wait();
        return reply;
    });
    showPanel();
    ASSERT_TRUE(waitFor([&] { return requestsTo(cloudstandin::AroundTempOperation::kPath).size() == 1; }));

    manager->setFocusedItemWith(1, false);
    panel->updateTemperature(0);
    ASSERT_TRUE(waitFor([&] { return panel->aroundTempView()->isVisible() && panel->aroundTempLabel()->text() == "24"; }));
    secondShown->release();
    // The first unit's answer is kept for it, and the box still shows the second unit's.
    ASSERT_TRUE(waitFor([&] {
        const auto known = manager->aroundTempDict();
        const auto found = known.find(first);
        return found != known.end() && found->second == "29";
    }));
    EXPECT_EQ(panel->aroundTempLabel()->text(), "24");
    EXPECT_TRUE(panel->aroundTempView()->isVisible());
    EXPECT_EQ(panel->aroundTempDeviceMac(), second);
}

TEST_F(tempViewControllerTest, ItsTextsFitInEveryLanguage)
{
    // Intervals far longer than the check: what it measures does not hang on the machine's speed.
    ControlTimings::setScaleForTests(1000);
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { coolAt(d, 27); });
    aroundTemps.setTemperature(placed[0].unit->WiFiMac(), "31");
    for (bool slider : {true, false}) {
        SCOPED_TRACE(slider);
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                showPanel();
                panel->setTemperatureCtrlHidden(!slider);
                if (PageParts::isChineseInterface())
                    waitFor([&] { return panel->aroundTempView()->isVisible(); });
                return Window::mainWindow();
            },
            [&] {
                Window::mainWindow()->setRootViewController(nullptr);
                delete host.data();
            },
            slider ? "temperaturePanel_set" : "temperaturePanel_room"));
    }
}
