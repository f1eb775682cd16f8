// The kit's date picker driven by a finger, and the window's turn.
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "kit/DatePicker.h"
#include "kit/NavigationController.h"
#include "kit/Window.h"

#include <QTest>

namespace {

// Drives a date picker with synthetic taps and drags at window coordinates, then checks both the
// date it ends on and the list of dates it announced. The fixture puts a fresh picker on the main
// window at 4 June 2015, and its ValueChanged handler appends the picker's date to a shared list.
// Tests aim at a wheel's row by its distance from the selected band. The last test drops the
// picker and turns the window by keyboard shortcuts instead, with a screen that can refuse
// landscape.
class DatePickerTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        picker = new DatePicker(QRectF(0, 200, 320, DatePicker::kHeight), Window::mainWindow());
        picker->setDate(QDate(2015, 6, 4));
        picker->addTarget(Control::ValueChanged, [this](Control*) { changes.push_back(picker->date()); });
        picker->show();
    }
    // Offset 0 is the band, negative offsets are earlier values and positive ones later. The
    // picker's own coordinates are converted to the window point that UserInput needs.
    QPointF row(DatePicker::Wheel wheel, int offset) const
    {
        return UserInput::pointIn(picker, picker->rowCenter(wheel, offset));
    }
    DatePicker* picker = nullptr;
    std::vector<QDate> changes;
};

TEST_F(DatePickerTest, ATapOnARowStepsItsWheelAndSaysSo)
{
    EXPECT_EQ(picker->textAt(DatePicker::DayWheel, 0), "04");
    EXPECT_EQ(picker->textAt(DatePicker::DayWheel, -1), "03");
    UserInput::tap(row(DatePicker::DayWheel, 2));
    EXPECT_EQ(picker->date(), QDate(2015, 6, 6));
    UserInput::tap(row(DatePicker::MonthWheel, -1));
    EXPECT_EQ(picker->date(), QDate(2015, 5, 6));
    UserInput::tap(row(DatePicker::YearWheel, 1));
    EXPECT_EQ(picker->date(), QDate(2016, 5, 6));
    UserInput::tap(row(DatePicker::DayWheel, 0));  // the band itself changes nothing
    // A tap two rows away reports once, with the final date: 5 June never appears.
    EXPECT_EQ(changes, (std::vector<QDate>{{2015, 6, 6}, {2015, 5, 6}, {2016, 5, 6}}));
    saveScreenshot(Window::mainWindow(), "kit_date_picker");
}

TEST_F(DatePickerTest, DaysAndMonthsRunRoundADayPastTheMonthsEndIsCutAndLimitsHold)
{
    picker->setDate(QDate(2015, 1, 31));
    UserInput::tap(row(DatePicker::DayWheel, 1));
    EXPECT_EQ(picker->date(), QDate(2015, 1, 1));   // days run round within the month
    picker->setDate(QDate(2015, 1, 31));
    UserInput::tap(row(DatePicker::MonthWheel, 1));
    EXPECT_EQ(picker->date(), QDate(2015, 2, 28));  // no 31 February
    // Two months back from February is December of the same year. The day stays 28, so the 31 cut
    // off earlier does not come back.
    UserInput::tap(row(DatePicker::MonthWheel, -2));
    EXPECT_EQ(picker->date(), QDate(2015, 12, 28)); // months run round within the year
    picker->setMaximumDate(QDate(2015, 12, 30));
    // 28 + 2 lands exactly on the maximum, which is itself a permitted date.
    UserInput::tap(row(DatePicker::DayWheel, 2));
    EXPECT_EQ(picker->date(), QDate(2015, 12, 30));
    picker->setMinimumDate(QDate(2015, 12, 29));
    // 30 - 2 would be the 28th, before the minimum, so the picker stops at the 29th.
    UserInput::tap(row(DatePicker::DayWheel, -2));
    EXPECT_EQ(picker->date(), QDate(2015, 12, 29));
}

TEST_F(DatePickerTest, DraggingAWheelMovesItByWholeRows)
{
    // A finger dragged down brings earlier days to the band.
    UserInput::drag(row(DatePicker::DayWheel, 0), row(DatePicker::DayWheel, 0) + QPointF(0, 2 * DatePicker::kRowHeight));
    EXPECT_EQ(picker->date(), QDate(2015, 6, 2));
    UserInput::drag(row(DatePicker::MonthWheel, 0), row(DatePicker::MonthWheel, 0) - QPointF(0, DatePicker::kRowHeight));
    EXPECT_EQ(picker->date(), QDate(2015, 7, 2));
    // Three rows were passed in all, but each drag reports just once.
    EXPECT_EQ(changes.size(), 2u);
}

// A screen that turns, and one that does not.
class TurningScreen : public ViewController {
public:
    bool turns = true;
    std::vector<Orientation> turnedTo;
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) const override
    {
        // Portrait is accepted whatever the flag says; only the landscape orientations depend on
        // it.
        return orientation == Orientation::Portrait || turns;
    }
    void willAnimateRotationToInterfaceOrientation(Orientation orientation) override { turnedTo.push_back(orientation); }
};

TEST_F(DatePickerTest, TheWindowTurnsOnlyWhereTheScreenOnTopLetsIt)
{
    delete picker;
    // The row helper dereferences this pointer, so it can't be used in the rest of this test.
    picker = nullptr;
    auto* screen = new TurningScreen;
    auto* navigation = new NavigationController(screen);
    Window* window = Window::mainWindow();
    window->setRootViewController(navigation);
    UserInput::keyClick(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(window->size(), QSize(568, 320));
    EXPECT_EQ(window->interfaceOrientation(), ViewController::Orientation::LandscapeRight);
    EXPECT_EQ(navigation->view()->size(), QSize(568, 300));  // below the status bar
    UserInput::keyClick(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(window->interfaceOrientation(), ViewController::Orientation::LandscapeLeft);
    // From either landscape side, the same shortcut leads back to portrait.
    UserInput::keyClick(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(window->size(), QSize(320, 568));
    EXPECT_EQ(screen->turnedTo, (std::vector<ViewController::Orientation>{ViewController::Orientation::LandscapeRight,
                                                                         ViewController::Orientation::LandscapeLeft,
                                                                         ViewController::Orientation::Portrait}));
    screen->turns = false;
    // The window is upright here, so this asks for landscape and is refused: the size stays and no
    // fourth turn is announced.
    UserInput::keyClick(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(window->size(), QSize(320, 568));
    EXPECT_EQ(screen->turnedTo.size(), 3u);
    // Detach the controller first, so the window isn't left holding a deleted root.
    window->setRootViewController(nullptr);
    delete navigation;
}

}  // namespace
