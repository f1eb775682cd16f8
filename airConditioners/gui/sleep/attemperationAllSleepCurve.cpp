/*
 * Shows sleep curves as cards in one of three modes set by m_sleepShowType: the full list with run
 * switches, the shop with download buttons, and a third mode whose lists stay empty. A worker
 * builds a new Lists value in changeSleepData; the completion puts it into m_lists and reloads the
 * table, and the cells draw from there. A card's section number indexes the parallel arrays and
 * travels as the tag of its switch or button. Opening another screen sets m_popView, so the lists
 * are fetched again on return.
 */
#include "attemperationAllSleepCurve.h"

#include "SleepScreensUi.h"
#include "SleepWaitView.h"
#include "attemperationNewSleepCurve.h"
#include "attemperationSleepView.h"
#include "tableSleepDraw.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/PatternView.h"
#include "kit/TableViewCell.h"
#include "shell/VXSwitchSleep.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"
#include "shell/XUIAlertView.h"

#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/StringAdditions.h"

#include <algorithm>
#include <cstdlib>

namespace {

const QColor kNameColor(110, 110, 110);
const QColor kWeekColor(125, 125, 125);
const QColor kWindowColor(1, 116, 204);
const QColor kTemperatureColor(129, 144, 148);
constexpr double kTableX = 10;
constexpr double kTableWidth = 300;
constexpr double kAddButtonHeight = 40;
constexpr double kAddButtonGap = 8;
const QRectF kDrawFrame(40, 60, 250, 45);
const QRectF kSwitchFrame(235, 7, 57, 18);
const QRectF kShopButtonFrame(245, 5, 49, 24);

// atoi stops at the first character that is no digit: "26.5" counts as 26, and text without a
// leading number as 0.
int wholeNumber(const std::string& text)
{
    return std::atoi(text.c_str());
}

}  // namespace

// The overlay is borrowed: it may be null, in which case no title is set, and the destructor
// leaves it alone.
attemperationAllSleepCurve::attemperationAllSleepCurve(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("attemperationAllSleepCurve");
}

attemperationAllSleepCurve::~attemperationAllSleepCurve()
{
    // The wait view is made without a parent and joins the window only while it is shown, so this
    // screen has to delete it. If the screen goes while a load is running, the deletion also takes
    // the view off the window.
    delete m_loadwaitView;
}

Button* attemperationAllSleepCurve::shopButton() const
{
    return m_shopButton;
}

QString attemperationAllSleepCurve::setWeekShow(const std::optional<SleepCurve::Texts>& days)
{
    return SleepScreensUi::bracketedDayTexts(days);
}

