// The energy tab upright: loads, replies, the bar chart, totals, the unit choice and the pages
// it opens. The turned screen is in energyViewControllerLandscape.cpp.
#include "energyViewController.h"

#include "EnergyLabels.h"
#include "EnergyStrings.h"
#include "SavedEnergy.h"
#include "ScreenRequestDelegate.h"
#include "energyBarView.h"
#include "energyCurveHLineView.h"
#include "energyCurveView.h"
#include "energyDetail.h"
#include "energySearchView.h"
#include "selectAirEnergViewController.h"

#include "account/AccountUi.h"
#include "shell/WaitOverlay.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationItem.h"
#include "kit/Screen.h"
#include "kit/TabBarController.h"
#include "kit/TableViewCell.h"
#include "kit/WorkThreads.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/RequestData.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"
#include "util/UserDefaults.h"

#include <QEvent>
#include <QFontMetricsF>

#include <algorithm>

namespace {

// Per period kind (index kind - 1).
constexpr double kPortraitWidth[] = {235, 255, 275, 255, 235};
// Bar plus gap is the pitch on which the axis labels are laid out: 7 + 3.5 = 10.5 per hour, 26 +
// 13 = 39 per weekday, 6 + 2.5 = 8.5 per day, 66 + 30 = 96 per month of three, 14 + 7 = 21 per
// month of a year. Those pitches are written out again in buildPortrait() and protaitDataChange(),
// so a change here has to be made there too.
constexpr double kBarWidth[] = {7, 26, 6, 66, 14};
constexpr double kGapWidth[] = {3.5, 13, 2.5, 30, 7};
constexpr const char* kPortraitBackground[] = {"main_bg_1_day.png", "main_bg_1_week.png", "main_bg_1_1month.png",
                                               "main_bg_1_3month.png", "main_bg_1_year.png"};
constexpr const char* kAxisUnitKey[] = {"CurveHour", "", "CurveDay", "CurveMonth", "CurveMonth"};
// These are object names as well as table entries: button() finds a period by them, and its
// highlight carries the same name with "Img" added.
constexpr const char* kPortraitButtons[] = {"protdayBtn", "protweekBtn", "protmonthBtn", "prothreemonthBtn", "protyearBtn"};
constexpr const char* kPeriodKeys[] = {"energyPeriodDay", "energyPeriodWeek", "energyPeriodMonth",
                                       "energyPeriodThreeMonths", "energyPeriodYear"};
constexpr const char* kWeekdayKeys[] = {"Mon", "Tues", "Wedn", "Thur", "Fri", "Satu", "Sun"};
constexpr const char* kWeekdayLabels[] = {"monPLabel", "tuesPLabel", "wednPLabel", "thurPLabel",
                                          "friPLabel", "satuPLabel", "sunPLabel"};

// Background picture and drawing view both take this frame, and the axis labels are placed from
// its left and bottom edges, so the three stay aligned when it moves.
const QRectF kPlotFrame(36, 70, 275, energyViewController::kPortraitPlotHeight);
const QColor kTodayTint = QColor::fromRgbF(68 / 255.0f, 197 / 255.0f, 235 / 255.0f);
// The table starts at y 160, so its blank first row reaches down to 290 and leaves the totals box
// at 222 to 278 visible above the three real rows.
constexpr double kEmptyRowHeight = 130;
// The period's title ends this far short of the period's total beside it, and shrinks no
// smaller than this to fit there.
constexpr double kPeriodRowGap = 8;
constexpr double kPeriodTitleMinimumFontSize = 10;
constexpr double kRowHeight = 44;

// Labels along a plot's x axis, centred on the given x.
void fillAxisRow(View* row, const std::vector<std::pair<double, QString>>& ticks, double labelWidth)
{
    // The labels of the previous period go first, so calling this with no ticks simply empties the
    // row.
    for (QWidget* old : row->subviews())
        delete old;
    for (const auto& [x, text] : ticks) {
        // The x is relative to the row, not to the screen: for x 66.5 and a width of 20 the label
        // runs from 56.5 to 76.5.
        Label* tick = makeEnergyLabel(row, QRectF(x - labelWidth / 2, 0, labelWidth, row->frame().height()), "axisTick", 10,
                                grey(200), Qt::AlignHCenter);
        tick->setText(text);
        // Qt keeps a child hidden when it is added to a parent that is already visible, so each
        // new label has to be shown explicitly.
        tick->show();
    }
}

}  // namespace

// One shared request delegate is made here and handed to SavedEnergy with every load that
// getEneryCureData() starts, whichever orientation asked for it.
energyViewController::energyViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent),
      m_appOverlay(appOverlay),
      m_requestDelegate(std::make_shared<ScreenRequestDelegate>(this, this))
{
    setObjectName("energyViewController");
    setTitle(energyText("energy"));
}

energyViewController::~energyViewController()
{
    // The observer blocks capture this object, so they must be gone before it is.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    // Leaving while the unit choice is still open would otherwise keep the navigation controller
    // pointing at a deleted delegate. The check leaves a delegate set by someone else in the
    // meantime untouched.
    if (m_choiceNavigation && m_choiceNavigation->delegate() == this)
        m_choiceNavigation->setDelegate(m_navigationCtrlDelegateBak);
    for (const auto& request : {m_portraitRequestData, m_landscapRequestData})
        if (request && request->isRunning()) {
            // The delegate is taken away before the cancel, so that nothing the cancel sets off is
            // reported to an object in the middle of its destruction.
            request->setDelegate({});
            request->cancel();
        }
}

void energyViewController::loadView()
{
    m_content = new View(QRectF(0, 0, Screen::width(), Screen::height() - Screen::kStatusBarHeight));
    m_content->setObjectName("energyView");
    m_content->setBackgroundColor(QColor(12, 17, 24));
    setView(m_content);
    // Resizes of the content view arrive through eventFilter(), which passes the new size on to
    // the two root views.
    m_content->installEventFilter(this);
}

void energyViewController::viewDidLoad()
{
    // Both orientations are built before any load starts, because the label lookups and the
    // styling below search the whole content view by name.
    buildPortrait();
    buildLandscape();
    setContentView(m_portraitView);
    auto& center = NotificationCenter::defaultCenter();
    // The unit choice announces its result by notification; energyDevice() only stores it, and the
    // reload follows once the choice has left the screen.
    center.addObserver(selectAirEnergViewController::kEnergyGroupSelect, this,
                       [this](const Notification& notification) { energyDevice(notification); });
    // The curve's touches: only the current curve counts.
    center.addObserver(energyCurveView::kDayShow, this, [this](const Notification& n) {
        // The null test matters: after fullReset() the pointer is empty, and a notification
        // without an object would otherwise compare equal to it.
        if (m_energyl && n.object == m_energyl.data())
            energyBtnShow();
    });
    center.addObserver(energyCurveView::kDayHidden, this, [this](const Notification& n) {
        if (m_energyl && n.object == m_energyl.data())
            energyBtnhidden();
    });
    center.addObserver(energyCurveView::kShowTemper, this, [this](const Notification& n) {
        if (m_energyl && n.object == m_energyl.data())
            touchTempShow();
    });
}

