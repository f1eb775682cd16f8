// The energy tab turned: the filled curve of a period, paged with two arrows and read with
// one or two fingers.
#include "energyViewController.h"

#include "EnergyLabels.h"
#include "EnergyStrings.h"
#include "energyCurveHLineView.h"
#include "energyCurveView.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Screen.h"

#include "util/Log.h"

namespace {

// Indexed by kind - 1, like the other five-entry tables below, so their order must stay day, week,
// month, three months, year. The day and year plots are narrower than the rest, which changes the
// spacing of their ticks.
constexpr double kLandscapeWidthOf[] = {403, 420, 420, 420, 385};
constexpr const char* kLandscapeBackground[] = {"main_bg_day.png", "main_bg_week.png", "main_bg_1month.png",
                                                "main_bg_3month.png", "main_bg_year.png"};
// An empty entry is never looked up as a text key; LandDataChange clears the unit label for it
// instead.
constexpr const char* kAxisUnitKey[] = {"CurveHour", "", "CurveDay", "CurveMonth", "CurveMonth"};
constexpr const char* kLandscapeButtons[] = {"LanddayBtn", "LandweekBtn", "LandtmonthBtn", "LandthreemonthBtn",
                                             "LandyearBtn"};
constexpr const char* kHighlights[] = {"landdaybgImg", "landweekbgImg", "landmonthbgImg", "landthreeMonbgImg",
                                       "landyearbgImg"};
constexpr const char* kPeriodKeys[] = {"energyPeriodDay", "energyPeriodWeek", "energyPeriodMonth",
                                       "energyPeriodThreeMonths", "energyPeriodYear"};
constexpr const char* kWeekdayLabels[] = {"monLabel", "tuesLabel", "wednLabel", "thurLabel", "friLabel", "satuLabel",
                                          "sunLabel"};
// The title label spans x 91 to 381. Moved outwards by 50, the left arrow covers 61 to 89 and the
// right one 383 to 411, so both clear the title; at these base places they stand within its frame.
const QRectF kLeftArrowBase(111, 2, 28, 28);
const QRectF kRightArrowBase(333, 2, 28, 28);
constexpr double kArrowOffset = 50;  // how far day, week and month move the arrows outwards
constexpr double kCurveX = 24;
constexpr double kCurveY = 84;
// Two points below the plot, whose bottom edge is at 84 + 210 = 294.
constexpr double kAxisY = 296;
constexpr double kTickHalf = 12;

// A kind outside Day to Year gets the day width, so the table is never read out of bounds.
double plotWidth(int kind)
{
    return kind >= energyData::Day && kind <= energyData::Year ? kLandscapeWidthOf[kind - 1] : 403;
}

// "05" reads 5: the three month labels show months without a leading zero.
QString monthNumber(const QString& twoDigits)
{
    return QString::number(twoDigits.toInt());
}

}  // namespace