void attemperationAllSleepCurve::viewDidLoad()
{
    // The first fetch is started at the end of this method; with the flag false, viewWillAppear
    // does not start a second one.
    m_popView = false;
    View* root = view();
    root->setObjectName("allSleepCurveView");
    // Made before the table and the button, so that these later siblings lie above the background.
    new PatternView(Image::named("sleep_bg_1.png"), root->bounds(), root);
    const double height = SleepScreensUi::screenHeight();
    // The add button takes 40 plus a gap of 8 above and below it, so the table ends 56 short of
    // the view's height and the button starts 48 above the lower edge.
    m_tableView = new TableView(QRectF(kTableX, 0, kTableWidth, height - kAddButtonHeight - 2 * kAddButtonGap),
                                TableView::Style::Plain, root);
    m_tableView->setObjectName("sleepCurveTable");
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);

    m_addSleepCurveBtn = new Button(QRectF(kTableX, height - kAddButtonHeight - kAddButtonGap, kTableWidth, kAddButtonHeight), root);
    m_addSleepCurveBtn->setObjectName("addSleepCurveBtn");
    m_addSleepCurveBtn->setBackgroundImage(Image::named("sleep_add_nor.png"));
    m_addSleepCurveBtn->setBackgroundImage(Image::named("sleep_add_sel.png"), Control::Highlighted);
    m_addSleepCurveBtn->addTarget(Control::TouchUpInside, [this](Control*) { addCurveBtn(); });
    m_addSleepCurveLb = SleepScreensUi::makeLabel(m_addSleepCurveBtn, QRectF(40, 0, kTableWidth - 80, kAddButtonHeight), 15.8,
                                                  Qt::black, "addSleepCurveLb");
    m_addSleepCurveLb->setTextAlignment(Qt::AlignHCenter);
    // The label lies over the middle of the button; without this it would take the touches meant
    // for the button.
    m_addSleepCurveLb->setUserInteractionEnabled(false);
    // The button's picture carries no words: its label names it in every language.
    m_addSleepCurveLb->setText(SleepScreensUi::text("newSleepCurve"));

    const bool shopList = m_sleepShowType == kShowAllSleepShop;
    if (m_sleepShowType == kShowAllSleepCurve) {
        if (m_appOverlay)
            m_appOverlay->setNavtionTitle(SleepScreensUi::text("allSleepCurve"));
        Button* shopButton = Button::createButtonOfRectType(SleepScreensUi::text("sleepCurveShop"), SleepScreensUi::kBarButtonFontSize);
        shopButton->setObjectName("shopButton");
        shopButton->addTarget(Control::TouchUpInside, [this](Control*) { shop(); });
        navigationItem()->setRightBarButtonItems(SleepScreensUi::itemsWith(shopButton));
        m_shopButton = shopButton;
    } else if (shopList) {
        if (m_appOverlay)
            m_appOverlay->setNavtionTitle(SleepScreensUi::text("sleepCurveShop"));
        // The add button is hidden in the shop, so the table takes over its strip as well.
        m_tableView->setFrame(QRectF(kTableX, 0, kTableWidth, height));
        m_addSleepCurveBtn->setHidden(true);
        m_addSleepCurveBtn->setTitle(SleepScreensUi::text("addSleepCurve"));
        m_addSleepCurveLb->setHidden(true);
    }
    if (m_sleepShowType == kDownShowSleep) {
        m_tableView->setFrame(QRectF(kTableX, 0, kTableWidth, height));
        // The label is a child of the button and disappears with it. This mode sets neither a
        // title nor a right bar button.
        m_addSleepCurveBtn->setHidden(true);
    }
    Button* back = Button::createButtonOfBackType(SleepScreensUi::text("Back_Btn_Nav"), SleepScreensUi::kBarButtonFontSize);
    back->setObjectName("backButton");
    back->addTarget(Control::TouchUpInside, [this](Control*) { leftBtnClick(); });
    navigationItem()->setLeftBarButtonItems(SleepScreensUi::itemsWith(back));

    // Has to exist before the reload, because showWaiting does nothing while the pointer is null.
    m_loadwaitView = new SleepWaitView();
    reloadSleepThread();
}

void attemperationAllSleepCurve::viewWillAppear(bool)
{
    // Back from a screen this one opened: the lists may have changed there.
    if (m_popView)
        reloadSleepThread();
}

void attemperationAllSleepCurve::showWaiting()
{
    if (m_loadwaitView)
        m_loadwaitView->showOnWindow();
}

void attemperationAllSleepCurve::removeWaiting()
{
    if (m_loadwaitView)
        m_loadwaitView->remove();
}

void attemperationAllSleepCurve::reloadSleepThread()
{
    showWaiting();
    // The worker gets copies of the mode and the current lists and writes to this shared result.
    // It does not touch the screen's members, so m_lists stays readable on the main thread until
    // the completion replaces it.
    auto lists = std::make_shared<Lists>();
    const QString type = m_sleepShowType;
    const Lists previous = m_lists;
    WorkerHandOff::run(
        this, [lists, type, previous] { *lists = changeSleepData(type, previous); },
        [this, lists] {
            m_lists = *lists;
            m_tableView->reloadData();
            removeWaiting();
        });
}