bool energyViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a view being destroyed still sends events here, and is no View any more.
    if (event->type() == QEvent::Resize && watched == m_content) {
        // Only a root on screen follows the new size; a hidden one keeps the frame it had.
        for (View* root : {m_portraitView, m_landscapeContainerView})
            if (root && !root->isHidden())
                root->setFrame(m_content->bounds());
        // The landscape content has a fixed width and is centred in its container: a container 100
        // wider than it puts its left edge at 50. This comes after the loop because it reads the
        // container's new frame.
        if (m_landScapView && m_landscapeContainerView)
            m_landScapView->setFrame(QRectF((m_landscapeContainerView->frame().width() - kLandscapeWidth) / 2, 0,
                                            kLandscapeWidth, m_landScapView->frame().height()));
    }
    // The event is only observed here; the base class decides whether it goes on to the view.
    return ViewController::eventFilter(watched, event);
}

// Labels are found by object name anywhere below the content view, in either orientation. The
// result is null before loadView() or for an unknown name, and many callers use it unchecked, so
// renaming a label means changing its lookups as well.
Label* energyViewController::label(const char* name) const
{
    return m_content ? m_content->findChild<Label*>(name) : nullptr;
}

Button* energyViewController::button(const char* name) const
{
    return m_content ? m_content->findChild<Button*>(name) : nullptr;
}

// The chart is replaced by a new object at each draw, so it is looked up when needed rather than
// kept in a member. Null until the first reply has been drawn.
energyBarView* energyViewController::barChart() const
{
    return m_portaitDrawView ? m_portaitDrawView->findChild<energyBarView*>() : nullptr;
}

// ---- Views

void energyViewController::buildPortrait()
{
    m_portraitView = new View(m_content->bounds(), m_content);
    m_portraitView->setObjectName("portraitView");
    AccountUi::fillBackground(m_portraitView, "main_2_bg.png");
    for (int i = 0; i < 5; ++i) {
        // The highlight is created before its button and so lies beneath it. It is 52 wide under a
        // button of 60, hence the left edge 4 further in: 14 against 10 for the first.
        auto* highlight = new ImageView(Image::named("period_btn_sel"), m_portraitView);
        highlight->setObjectName(QString(kPortraitButtons[i]) + "Img");
        highlight->setFrame(QRectF(14 + 60 * i, 4, 52, 26));
        highlight->setHidden(true);
        m_portraitHighlights.push_back(highlight);
        auto* period = new Button(QRectF(10 + 60 * i, 4, 60, 26), m_portraitView);
        period->setObjectName(kPortraitButtons[i]);
        // Tag, array index + 1 and period kind are the same number: index 2, tag 3, is the month.
        period->setTag(i + 1);
        period->setTitle(energyText(kPeriodKeys[i]));
        period->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        period->addTarget(Control::TouchUpInside, [this, i](Control*) { protaitTimeBtnClick(i + 1); });
        m_portraitButtons.push_back(period);
    }
    // The width given here is provisional and overlaps the total at 176; fitPeriodRow() sets the
    // real one each time the total's text changes.
    makeEnergyLabel(m_portraitView, QRectF(14, 34, 180, 20), "SHOWtimeLb", 13, grey(240))
        ->setMinimumFontSize(kPeriodTitleMinimumFontSize);
    makeEnergyLabel(m_portraitView, QRectF(176, 34, 130, 20), "landStemperLb", 13, Qt::white, Qt::AlignRight);
    makeEnergyLabel(m_portraitView, QRectF(0, 52, 36, 14), "powerLabel", 10, grey(180), Qt::AlignHCenter);
    // The scale labels are 14 high and raised by 7, so the middle of the text sits exactly on the
    // line it names: the plot's top edge here, half its height for the next one.
    makeEnergyLabel(m_portraitView, QRectF(0, kPlotFrame.y() - 7, 32, 14), "SHUtimeTitle1LB", 10, grey(200), Qt::AlignRight);
    makeEnergyLabel(m_portraitView, QRectF(0, kPlotFrame.y() + kPlotFrame.height() / 2 - 7, 32, 14), "SHUtimeTitle3LB", 10,
              grey(200), Qt::AlignRight);
    // The picture lies under a separate drawing view of the same frame. Hiding the drawing view
    // after a failure therefore leaves the empty grid on screen.
    m_portaitDrawBgV = new ImageView(m_portraitView);
    m_portaitDrawBgV->setObjectName("portaitDrawBgV");
    m_portaitDrawBgV->setFrame(kPlotFrame);
    m_portaitDrawView = new View(kPlotFrame, m_portraitView);
    m_portaitDrawView->setObjectName("portaitDrawView");

    const QRectF axis(kPlotFrame.x(), kPlotFrame.bottom() + 2, kPlotFrame.width(), 14);
    makeEnergyLabel(m_portraitView, QRectF(0, axis.y(), 34, 14), "DateLabel", 10, grey(180), Qt::AlignHCenter);
    // Holds the labels that fillAxisRow() makes anew for day, month and year. Week and three
    // months have fixed labels of their own, which are shown or hidden instead.
    m_portraitAxisRow = new View(axis, m_portraitView);
    m_portraitAxisRow->setObjectName("portraitAxisRow");
    m_weekLabelPContainer = new View(axis, m_portraitView);
    m_weekLabelPContainer->setObjectName("weekLabelPContainer");
    // 39 is the week's bar pitch, 13 half a bar and 18 half a label. For the second day the label
    // starts at 34 and is centred on 52, the middle of the second bar.
    for (int i = 0; i < 7; ++i)
        makeEnergyLabel(m_weekLabelPContainer, QRectF(39 * i + 13 - 18, 0, 36, 14), kWeekdayLabels[i], 10, grey(200),
                  Qt::AlignHCenter);
    // One mark for each possible length of a month, each under the last bar of such a month: for
    // 31 days x is 36 + 8.5 * 30 + 3 = 294. They are stored in ascending order, which
    // showMonthMarks() depends on.
    for (int days = 28; days <= 31; ++days) {
        const double x = kPlotFrame.x() + 8.5 * (days - 1) + 3;
        Label* mark = makeEnergyLabel(m_portraitView, QRectF(x - 10, axis.y(), 20, 14), QString("month_%1dateProIMV").arg(days),
                                10, grey(200), Qt::AlignHCenter);
        mark->setText(QString::number(days));
        m_portraitMonthMarks.push_back(mark);
    }
    const char* const threeMonthNames[] = {"threeMonth_ProfristLb", "threeMonth_ProsecondLb", "threeMonth_ProthreeLb"};
    // The label starts 13 into a bar 66 wide and is 40 wide itself, so both have their middle at
    // 33.
    for (int i = 0; i < 3; ++i)
        m_portraitThreeMonth.push_back(makeEnergyLabel(m_portraitView, QRectF(kPlotFrame.x() + 96 * i + 13, axis.y(), 40, 14),
                                                 threeMonthNames[i], 10, grey(200), Qt::AlignHCenter));

    auto* totals = new ImageView(Image::named("energy_total_bg"), m_portraitView);
    totals->setFrame(QRectF(10, 222, 300, 56));
    makeEnergyLabel(m_portraitView, QRectF(20, 228, 130, 16), "monthTotalTitle", 12, grey(170))->setText(energyText("monthTotalTitle"));
    makeEnergyLabel(m_portraitView, QRectF(170, 228, 130, 16), "todayTotalTitle", 12, grey(170))->setText(energyText("todayTotalTitle"));
    makeEnergyLabel(m_portraitView, QRectF(20, 246, 130, 26), "monthTotalEnergyLabel", 19, Qt::white);
    makeEnergyLabel(m_portraitView, QRectF(170, 246, 130, 26), "todayTotalEnergyLabel", 19, Qt::white);

    // Created last, the table lies over the totals box. Its first row is transparent and lets
    // touches through, so the box stays visible beneath it.
    m_table = new TableView(QRectF(10, 160, 300, 274), TableView::Style::Plain, m_portraitView);
    m_table->setObjectName("energyTable");
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_table->setScrollEnabled(false);
    // Data source and delegate have to be in place before reloadData(), which asks them for the
    // rows.
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->reloadData();
}

