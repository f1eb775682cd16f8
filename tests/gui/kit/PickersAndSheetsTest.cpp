// The kit's wheel picker, time-of-day picker, bottom sheet and toolbar, driven with the
// mouse at window coordinates as a user drives them.
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "kit/Animations.h"
#include "kit/BottomSheet.h"
#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/PickerView.h"
#include "kit/TimeOfDayPicker.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <map>
#include <vector>

namespace {

// Three columns: 5 rows shown as pictures of our own, 15 numbers, 4 titles.
class WheelSource : public PickerViewDataSource, public PickerViewDelegate {
public:
    int numberOfComponentsInPickerView(PickerView*) override { return 3; }
    int numberOfRowsInComponent(PickerView*, int component) override { return component == 0 ? 5 : component == 1 ? 15 : 4; }
    QWidget* viewForRow(PickerView*, int row, int component, QWidget* reusing) override
    {
        if (component != 0)
            return nullptr;
        auto* view = qobject_cast<ImageView*>(reusing);
        if (view)
            ++reused;
        else
            view = new ImageView();
        view->setFrame(QRectF(0, 0, 60, 30));
        view->setObjectName(QString("modeRow%1").arg(row));
        return view;
    }
    QString titleForRow(PickerView*, int row, int component) override
    {
        return component == 1 ? QString::number(row + 16) : QString("W%1").arg(row);
    }
    double rowHeightForComponent(PickerView*, int) override { return 40; }
    void didSelectRow(PickerView*, int row, int component) override { selections.push_back({component, row}); }

    std::vector<std::pair<int, int>> selections;
    int reused = 0;
};

class PickersAndSheetsTest : public GuiTest {};

TEST_F(PickersAndSheetsTest, WheelsTurnByDragTapAndWheelAndReportEachNewRow)
{
    WheelSource source;
    auto* picker = new PickerView(QRectF(0, 300, 320, PickerView::kDefaultHeight));
    picker->setDataSource(&source);
    picker->setDelegate(&source);
    Window::mainWindow()->addSubview(picker);
    picker->reloadAllComponents();
    ASSERT_EQ(picker->numberOfComponents(), 3);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 15);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);

    // A finger drags the temperature wheel up by two rows and lets go.
    const QRectF column = picker->rectForComponent(1);
    const QPointF middle = UserInput::pointIn(picker, column.center());
    UserInput::drag(middle, middle - QPointF(0, 2 * 40 + 6));
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    // A tap on the row just below the middle brings it to the middle.
    UserInput::tap(UserInput::pointIn(picker, picker->rectForRow(3, 1).center()));
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    // A tap on the selected row itself changes nothing.
    UserInput::tap(middle);
    // One wheel notch towards the user turns one row on.
    QWheelEvent wheel(middle, Window::mainWindow()->mapToGlobal(middle), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Window::mainWindow()->childAt(middle.toPoint()), &wheel);
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);
    EXPECT_EQ(source.selections, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 4}}));

    auto* title = qobject_cast<Label*>(picker->viewForRow(4, 1));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "20");
    EXPECT_EQ(picker->viewForRow(14, 1), nullptr);  // far out of sight

    // The picture rows are the delegate's own views, centred in their rows and reused.
    QWidget* modeRow = picker->viewForRow(0, 0);
    ASSERT_TRUE(modeRow);
    EXPECT_EQ(modeRow->objectName(), "modeRow0");
    EXPECT_EQ(View::frameOf(modeRow).size(), QSizeF(60, 30));
    EXPECT_EQ(View::frameOf(modeRow).center().y(), PickerView::kDefaultHeight / 2);
    picker->reloadAllComponents();
    EXPECT_GT(source.reused, 0);
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);  // a reload keeps the selection

    // Rows selected in code are not reported; out of range they are clamped.
    picker->selectRow(99, 2);
    EXPECT_EQ(picker->selectedRowInComponent(2), 3);
    EXPECT_EQ(source.selections.size(), 3u);
    saveScreenshot(Window::mainWindow(), "kit_picker_view");
}