// Runs on a worker and must stay free of widgets and members. It starts from the previous lists,
// so whatever is not rebuilt before an early return keeps its former value.
attemperationAllSleepCurve::Lists attemperationAllSleepCurve::changeSleepData(const QString& type, const Lists& previous)
{
    Lists lists = previous;
    if (type == kDownShowSleep)
        return {};
    // When no list comes back, it is treated as an empty one.
    lists.allSleepArry = SleepCurve::getSleepCurvesList().value_or(SleepCurve::List{});
    lists.shown.clear();
    lists.shopSleepArray.clear();
    for (const auto& curve : lists.allSleepArry) {
        if (curve->isSystem())
            lists.shopSleepArray.push_back(curve);
        // In the full list every curve is shown, so shown matches allSleepArry; otherwise only
        // system curves are, so it matches shopSleepArray. The order is the same too, which lets a
        // section number index the matching array in the tap handlers.
        if (type == kShowAllSleepCurve || curve->isSystem())
            lists.shown.push_back(curve);
    }
    // Without a group or a unit in it there are no units to ask about: the cards stay.
    AirconMng* manager = AppState::shared().pAirconMng();
    // Without a manager the index is -1 and the groups are empty, so the check below returns
    // before the manager pointer is needed.
    const int current = manager ? manager->currentGroupIndex() : -1;
    const auto groups = manager ? manager->airconArr() : std::vector<AirconMng::UnitArray>{};
    if (current < 0 || current >= int(groups.size()) || groups[current].empty())
        return lists;
    lists.runSleepIDArry.clear();
    const auto running = SleepCurve::getCurrentCurveWithDevice(
        SleepScreensUi::addressedUnits(), [manager](bool selected) { manager->setBHaveSelectedCurve(selected); });
    // If no answer comes back, the ID list stays empty and isRunSleep answers false for every
    // curve.
    if (running)
        for (const auto& curve : *running)
            lists.runSleepIDArry.append(QString::fromStdString(curve->ID()));
    lists.allSleepIDArry.clear();
    lists.sleepNameDataArry.clear();
    lists.sleepWeekDataArry.clear();
    lists.sleepTimeDataArry.clear();
    lists.sleepMostDataArry.clear();
    lists.sleepDrawDataArry.clear();
    // Each pass appends exactly one entry to each of the six arrays, so entry i in all of them
    // belongs to shown[i]. Skipping a curve in only one of them would shift the texts of the cards
    // after it.
    for (const auto& curve : lists.shown) {
        const auto& points = curve->values();
        lists.allSleepIDArry.append(QString::fromStdString(curve->ID()));
        lists.sleepNameDataArry.append(QString::fromStdString(curve->name()));
        lists.sleepWeekDataArry.append(setWeekShow(curve->executeDays()));
        // A first point at "22:00" and a last one at "07:00" give "(22:00-07:00)".
        lists.sleepTimeDataArry.append(
            QString("(%1-%2)").arg(QString::fromStdString(points.front().pTime()), QString::fromStdString(points.back().pTime())));
        // Both bounds start from the first point, not from 0, which would otherwise remain the
        // lowest value. "26", "28", "25" end as 25 and 28.
        int lowest = wholeNumber(points.front().pVal());
        int highest = lowest;
        for (const auto& point : points) {
            lowest = std::min(lowest, wholeNumber(point.pVal()));
            highest = std::max(highest, wholeNumber(point.pVal()));
        }
        // The lowest value goes first and the highest second; the cell reads them by these
        // positions.
        lists.sleepMostDataArry.push_back({QString::number(lowest), QString::number(highest)});
        // The points are scaled here on the worker, so that building a cell only has to hand over
        // finished records.
        lists.sleepDrawDataArry.push_back(sleepData::sleepDatachange(points, float(kDrawWidth), float(kDrawHeight)));
    }
    return lists;
}