// ---- Appearance

void energyViewController::viewWillAppear(bool)
{
    // energyDevice() sets the flag when units were chosen. A reset would then replace them with
    // the units of the current group and jump back to the month, so it is skipped that once.
    if (!m_backFromAllZac)
        fullReset();
    m_backFromAllZac = false;
    setNavigationBar();
}

void energyViewController::viewWillDisappear(bool)
{
    // The bar belongs to the menu's other tabs once this one is left.
    NavigationController* navigation = navigationController();
    ViewController* shown = navigation ? navigation->topViewController() : nullptr;
    // The bar buttons sit on the tab bar controller's navigation item. If another page has been
    // pushed on top, that page is the one shown and its items are left alone.
    if (shown && shown == tabBarController()) {
        shown->navigationItem()->setLeftBarButtonItems({});
        shown->navigationItem()->setRightBarButtonItems({});
    }
}

// Puts both orientations back to the current month and the current group's units, then starts the
// portrait load. The order counts: period kinds before the styling that reads them, units and
// alert flag before the load that uses them.
void energyViewController::fullReset()
{
    // The next turn loads the curve anew.
    delete m_energyl.data();
    delete m_energyHLineView.data();
    m_bLandscapeDataInit = false;
    // A new wait view is made at each reset; as the newest child of the content view it lies above
    // the portrait page.
    delete m_waitView;
    m_waitView = new View(QRectF(0, -40, 320, 480), m_content);
    m_waitView->setObjectName("portraitWaitView");
    m_waitView->setHidden(true);
    m_nowShowDateType = energyData::Month;
    m_nowProDateType = energyData::Month;
    setLabelStyle();
    getCurrentGroupDevice();
    prepareLandscapeContent();
    for (View* row : {m_weekLabelPContainer, m_weekLabelContainer}) {
        row->setHidden(true);
        // The weekday texts are assigned by position, so this relies on the labels having been
        // created from Monday to Sunday, as buildPortrait() does.
        const auto labels = row->findChildren<Label*>();
        for (int i = 0; i < labels.size() && i < 7; ++i)
            labels[i]->setText(energyText(kWeekdayKeys[i]));
    }
    // Set before the load below, since a load that cannot start reports its error at once. The
    // alert for that appears once and then not again until the next reset.
    m_errorMsgShowFirst = true;
    m_firstShowLandscape = true;
    protaitDataChange(energyData::Month);
    Label* period = label("SHOWtimeLb");
    period->setShadowColor(grey(40));
    period->setShadowOffset(QPointF(0, -1));
    Label* total = label("landStemperLb");
    total->setShadowColor(grey(50));
    total->setShadowOffset(QPointF(0, 1));
}

void energyViewController::setNavigationBar()
{
    // This page is a tab, so the navigation bar shows the item of the controller on top of the
    // stack. Title and buttons have to be put on that one rather than on this controller's own
    // item.
    NavigationController* navigation = navigationController();
    ViewController* shown = navigation ? navigation->topViewController() : nullptr;
    if (!shown)
        return;
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(energyText("energy"));
    shown->navigationItem()->setTitle(energyText("energy"));
    auto* search = new Button(QRectF(0, 0, 44, 30));
    search->setObjectName("energySearchButton");
    search->setBackgroundImage(Image::named("btn_search_nor.png"));
    search->setBackgroundImage(Image::named("btn_search_sel.png"), Control::Highlighted);
    search->addTarget(Control::TouchUpInside, [this](Control*) { searchenergyDetail(); });
    auto* choice = new Button(QRectF(0, 0, 61, 30.5));
    choice->setObjectName("unitChoiceButton");
    choice->setBackgroundImage(Image::named("button_fen_bg"));
    choice->setTitle(energyText("All AC"));
    choice->setTitleColor(Qt::black);
    choice->titleLabel()->setFont(Fonts::systemFont(12));
    choice->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    choice->addTarget(Control::TouchUpInside, [this](Control*) { ariconSelect(); });
    shown->navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(search)});
    shown->navigationItem()->setRightBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(choice)});
}

// Collects units and their MAC addresses side by side, in the same order. Without a manager both
// lists are left empty rather than holding the previous group.
void energyViewController::getCurrentGroupDevice()
{
    m_currentGpDeviceAy.clear();
    m_currtGpMacAy.clear();
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!manager)
        return;
    const std::string current = manager->getCurrentGroupName().value_or("");
    // The default group's name is a string-table key.
    const std::string localised = LocalizedStrings::text(current);
    // Air purifiers are skipped before the comparison, so they never contribute to the group's
    // energy figures.
    for (const auto& group : manager->airconArr())
        for (const auto& unit : group) {
            const std::string groupName = unit->GroupName().value_or("");
            Log::info("name: %s    group:%s", current.c_str(), groupName.c_str());
            if (unit->isAirPurifier())
                continue;
            if (groupName == current || groupName == localised) {
                m_currentGpDeviceAy.push_back(unit);
                m_currtGpMacAy.push_back(unit->WiFiMac());
            }
        }
}

// ---- Portrait period change and load

