/*
 * Drives the switches with simulated touches and direct calls, and compares the state, the drawn
 * knob position and the events sent. The fixture puts one 80 by 30 switch in the main window and
 * records its events in a vector, which the table tests clear after setting the start state. Knob
 * positions run from 0 (off) to 1 (on) and are turned into window points before a touch is sent.
 */
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "shell/FromVXSwitch.h"
#include "shell/VXSwitchSleep.h"
#include "shell/VxSwitchOnOff.h"
#include "shell/XUIAlertView.h"

#include "kit/AlertView.h"
#include "kit/Label.h"
#include "kit/View.h"
#include "kit/Window.h"

#include <QLocale>
#include <QTest>

#include <string>
#include <vector>

namespace {
class VXSwitchTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        sw = new VxSwitchOnOff(QRectF(100, 100, 80, 30));
        Window::mainWindow()->addSubview(sw);
        sw->addTarget(Control::ValueChanged, [this](Control*) { events.push_back("valueChanged"); });
        sw->addTarget(Control::TouchUpInside, [this](Control*) { events.push_back("touchUpInside"); });
    }
    // The x of a knob position (0..1) in the switch's coordinates.
    double xAt(double percent) const { return sw->knobWidth() / 2 + percent * (80 - sw->knobWidth()); }
    // The window point over a knob position, on the switch's middle line.
    QPointF at(double percent) const { return UserInput::pointIn(sw, {xAt(percent), 15}); }

    VxSwitchOnOff* sw = nullptr;
    // Events in the order sent; comparing the whole vector also catches a missing, repeated or
    // swapped event.
    std::vector<std::string> events;
};

TEST_F(VXSwitchTest, TapFlipsWithAnAnimationAndTwoEvents)
{
    EXPECT_FALSE(sw->isOn());
    UserInput::tap(UserInput::pointIn(sw, {10, 15}));
    // The state flips with the release and the drawing follows: isOn() is true here already, while
    // drawnPosition() reaches 1.0 when the animation ends.
    EXPECT_TRUE(sw->isOn());
    EXPECT_TRUE(sw->isAnimating());
    EXPECT_EQ(events, (std::vector<std::string>{"valueChanged", "touchUpInside"}));
    EXPECT_LT(sw->drawnPosition(), 1.0);  // the knob is still on its way
    QTRY_VERIFY(!sw->isAnimating());
    EXPECT_EQ(sw->drawnPosition(), 1.0);
}