// Builds the turned page once, hidden, inside m_content, which must already exist. Labels made
// without a member are found again later by their object name through label(), so a renamed label
// breaks those lookups. The button, highlight and month vectors are filled in order because the
// other methods index them by position.
void energyViewController::buildLandscape()
{
    m_landscapeContainerView = new View(m_content->bounds(), m_content);
    m_landscapeContainerView->setObjectName("landscapeContainerView");
    m_landscapeContainerView->setBackgroundColor(QColor(11, 18, 27));
    m_landscapeContainerView->setHidden(true);
    // The turned page is as high as the upright screen is wide.
    m_landScapView = new View(QRectF(0, 0, kLandscapeWidth, Screen::width()), m_landscapeContainerView);
    m_landScapView->setObjectName("landScapView");
    m_backGroundImgView = new ImageView(m_landScapView);
    m_backGroundImgView->setObjectName("backGroundImgView");
    m_backGroundImgView->setFrame(QRectF(0, 0, kLandscapeWidth, Screen::width()));
    m_FLAGv = new View(m_landScapView);
    m_FLAGv->setObjectName("FLAGv");

    m_dateLeftBtn = new Button(kLeftArrowBase, m_landScapView);
    m_dateLeftBtn->setObjectName("dateLeftBtn");
    m_dateLeftBtn->setTag(1);
    m_dateLeftBtn->setImage(Image::named("arrow_left_btn"));
    m_dateLeftBtn->addTarget(Control::TouchUpInside, [this](Control*) { leftRightBtnClick(1); });
    m_dateRightBtn = new Button(kRightArrowBase, m_landScapView);
    m_dateRightBtn->setObjectName("dateRightBtn");
    m_dateRightBtn->setTag(2);
    m_dateRightBtn->setImage(Image::named("arrow_right_btn"));
    m_dateRightBtn->addTarget(Control::TouchUpInside, [this](Control*) { leftRightBtnClick(2); });
    makeEnergyLabel(m_landScapView, QRectF(91, 2, 290, 28), "HENGShowTimeLb", 16.5, grey(220), Qt::AlignHCenter);

    m_dayBtnView = new View(QRectF(10, 38, 330, 32), m_landScapView);
    m_dayBtnView->setObjectName("dayBtnView");
    auto* bar = new ImageView(Image::named("period_bar_bg"), m_dayBtnView);
    bar->setFrame(QRectF(0, 1, 330, 30));
    // Five slots of 66 fill the bar's 330. Each highlight is 3 in from its slot's left edge and is
    // created before its button, so it lies beneath it. Tag i + 1 is the kind that LandDataChange
    // expects.
    for (int i = 0; i < 5; ++i) {
        auto* highlight = new ImageView(Image::named("period_btn_sel_land"), m_dayBtnView);
        highlight->setObjectName(kHighlights[i]);
        highlight->setFrame(QRectF(3 + 66 * i, 1, 60, 30));
        highlight->setHidden(true);
        m_landscapeHighlights.push_back(highlight);
        auto* period = new Button(QRectF(66 * i, 1, 66, 30), m_dayBtnView);
        period->setObjectName(kLandscapeButtons[i]);
        period->setTag(i + 1);
        period->setTitle(energyText(kPeriodKeys[i]));
        period->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        period->addTarget(Control::TouchUpInside, [this, i](Control*) { LandTimeBtnClick(i + 1); });
        m_landscapeButtons.push_back(period);
    }
    makeEnergyLabel(m_landScapView, QRectF(344, 40, 132, 28), "temperLb", 15.8, Qt::white, Qt::AlignRight);

    makeEnergyLabel(m_landScapView, QRectF(0, 72, 36, 14), "powerHLabel", 10, grey(180), Qt::AlignHCenter);
    for (int k = 1; k <= 4; ++k) {
        // The quarters divide the 185 points below the top margin: the labels centre on y 109,
        // 155.25, 201.5 and 247.75, and a fifth step would land on the plot's bottom at 294. Label
        // 1 is the highest value.
        const double y = kCurveY + kLandscapeMargin + (k - 1) * (kLandscapePlotHeight - kLandscapeMargin) / 4;
        makeEnergyLabel(m_landScapView, QRectF(0, y - 7, 22, 14), QString("HengtimeTitle%1LB").arg(k), 12, grey(180),
                  Qt::AlignRight);
    }
    makeEnergyLabel(m_landScapView, QRectF(446, kAxisY + 2, 34, 16), "DateHLabel", 10, grey(180), Qt::AlignHCenter);
    // Reaching half a label past the plot at both ends, so the first and last ticks show whole.
    m_landscapeAxisRow = new View(QRectF(kCurveX - kTickHalf, kAxisY, 420 + 2 * kTickHalf, 20), m_landScapView);
    m_landscapeAxisRow->setObjectName("landscapeAxisRow");
    // Starting 18 left of the plot puts the centre of each 36-wide label on its point: Monday at x
    // 24, then every 70, with Sunday at 444, the right edge of a 420-wide plot.
    m_weekLabelContainer = new View(QRectF(kCurveX - 18, kAxisY, 456, 20), m_landScapView);
    m_weekLabelContainer->setObjectName("weekLabelContainer");
    for (int i = 0; i < 7; ++i)
        makeEnergyLabel(m_weekLabelContainer, QRectF(70 * i, 0, 36, 20), kWeekdayLabels[i], 12, grey(200), Qt::AlignHCenter);
    // All four marks share one place, centred on the plot's right end, so no more than one may be
    // visible at a time. Index 0 is the 28-day mark.
    for (int days = 28; days <= 31; ++days) {
        Label* mark = makeEnergyLabel(m_landScapView, QRectF(kCurveX + 420 - 14, kAxisY, 28, 20),
                                QString("month_%1dateIMV").arg(days), 12, grey(200), Qt::AlignHCenter);
        mark->setText(QString::number(days));
        mark->setHidden(true);
        m_landscapeMonthMarks.push_back(mark);
    }
    const char* const threeMonthNames[] = {"threeMonth_fristLb", "threeMonth_secondLb", "threeMonth_threeLb"};
    // The centres fall on the start, middle and end of the 420-wide plot: x 24, 234 and 444.
    for (int i = 0; i < 3; ++i) {
        Label* month = makeEnergyLabel(m_landScapView, QRectF(kCurveX + 210 * i - 15, kAxisY, 30, 20), threeMonthNames[i], 13,
                                 grey(240), Qt::AlignHCenter);
        month->setHidden(true);
        m_landscapeThreeMonth.push_back(month);
    }
}