void energyViewController::protaitTimeBtnClick(int tag)
{
    // Only a tap on a period ends a search; the reloads from fullReset() and
    // didShowViewController() call protaitDataChange() directly and leave the search status as it
    // is.
    energyData::resetSearchStatus();
    protaitDataChange(tag);
}

// Switches the axis, background and highlights to the period at once and then starts its load; the
// bars themselves follow when the reply has been read. A kind outside day to year is ignored,
// which also protects the tables indexed with kind - 1.
void energyViewController::protaitDataChange(int kind)
{
    if (kind < energyData::Day || kind > energyData::Year)
        return;
    const int i = kind - 1;
    label("powerLabel")->setText(energyText("CurvePowerUnit"));
    for (int other = 0; other < 5; ++other)
        m_portraitHighlights[std::size_t(other)]->setHidden(other != i);
    m_portaitDrawBgV->setImage(Image::named(kPortraitBackground[i]));
    // A period whose unit key is empty gets a blank label instead of a text lookup.
    label("DateLabel")->setText(*kAxisUnitKey[i] ? energyText(kAxisUnitKey[i]) : QString());
    m_weekLabelPContainer->setHidden(kind != energyData::Week);
    for (Label* three : m_portraitThreeMonth)
        three->setHidden(kind != energyData::ThreeMonths);
    // All marks are hidden first; for the month, setProtMonthDay() then brings back the one that
    // fits, so the two steps cannot be swapped.
    for (Label* mark : m_portraitMonthMarks)
        mark->setHidden(true);
    const QDate today = energyData::now().date();
    if (kind == energyData::Month)
        setProtMonthDay(today.year(), today.month());
    // The bars' own axis labels: hours of the day, days of the month, months of the year.
    std::vector<std::pair<double, QString>> ticks;
    // Each tick is bar pitch times index plus half a bar. Hour 6 gives 10.5 * 6 + 3.5 = 66.5, the
    // middle of the seventh bar.
    if (kind == energyData::Day)
        for (int hour : {0, 6, 12, 18})
            ticks.emplace_back(10.5 * hour + 3.5, QString::number(hour));
    else if (kind == energyData::Month)
        for (int day : {1, 5, 10, 15, 20, 25})
            ticks.emplace_back(8.5 * (day - 1) + 3, QString::number(day));
    else if (kind == energyData::Year)
        for (int month = 1; month <= 12; ++month)
            ticks.emplace_back(21 * (month - 1) + 7, QString::number(month));
    // Runs for every period: for week and three months the list is empty and the call just clears
    // the labels left by the previous one.
    fillAxisRow(m_portraitAxisRow, ticks, 20);
    // Stored before setLabelStyle(), which picks the selected button from it.
    m_nowProDateType = kind;
    setLabelStyle();
    proptaitEnergyDraw(kind);
}

// Works out the period's time window, describes the load for portrait and starts it. Nothing is
// drawn here.
void energyViewController::proptaitEnergyDraw(int kind)
{
    m_statusMachine = 1;
    const QStringList window = energyData::getEnergyTime(kind);
    Load load{kind, window, kPortraitPlotHeight, kPortraitWidth[kind - 1], kPortrait, 1};
    // errorForGetData() hides the drawing view, so a new attempt has to bring it back.
    m_portaitDrawView->setHidden(false);
    startLoad(load);
}

// The load is kept in m_startingLoad while the request is being created, so that
// setRequestDataHandle() can tell which load a new handle belongs to. A window without both ends,
// or a request that does not start, goes to errorForGetData().
void energyViewController::startLoad(const Load& load)
{
    m_startingLoad = load;
    if (load.window.size() < 2
        || !getEneryCureData(load.kind, load.height, load.width, load.window[0], load.window[1], load.screen))
        errorForGetData();
    // Cleared last: errorForGetData() still reads the orientation of the failed load from it.
    m_startingLoad.reset();
}

// Starts the request for one period and returns what SavedEnergy reports about the start; the
// figures come later through httpRequestDidFinish(). The wait indicator goes up before the
// request, since a failed start takes it down again.
bool energyViewController::getEneryCureData(int kind, double height, double width, const QString& start,
                                            const QString& end, const QString& screen)
{
    Log::info("%s start.", __func__);
    // Called directly instead of through startLoad(), there is no load yet; it is built from the
    // arguments so that the new handle can still be recorded.
    if (!m_startingLoad)
        m_startingLoad = Load{kind, {start, end}, height, width, screen, m_statusMachine.load()};
    if (screen == kPortrait)
        setTimeMostTitle(kind);
    else if (screen == kLandscape && m_firstShowLandscape)
        setLandTimeMostTitle(kind);
    showWaitIndicator();
    const std::string first = start.toStdString();
    const std::string last = end.toStdString();
    // The period decides how finely the figures are requested: a day by hour, a month by day,
    // three months and a year by month. The week has its own request and needs only its start.
    // readEnergyReply() has to use the same pairing.
    switch (kind) {
    case energyData::Day:
        return SavedEnergy::getSavedEnergyOfDev(m_currtGpMacAy, first, last, SavedEnergy::ByHour, m_requestDelegate);
    case energyData::Week:
        return SavedEnergy::getWeekSavedEnergy(m_currtGpMacAy, first, m_requestDelegate);
    case energyData::Month:
        return SavedEnergy::getSavedEnergyOfDev(m_currtGpMacAy, first, last, SavedEnergy::ByDay, m_requestDelegate);
    case energyData::ThreeMonths:
    case energyData::Year:
        return SavedEnergy::getSavedEnergyOfDev(m_currtGpMacAy, first, last, SavedEnergy::ByMonth, m_requestDelegate);
    default:
        return true;
    }
}

void energyViewController::setRequestDataHandle(const std::shared_ptr<RequestData>& request, int)
{
    // The handle belongs to the load being started: it becomes the latest of its orientation.
    if (!request || !m_startingLoad)
        return;
    // The load is copied next to its request, so that a reply is read with the window and size it
    // was requested for, even if another period has been chosen since.
    m_loads[request.get()] = *m_startingLoad;
    (m_startingLoad->screen == kLandscape ? m_landscapRequestData : m_portraitRequestData) = request;
}

// A load has two phases, the transfer and the reading of its reply on a worker. Both count as
// loading; otherwise the wait indicator would vanish before the chart appears.
bool energyViewController::isLoading(const QString& screen) const
{
    const auto& latest = screen == kLandscape ? m_landscapRequestData : m_portraitRequestData;
    return (latest && latest->isRunning()) || m_pendingRead.count(screen) > 0;
}

// Looks only at requests set aside by cancel(), not at the ones still wanted.
bool energyViewController::hasRunningCancelledRequest() const
{
    return std::any_of(m_supDataThreadArry.begin(), m_supDataThreadArry.end(),
                       [](const std::shared_ptr<RequestData>& request) { return request->isRunning(); });
}