TEST_F(VXSwitchTest, DragTable)
{
    struct Case {
        const char* name;
        bool startOn;
        std::vector<double> path;
        bool endsOn;
    };
    // A drag that doesn't go past the middle acts like a tap, so stopping at 40% or exactly 50%
    // flips the switch. Once the knob has been past the middle, the side it ends on decides, and a
    // release exactly on the middle gives the start state back: 0, 0.6, 0.5 ends off and 1, 0.4,
    // 0.5 ends on.
    const Case cases[] = {
        {"off to 40% flips", false, {0, 0.2, 0.4}, true},
        {"off to 60% then back to 40% stays off", false, {0, 0.6, 0.4}, false},
        {"off across the middle back to it keeps off", false, {0, 0.6, 0.5}, false},
        {"on across the middle back to it keeps on", true, {1, 0.4, 0.5}, true},
        {"off only to the middle flips", false, {0, 0.5}, true},
        {"off all the way on", false, {0, 0.7, 1.0}, true},
        {"on dragged to 20% turns off", true, {1, 0.6, 0.2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sw->defaultStatusWithOn(c.startOn);
        events.clear();
        UserInput::press(at(c.path.front()));
        for (size_t i = 1; i < c.path.size(); ++i)
            UserInput::move(at(c.path[i]));
        UserInput::release(at(c.path.back()));
        EXPECT_EQ(sw->isOn(), c.endsOn);
        EXPECT_EQ(sw->percent(), c.endsOn ? 1.0 : 0.0);
        // Both events come even when the drag ends in the state it began with, so a ValueChanged
        // handler can't take the event as proof of a change.
        EXPECT_EQ(events, (std::vector<std::string>{"valueChanged", "touchUpInside"}));
    }
}

TEST_F(VXSwitchTest, SettingWithAndWithoutEvents)
{
    struct Case {
        const char* name;
        bool startOn;
        int call;  // 0 setOn, 1 setOn animated, 2 defaultStatusWithOn
        bool value;
        std::vector<std::string> expected;
    };
    // The plain setOn sends ValueChanged even for an unchanged state. The animated one skips an
    // unchanged state and otherwise sends TouchUpInside too, as a tap does. defaultStatusWithOn is
    // the silent way.
    const Case cases[] = {
        {"setOn on an on switch sends again", true, 0, true, {"valueChanged"}},
        {"setOn off", true, 0, false, {"valueChanged"}},
        {"animated to the same state sends nothing", true, 1, true, {}},
        {"animated change sends both", false, 1, true, {"valueChanged", "touchUpInside"}},
        {"set without event: on", false, 2, true, {}},
        {"set without event: same", true, 2, true, {}},
        {"set without event: off", true, 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sw->defaultStatusWithOn(c.startOn);
        events.clear();
        if (c.call == 0)
            sw->setOn(c.value);
        else if (c.call == 1)
            sw->setOn(c.value, true);
        else
            sw->defaultStatusWithOn(c.value);
        EXPECT_EQ(sw->isOn(), c.value);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(VXSwitchTest, KnobSnapsToAnEndWithinThreePoints)
{
    // The knob travels 80 - 31 = 49 points, so 2.5 / 49 is about 0.051, inside the three-point
    // snap. Without the snap the drawn positions would be near 0.051 and 0.949 instead of exactly
    // 0 and 1.
    const double travel = 80 - sw->knobWidth();
    sw->defaultStatusWithOn(false);
    UserInput::press(at(0));
    UserInput::move(at(2.5 / travel));
    EXPECT_EQ(sw->drawnPosition(), 0.0);
    UserInput::move(at(1 - 2.5 / travel));
    EXPECT_EQ(sw->drawnPosition(), 1.0);
    UserInput::move(at(0.5));
    EXPECT_DOUBLE_EQ(sw->drawnPosition(), 0.5);
    UserInput::release(at(0.5));
}

TEST_F(VXSwitchTest, HandlerThatShowsAnAlertDoesNotSwitchTwice)
{
    int changes = 0;
    // The handler runs while the switch is still busy with the drag, and the alert cancels that
    // touch. The cancel must not count as a second end of the drag: one change, and the switch
    // stays on.
    sw->addTarget(Control::ValueChanged, [&](Control*) {
        ++changes;
        auto* alert = new XUIAlertView("Sure?", QString(), nullptr, "OK");
        alert->show();  // the platform cancels the touch in progress
    });
    UserInput::drag(UserInput::pointIn(sw, {10, 15}), UserInput::pointIn(sw, {70, 15}), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(sw->isOn());
    if (XUIAlertView* onShow = XUIAlertView::getAlertOnshow())
        onShow->dismissWithNoneClicked();
}

TEST_F(VXSwitchTest, SkinsSetTheirSizes)
{
    EXPECT_EQ(sw->drawHeight(), 31);
    EXPECT_EQ(sw->knobWidth(), 31);
    EXPECT_EQ(sw->endcapWidth(), 1);
    EXPECT_TRUE(sw->useImage());
    EXPECT_FALSE(sw->onImage().isNull());
    VXSwitchSleep sleep(QRectF(0, 0, 70, 20));
    EXPECT_EQ(sleep.drawHeight(), 19);
    EXPECT_EQ(sleep.knobWidth(), 26);
    std::unique_ptr<VxSwitchOnOff> loaded(VxSwitchOnOff::fromInterfaceFile(QRectF(0, 0, 80, 30)));
    int loadedEvents = 0;
    loaded->addTarget(Control::ValueChanged, [&](Control*) { ++loadedEvents; });
    EXPECT_TRUE(loaded->isOn());
    loaded->setOn(false);
    EXPECT_EQ(loadedEvents, 0);  // silent until its first defaultStatusWithOn
    loaded->defaultStatusWithOn(true);
    loaded->setOn(false);
    EXPECT_EQ(loadedEvents, 1);
}

TEST_F(VXSwitchTest, JapaneseShowsLabelMarks)
{
    // The marks are chosen when a switch is built, so the Japanese locale has to be in force just
    // for the two constructors. It is set back before the checks, since a failing ASSERT leaves
    // the test at once.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    VxSwitchOnOff onOff(QRectF(0, 0, 80, 30));
    FromVXSwitch from(QRectF(0, 0, 70, 20));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(onOff.useImage());
    ASSERT_NE(onOff.onText(), nullptr);
    EXPECT_EQ(onOff.onText()->text(), "ON");
    EXPECT_EQ(from.offText()->text(), "OFF");
    EXPECT_EQ(from.offText()->font().pixelSize(), 10);
}

TEST_F(VXSwitchTest, SkinsOnScreen)
{
    setLanguage("zh-Hans");
    auto* board = new View(QRectF(0, 20, 320, 200));
    board->setBackgroundColor(QColor(23, 32, 44));
    Window::mainWindow()->addSubview(board);
    auto* a = new VxSwitchOnOff(QRectF(20, 20, 80, 30), board);
    auto* b = new VxSwitchOnOff(QRectF(120, 20, 80, 30), board);
    auto* c = new VXSwitchSleep(QRectF(20, 80, 70, 20), board);
    auto* d = new FromVXSwitch(QRectF(120, 80, 70, 20), board);
    a->defaultStatusWithOn(false);
    b->defaultStatusWithOn(true);
    c->defaultStatusWithOn(false);
    d->defaultStatusWithOn(true);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* e = new VxSwitchOnOff(QRectF(20, 140, 80, 30), board);
    auto* f = new VxSwitchOnOff(QRectF(120, 140, 80, 30), board);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    e->defaultStatusWithOn(false);
    f->defaultStatusWithOn(true);
    saveScreenshot(board, "vxswitch_skins");
    EXPECT_EQ(sw->knobRect().left(), -1);
}
}  // namespace