TEST_F(PickersAndSheetsTest, TimeOfDayPickerShowsTheLocalesClockAndGivesTheTimeOfDay)
{
    struct Case {
        const char* locale;
        bool twentyFour;
        int components;
    };
    for (const Case& c : {Case{"C", true, 2}, Case{"en_US", false, 3}, Case{"de_DE", true, 2}}) {
        QLocale::setDefault(QLocale(c.locale));
        auto* picker = new TimeOfDayPicker(QRectF(0, 200, 320, TimeOfDayPicker::kHeight));
        Window::mainWindow()->addSubview(picker);
        EXPECT_EQ(picker->uses24HourClock(), c.twentyFour) << c.locale;
        EXPECT_EQ(picker->wheels()->numberOfComponents(), c.components) << c.locale;
        int changes = 0;
        picker->addTarget(Control::ValueChanged, [&](Control*) { ++changes; });

        picker->setTime(QTime(19, 5));
        EXPECT_EQ(picker->time(), QTime(19, 5)) << c.locale;
        const QString hourShown = qobject_cast<Label*>(picker->wheels()->viewForRow(picker->wheels()->selectedRowInComponent(0), 0))->text();
        EXPECT_EQ(hourShown, c.twentyFour ? "19" : "7") << c.locale;
        EXPECT_EQ(changes, 0);

        // The user turns the minutes one row on with a tap below the middle.
        PickerView* wheels = picker->wheels();
        UserInput::tap(UserInput::pointIn(wheels, wheels->rectForRow(6, 1).center()));
        EXPECT_EQ(picker->time(), QTime(19, 6)) << c.locale;
        EXPECT_EQ(changes, 1);
        saveScreenshot(picker, QString("kit_time_of_day_picker_%1").arg(c.locale));
        delete picker;
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(PickersAndSheetsTest, BottomSheetSlidesInOverADimmedWindowAndLeavesWhenHidden)
{
    Animations::setEnabled(true);
    QPointer<BottomSheet> sheet = new BottomSheet(QRectF(0, 0, 320, 568));
    auto* bar = new Toolbar(QRectF(0, 0, 320, Toolbar::kHeight), sheet->panel());
    int cancels = 0;
    bar->setLeftItem("Cancel", [&] { ++cancels; });
    bar->setRightItem("Done", [&] { sheet->dismiss(); });
    sheet->setPanelHeight(Toolbar::kHeight + 216);
    Window::mainWindow()->addSubview(sheet);
    EXPECT_EQ(sheet->slideAnimation()->duration(), 300);

    // Before it slides the panel waits just below the bottom edge over a clear background.
    EXPECT_EQ(sheet->panel()->frame().y(), 568);
    EXPECT_EQ(sheet->backgroundView()->alpha(), 0);
    sheet->present();
    EXPECT_TRUE(sheet->isSliding());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isSliding(); }, 5000));
    EXPECT_EQ(sheet->panel()->frame().y(), 568 - 260);
    EXPECT_DOUBLE_EQ(sheet->backgroundView()->alpha(), BottomSheet::kDimmedAlpha);
    saveScreenshot(Window::mainWindow(), "kit_bottom_sheet_shown");

    // The toolbar's items answer taps at their place in the window.
    UserInput::tap(UserInput::pointIn(bar->leftItem(), bar->leftItem()->rect().center()));
    EXPECT_EQ(cancels, 1);
    bool didHide = false;
    sheet->setDidHide([&] { didHide = true; });
    UserInput::tap(UserInput::pointIn(bar->rightItem(), bar->rightItem()->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 5000));
    EXPECT_TRUE(didHide);
}

TEST_F(PickersAndSheetsTest, WithAnimationsOffASheetIsInPlaceAndGoneAtOnce)
{
    QPointer<BottomSheet> sheet = new BottomSheet(QRectF(0, 0, 320, 568));
    sheet->setPanelHeight(200);
    Window::mainWindow()->addSubview(sheet);
    sheet->present();
    EXPECT_FALSE(sheet->isSliding());
    EXPECT_EQ(sheet->panel()->frame().y(), 368);
    EXPECT_DOUBLE_EQ(sheet->backgroundView()->alpha(), BottomSheet::kDimmedAlpha);
    sheet->dismiss();
    settle();
    EXPECT_TRUE(sheet.isNull());
}

}  // namespace