bool attemperationAllSleepCurve::isRunSleep(const QString& curveId) const
{
    // Answers from the last fetched IDs without asking the service, so it is cheap enough to call
    // for each cell.
    return m_lists.runSleepIDArry.contains(curveId);
}

QWidget* attemperationAllSleepCurve::viewForHeaderInSection(TableView*, int)
{
    return new View(QRectF(0, 0, 5, 20));
}

TableViewCell* attemperationAllSleepCurve::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Default, "Cell");
    const int s = indexPath.section;
    cell->setObjectName(QString("sleepCard%1").arg(s));
    cell->setBackgroundColor(Qt::transparent);
    // The card's views are made anew; the old ones go once the event that may have come from
    // one of them (a switch's) has returned.
    for (QWidget* old : View::subviewsOf(cell->contentView()))
        if (old != cell->textLabel()) {
            // Detached at once, so that the old views do not show among the new ones until their
            // deferred deletion.
            View::removeFromSuperview(old);
            old->deleteLater();
        }
    cell->textLabel()->setText(QString());
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    const bool curveList = m_sleepShowType == kShowAllSleepCurve;
    cell->setBackgroundView(new ImageView(Image::named(curveList ? "Run_bg.png" : "shop_bg.png")));
    View* content = cell->contentView();

    auto* name = SleepScreensUi::makeLabel(content, QRectF(15, 6, 200, 18), 14, kNameColor, "curveName");
    name->setShadowColor(Qt::transparent);
    name->setAdjustsFontSizeToFitWidth(true);
    // value() gives an empty string past the end, so a section without data shows blank texts. The
    // two arrays of lists and records further down get the same protection from an explicit size
    // check.
    name->setText(m_lists.sleepNameDataArry.value(s));
    auto* week = SleepScreensUi::makeLabel(content, QRectF(15, 23, 215, 13), 10, kWeekColor, "curveWeek");
    week->setAdjustsFontSizeToFitWidth(true);
    week->setShadowColor(Qt::transparent);
    week->setText(m_lists.sleepWeekDataArry.value(s));
    auto* window = SleepScreensUi::makeLabel(content, QRectF(0, 36, kTableWidth, 22), 19, kWindowColor, "curveWindow");
    window->setShadowColor(Qt::transparent);
    window->setTextAlignment(Qt::AlignHCenter);
    window->setText(m_lists.sleepTimeDataArry.value(s));
    const QStringList most = s < int(m_lists.sleepMostDataArry.size()) ? m_lists.sleepMostDataArry[s] : QStringList{};
    auto* highest = SleepScreensUi::makeLabel(content, QRectF(6, kDrawFrame.y() - 2, 34, 14), 12, kTemperatureColor, "curveHighest");
    highest->setText(QString::fromUtf8("%1°").arg(most.value(1)));
    auto* lowest = SleepScreensUi::makeLabel(content, QRectF(6, kDrawFrame.bottom() - 12, 34, 14), 12, kTemperatureColor,
                                             "curveLowest");
    lowest->setText(QString::fromUtf8("%1°").arg(most.value(0)));
    // The curve's frame starts at y 60 and is 45 high, so these lines mark its upper edge and its
    // lower edge at 105.
    for (double y : {60.0, 105.0}) {
        auto* line = new ImageView(Image::named("line_2.png"), content);
        line->setFrame(QRectF(25, y, 250, 1));
    }
    const sleepData::Records records = s < int(m_lists.sleepDrawDataArry.size()) ? m_lists.sleepDrawDataArry[s] : sleepData::Records{};
    auto* drawing = new tableSleepDraw(kDrawFrame, records, QString(), content);
    drawing->setBackgroundColor(Qt::transparent);

    if (curveList) {
        auto* runSwitch = new VXSwitchSleep(kSwitchFrame, content);
        runSwitch->setObjectName("runSwitch");
        runSwitch->setTag(s);
        // The starting state is set before the handler is attached, so drawing a card cannot start
        // or stop a curve.
        runSwitch->defaultStatusWithOn(isRunSleep(m_lists.allSleepIDArry.value(s)));
        runSwitch->addTarget(Control::ValueChanged, [this, runSwitch](Control*) { switchOffOn(runSwitch); });
    } else {
        auto* download = new Button(kShopButtonFrame, content);
        download->setObjectName("downloadButton");
        download->setTag(s);
        // Asked again whenever a cell is built, so a table reload after a download is enough to
        // change the picture.
        const bool downloaded = s < int(m_lists.shopSleepArray.size())
                                && SleepCurve::isExistInLocal(m_lists.shopSleepArray[s]->ID());
        if (downloaded) {
            // A downloaded curve gets no handler: tapping its button does nothing.
            download->setBackgroundImage(Image::named("shop_button_did.png"));
        } else {
            download->setBackgroundImage(Image::named("shop_button_nor.png"));
            download->setBackgroundImage(Image::named("shop_button_sel.png"), Control::Highlighted);
            download->addTarget(Control::TouchUpInside, [this, download](Control*) { downSleepclick(download); });
        }
    }
    return cell;
}