void energyViewController::clearLatest(const QString& screen)
{
    (screen == kLandscape ? m_landscapRequestData : m_portraitRequestData).reset();
}

// ---- Replies

void energyViewController::httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data)
{
    Log::info("%s start.", __func__);
    releaseSupThread();
    // A request without an entry was cancelled, because cancel() removes it; its reply ends here.
    const auto found = m_loads.find(&request);
    if (found == m_loads.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    const Load load = found->second;
    m_loads.erase(found);
    const auto& latest = load.screen == kLandscape ? m_landscapRequestData : m_portraitRequestData;
    // Tapping week and then year makes the year's request the latest of the orientation. A week
    // reply arriving afterwards fails this test and is dropped, and the indicator stays up for the
    // year.
    if (latest.get() != &request) {
        // An older request of this orientation: its figures are no longer wanted.
        refreshWaitIndicator();
        return;
    }
    // The handle goes now, so that one found by energyReplyRead() must belong to a request started
    // since. The request itself is not used below this point.
    clearLatest(load.screen);
    // The figures are expected under the key "0"; without it the parser is given an absent value
    // rather than an empty text.
    const auto entry = data.find("0");
    std::optional<std::string> reply = entry == data.end() ? std::nullopt : std::optional<std::string>(entry->second);
    // A reply of tens of thousands of items takes long to read: the worker reads it, and only
    // the latest read of the orientation is drawn, unless a newer request started meanwhile.
    const std::uint64_t stamp = ++m_readStamp;
    // Registered before the worker starts, which keeps isLoading() true without a gap between the
    // transfer and the reading.
    m_pendingRead[load.screen] = stamp;
    QPointer<energyViewController> self(this);
    // The worker gets copies of the load, the units and the reply and touches no member. Only the
    // block back on the main queue uses the controller, after checking that it still exists.
    GlobalQueue::async([self, stamp, load, macs = m_currtGpMacAy, reply = std::move(reply)] {
        auto summary = std::make_shared<EnergySummary>(summaryOf(readEnergyReply(reply, load, macs), load.kind));
        MainQueue::async([self, stamp, load, summary] {
            if (self)
                self->energyReplyRead(stamp, load, *summary);
        });
    });
}

// Second half of a reply, on the main queue: draws the summary if it is still wanted, then lets
// the indicator go.
void energyViewController::energyReplyRead(std::uint64_t stamp, const Load& load, const EnergySummary& energy)
{
    // With read 4 under way and read 5 registered after it, read 4 finds 5 here, draws nothing and
    // leaves the entry for read 5.
    const bool latest = m_pendingRead[load.screen] == stamp;
    if (latest)
        m_pendingRead.erase(load.screen);
    const auto& running = load.screen == kLandscape ? m_landscapRequestData : m_portraitRequestData;
    // If a newer request of this orientation is running, this result is skipped: drawing it would
    // show old figures under the new period's axis.
    if (latest && !running) {
        const energyData::Series points = seriesOf(energy, load);
        if (load.screen == kLandscape)
            updateDataForLandscape(points, load.kind);
        else
            updateDataForProtait(points, load.kind);
    }
    refreshWaitIndicator();
}

// Parses a reply with the same granularity with which getEneryCureData() requested it. It runs on
// a worker, so it takes everything it needs as arguments.
std::optional<SavedEnergy> energyViewController::readEnergyReply(const std::optional<std::string>& reply, const Load& load,
                                                                 const std::vector<std::string>& macs)
{
    WorkThreads::note(kReadWork);
    // value() gives an empty string for a missing entry, where an index beyond the end would fail.
    const std::optional<std::string> start = load.window.value(0).toStdString();
    const std::optional<std::string> end = load.window.value(1).toStdString();
    switch (load.kind) {
    case energyData::Day:
        return SavedEnergy::parseSavedEnergyOfDev(reply, macs, start, end, SavedEnergy::ByHour);
    case energyData::Week:
        return SavedEnergy::parseWeekSavedEnergy(reply, macs, start);
    case energyData::Month:
        return SavedEnergy::parseSavedEnergyOfDev(reply, macs, start, end, SavedEnergy::ByDay);
    case energyData::ThreeMonths:
    case energyData::Year:
        return SavedEnergy::parseSavedEnergyOfDev(reply, macs, start, end, SavedEnergy::ByMonth);
    default:
        return std::nullopt;
    }
}

// The same three steps as for a network reply, but in one go on the calling thread and with the
// units selected at the moment.
energyData::Series energyViewController::parseEneryCureData(const std::optional<std::string>& reply, const Load& load)
{
    return seriesOf(summaryOf(readEnergyReply(reply, load, m_currtGpMacAy), load.kind), load);
}

// Reduces the items to a count, a maximum, a total and one value per slot. Done on the worker, so
// that the main thread handles at most a few dozen slots however long the reply was.
energyViewController::EnergySummary energyViewController::summaryOf(const std::optional<SavedEnergy>& energy, int kind)
{
    EnergySummary summary;
    if (!energy)
        return summary;
    const std::vector<Energy>& items = energy->Saved;
    summary.itemCount = int(items.size());
    summary.most = energyData::getEnergyMost(items);
    summary.total = energyData::getEnergyCountData(items);
    // If two items fall into the same slot, the later one replaces the earlier in the map, while
    // the count still includes both.
    for (const Energy& item : items)
        summary.bySlot[energyData::getValueFromDate(QString::fromStdString(item.DateTime), kind)] =
            QString::fromStdString(item.SavedVal);
    return summary;
}

// Turns the slots into a complete row of points, with "0" for a slot the reply did not mention. It
// also stores maximum and total in members that the titles and the drawing read next, so it has to
// run directly before them.
energyData::Series energyViewController::seriesOf(const EnergySummary& energy, const Load& load)
{
    const int kind = load.kind;
    const double width = load.width;
    int first = 0;
    int last = -1;
    double step = 0;
    switch (kind) {
    case energyData::Day:
        first = 0;
        last = 23;
        // Points sit at both ends of the width, so 24 hours need 23 steps: 235 / 23 is about 10.2.
        step = width / 23;
        break;
    case energyData::Week:
        first = 1;
        last = 7;
        step = width / 6;
        break;
    case energyData::Month: {
        // Year and month are cut from the window's start by position: "2024-02-01" gives 2024 and
        // 2, hence 29 days and 28 steps.
        const QString text = load.window.value(0);
        const int days = energyData::getMonthDay(text.left(4).toInt(), text.mid(5, 2).toInt());
        first = 1;
        last = days;
        step = width / (days - 1);
        break;
    }
    case energyData::ThreeMonths:
        // The first slot comes from the same conversion that summaryOf() applies to the items, so
        // the two sets of numbers match.
        first = energyData::getValueFromDate(load.window.value(0), energyData::ThreeMonths);
        last = first + 2;
        step = width / 2;
        break;
    case energyData::Year:
        first = 1;
        last = 12;
        step = width / 11;
        break;
    default:
        // Returns before the members below are touched, so an unknown kind leaves the figures of
        // the last load in place.
        return {};
    }
    m_iDataNumFromServer = energy.itemCount;
    m_maxHighValue = energy.most;
    m_countValueData = energy.total;
    const std::map<int, QString>& bySlot = energy.bySlot;
    const bool landscape = load.screen == kLandscape;
    // In landscape a strip at the top is kept free: the curve is scaled to the remaining height
    // and then moved down by the margin.
    const double usable = landscape ? load.height - kLandscapeMargin : load.height;
    energyData::Series points;
    double x = 0;
    for (int slot = first; slot <= last; ++slot) {
        energyData point;
        const auto value = bySlot.find(slot);
        point.energyValue = value == bySlot.end() ? QString("0") : value->second;
        point.energyTime = QString::number(slot);
        const double number = leadingNumber(point.energyValue);
        // Heights count from the top edge, so the maximum gets 0 and zero gets the full height.
        // With 100 usable, a maximum of 8 and a value of 2 the point lies at 75. A maximum of 0
        // would divide by zero, so all points go to the bottom.
        point.energyHeight = m_maxHighValue == 0 ? usable : usable * (1 - number / m_maxHighValue);
        if (landscape)
            point.energyHeight += kLandscapeMargin;
        // Repeatedly adding a rounded step can run slightly past the end; the cap keeps the last
        // point inside the plot.
        point.energyWide = slot == first ? 0 : std::min(x + step, width);
        x = point.energyWide;
        points.push_back(point);
    }
    return points;
}

// Replaces the bar chart and updates titles and totals. It expects the maximum and the total that
// seriesOf() has just stored for these same points.
void energyViewController::updateDataForProtait(const energyData::Series& points, int kind)
{
    setTimeMostTitle(kind);
    // findChildren() returns a list of its own, so deleting the charts while walking through it is
    // fine.
    for (energyBarView* old : m_portaitDrawView->findChildren<energyBarView*>())
        delete old;
    auto* bars = new energyBarView(m_portaitDrawView->bounds(), m_portaitDrawView);
    std::vector<double> shares;
    double total = 0;
    for (const energyData& point : points) {
        const double value = leadingNumber(point.energyValue);
        // Bars take a share of the maximum from 0 to 1: 2 of 8 gives 0.25. Without any consumption
        // the share is 0 instead of a division by zero.
        shares.push_back(m_maxHighValue == 0 ? 0 : value / m_maxHighValue);
        total += value;
    }
    bars->setValueArray(shares);
    bars->setBarWitdh(kBarWidth[kind - 1], kGapWidth[kind - 1]);
    Label* monthTotal = label("monthTotalEnergyLabel");
    Label* todayTotal = label("todayTotalEnergyLabel");
    // Only the month's load contains the figures for both totals. It stores them in the user
    // defaults, and the other periods show the stored numbers.
    if (kind == energyData::Month) {
        const int day = energyData::now().date().day();
        // Points start with the 1st at index 0, so on the 15th today is index 14. The same index
        // picks the value and tints the bar.
        const int today = day - 1;
        const double todayValue =
            today < int(points.size()) ? leadingNumber(points[std::size_t(today)].energyValue) : 0;
        monthTotal->setText(QString::number(total, 'f', 2));
        todayTotal->setText(QString::number(todayValue, 'f', 2));
        UserDefaults::standard().setReal(kTotalEnergyKey, total);
        UserDefaults::standard().setReal(kTodayEnergyKey, todayValue);
        bars->tintColor(kTodayTint, today);
        // The mean of the days so far, today included.
        double sum = 0;
        int days = 0;
        // The days still to come would pull the mean down, so the loop stops at today. On the 3rd,
        // shares of 0.5, 1 and 0 give 1.5 / 3 = 0.5.
        for (int i = 0; i <= today && i < int(shares.size()); ++i, ++days)
            sum += shares[std::size_t(i)];
        double reference = days > 0 ? sum / days : 0;
        AirconMng* manager = AppState::shared().pAirconMng();
        const std::string group = manager ? manager->getCurrentGroupName().value_or("") : std::string();
        if (group == kDemoGroupName && Screen::isIos7OrLater() && StringAdditions::isChineseInterface())
            reference = 0;
        bars->setReferenceLine(reference);
    } else {
        monthTotal->setText(QString::number(UserDefaults::standard().real(kTotalEnergyKey).value_or(0), 'f', 2));
        todayTotal->setText(QString::number(UserDefaults::standard().real(kTodayEnergyKey).value_or(0), 'f', 2));
    }
    bars->show();
}

QString energyViewController::periodTitle(int kind, const QStringList& titles) const
{
    if (titles.size() < 2)
        return {};
    // Both titles are filled in by a single arg() call, so a percent sign in the first is not
    // taken for a placeholder of the second.
    return kind == energyData::ThreeMonths ? QString("%1-%2").arg(titles[0], titles[1]) : titles[0];
}

// Called when a load starts and again when its reply is drawn. In between, the new period's title
// stands beside the maximum and total of the previous load.
void energyViewController::setTimeMostTitle(int kind)
{
    // The upper label is the maximum and the middle one half of it: a maximum of 10 gives 10 and
    // 5.
    label("SHUtimeTitle1LB")->setText(QString::number(m_maxHighValue / 4 * 4));
    label("SHUtimeTitle3LB")->setText(QString::number(m_maxHighValue / 4 * 2));
    label("landStemperLb")->setText(energyText("formatStr5").arg(QString::number(m_countValueData, 'f', 2)));
    const QStringList titles = energyData::getEnergyShowTime(kind);
    if (titles.size() >= 2)
        label("SHOWtimeLb")->setText(periodTitle(kind, titles));
    if (kind == energyData::ThreeMonths) {
        const QStringList months = energyData::getThreeMonth(titles);
        // The three month names are set together or not at all; a shorter list leaves the old
        // ones.
        for (int i = 0; i < 3 && months.size() >= 3; ++i)
            m_portraitThreeMonth[std::size_t(i)]->setText(months[i]);
    }
    // Last, because the room for the title depends on the width of the total's new text.
    fitPeriodRow();
}

void energyViewController::fitPeriodRow()
{
    // The title takes the row up to the total: a week's two dates and its number need more
    // than the row's left half, where they shrank out of reading.
    Label* period = label("SHOWtimeLb");
    Label* total = label("landStemperLb");
    if (!period || !total)
        return;
    const double totalWidth = QFontMetricsF(total->font()).horizontalAdvance(total->text());
    const QRectF frame = period->frame();
    // The total is right-aligned, so its text begins at the frame's right edge less its width.
    // With the edge at 306 and a text 60 wide the title may reach 306 - 60 - 8 = 238, which from x
    // 14 makes it 224 wide.
    const double right = total->frame().right() - totalWidth - kPeriodRowGap;
    period->setFrame(QRectF(frame.x(), frame.y(), std::max(0.0, right - frame.x()), frame.height()));
}

// Shows the one mark that fits the month and hides the other three. Mark i stands for 28 + i days,
// so 30 days shows the third. The vector needs four entries in that order; any other number of
// days changes nothing.
void energyViewController::showMonthMarks(const std::vector<Label*>& marks, int days)
{
    if (days < 28 || days > 31)
        return;
    for (int i = 0; i < 4; ++i)
        marks[std::size_t(i)]->setHidden(28 + i != days);
}

void energyViewController::setProtMonthDay(int year, int month)
{
    showMonthMarks(m_portraitMonthMarks, energyData::getMonthDay(year, month));
}

// Pressing a button previews the opposite state: a selected title is dark and turns light while
// held, an unselected one the reverse. The shadow falls below a selected title and above an
// unselected one. The brightShadow flag affects only the normal state.
void energyViewController::styleButton(Button* button, bool selected, bool brightShadow)
{
    button->setTitleColor(grey(selected ? 40 : 180), Control::Normal);
    button->setTitleShadowColor(selected ? (brightShadow ? grey(240) : Qt::white) : (brightShadow ? grey(50) : grey(40)),
                                Control::Normal);
    button->setTitleColor(grey(selected ? 180 : 40), Control::Highlighted);
    button->setTitleShadowColor(grey(selected ? 50 : 240), Control::Highlighted);
    button->titleLabel()->setShadowOffset(QPointF(0, selected ? 1 : -1));
}

// Restyles both orientations from the two stored period kinds, so those must be up to date before
// the call. The landscape labels are tested for null, unlike most lookups here.
void energyViewController::setLabelStyle()
{
    if (Label* period = label("HENGShowTimeLb")) {
        period->setFont(Fonts::boldSystemFont(16.5));
        period->setTextColor(grey(220));
        period->setShadowColor(grey(40));
        period->setShadowOffset(QPointF(0, -1));
    }
    if (Label* total = label("temperLb")) {
        total->setFont(Fonts::boldSystemFont(15.8));
        total->setTextColor(Qt::white);
        total->setShadowColor(grey(40));
        total->setShadowOffset(QPointF(0, 1));
    }
    for (int i = 0; i < int(m_landscapeButtons.size()); ++i) {
        m_landscapeButtons[std::size_t(i)]->titleLabel()->setFont(Fonts::systemFont(15));
        styleButton(m_landscapeButtons[std::size_t(i)], i + 1 == m_nowShowDateType, false);
    }
    for (int i = 0; i < int(m_portraitButtons.size()); ++i) {
        m_portraitButtons[std::size_t(i)]->titleLabel()->setFont(Fonts::systemFont(13));
        styleButton(m_portraitButtons[std::size_t(i)], i + 1 == m_nowProDateType, i >= 3);
    }
}

// ---- Failures

void energyViewController::errorForGetData()
{
    Log::info("%s start.", __func__);
    releaseSupThread();
    // Filled only while startLoad() is still running; it tells which orientation's request has to
    // be given up.
    const QString screen = m_startingLoad ? m_startingLoad->screen : QString();
    if (!screen.isEmpty())
        clearLatest(screen);
    // After clearLatest(), since the indicator stays up for as long as the failed handle counts as
    // loading.
    refreshWaitIndicator();
    label("landStemperLb")->setText(energyText("formatStr5").arg("0.0"));
    fitPeriodRow();
    label("SHUtimeTitle1LB")->setText("0");
    label("SHUtimeTitle3LB")->setText("0");
    if (m_errorMsgShowFirst) {
        m_errorMsgShowFirst = false;
        showAlert(energyText("messageStr"), QString::fromStdString(SavedEnergy::getError()));
    }
    Log::info("%s end.", __func__);
    // A load that did not start hides the charts of both orientations; proptaitEnergyDraw() shows
    // the portrait one again at the next attempt.
    m_portaitDrawView->setHidden(true);
    if (m_energyl)
        m_energyl->setHidden(true);
    if (m_energyHLineView)
        m_energyHLineView->setHidden(true);
}

// Handles a request that failed after it had started. The chart already on screen stays, and only
// a lost connection or a timeout raises an alert; other codes just go to the log.
void energyViewController::httpRequestError(RequestData& request, int code, const std::string& description)
{
    Log::info("%s start. %d %s", __func__, code, description.c_str());
    releaseSupThread();
    const auto found = m_loads.find(&request);
    if (found != m_loads.end()) {
        const auto& latest = found->second.screen == kLandscape ? m_landscapRequestData : m_portraitRequestData;
        // A failure of an older request must not clear the handle of the newer one that has
        // replaced it.
        if (latest.get() == &request)
            clearLatest(found->second.screen);
        m_loads.erase(found);
    }
    refreshWaitIndicator();
    if (code == RequestData::kConnectionFailure)
        showAlert(energyText("NONetWorkTitle"), energyText("confirmDeviceInternetStatus"));
    else if (code == RequestData::kTimedOut)
        showAlert(energyText("ConnectTimeOutTitle"), energyText("ConnectTimeOutMessage"));
    Log::info("%s end.", __func__);
}

// Cancels the load of the orientation on screen only; the other one carries on.
void energyViewController::cancel()
{
    const QString screen = m_bLandscapeShow ? kLandscape : kPortrait;
    // A reference to the member, so the reset below really empties it.
    auto& latest = m_bLandscapeShow ? m_landscapRequestData : m_portraitRequestData;
    if (latest) {
        // No reply is drawn for a cancelled request; its handle is kept until the transfer ends.
        m_loads.erase(latest.get());
        // The delegate is removed first, so that the cancel itself is not reported back as a
        // failure.
        latest->setDelegate({});
        latest->cancel();
        m_supDataThreadArry.push_back(latest);
        latest.reset();
    }
    // Nor is a reply still being read.
    m_pendingRead.erase(screen);
    hideWaitIndicator();
}

// Lets go of cancelled requests whose transfer has ended. It is called at each reply and each
// failure, so the list does not keep growing.
void energyViewController::releaseSupThread()
{
    std::erase_if(m_supDataThreadArry, [](const std::shared_ptr<RequestData>& request) { return !request->isRunning(); });
}

// The controller is the alert's delegate, so the dismissal comes back to
// alertViewDidDismissWithButtonIndex() below, which releases the alert's slot.
void energyViewController::showAlert(const QString& title, const QString& message)
{
    AccountUi::showAlert(title, message, this, energyText("sure"));
}

void energyViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    AccountUi::releaseAlertSlot(alert, buttonIndex);
}

