/*
 * Checks the small shared views one by one, their frames, colours, picture names and hit testing,
 * mostly on stack objects that are never shown. The last test puts them together on one screen,
 * fed by a small data source, and saves a picture of it.
 */
#include "GuiTestSupport.h"

#include "shell/AdditionalFunctionCell.h"
#include "shell/CustomTableViewCell.h"
#include "shell/CustomiseTableviewCell.h"
#include "shell/FunctionStatusBar.h"
#include "shell/TextButton.h"
#include "shell/VxSwitchOnOff.h"
#include "shell/commonObject.h"
#include "shell/commonPagecontrol.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/TableView.h"
#include "kit/Window.h"

#include <QPointer>

namespace {
class CellsTest : public GuiTest {};

// The views have no parent; the bar that gets them takes them over and deletes them. The hue moves
// on by 40 per icon, so five icons run from 0 to 160 and can be told apart in the picture.
QList<QWidget*> icons(int n)
{
    QList<QWidget*> list;
    for (int i = 0; i < n; ++i) {
        auto* icon = new View();
        icon->setBackgroundColor(QColor::fromHsv(40 * i, 160, 230));
        list.append(icon);
    }
    return list;
}

// Icons are 26 wide and 30 apart from left edge to left edge. Five of them span 4 * 30 + 26 = 146,
// so the group starts at (320 - 146) / 2 = 87 and ends at 233; in the height of 40 they sit at (40
// - 26) / 2 = 7.
TEST_F(CellsTest, StatusIconsAreCentredAsAGroup)
{
    FunctionStatusBar bar(QRectF(0, 0, 320, 40));
    const QList<QWidget*> five = icons(5);
    bar.setIcons(five);
    ASSERT_EQ(bar.icons().size(), 5);
    EXPECT_EQ(View::frameOf(five[0]), QRectF(87, 7, 26, 26));
    EXPECT_EQ(View::frameOf(five[4]).right(), 233);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(View::frameOf(five[i]).left() - View::frameOf(five[i - 1]).left(), 30);
    bar.setIcons(five);  // the same views again show once
    EXPECT_EQ(View::subviewsOf(&bar).size(), 5);
    // A QPointer turns null when its object is destroyed. The bar is empty at once, but the
    // deletion of the icon is checked only after settle() has let pending work run.
    QPointer<QWidget> gone(five[0]);
    bar.setIcons({});
    EXPECT_TRUE(bar.icons().isEmpty());
    EXPECT_TRUE(View::subviewsOf(&bar).isEmpty());
    settle();
    EXPECT_TRUE(gone.isNull());
}

// The first row takes the "up" pictures, the last "down" and those between "mid". A single row is
// first and last at once, and "up" wins.
TEST_F(CellsTest, FunctionRowsTakePicturesByPlace)
{
    struct Case {
        int count;
        std::vector<std::pair<QString, QString>> pictures;
    };
    const Case cases[] = {
        {1, {{"cell_up_nor.png", "cell_up_sel.png"}}},
        {2, {{"cell_up_nor.png", "cell_up_sel.png"}, {"cell_down_nor.png", "cell_down_sel.png"}}},
        {3, {{"cell_up_nor.png", "cell_up_sel.png"}, {"cell_mid_nor.png", "cell_mid_sel.png"},
             {"cell_down_nor.png", "cell_down_sel.png"}}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < c.count; ++i) {
            AdditionalFunctionCell cell(TableViewCell::Style::Default, "f");
            cell.setBackgroundWithIndex(i, c.count);
            EXPECT_EQ(cell.backgroundName(), c.pictures[i].first);
            EXPECT_EQ(cell.selectedBackgroundName(), c.pictures[i].second);
            // A wrong file name would give a null image, so this also proves that the picture can
            // be loaded.
            EXPECT_FALSE(qobject_cast<ImageView*>(cell.backgroundView())->image().isNull());
        }
}

TEST_F(CellsTest, FunctionRowParts)
{
    AdditionalFunctionCell cell(TableViewCell::Style::Default, "f");
    EXPECT_FALSE(cell.functionSwitch()->isOn());
    EXPECT_EQ(cell.accessoryView(), cell.functionSwitch());
    // The icon is centred in a row of 40: (40 - 28) / 2 = 6. It ends at 36, and the label follows
    // 8 points later at 44.
    EXPECT_EQ(cell.functionIcon()->frame(), QRectF(8, 6, 28, 28));
    EXPECT_EQ(cell.functionLabel()->frame(), QRectF(44, 0, 200, 40));
    EXPECT_EQ(cell.functionLabel()->textColor(), QColor(200, 200, 200));
    EXPECT_EQ(cell.functionLabel()->shadowOffset(), QPointF(0, 2));
}

TEST_F(CellsTest, InsetCellNarrowsItsFrame)
{
    CustomTableViewCell cell(TableViewCell::Style::Default, "c");
    // The cell takes 10 off each side of the frame it is given, 320 - 20 = 300, and leaves y and
    // height alone. Reading the frame back therefore does not return what was set.
    cell.setFrame(QRectF(0, 44, 320, 44));
    EXPECT_EQ(cell.frame(), QRectF(10, 44, 300, 44));
}

// Arguments are the row and the number of rows. Unlike the function rows above, a single row has a
// picture of its own here.
TEST_F(CellsTest, CellBackgroundsByRowPosition)
{
    EXPECT_STREQ(commonObject::cellBackgroundName(0, 1), "btn-right-nor.png");
    EXPECT_STREQ(commonObject::cellBackgroundName(0, 2), "btn-right-up.png");
    EXPECT_STREQ(commonObject::cellBackgroundName(1, 2), "btn-right-down.png");
    EXPECT_STREQ(commonObject::cellBackgroundName(1, 3), "btn-right-center.png");
    Label label;
    commonObject::configCellTextStyle(QColor(200, 200, 200), 15.8, QColor(30, 30, 30), {0, 2}, &label);
    EXPECT_EQ(label.textColor(), QColor(200, 200, 200));
    EXPECT_EQ(label.shadowOffset(), QPointF(0, 2));
}

TEST_F(CellsTest, TextButtonTakesItsTitlesFittedSize)
{
    TextButton button(QRectF(30, 40, 10, 10));
    // The size passed is a limit for the width but fixes the height: a short title makes the
    // button narrower than 100 while it stays 30 high. The origin is kept and the first size of 10
    // x 10 is dropped.
    button.setTitle("Hi", QSizeF(100, 30));
    EXPECT_EQ(button.frame().topLeft(), QPointF(30, 40));
    EXPECT_EQ(button.frame().height(), 30);
    EXPECT_LT(button.frame().width(), 100);
    EXPECT_EQ(button.titleText()->numberOfLines(), 2);
    EXPECT_EQ(button.titleText()->textColor(), QColor(118, 118, 118));
}

TEST_F(CellsTest, TouchBelowACellReachesItsStickingOutSubview)
{
    CustomiseTableviewCell cell(TableViewCell::Style::Default, "c");
    cell.setFrame(QRectF(0, 0, 320, 44));
    // The button reaches from y 30 to 70 and the cell ends at 44, so a touch at y 60 hits just the
    // part that sticks out. Clipping hides that part, and it must then stop taking touches as
    // well.
    auto* button = new Button(QRectF(20, 30, 60, 40), cell.contentView());
    EXPECT_EQ(cell.hitTest({40, 60}), button);  // 16 points below the cell
    cell.setClipsToBounds(true);
    EXPECT_EQ(cell.hitTest({40, 60}), nullptr);
}

// Supplies three rows and builds a new cell on each request. The row count, the 3 given for the
// backgrounds and the list of names have to change together, as the names are indexed by row
// without a check.
class FunctionList : public TableViewDataSource {
public:
    int numberOfRowsInSection(TableView*, int) override { return 3; }
    TableViewCell* cellForRowAtIndexPath(TableView*, const IndexPath& indexPath) override
    {
        auto* cell = new AdditionalFunctionCell(TableViewCell::Style::Default, QString());
        cell->setBackgroundWithIndex(indexPath.row, 3);
        const char* names[] = {"Sleep", "Health", "Energy saving"};
        cell->functionLabel()->setText(names[indexPath.row]);
        cell->functionIcon()->setImage(Image::named("duiGou.png"));
        cell->functionSwitch()->defaultStatusWithOn(indexPath.row == 1);
        return cell;
    }
};

TEST_F(CellsTest, SharedViewsOnScreen)
{
    auto* screen = new View(QRectF(0, 20, 320, 548));
    screen->setBackgroundColor(QColor(17, 24, 34));
    Window::mainWindow()->addSubview(screen);
    // The table works with a pointer to this local, so the screen holding the table is deleted
    // before the test returns.
    FunctionList rows;
    auto* table = new TableView(QRectF(10, 10, 300, 140), TableView::Style::Plain, screen);
    table->setDataSource(&rows);
    table->reloadData();
    auto* bar = new FunctionStatusBar(QRectF(0, 170, 320, 40), screen);
    bar->setIcons(icons(5));
    auto* pages = new commonPagecontrol(QRectF(0, 220, 320, 20), screen);
    pages->setNumberOfPages(4);
    pages->setCurrentPage(1);
    auto* back = Button::createButtonOfBackType(QString::fromUtf8("返回"), 12);
    auto* rect = Button::createButtonOfRectType("Logout", 12);
    auto* red = Button::createButtonOfRedRectType(QString::fromUtf8("删除"), 12);
    // These buttons come with a size of their own; just their position is set, by building the
    // frame from a new origin and the old size.
    back->setFrame(QRectF(QPointF(20, 260), back->frame().size()));
    rect->setFrame(QRectF(QPointF(120, 260), rect->frame().size()));
    red->setFrame(QRectF(QPointF(220, 260), red->frame().size()));
    for (Button* b : {back, rect, red})
        screen->addSubview(b);
    auto* text = new TextButton(QRectF(20, 310, 10, 10), screen);
    text->setTitle(QString::fromUtf8("社区温度 Community"), QSizeF(120, 36));
    saveScreenshot(screen, "cells_and_small_views");
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // Takes the table, the bar and the other children along with it.
    delete screen;
}
}  // namespace