// Gives the page its state before any period is loaded, with the arrows in their outer places to
// match the initial Month period. It needs buildLandscape to have run, since it uses the arrows
// and, through leftRightBtnhidden, the title label. LandDataChange later replaces the background
// and the arrow places.
void energyViewController::prepareLandscapeContent()
{
    m_FLAGv->setFrame(QRectF(0, 0, kLandscapeWidth, Screen::width()));
    m_dateLeftBtn->setFrame(kLeftArrowBase.translated(-kArrowOffset, 0));
    m_dateRightBtn->setFrame(kRightArrowBase.translated(kArrowOffset, 0));
    m_backGroundImgView->setImage(Image::named("main_bg_day.png"));
    leftRightBtnhidden();
}

// ---- The turn

View* energyViewController::portraitView()
{
    // Called for its effect, not its result: m_portraitView is null until the views are built.
    view();
    return m_portraitView;
}

View* energyViewController::landscapeContainerView()
{
    view();
    return m_landscapeContainerView;
}

// Shows the root that equals content and hides the other; a view that is neither hides both. The
// shown root takes the current bounds again, as these may have changed with the turn.
void energyViewController::setContentView(View* content)
{
    for (View* root : {m_portraitView, m_landscapeContainerView}) {
        if (!root)
            continue;
        root->setHidden(root != content);
        if (root == content) {
            root->setFrame(m_content->bounds());
            root->raise();
        }
    }
    // Raising a root puts it over its siblings, so the wait view has to be raised after the loop
    // to stay visible.
    if (m_waitView)
        m_waitView->raise();
}

void energyViewController::rotationHdView()
{
    // There is no curve until the first landscape reply has been drawn.
    if (m_energyl)
        m_energyl->RotationhiddenTouchView();
}

// Decides whether the landscape page can be shown as it stands or must load again. The wait
// indicator is taken down first because it belonged to the other orientation, and is put back only
// if this one is still loading.
void energyViewController::interfaceOrientationChange2Landscape()
{
    hideWaitIndicator();
    m_bLandscapeShow = true;
    // A touch on the curve hides these two through energyBtnhidden, so a turn in the middle of a
    // touch could leave them hidden.
    m_dayBtnView->setHidden(false);
    label("temperLb")->setHidden(false);
    // The page is kept only if it was loaded before, the chosen units are the same and both
    // orientations show the same period. If portrait went from month to week meanwhile, the kinds
    // differ and the week is loaded.
    if (m_bLandscapeDataInit && !m_bAirconditionChanged && m_nowProDateType == m_nowShowDateType) {
        if (isLoading(kLandscape))
            showWaitIndicator();
        return;
    }
    m_bAirconditionChanged = false;
    m_firstShowLandscape = true;
    // Set when the load starts, not when its reply arrives; turning away and back during the load
    // then finds the request through isLoading instead of sending another.
    m_bLandscapeDataInit = true;
    LandDataChange(m_nowProDateType);
}