// ---- Wait overlay

QWidget* energyViewController::overlayHost()
{
    // The navigation controller's view also covers the bar; without one the overlay falls back to
    // the content view.
    NavigationController* navigation = navigationController();
    return navigation ? navigation->view() : m_content;
}

// Landscape places the overlay on the navigation view, portrait on the page's own wait view, which
// is raised because views may have been added above it.
void energyViewController::showWaitIndicator()
{
    if (!m_appOverlay)
        return;
    if (m_bLandscapeShow) {
        Log::info("%s landscapeView.", __func__);
        m_appOverlay->showIndicatorForLandscape(overlayHost(), QString(), true, this);
        return;
    }
    Log::info("%s portraitView.", __func__);
    m_waitView->raise();
    m_waitView->setHidden(false);
    m_appOverlay->showIndicatorEx(m_waitView, QString(), true, this);
}

// Clears both places in which showWaitIndicator() may have put the overlay, because the screen can
// turn between showing and hiding.
void energyViewController::hideWaitIndicator()
{
    if (!m_appOverlay)
        return;
    m_appOverlay->hideIndicator(overlayHost());
    if (m_waitView) {
        m_appOverlay->hideIndicator(m_waitView);
        m_waitView->setHidden(true);
    }
}

void energyViewController::refreshWaitIndicator()
{
    // The overlay stays while the shown orientation still waits for its latest request.
    if (isLoading(m_bLandscapeShow ? kLandscape : kPortrait))
        return;
    hideWaitIndicator();
}

