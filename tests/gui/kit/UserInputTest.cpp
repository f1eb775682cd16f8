// The test-support input: what a user's finger and keyboard reach through the window.
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/LongPressGestureRecognizer.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

#include <QTest>

#include <string>
#include <vector>

namespace {
class UserInputTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The screen starts 20 points down the window, so a window position is its y in the screen
        // plus 20.
        screen = new View(QRectF(0, 20, 320, 548));
        Window::mainWindow()->addSubview(screen);
    }
    Button* makeButton(const QRectF& frame, QWidget* parent, const char* name)
    {
        auto* button = new Button(frame, parent);
        button->setObjectName(name);
        // The handlers keep the name as a bare pointer, so it must outlive the button; the tests
        // pass string literals. Every button writes to the same list, which thus shows who got a
        // touch and in what order.
        button->addTarget(Control::TouchUpInside, [this, name](Control*) { events.push_back(std::string(name) + " up"); });
        button->addTarget(Control::TouchUpOutside,
                          [this, name](Control*) { events.push_back(std::string(name) + " up outside"); });
        return button;
    }

    View* screen = nullptr;
    std::vector<std::string> events;
};

TEST_F(UserInputTest, PositionsAreWindowCoordinates)
{
    auto* panel = new View(QRectF(10, 30, 200, 100), screen);
    auto* button = makeButton(QRectF(20, 10, 80, 40), panel, "inner");
    // The offsets of screen, panel and button add up, plus half the button's size: x is 70 and y
    // is 80. The button's corner is then at (30, 60), which gives (35, 66) for the inner point (5,
    // 6).
    EXPECT_EQ(UserInput::centerOf(button), QPointF(10 + 20 + 40, 20 + 30 + 10 + 20));
    EXPECT_EQ(UserInput::pointIn(button, {5, 6}), QPointF(35, 66));
    EXPECT_EQ(UserInput::frameInWindow(button), QRectF(30, 60, 80, 40));
    EXPECT_EQ(UserInput::widgetAt(UserInput::centerOf(button)), button);
    EXPECT_TRUE(UserInput::isReachable(button));
}

TEST_F(UserInputTest, ATapReachesOnlyWhatIsOnTopAndShown)
{
    auto* under = makeButton(QRectF(20, 20, 100, 40), screen, "under");
    auto* hidden = makeButton(QRectF(20, 100, 100, 40), screen, "hidden");
    hidden->setHidden(true);
    auto* label = new Label(QRectF(20, 160, 100, 40), screen);  // labels let touches through
    label->setText("over");
    auto* below = makeButton(QRectF(20, 160, 100, 40), screen, "below");
    // Made last, this button would lie over the label. Lowering it puts the label on top, so the
    // tap has to pass through the label to reach it.
    below->lower();

    UserInput::tap(under);
    EXPECT_EQ(events, std::vector<std::string>{"under up"});

    // Covers y 0 to 80 of the screen, hence all of "under" (20 to 60), but neither the hidden
    // button nor the label.
    auto* cover = makeButton(QRectF(0, 0, 320, 80), screen, "cover");  // laid over "under"
    EXPECT_FALSE(UserInput::isReachable(under));
    UserInput::tap(UserInput::centerOf(under));
    UserInput::tap(UserInput::pointIn(hidden, {50, 20}));  // nothing there any more
    UserInput::tap(UserInput::centerOf(label));
    // Three more taps but only two more entries: the tap on the hidden button's place falls to the
    // bare screen, which logs nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"under up", "cover up", "below up"}));
    EXPECT_EQ(UserInput::widgetAt(UserInput::pointIn(hidden, {50, 20})), screen);
    delete cover;
}

TEST_F(UserInputTest, ThePressedControlKeepsTheFingerForTheWholeStroke)
{
    auto* left = makeButton(QRectF(20, 20, 100, 40), screen, "left");
    makeButton(QRectF(200, 20, 100, 40), screen, "right");
    // x 230 in the left button is x 250 on the screen, inside the right one (200 to 300). The
    // finger is lifted there, yet the right button logs nothing.
    UserInput::drag(UserInput::centerOf(left), UserInput::pointIn(left, {230, 20}));
    EXPECT_EQ(events, std::vector<std::string>{"left up outside"});
}