void energyViewController::interfaceOrientationChange2Portrait()
{
    hideWaitIndicator();
    m_bLandscapeShow = false;
    // A period picked in landscape carries over: portrait loads that kind. With equal kinds the
    // portrait page is kept, and only the indicator of a running load returns.
    if (m_nowShowDateType != m_nowProDateType) {
        m_firstShowLandscape = true;
        protaitDataChange(m_nowShowDateType);
        return;
    }
    if (isLoading(kPortrait))
        showWaitIndicator();
}

// ---- Period change and paging

void energyViewController::LandTimeBtnClick(int tag)
{
    // Comes before the change, since LandDataChange asks energyData for the new title and time
    // window.
    energyData::resetSearchStatus();
    LandDataChange(tag);
}

// Switches the page to another period and loads it: background, highlight, axis labels and arrows
// first, the request last. An unknown kind returns before anything is touched.
void energyViewController::LandDataChange(int kind)
{
    if (kind < energyData::Day || kind > energyData::Year)
        return;
    const int i = kind - 1;
    m_firstShowLandscape = true;
    m_dateLeftBtn->setFrame(kLeftArrowBase);
    m_dateRightBtn->setFrame(kRightArrowBase);
    label("powerHLabel")->setText(energyText("CurvePowerUnit"));
    m_backGroundImgView->setImage(Image::named(kLandscapeBackground[i]));
    label("DateHLabel")->setText(*kAxisUnitKey[i] ? energyText(kAxisUnitKey[i]) : QString());
    for (int other = 0; other < 5; ++other)
        m_landscapeHighlights[std::size_t(other)]->setHidden(other != i);
    m_weekLabelContainer->setHidden(kind != energyData::Week);
    for (Label* three : m_landscapeThreeMonth)
        three->setHidden(kind != energyData::ThreeMonths);
    for (Label* mark : m_landscapeMonthMarks)
        mark->setHidden(true);
    // Uses the current month, as a newly chosen period is not paged yet; leftRightBtnClick sets
    // the mark again from the title for each month paged to.
    if (kind == energyData::Month) {
        const QDate today = energyData::now().date();
        setMonthDay(today.year(), today.month());
    }
    // The curve's own axis labels: hours of the day, days of the month, months of the year.
    std::vector<std::pair<double, QString>> ticks;
    // A plot of n slots has n - 1 gaps. A day puts 24 hours on 403 points, so hour 20 is at about
    // 350; a month has 14 points a day, so day 25 is at 336 and day 31 at 420; a year has 35 a
    // month, so December is at 385. Week and three months add no ticks here, having label sets of
    // their own.
    const double width = plotWidth(kind);
    if (kind == energyData::Day)
        for (int hour : {0, 4, 8, 12, 16, 20})
            ticks.emplace_back(width / 23 * hour, QString::number(hour));
    else if (kind == energyData::Month)
        for (int day : {1, 5, 10, 15, 20, 25})
            ticks.emplace_back(width / 30 * (day - 1), QString::number(day));
    else if (kind == energyData::Year)
        for (int month = 1; month <= 12; ++month)
            ticks.emplace_back(width / 11 * (month - 1), QString::number(month));
    // The number and places of the ticks differ by period, so the old ones are deleted rather than
    // reused.
    for (QWidget* old : m_landscapeAxisRow->subviews())
        delete old;
    for (const auto& [x, text] : ticks) {
        // The row begins half a label left of the plot, so a label whose left edge is x in the row
        // is centred on x in the plot.
        Label* tick = makeEnergyLabel(m_landscapeAxisRow, QRectF(x, 0, 2 * kTickHalf, 20), "axisTick", 12, grey(200),
                                      Qt::AlignHCenter);
        tick->setText(text);
        // A child widget added to a parent that is already visible stays hidden until it is shown.
        tick->show();
    }
    m_dateLeftBtn->setHidden(false);
    m_dateRightBtn->setHidden(false);
    // Set before the load and read by paging, touch titles and both turn methods; it may differ
    // from m_nowProDateType until the next turn.
    m_nowShowDateType = kind;
    if (kind == energyData::Week)
        energyData::resetSearchStatus();
    // Relies on Day, Week and Month being the lowest kinds. Three months and year keep the base
    // places set above.
    if (kind <= energyData::Month) {
        m_dateLeftBtn->setFrame(kLeftArrowBase.translated(-kArrowOffset, 0));
        m_dateRightBtn->setFrame(kRightArrowBase.translated(kArrowOffset, 0));
    }
    const QStringList titles = energyData::getEnergyShowTime(kind);
    // With fewer than two titles both arrows stay visible, as set just above.
    if (titles.size() >= 2) {
        const QString title = periodTitle(kind, titles);
        m_dateLeftBtn->setHidden(energyData::leftTimeShow(title, kind));
        m_dateRightBtn->setHidden(energyData::rightTimeShow(title, kind, 0));
    }
    setLabelStyle();
    LandEnergyDraw(kind);
}