// ---- Unit choice and pages

void energyViewController::ariconSelect()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    auto* choice = new selectAirEnergViewController(m_appOverlay);
    // The choice opens with the units in use now already known to it.
    choice->setInitSelectMac(m_currtGpMacAy);
    // The previous delegate is saved before it is replaced, and this controller takes over before
    // the push so that it hears of the choice appearing and later of it going away.
    m_navigationCtrlDelegateBak = navigation->delegate();
    m_choiceNavigation = navigation;
    navigation->setDelegate(this);
    navigation->pushViewController(choice, true);
}

void energyViewController::energyDevice(const Notification& notification)
{
    m_backFromAllZac = true;
    m_currentGpDeviceAy.clear();
    m_currtGpMacAy.clear();
    // Addresses come as one text separated by commas; empty parts are dropped, so "a,,b" gives
    // two.
    const QStringList macs = QString::fromStdString(notification.text(selectAirEnergViewController::kMacsKey)).split(',', Qt::SkipEmptyParts);
    AirconMng* manager = AppState::shared().pAirconMng();
    for (const QString& mac : macs) {
        // An address is kept even if no known unit has it, so the unit list can be shorter than
        // the address list. The loads use only the addresses.
        m_currtGpMacAy.push_back(mac.toStdString());
        if (manager)
            for (const auto& group : manager->airconArr())
                for (const auto& unit : group)
                    if (unit->WiFiMac() == mac.toStdString())
                        m_currentGpDeviceAy.push_back(unit);
    }
    // Nothing chosen: the totals go to zero at once, without waiting for a load.
    if (m_currtGpMacAy.empty()) {
        label("monthTotalEnergyLabel")->setText("0.0");
        label("todayTotalEnergyLabel")->setText("0.0");
    }
}