TEST_F(UserInputTest, GesturesOfAScreenSeeStrokesOverItsControls)
{
    std::vector<int> swipes;
    for (int direction : {SwipeGestureRecognizer::Up, SwipeGestureRecognizer::Down}) {
        // The direction is captured by value, as the loop variable is gone by the time a stroke
        // calls the handler.
        auto* swipe = new SwipeGestureRecognizer([&swipes, direction](GestureRecognizer*) { swipes.push_back(direction); });
        swipe->setDirection(direction);
        screen->addGestureRecognizer(swipe);
    }
    // The button fills the screen, so both strokes and the long press begin on a control and the
    // recognizers must see them all the same.
    makeButton(QRectF(0, 0, 320, 548), screen, "everywhere");
    UserInput::drag({160, 500}, {160, 200});
    // Five points of sideways drift over 300 points down still count as a swipe down.
    UserInput::drag({160, 100}, {165, 400});
    EXPECT_EQ(swipes, (std::vector<int>{SwipeGestureRecognizer::Up, SwipeGestureRecognizer::Down}));

    std::vector<GestureRecognizer::State> holds;
    auto* hold = new LongPressGestureRecognizer([&](GestureRecognizer* r) { holds.push_back(r->state()); });
    screen->addGestureRecognizer(hold);
    // The condition turns true with the recognizer's first report. Began comes while the finger is
    // held, Ended when it is lifted.
    UserInput::longPress({100, 300}, [&] { return !holds.empty(); });
    EXPECT_EQ(holds, (std::vector<GestureRecognizer::State>{GestureRecognizer::State::Began,
                                                           GestureRecognizer::State::Ended}));
}

class ReturnCounter : public TextFieldDelegate {
public:
    bool textFieldShouldReturn(TextField*) override
    {
        // Counts the calls, so the test can tell that one press of Return asks the delegate
        // exactly once.
        ++returns;
        return true;
    }
    int returns = 0;
};

TEST_F(UserInputTest, ATapGivesAFieldTheKeyboardAndTypedTextGoesThere)
{
    auto* name = new TextField(QRectF(20, 20, 200, 30), screen);
    auto* password = new TextField(QRectF(20, 80, 200, 30), screen);
    ReturnCounter delegate;
    password->setDelegate(&delegate);
    // A control inside a field is hit before the field, and a touch that a control takes
    // leaves the keyboard where it is.
    auto* inside = makeButton(QRectF(170, 0, 30, 30), name, "inside");

    UserInput::tap(password);
    EXPECT_TRUE(password->isFirstResponder());
    UserInput::typeText(QString::fromUtf8("Пароль 密码 ok"));
    // Takes away the final "k". Return then reaches the delegate and adds nothing to the text,
    // which ends in "o".
    UserInput::keyClick(Qt::Key_Backspace);
    UserInput::keyClick(Qt::Key_Return);
    EXPECT_EQ(password->text(), QString::fromUtf8("Пароль 密码 o"));
    EXPECT_EQ(delegate.returns, 1);

    UserInput::tap(inside);
    EXPECT_EQ(events, std::vector<std::string>{"inside up"});
    EXPECT_FALSE(name->hasFocus());
    EXPECT_TRUE(password->isFirstResponder());
    // Typing goes to whichever field has the keyboard, so the "k" landing in the password shows
    // that the tap on the inner button moved nothing.
    UserInput::typeText("k");
    EXPECT_EQ(password->text(), QString::fromUtf8("Пароль 密码 ok"));

    // The field itself, beside its control, takes the keyboard.
    UserInput::tap(UserInput::pointIn(name, {40, 15}));
    // The tap at x 40 is well left of the inner button, which begins at x 170, so the field itself
    // was hit; the unchanged event list below confirms it.
    EXPECT_TRUE(name->isFirstResponder());
    EXPECT_FALSE(password->isFirstResponder());
    UserInput::typeText("bob");
    EXPECT_EQ(name->text(), "bob");
    EXPECT_EQ(events, std::vector<std::string>{"inside up"});
}
}  // namespace