// Loads a newly chosen period, with its window taken from the kind alone and state 3. Paging goes
// through loadChangeTimeData instead, which uses the title and state 2.
void energyViewController::LandEnergyDraw(int kind)
{
    m_landscapeEnergyWidth = plotWidth(kind);
    Log::info("energyWidth:%f\n", m_landscapeEnergyWidth);
    m_statusMachine = 3;
    const QStringList window = energyData::getEnergyTime(kind);
    // The old curve belongs to another period and would not fit the new axis while the reply is
    // awaited. updateDataForLandscape later replaces both views.
    if (m_energyl)
        m_energyl->setHidden(true);
    if (m_energyHLineView)
        m_energyHLineView->setHidden(true);
    startLoad(Load{kind, window, kLandscapePlotHeight, m_landscapeEnergyWidth, kLandscape, 3});
}

// Pages one period back for tag 1 and forward for any other tag. The title's text is the position:
// the next title is worked out from it, and loadChangeTimeData reads it again for the window, so
// it must be set before that call.
void energyViewController::leftRightBtnClick(int tag)
{
    Label* period = label("HENGShowTimeLb");
    const int kind = m_nowShowDateType;
    const auto next = tag == 1 ? energyData::getLeftTimeStr(period->text(), kind)
                               : energyData::getRightTimeStr(period->text(), kind);
    // No neighbouring period: title, marks and curve stay as they are.
    if (!next)
        return;
    period->setText(*next);
    // The copy lets the title be restored after a touch has written a reading over it.
    m_HENGShowTimeLb_bak = *next;
    // Reads the year from the title's first four characters and the month from the two at index 5,
    // so the title's layout must not change without this.
    if (kind == energyData::Month)
        setMonthDay(next->left(4).toInt(), next->mid(5, 2).toInt());
    if (kind == energyData::ThreeMonths) {
        // The title holds only the first month, at index 5, and the last, at index 9. The middle
        // one is counted on from the first and wraps at the year's end: 12 and 02 give 12, 1, 2.
        const int first = next->mid(5, 2).toInt();
        m_landscapeThreeMonth[0]->setText(monthNumber(next->mid(5, 2)));
        m_landscapeThreeMonth[1]->setText(QString::number(first == 12 ? 1 : first + 1));
        m_landscapeThreeMonth[2]->setText(monthNumber(next->mid(9, 2)));
    }
    m_dateLeftBtn->setHidden(energyData::leftTimeShow(*next, kind));
    m_dateRightBtn->setHidden(energyData::rightTimeShow(*next, kind, tag == 2 ? 1 : 0));
    loadChangeTimeData();
}

// Loads the window named by the title on show. Unlike LandEnergyDraw it leaves the old curve
// visible until the new one is drawn.
void energyViewController::loadChangeTimeData()
{
    m_firstShowLandscape = false;
    const int kind = m_nowShowDateType;
    m_landscapeEnergyWidth = plotWidth(kind);
    m_statusMachine = 2;
    const QStringList window = energyData::getChangeTime(label("HENGShowTimeLb")->text(), kind);
    startLoad(Load{kind, window, kLandscapePlotHeight, m_landscapeEnergyWidth, kLandscape, 2});
}

