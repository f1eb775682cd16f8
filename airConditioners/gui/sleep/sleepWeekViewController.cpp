/*
 * Lists seven days in a table and lets a tap tick or untick each one. When the view loads, the day
 * numbers handed in earlier become seven "0"/"1" flags, and from then on the flags alone decide
 * which rows carry a tick. A tap flips one flag and reloads the table, so the rows are redrawn
 * from the flags. The back button just pops the screen; the result stays in the flags for the
 * owner to read. Day numbers set after loading do not reach the flags.
 */
#include "sleepWeekViewController.h"

#include "SleepScreensUi.h"

#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TableViewCell.h"
#include "shell/WaitOverlay.h"

#include "util/StringAdditions.h"

namespace {
const char* const kDayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* kChineseBack = "空调";
const QSizeF kTickSize(14, 13.5);
constexpr double kPictureHeight = 40;
}  // namespace

sleepWeekViewController::sleepWeekViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("sleepWeekViewController");
}

void sleepWeekViewController::viewDidLoad()
{
    // Names and flags share one order, so a row number indexes both lists.
    for (const char* key : kDayNames)
        m_weekAy.append(SleepScreensUi::text(key));
    // Days count from 1 and flags from 0: "3" sets flag 2, Wednesday. Text that is not a number
    // converts to 0 and is dropped by the range test, as "8" is; a repeated day sets the same flag
    // again.
    m_weekSelectAy = QStringList(7, "0");
    for (const QString& day : m_selectWeekArry) {
        const int n = day.toInt();
        if (n >= 1 && n <= 7)
            m_weekSelectAy[n - 1] = "1";
    }
    View* root = view();
    auto* background = new ImageView(Image::named("sleep_bg_1.png"), root);
    background->setFrame(root->bounds());
    // The heading over the days: the editor's days button without its arrow, since tapping it
    // here leads nowhere.
    m_sleepWeekDayImage = new ImageView(Image::named("week_days_head.png").stretchable(20, 15), root);
    m_sleepWeekDayImage->setObjectName("sleepWeekDayImage");
    m_sleepWeekDayImage->setFrame(QRectF(5, 8, 310, kPictureHeight - 8));
    auto* caption = SleepScreensUi::makeLabel(m_sleepWeekDayImage, QRectF(12, 0, 280, kPictureHeight - 8), 15.8,
                                              QColor(68, 68, 68), "sleepWeekCaption", true);
    caption->setText(SleepScreensUi::text("timingForSleepCurve"));
    // The table starts at y 44, and its height gives up the same 44 so that it ends at the
    // screen's bottom edge.
    m_dateTableView = new TableView(QRectF(0, kPictureHeight + 4, 320, SleepScreensUi::screenHeight() - kPictureHeight - 4),
                                    TableView::Style::Plain, root);
    m_dateTableView->setObjectName("dateTableView");
    m_dateTableView->setDataSource(this);
    m_dateTableView->setDelegate(this);

    const QString backTitle = StringAdditions::isChineseInterface() ? QString::fromUtf8(kChineseBack)
                                                                     : SleepScreensUi::text("Back_Btn_Nav");
    Button* back = Button::createButtonOfBackType(backTitle, SleepScreensUi::kBarButtonFontSize);
    back->setObjectName("backButton");
    back->addTarget(Control::TouchUpInside, [this](Control*) { leftBtnClick(); });
    navigationItem()->setLeftBarButtonItems(SleepScreensUi::itemsWith(back));
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(SleepScreensUi::text("timingForSleepCurve"));
    m_dateTableView->reloadData();
}

TableViewCell* sleepWeekViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    cell->setObjectName(QString("dayRow%1").arg(indexPath.row));
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    cell->textLabel()->setText(m_weekAy.value(indexPath.row));
    cell->textLabel()->setTextColor(QColor(68, 68, 68));
    // value() gives an empty string for a row outside the list, so such a row shows no tick.
    if (m_weekSelectAy.value(indexPath.row) == "1") {
        auto* tick = new ImageView(Image::named("duiGou.png"));
        tick->setObjectName("dayTick");
        tick->setFrame(QRectF(QPointF(265, 15), kTickSize));
        cell->setAccessoryView(tick);
    } else {
        // A reused cell may still hold the tick of the row it showed before, so it has to be
        // cleared here.
        cell->setAccessoryView(nullptr);
    }
    return cell;
}

void sleepWeekViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // Indexing the list below needs a valid row, so others are turned away first.
    if (indexPath.row < 0 || indexPath.row >= m_weekSelectAy.size())
        return;
    m_weekSelectAy[indexPath.row] = m_weekSelectAy[indexPath.row] == "1" ? "0" : "1";
    tableView->reloadData();
}

void sleepWeekViewController::leftBtnClick()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}