// Called first for the choice itself, which is ignored, and then for the page that appears after
// it. The second call hands the delegate back and reloads the period that was showing.
void energyViewController::didShowViewController(NavigationController* navigation, ViewController* shown, bool)
{
    if (qobject_cast<selectAirEnergViewController*>(shown)) {
        Log::info("[selectAirEnergViewController class]");
        return;
    }
    // Back from the choice: reload with the units chosen there.
    m_bAirconditionChanged = true;
    navigation->setDelegate(m_navigationCtrlDelegateBak);
    m_choiceNavigation = nullptr;
    protaitDataChange(m_nowProDateType);
}

void energyViewController::searchenergyDetail()
{
    auto* search = new energySearchView(m_appOverlay);
    search->setMacAy(m_currtGpMacAy);
    // The units are handed over before the push, so they are in place when the page loads. The two
    // detail pages below follow the same order.
    AccountUi::push(this, search);
}

void energyViewController::energyDetailclick()
{
    auto* detail = new energyDetail(m_appOverlay, energyDetail::kShowDetails);
    detail->setEnergyMacArry(m_currtGpMacAy);
    AccountUi::push(this, detail);
}

void energyViewController::historyenergyDetail()
{
    auto* detail = new energyDetail(m_appOverlay, energyDetail::kHistoryDetails);
    detail->setEnergyMacArry(m_currtGpMacAy);
    AccountUi::push(this, detail);
}

// Tag 1 opens the details and tag 2 the history, the same pages as table sections 1 and 2; other
// tags do nothing.
void energyViewController::energPushBtnClick(int tag)
{
    if (tag == 1)
        energyDetailclick();
    else if (tag == 2)
        historyenergyDetail();
}

// ---- Table

int energyViewController::numberOfRowsInSection(TableView*, int)
{
    // Each entry is a section with a single row, which is why the methods below look at the
    // section and ignore the row.
    return 1;
}

double energyViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    return indexPath.section == 0 ? kEmptyRowHeight : kRowHeight;
}

TableViewCell* energyViewController::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    auto* cell = new TableViewCell(TableViewCell::Style::Default, "Cell");
    cell->setObjectName(QString("energyRow%1").arg(indexPath.section));
    cell->setBackgroundColor(Qt::transparent);
    if (indexPath.section == 0) {
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        // Without this the blank row would swallow touches meant for the views beneath it.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        return cell;
    }
    static const char* const kTitles[] = {"detailsOfEnergy", "historyOfEnergy", "searchTime"};
    AccountUi::setRowPictures(cell, "btn_lower_nor.png", "btn_lower_sel.png");
    auto* arrow = new ImageView(Image::named("arrow_enter.png"), cell->contentView());
    arrow->setFrame(QRectF(280, 12, 14, 20));
    Label* title = cell->textLabel();
    // Section 0 has returned above, so sections 1 to 3 map to titles 0 to 2. A further section
    // needs a title here and a case in didSelectRowAtIndexPath().
    title->setText(energyText(kTitles[indexPath.section - 1]));
    if (indexPath.section == 3) {
        title->setTextColor(Qt::white);
        cell->imageView()->setImage(Image::named("search.png"));
    } else {
        title->setTextColor(grey(200));
        title->setShadowColor(grey(30));
        title->setShadowOffset(QPointF(0, 2));
    }
    return cell;
}

void energyViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // The selection is removed before a page is pushed, so the row is not still marked on return.
    tableView->deselectRowAtIndexPath(indexPath);
    switch (indexPath.section) {
    case 1:
        energyDetailclick();
        break;
    case 2:
        historyenergyDetail();
        break;
    case 3:
        searchenergyDetail();
        break;
    default:
        break;
    }
}