// Works from the title on show, so it must run after any change to the title or to
// m_nowShowDateType.
void energyViewController::leftRightBtnhidden()
{
    const QString title = label("HENGShowTimeLb")->text();
    m_dateLeftBtn->setHidden(energyData::leftTimeShow(title, m_nowShowDateType));
    m_dateRightBtn->setHidden(energyData::rightTimeShow(title, m_nowShowDateType, 0));
}

// ---- Drawing

void energyViewController::setLandTimeMostTitleText(int)
{
    // A quarter of the greatest value is taken first, in whole numbers, so the steps are equal:
    // 100 gives 100, 75, 50 and 25 from the top down.
    for (int k = 1; k <= 4; ++k)
        label(QString("HengtimeTitle%1LB").arg(k).toUtf8().constData())
            ->setText(QString::number(m_maxHighValue / 4 * (5 - k)));
    // With no unit chosen a message takes the place of the total, which would otherwise read as a
    // measured zero.
    label("temperLb")->setText(m_currtGpMacAy.empty()
                                   ? energyText("noEnergyForHorizontal")
                                   : energyText("formatStr5").arg(QString::number(m_countValueData, 'f', 2)));
}

void energyViewController::setLandTimeMostTitle(int kind)
{
    setLandTimeMostTitleText(kind);
    for (int k = 1; k <= 4; ++k) {
        Label* axis = label(QString("HengtimeTitle%1LB").arg(k).toUtf8().constData());
        axis->setFont(Fonts::systemFont(12));
        axis->setTextColor(grey(180));
        axis->setShadowColor(grey(20));
        axis->setShadowOffset(QPointF(0, -1));
    }
    const QStringList titles = energyData::getEnergyShowTime(kind);
    // Title and copy change together; if there are too few titles, both keep their former text.
    if (titles.size() >= 2) {
        label("HENGShowTimeLb")->setText(periodTitle(kind, titles));
        m_HENGShowTimeLb_bak = label("HENGShowTimeLb")->text();
    }
    if (kind == energyData::ThreeMonths) {
        const QStringList months = energyData::getThreeMonth(titles);
        // Unless all three months are given, the labels keep what they had.
        for (int i = 0; i < 3 && months.size() >= 3; ++i) {
            Label* month = m_landscapeThreeMonth[std::size_t(i)];
            month->setText(months[i]);
            month->setFont(Fonts::systemFont(13));
            month->setTextColor(grey(240));
            month->setShadowColor(grey(20));
            month->setShadowOffset(QPointF(0, -1));
        }
    }
}

// Draws a landscape reply by replacing both curve views. m_maxHighValue, m_countValueData,
// m_iDataNumFromServer and m_landscapeEnergyWidth must already belong to this load, since the
// labels and the views are made from them.
void energyViewController::updateDataForLandscape(const energyData::Series& points, int kind)
{
    setLandTimeMostTitleText(kind);
    // When nothing can be selected the views are still built, with no points, so the former curve
    // does not remain.
    const auto shown = energyData::selectShowData(kind, points).value_or(energyData::Series{});
    QStringList xs;
    QStringList ys;
    // The two lists grow in step: entry i of xs and entry i of ys are one point.
    for (const energyData& point : shown) {
        xs << QString::number(point.energyWide, 'f', 6);
        ys << QString::number(point.energyHeight, 'f', 6);
    }
    // Both pointers are QPointers, so they turn null with the deletion; on the first reply they
    // are null already, and deleting null does nothing.
    delete m_energyl.data();
    delete m_energyHLineView.data();
    const QRectF frame(kCurveX, kCurveY, m_landscapeEnergyWidth, kLandscapePlotHeight);
    // Created before the curve on the same frame, so it lies beneath it.
    m_energyHLineView = new energyCurveHLineView(frame, "touch", xs, ys, m_iDataNumFromServer, m_landScapView);
    m_energyl = new energyCurveView(frame, "touch", xs, ys, m_iDataNumFromServer, m_landScapView);
    m_energyl->setDelegate(this);
    m_energyl->setShowEnergyType(kind);
    m_energyl->setEnergyAllDataArry(shown);
    m_energyl->setBackgroundColor(Qt::transparent);
    m_energyHLineView->show();
    m_energyl->show();
    // The arrows and the boxes stay above the curve.
    m_dayBtnView->raise();
    label("temperLb")->raise();
    // Raised after the period buttons and the total, so the curve's view lies over those two,
    // while the arrows raised next lie over the curve.
    m_energyl->raise();
    m_dateLeftBtn->raise();
    m_dateRightBtn->raise();
    leftRightBtnhidden();
}