void attemperationAllSleepCurve::pushScreen(ViewController* screen)
{
    // Takes over the screen it is given: without a navigation controller the screen is deleted
    // here, so callers must not use it after this call.
    NavigationController* navigation = navigationController();
    if (!navigation) {
        delete screen;
        return;
    }
    navigation->pushViewController(screen, true);
    // Set only after a real push, so that coming back triggers a reload.
    m_popView = true;
}

void attemperationAllSleepCurve::didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    const int s = indexPath.section;
    SleepCurve::Ptr curve;
    if (m_sleepShowType == kShowAllSleepShop && s < int(m_lists.shopSleepArray.size()))
        curve = m_lists.shopSleepArray[s];
    else if (m_sleepShowType == kShowAllSleepCurve && s < int(m_lists.allSleepArry.size()))
        curve = m_lists.allSleepArry[s];
    // In the third mode neither branch picks a curve, so a tap ends here, as it does for a section
    // past the end or a curve without an ID.
    if (!curve || curve->ID().empty())
        return;
    const QString id = QString::fromStdString(curve->ID());
    auto* screen = new attemperationSleepView(id, m_appOverlay);
    screen->setRowCurve(*curve);
    if (m_sleepShowType == kShowAllSleepShop) {
        screen->setShowOrDowns(attemperationSleepView::kDownSleep);
    } else {
        screen->setShowOrDowns(attemperationSleepView::kAllSleepCurveShow);
        // Only the full list passes on the run state; the shop opens the curve for download
        // instead.
        screen->setExecuteSts(isRunSleep(id));
    }
    pushScreen(screen);
}

void attemperationAllSleepCurve::shop()
{
    // The right is checked at the tap, not when the button is made, so a right that changes in
    // between counts.
    if (!SleepScreensUi::haveCurveRight()) {
        SleepScreensUi::childUserAlert(this);
        return;
    }
    auto* screen = new attemperationAllSleepCurve(m_appOverlay);
    // From the full list this opens the shop; from the shop it would open the third mode.
    const bool inShop = m_sleepShowType == kShowAllSleepShop;
    screen->setSleepShowType(inShop ? kDownShowSleep : kShowAllSleepShop);
    pushScreen(screen);
}

void attemperationAllSleepCurve::addCurveBtn()
{
    addNewSleepCurve();
}

void attemperationAllSleepCurve::addNewSleepCurve()
{
    auto* editor = new attemperationNewSleepCurve(attemperationNewSleepCurve::kAddNewSleep, m_appOverlay);
    editor->setSleepCurveS(attemperationNewSleepCurve::kAddNewSleep);
    pushScreen(editor);
}