void energyViewController::setMonthDay(int year, int month)
{
    showMonthMarks(m_landscapeMonthMarks, energyData::getMonthDay(year, month));
}

// ---- Touches on the curve

void energyViewController::callHandler(int command)
{
    // Command 0 disables both arrows and 1 enables them again, so paging can be held off; other
    // commands change nothing.
    if (command != 0 && command != 1)
        return;
    m_dateLeftBtn->setEnabled(command == 1);
    m_dateRightBtn->setEnabled(command == 1);
}

void energyViewController::energyBtnhidden()
{
    m_dayBtnView->setHidden(true);
    label("temperLb")->setHidden(true);
}

void energyViewController::energyBtnShow()
{
    m_dayBtnView->setHidden(false);
    label("temperLb")->setHidden(false);
    // Puts back the period in place of the touch reading. Paging computes from this label's text,
    // so a reading must not be left in it.
    label("HENGShowTimeLb")->setText(m_HENGShowTimeLb_bak);
}

void energyViewController::touchTempShow()
{
    setLandDetailTitle(m_nowShowDateType);
}

// Writes the reading under one or two fingers into the title, always starting from the kept period
// title so that successive readings do not pile up.
void energyViewController::setLandDetailTitle(int kind)
{
    if (!m_energyl)
        return;
    // No value leaves the title alone, whereas an empty reading, just below, restores the period
    // title.
    const auto touched = m_energyl->currentShowTime();
    if (!touched)
        return;
    Label* period = label("HENGShowTimeLb");
    if (touched->isEmpty() || touched->first().isEmpty() || touched->first() == "(null)") {
        period->setText(m_HENGShowTimeLb_bak);
        return;
    }
    if (touched->size() > 2)
        return;
    const QString& kept = m_HENGShowTimeLb_bak;
    const bool two = touched->size() == 2;
    const QString first = touched->at(0);
    const QString second = two ? touched->at(1) : QString();
    auto weekday = [](const QString& slot) {
        // A slot that is not a number from 1 to 7 is shown as it came.
        const int day = slot.toInt();
        return day >= 1 && day <= 7 ? energyText(QString("week%1").arg(day).toStdString()) : slot;
    };
    // Day slots count from 0 but are shown from 1: slot 0 reads 1 and slot 23 reads 24.
    auto plusOne = [](const QString& slot) { return QString::number(slot.toInt() + 1); };
    switch (kind) {
    case energyData::Day:
        period->setText(two ? energyText("formatStr14").arg(kept, plusOne(first), plusOne(second))
                            : energyText("formatStr11").arg(kept, plusOne(first)));
        break;
    case energyData::Week:
        // The replace drops a space that a weekday text may begin with, so that none follows the
        // dash.
        period->setText(two ? QString("%1%2-%3").arg(kept, weekday(first), weekday(second)).replace("- ", "-")
                            : kept + weekday(first));
        break;
    case energyData::Month:
        period->setText(two ? energyText("formatStr15").arg(kept, first, kept, second)
                            : energyText("formatStr12").arg(kept, first));
        break;
    case energyData::ThreeMonths:
        // Only a pair of entries is written for this period; a single one leaves the title
        // unchanged.
        if (two)
            period->setText(energyText("formatStr16").arg(kept, first, second));
        break;
    case energyData::Year:
        period->setText(two ? energyText("formatStr17").arg(kept, first, kept, second)
                            : energyText("formatStr13").arg(kept, first));
        break;
    default:
        break;
    }
}