void attemperationAllSleepCurve::leftBtnClick()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

void attemperationAllSleepCurve::switchOffOn(VXSwitch* sender)
{
    const int t = sender->tag();
    Log::info("switcher.tag:%d", t);
    if (!SleepScreensUi::haveCurveRight()) {
        SleepScreensUi::childUserAlert(this);
        // The switch has already moved under the finger; rebuilding the cells from m_lists puts it
        // back to the state last fetched.
        m_tableView->reloadData();
        return;
    }
    if (t >= int(m_lists.allSleepArry.size()))
        return;
    const std::string id = m_lists.allSleepIDArry.value(t).toStdString();
    // The switch already carries its new position, so on means start. It is read here, together
    // with the ID and the units, because the worker must not touch widgets.
    const bool start = sender->isOn();
    const SleepCurve::AddressedUnits units = SleepScreensUi::addressedUnits();
    auto done = std::make_shared<bool>(false);
    auto lists = std::make_shared<Lists>();
    const QString type = m_sleepShowType;
    const Lists previous = m_lists;
    // The run switch waits for the service on a worker, behind the wait view; after a start or
    // a stop the lists are fetched again, so every switch shows what now runs.
    showWaiting();
    WorkerHandOff::run(
        this,
        [done, lists, start, id, units, type, previous] {
            *done = start ? SleepCurve::execSleepCurveOnCurrentGroup(id, units) : SleepCurve::cancelExecSleepCurve(id, units);
            // The lists are fetched again in the same worker run, so one wait view covers both
            // steps. After a failure the result stays blank.
            if (*done)
                *lists = changeSleepData(type, previous);
        },
        [this, done, lists, start] {
            removeWaiting();
            // Taking over the blank result of a failed call would empty the table, so the old
            // lists stay.
            if (*done)
                m_lists = *lists;
            // A successful start and both outcomes of a stop are reported; a failed start brings
            // no message from here.
            if (start && *done)
                XUIAlertView::showAlert(QString(), SleepScreensUi::text("configureSleepSuc"), this, SleepScreensUi::text("sure"));
            else if (!start)
                XUIAlertView::showAlert(QString(), SleepScreensUi::text(*done ? "cancelSleepCurveSuc" : "cancelSleepCurveFail"), this,
                                        SleepScreensUi::text("sure"));
            // Needed after a failure too: m_lists is unchanged then, and the rebuilt switch
            // returns to its former position.
            m_tableView->reloadData();
        });
}

void attemperationAllSleepCurve::downSleepclick(Button* sender)
{
    // The demo account of the settings may not download.
    if (SleepScreensUi::isDemoUser()) {
        SleepScreensUi::childUserAlert(this);
        return;
    }
    const int t = sender->tag();
    if (t >= int(m_lists.shopSleepArray.size()))
        return;
    // Held in a variable of its own, so the download does not depend on m_lists, which a reload
    // may replace in the meantime.
    const SleepCurve::Ptr system = m_lists.shopSleepArray[t];
    showWaiting();
    // Capturing this is sound because the callback is dropped once the owner, this screen, is
    // gone.
    SleepScreensUi::downloadSystemCurve(this, system, [this](bool added) {
        removeWaiting();
        // The leave tag makes dismissing the success alert close this screen; after a failure the
        // user stays and can try again.
        if (added)
            SleepScreensUi::showMessage("sleepCurveDownLoadSuccess", this, SleepScreensUi::kLeaveAlertTag);
        else
            SleepScreensUi::showMessage("sleepCurveDownLoadFailed", this);
        m_tableView->reloadData();
    });
}

void attemperationAllSleepCurve::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // Done for each dismissed alert, whatever its tag, and before the pop, while this screen is
    // still on the navigation stack.
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    if (alert && alert->tag() == SleepScreensUi::kLeaveAlertTag)
        leftBtnClick();
}
