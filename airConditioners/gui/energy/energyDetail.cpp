/*
 * Lists energy use in four modes chosen by m_showstyles: this month with today, a time range with
 * a curve, the months of this year, and one month out of that history. viewDidLoad builds the page
 * and starts the first request, so the setters have to run before it. startRequest notes what is
 * asked, setRequestDataHandle ties the note to the request, httpRequestDidFinish has a worker read
 * the reply, and replyRead stores the rows that shownRows picks for the table. Today's request is
 * tracked apart from the others, so neither replaces the other.
 */
#include "energyDetail.h"

#include "EnergyRange.h"
#include "EnergyLabels.h"
#include "EnergyStrings.h"
#include "ScreenRequestDelegate.h"
#include "energyCurveBGView.h"
#include "energyCurveHLineView.h"
#include "energyCurveView.h"
#include "energyDetailCell.h"

#include "account/AccountUi.h"
#include "shell/WaitOverlay.h"
#include "shell/XUIAlertView.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"

#include "network/RequestData.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

namespace {

constexpr double kSwitchWidth = 120;
constexpr double kSwitchHeight = 30;
// The tag of the left label is the only record of which half is selected. shownRows reads it to
// choose between the month's rows and today's.
constexpr int kSelectedTag = 100;
constexpr int kUnselectedTag = 101;
constexpr double kTitleHeight = 29;
constexpr double kRowHeight = 44;
constexpr double kBackgroundTop = 212;  // the range page's curve background
// Measured inside m_curveHolder, not on the page. The axis labels take their heights from it, so
// they follow when it moves.
const QRectF kCurveArea(15, 70, energyDetail::kCurveWidth, energyDetail::kCurveHeight);

void styleValue(Label* label)
{
    label->setShadowColor(QColor(20, 20, 20));
    label->setShadowOffset(QPointF(0, 1));
}

QString amount(double value)
{
    return QString::number(value, 'f', 2);
}

}  // namespace

// Sends nothing yet: the opener can still set devices, month or range until the view loads.
energyDetail::energyDetail(WaitOverlay* appOverlay, const QString& showType, QObject* parent)
    : ViewController(parent),
      m_appOverlay(appOverlay),
      m_requestDelegate(std::make_shared<ScreenRequestDelegate>(this, this)),
      m_showstyles(showType)
{
    setObjectName("energyDetail");
}

energyDetail::~energyDetail()
{
    // The observer's callback holds a bare this, so it has to go before the object does.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    for (const auto& request : {m_requestData, m_requestDataDetails})
        if (request && request->isRunning()) {
            // The delegate is taken off before cancel(), so that a report made while cancelling
            // cannot reach an object being destroyed.
            request->setDelegate({});
            request->cancel();
        }
}

void energyDetail::viewDidLoad()
{
    // Blocks row taps from the start. replyRead clears the sign once a reply has been read.
    m_tableViewRowClickedSign = true;
    // Posted by replyRead when this month's rows are in. Screens of the other modes register as
    // well, so the mode is tested first.
    NotificationCenter::defaultCenter().addObserver(kShowDetails2, this, [this](const Notification&) {
        if (m_showstyles != kShowDetails)
            return;
        // Today's hours follow this month's days under the same overlay.
        const QString today = energyData::now().toString("yyyy-MM-dd");
        startRequest(TodayState, today + " 00", today + " 23", SavedEnergy::ByHour, true);
    });
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");

    // Built before the curve page, which as the later child lies on top of it. The range screen
    // therefore opens on the curve, with the list ready underneath.
    m_listPage = new View(root->bounds(), root);
    m_listPage->setObjectName("listPage");
    (new ImageView(Image::named("title_2_bg.png"), m_listPage))->setFrame(QRectF(0, 0, 320, kTitleHeight));
    m_listTitle = makeEnergyLabel(m_listPage, QRectF(14, 0, 280, kTitleHeight), "listTitle", 13, QColor(220, 220, 220));
    m_listTitle->setShadowColor(QColor(20, 20, 20));
    m_listTitle->setText(energyText("powerConsumeStatus"));
    m_table = new TableView(QRectF(0, kTitleHeight, 320, root->bounds().height() - kTitleHeight), TableView::Style::Plain,
                            m_listPage);
    m_table->setObjectName("detailTable");
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_table->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    m_table->setRowHeight(kRowHeight);
    m_table->setDataSource(this);
    m_table->setDelegate(this);

    // Only the screens that put the switch on their bar build it: the bar's item owns it there,
    // and nothing would free one that the history screens never show.
    if (m_showstyles == kShowDetails || m_showstyles == kTimeSection)
        buildSwitch();
    if (m_showstyles == kShowDetails) {
        navigationItem()->setRightBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(m_switchView)});
    } else if (m_showstyles == kHistoryDetails) {
        m_listTitle->setText(energyText("historyConsumeStatus"));
    } else if (m_showstyles == kHistoryDetailsDetail) {
        m_listTitle->setText(m_historyEngTitle);
    }
    if (m_showstyles == kHistoryDetails || m_showstyles == kHistoryDetailsDetail) {
        setTitle(energyText("history"));
        if (m_appOverlay)
            m_appOverlay->setNavtionTitle(energyText("history"));
    }
    Button* back = AccountUi::makeBackButton([this] { backview(); });
    navigationItem()->setLeftBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(back)});

    if (m_showstyles == kTimeSection) {
        // Has to come before startRangeRequest, which writes to the unit label made here. The
        // switch exists already, and its captions change from month and today to curve and list.
        buildCurvePage();
        m_leftLabel->setText(energyText("curve"));
        m_rightLabel->setText(energyText("list"));
        navigationItem()->setRightBarButtonItems({BarButtonItem::fixedSpace(-10), BarButtonItem::withCustomView(m_switchView)});
        startRangeRequest();
        return;
    }
    if (m_showstyles == kShowDetails)
        startMonthRequest(ThisMonthState);
    else if (m_showstyles == kHistoryDetailsDetail)
        startMonthRequest(HistoryMonthState);
    else if (m_showstyles == kHistoryDetails) {
        // The history asks for the whole current year by month, December included, whatever month
        // it is now.
        const QString year = energyData::now().toString("yyyy");
        m_historyArray.clear();
        startRequest(HistoryYearState, year + "-01", year + "-12", SavedEnergy::ByMonth, false);
    }
}

// Children are added from back to front: frame, selected halves, captions, and then the buttons,
// which have to be on top to get the taps. The view has no parent until the bar item takes it, and
// selectHalf comes last because it touches all these parts.
void energyDetail::buildSwitch()
{
    m_switchView = new View(QRectF(0, 0, kSwitchWidth, kSwitchHeight));
    m_switchView->setObjectName("detailSwitch");
    (new ImageView(Image::named("main_btn_nor.png"), m_switchView))->setFrame(QRectF(0, 0, kSwitchWidth, kSwitchHeight));
    m_leftSelection = new ImageView(Image::named("main_btn_sel_left.png"), m_switchView);
    m_leftSelection->setFrame(QRectF(0, 0, kSwitchWidth / 2, kSwitchHeight));
    m_rightSelection = new ImageView(Image::named("main_btn_sel_right.png"), m_switchView);
    m_rightSelection->setFrame(QRectF(kSwitchWidth / 2, 0, kSwitchWidth / 2, kSwitchHeight));
    m_rightSelection->setHidden(true);
    m_leftLabel = makeEnergyLabel(m_switchView, QRectF(0, 0, kSwitchWidth / 2, kSwitchHeight), "switchLeftLabel", 13,
                            Qt::white, Qt::AlignHCenter);
    m_rightLabel = makeEnergyLabel(m_switchView, QRectF(kSwitchWidth / 2, 0, kSwitchWidth / 2, kSwitchHeight),
                             "switchRightLabel", 13, Qt::black, Qt::AlignHCenter);
    m_leftLabel->setText(energyText("thisMonth"));
    m_rightLabel->setText(energyText("today"));
    m_leftButton = new Button(QRectF(0, 0, kSwitchWidth / 2, kSwitchHeight), m_switchView);
    m_leftButton->setObjectName("switchLeftButton");
    m_leftButton->addTarget(Control::TouchUpInside, [this](Control*) { monthclick(); });
    m_rightButton = new Button(QRectF(kSwitchWidth / 2, 0, kSwitchWidth / 2, kSwitchHeight), m_switchView);
    m_rightButton->setObjectName("switchRightButton");
    m_rightButton->addTarget(Control::TouchUpInside, [this](Control*) { dateclick(); });
    selectHalf(true);
}

void energyDetail::buildCurvePage()
{
    View* root = view();
    m_curvePage = new View(root->bounds(), root);
    m_curvePage->setObjectName("curvePage");
    AccountUi::fillBackground(m_curvePage, "main_2_bg.png");
    (new ImageView(Image::named("title_2_bg.png"), m_curvePage))->setFrame(QRectF(0, 0, 320, kTitleHeight));
    m_rangeLabel = makeEnergyLabel(m_curvePage, QRectF(14, 0, 292, kTitleHeight), "rangeLabel", 13, QColor(220, 220, 220));
    m_rangeLabel->setShadowColor(QColor(20, 20, 20));
    const QColor caption(160, 170, 182);
    struct Stat {
        const char* key;
        double x;
        double y;
    };
    // The key serves both as the text to look up and as the label's object name.
    const Stat captions[] = {{"searchTotalTitle", 14, 36}, {"searchAverageTitle", 166, 36}, {"searchCountTitle", 14, 88},
                             {"searchMaximumTitle", 14, 138}, {"searchMinimumTitle", 166, 138}};
    for (const Stat& stat : captions)
        makeEnergyLabel(m_curvePage, QRectF(stat.x, stat.y, 140, 18), stat.key, 13, caption)->setText(energyText(stat.key));
    auto value = [this](const QRectF& frame, const char* name) {
        Label* label = makeEnergyLabel(m_curvePage, frame, name, 19, Qt::white);
        styleValue(label);
        return label;
    };
    m_totalLabel = value(QRectF(14, 54, 140, 28), "totalLabel");
    m_averageLabel = value(QRectF(166, 54, 140, 28), "averageLabel");
    m_countLabel = value(QRectF(14, 106, 140, 28), "countLabel");
    m_maximumLabel = value(QRectF(14, 156, 140, 28), "maximumLabel");
    m_maximumTimeLabel = value(QRectF(14, 184, 140, 22), "maximumTimeLabel");
    m_minimumLabel = value(QRectF(166, 156, 140, 28), "minimumLabel");
    m_minimumTimeLabel = value(QRectF(166, 184, 140, 22), "minimumTimeLabel");
    m_maximumTimeLabel->setFont(Fonts::systemFont(15));
    m_minimumTimeLabel->setFont(Fonts::systemFont(15));

    // Holds the drawn curve together with its axis and unit labels. showRange deletes the other
    // direct children on each new range, so a lasting child added here has to be exempted there.
    m_curveHolder = new View(QRectF(0, kBackgroundTop, 320, 242), m_curvePage);
    m_curveHolder->setObjectName("curveHolder");
    // The label is 16 high and starts 8 above the line it names, which centres it: the top line at
    // 70 gives a label at 62.
    m_upperAxisLabel = makeEnergyLabel(m_curveHolder, QRectF(298, kCurveArea.y() - 8, 22, 16), "upperAxisLabel", 10,
                                 QColor(180, 180, 180));
    m_middleAxisLabel = makeEnergyLabel(m_curveHolder, QRectF(298, kCurveArea.y() + kCurveArea.height() / 2 - 8, 22, 16),
                                  "middleAxisLabel", 10, QColor(180, 180, 180));
    m_upperAxisLabel->setText("0");
    m_middleAxisLabel->setText("0");
    // The unit of one period, at the end of the time axis.
    m_unitLabel = makeEnergyLabel(m_curveHolder, QRectF(298, 200, 22, 18), "unitLabel", 11, caption);
}

// Switches pictures, colours, tags and buttons together, so they cannot disagree about the
// selected half. It needs everything buildSwitch makes.
void energyDetail::selectHalf(bool left)
{
    m_leftSelection->setHidden(!left);
    m_rightSelection->setHidden(left);
    Label* selected = left ? m_leftLabel : m_rightLabel;
    Label* other = left ? m_rightLabel : m_leftLabel;
    selected->setTextColor(Qt::white);
    selected->setShadowColor(Qt::black);
    selected->setTag(kSelectedTag);
    other->setTextColor(Qt::black);
    other->setShadowColor(Qt::white);
    other->setTag(kUnselectedTag);
    // The button over the selected half is hidden, so only a tap on the other half does anything.
    m_leftButton->setHidden(left);
    m_rightButton->setHidden(!left);
    // Has to follow the tags, because the reload asks shownRows, which decides by them.
    if (m_table)
        m_table->reloadData();
}

void energyDetail::monthclick()
{
    // The range screen already has both pages, so choosing a half only covers or uncovers the
    // list; no new request is made. The month screen changes its caption, and its rows follow from
    // the tag set in selectHalf.
    if (m_showstyles == kTimeSection && m_curvePage) {
        m_curvePage->setHidden(false);
        m_curvePage->raise();
    } else if (m_showstyles == kShowDetails) {
        m_listTitle->setText(energyText("powerConsumeStatus"));
    }
    selectHalf(true);
}

void energyDetail::dateclick()
{
    if (m_showstyles == kTimeSection && m_curvePage) {
        m_curvePage->setHidden(true);
    } else if (m_showstyles == kShowDetails) {
        m_listTitle->setText(energyText("todayConsumeStatus"));
    }
    selectHalf(false);
}

void energyDetail::backview()
{
    // The opener is told before the pop, and also when there is no navigation controller to pop
    // from.
    if (m_enabledClickedDelegate)
        m_enabledClickedDelegate->enabledClicked();
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // With the opener, the search screen and this page on the stack, the size is 3 and the target
    // is index 0. A shorter stack falls through to the plain pop of one screen.
    const auto& stack = navigation->viewControllers();
    if (m_showstyles == kTimeSection && stack.size() >= 3) {
        // Back past the search screen to the screen that opened it.
        navigation->popToViewController(stack[stack.size() - 3], true);
        return;
    }
    navigation->popViewController(true);
}

// ---- Requests

void energyDetail::startMonthRequest(State state)
{
    // A month handed over by the history list wins; without one the current month is asked for, in
    // the same "yyyy-MM" layout.
    const QString month = m_histEnergMonths.isEmpty() ? energyData::now().toString("yyyy-MM") : m_histEnergMonths;
    // Emptied before sending, so rows of another month are not left standing if this request
    // brings no answer.
    m_monthArray.clear();
    // Day 31 in every month: the service answers the days the month has.
    startRequest(state, month + "-01", month + "-31", SavedEnergy::ByDay, false);
}

void energyDetail::startRangeRequest()
{
    // The range texts are kept in members because showRange needs them only when the reply is in.
    // EnergyRange chooses the request's limits, its grouping and the matching unit from the two
    // dates, so the unit beside the count fits the rows.
    const auto& [start, end] = m_searchTimeDateAy;
    const QString dayFormat = energyText("ENERGY_ONEDAY");
    m_currentSearchStartShow = start.toString(dayFormat);
    m_currentSearchEndShow = end.toString(dayFormat);
    const EnergyRange::Request range = EnergyRange::requestFor(start, end);
    m_unitLabel->setText(energyText(range.unitLabelKey));
    m_currentDateTimeUnit = energyText(range.unitWordKey);
    startRequest(RangeState, range.start, range.end, range.groupBy, false);
}

void energyDetail::startRequest(State state, const QString& start, const QString& end, int groupBy, bool today)
{
    m_statusMachine = state;
    // Remembers which of the two request slots was used last; cancel() acts on that one.
    m_bRequestDataDetails = today;
    // A reply of an older request of the list still being read is no longer shown.
    m_pendingRead.erase(today);
    // Today's request starts while the overlay of the month's request is still up, since replyRead
    // leaves it there, so only the other requests show it.
    if (today)
        m_dateArray.clear();
    else
        showIndicator();
    EnergyDetailReply::Request request;
    // The row kind follows from the state and later tells replyRead which array to fill. A state
    // not named here, such as ThisMonthState or HistoryMonthState, gives month rows.
    request.rows = state == RangeState           ? EnergyDetailReply::RangeRows
                   : state == HistoryYearState   ? EnergyDetailReply::HistoryRows
                   : state == TodayState         ? EnergyDetailReply::DayRows
                                                 : EnergyDetailReply::MonthRows;
    request.groupBy = groupBy;
    request.start = start.toStdString();
    request.end = end.toStdString();
    request.macs = m_energyMacArry;
    request.curveHeight = kCurveHeight;
    request.curveWidth = kCurveWidth;
    // Lives only for the call below. The request's handle has to arrive through
    // setRequestDataHandle before that call returns, and this is how the handle finds out what it
    // was started for.
    m_startingLoad = Load{state, today, std::move(request)};
    const bool sent = SavedEnergy::getSavedEnergyOfDev(m_energyMacArry, start.toStdString(), end.toStdString(), groupBy,
                                                       m_requestDelegate);
    // Cleared at once, so a handle arriving later cannot be filed under this load.
    m_startingLoad.reset();
    // Nothing is on its way, so no reply would take the overlay down; errorForGetData does that
    // and shows the reason.
    if (!sent)
        errorForGetData();
}

void energyDetail::setRequestDataHandle(const std::shared_ptr<RequestData>& request, int)
{
    // The handle belongs to the request being started: it becomes the latest of its list.
    if (!request || !m_startingLoad)
        return;
    // Filed by the request's address, which is all that httpRequestDidFinish and httpRequestError
    // have to find it again. Making it the latest of its slot also makes a late reply of the
    // request before it count for nothing.
    m_loads[request.get()] = *m_startingLoad;
    (m_startingLoad->today ? m_requestDataDetails : m_requestData) = request;
}

bool energyDetail::isReading() const
{
    return m_pendingRead.count(false) > 0 || m_pendingRead.count(true) > 0;
}

void energyDetail::httpRequestDidFinish(RequestData& request, const std::map<std::string, std::string>& data)
{
    const auto found = m_loads.find(&request);
    if (found == m_loads.end())
        return;
    // Taken out before the erase, which destroys the map's own copy. A second finish of the same
    // request then finds nothing and is ignored.
    const Load load = std::move(found->second);
    m_loads.erase(found);
    // Only the request this page waits for now counts.
    const auto& current = load.today ? m_requestDataDetails : m_requestData;
    if (current.get() != &request)
        return;
    // The reply text is expected under the key "0". Without it the read still runs, but answered
    // stays false and replyRead leaves the arrays as they are.
    const auto entry = data.find("0");
    const bool answered = entry != data.end();
    std::optional<std::string> reply = answered ? std::optional<std::string>(entry->second) : std::nullopt;
    // A reply of tens of thousands of items takes long to read: the worker reads it and makes
    // the rows, and only the latest read of the list is shown, unless a newer request started
    // or the wait was cancelled meanwhile.
    const std::uint64_t stamp = ++m_readStamp;
    m_pendingRead[load.today] = stamp;
    // The page may be closed while the worker reads. The worker only uses its own copies, and the
    // pointer is tested back on the main queue before the page is touched.
    QPointer<energyDetail> self(this);
    GlobalQueue::async([self, stamp, load, answered, reply = std::move(reply)] {
        auto read = std::make_shared<EnergyDetailReply>(EnergyDetailReply::read(reply, load.request));
        MainQueue::async([self, stamp, load, answered, read] {
            if (self)
                self->replyRead(stamp, load, answered, *read);
        });
    });
}

void energyDetail::replyRead(std::uint64_t stamp, const Load& load, bool answered, EnergyDetailReply& read)
{
    // A read is shown only if its stamp is still the one waiting. If read 4 is under way and
    // another reply for the same list arrives, 5 replaces it and 4 is dropped here. startRequest
    // and cancel() remove the entry altogether, which drops the read as well.
    const auto pending = m_pendingRead.find(load.today);
    if (pending == m_pendingRead.end() || pending->second != stamp)
        return;
    m_pendingRead.erase(pending);
    // The rows are moved, not copied, out of the read, so each array is filled once and the read
    // is of no use afterwards. A range also fills the curve page.
    if (answered) {
        switch (load.request.rows) {
        case EnergyDetailReply::RangeRows:
            showRange(read, load.request.groupBy);
            break;
        case EnergyDetailReply::MonthRows:
            m_monthArray = std::move(read.rows);
            break;
        case EnergyDetailReply::HistoryRows:
            m_historyArray = std::move(read.rows);
            break;
        case EnergyDetailReply::DayRows:
            m_dateArray = std::move(read.rows);
            break;
        }
    }
    // Rows can be tapped again from here on, also when the reply held no answer.
    m_tableViewRowClickedSign = false;
    // An answered month is only the first half of the month screen. The table is refreshed, then
    // the notification makes the observer from viewDidLoad ask for today's hours, and the overlay
    // stays up until that request ends. An unanswered month goes on below and ends the wait.
    if (answered && load.state == ThisMonthState) {
        m_table->reloadData();
        NotificationCenter::defaultCenter().post(kShowDetails2, this);
        return;
    }
    hideWaitIndicator();
    m_table->reloadData();
}

void energyDetail::httpRequestError(RequestData& request, int code, const std::string& description)
{
    // The load is dropped because no finish is expected after an error. Only a failed connection
    // and a timeout get an alert; another code is just logged while the overlay goes away.
    m_loads.erase(&request);
    Log::info("%s %d %s", __func__, code, description.c_str());
    hideWaitIndicator();
    if (code == RequestData::kConnectionFailure)
        showAlert(energyText("NONetWorkTitle"), energyText("confirmDeviceInternetStatus"));
    else if (code == RequestData::kTimedOut)
        showAlert(energyText("ConnectTimeOutTitle"), energyText("ConnectTimeOutMessage"));
}

void energyDetail::errorForGetData()
{
    Log::info("%s start.", __func__);
    hideWaitIndicator();
    showAlert(energyText("messageStr"), QString::fromStdString(SavedEnergy::getError()));
}

void energyDetail::cancel()
{
    // Picks the request started last: today's once the month's rows are in, otherwise the list's
    // own.
    auto& request = m_bRequestDataDetails ? m_requestDataDetails : m_requestData;
    if (request) {
        m_loads.erase(request.get());
        // Same order as in the destructor: without its delegate the request cannot report the
        // cancelling as an error and raise an alert.
        request->setDelegate({});
        request->cancel();
    }
    // Nor is a reply still being read shown.
    m_pendingRead.erase(m_bRequestDataDetails);
    hideWaitIndicator();
}

void energyDetail::showAlert(const QString& title, const QString& message)
{
    AccountUi::showAlert(title, message, this, energyText("sure"));
}

void energyDetail::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    AccountUi::releaseAlertSlot(alert, buttonIndex);
}

QWidget* energyDetail::overlayHost()
{
    return AccountUi::overlayView(this);
}

void energyDetail::showIndicator()
{
    if (m_appOverlay)
        m_appOverlay->showIndicatorEx(overlayHost(), QString(), true, this);
}

void energyDetail::hideWaitIndicator()
{
    if (m_appOverlay)
        m_appOverlay->hideIndicator(overlayHost());
}

// ---- Replies

energyData::Series energyDetail::getEneryCureData(const SavedEnergy& energy, int, double height, double width,
                                                  const QString&, const QString&)
{
    return EnergyDetailReply::curveOf(energy, height, width, &m_searchEnergyPoint);
}

void energyDetail::showRange(EnergyDetailReply& read, int groupBy)
{
    // Counted before the move, after which read.rows no longer holds the rows.
    const std::size_t count = read.rows.size();
    m_monthArray = std::move(read.rows);
    // The top of the scale, shown at the upper axis line; without energy in the read it is 0.
    m_searchEnergyPoint = read.energy ? read.most : 0;
    m_searchEnergySum = energyText("formatStr8").arg(amount(read.sum));
    const QString range = energyText("formatStr9").arg(m_currentSearchStartShow, m_currentSearchEndShow);
    // The same text heads both pages, so the range stays readable whichever half of the switch is
    // selected.
    m_rangeLabel->setText(range);
    m_listTitle->setText(range);
    m_totalLabel->setText(m_searchEnergySum);
    m_averageLabel->setText(energyText("formatStr8").arg(amount(read.average)));
    // The count is the number of rows, followed by the unit word that startRangeRequest chose for
    // the grouping, not a count of days in the range.
    m_countLabel->setText(QString("%1%2").arg(count).arg(m_currentDateTimeUnit));
    m_maximumLabel->setText(energyText("formatStr8").arg(amount(read.maximum)));
    m_minimumLabel->setText(energyText("formatStr8").arg(amount(read.minimum)));
    m_maximumTimeLabel->setText(read.maximumTime);
    m_minimumTimeLabel->setText(read.minimumTime);

    // The curve over its time axis.
    for (QWidget* old : m_curveHolder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (old != m_upperAxisLabel && old != m_middleAxisLabel && old != m_unitLabel)
            delete old;
    const energyData::Series& points = read.curve;
    // Spans the whole holder and is made after the lasting labels, so it would cover them; lower()
    // puts it behind.
    auto* background = new energyCurveBGView(QRectF(0, 0, 320, 242), groupBy, points, kCurveHeight,
                                             kCurveWidth, m_curveHolder);
    background->lower();
    // The two views take their positions as texts with two decimals, in the same order as the
    // points, so index i means the same point in both lists.
    QStringList xs;
    QStringList ys;
    for (const energyData& point : points) {
        xs << QString::number(point.energyWide, 'f', 2);
        ys << QString::number(point.energyHeight, 'f', 2);
    }
    auto* curveArea = new View(kCurveArea, m_curveHolder);
    curveArea->setObjectName("curveArea");
    // Filling and curve share one frame. The curve is made second and is therefore drawn over the
    // filling.
    auto* fill = new energyCurveHLineView(QRectF(0, 0, kCurveWidth, kCurveHeight), energyCurveView::kNoTouch, xs, ys,
                                          int(points.size()), curveArea);
    auto* curve = new energyCurveView(QRectF(0, 0, kCurveWidth, kCurveHeight), energyCurveView::kNoTouch, xs, ys,
                                      int(points.size()), curveArea);
    curve->setEnergyAllDataArry(points);
    curve->setBackgroundColor(Qt::transparent);
    // Qt keeps a child hidden when it is added to a parent that is already visible, so each new
    // view has to be shown explicitly.
    for (QWidget* shown : {static_cast<QWidget*>(background), static_cast<QWidget*>(curveArea),
                           static_cast<QWidget*>(fill), static_cast<QWidget*>(curve)})
        shown->show();
    // Top and middle line of the scale: 12 gives the labels 12 and 6. They are raised because the
    // curve area made above is the newer child and lies over them.
    m_upperAxisLabel->setText(QString::number(m_searchEnergyPoint));
    m_middleAxisLabel->setText(QString::number(m_searchEnergyPoint / 2));
    m_upperAxisLabel->raise();
    m_middleAxisLabel->raise();
}

// ---- List

const std::vector<QStringList>& energyDetail::shownRows() const
{
    // The function returns a reference, so the empty list for an unknown mode has to outlive the
    // call.
    static const std::vector<QStringList> kNone;
    if (m_showstyles == kTimeSection || m_showstyles == kHistoryDetailsDetail)
        return m_monthArray;
    // On the month screen the switch decides: an unselected left half means today's rows. Without
    // a switch the month's rows are shown.
    if (m_showstyles == kShowDetails)
        return m_leftLabel && m_leftLabel->tag() == kUnselectedTag ? m_dateArray : m_monthArray;
    if (m_showstyles == kHistoryDetails)
        return m_historyArray;
    return kNone;
}

int energyDetail::numberOfRowsInSection(TableView*, int)
{
    // An unknown mode reports one row although its list is empty. cellForRowAtIndexPath has to
    // cope with that row and gives it an empty text list.
    const bool known = m_showstyles == kTimeSection || m_showstyles == kHistoryDetailsDetail
                       || m_showstyles == kShowDetails || m_showstyles == kHistoryDetails;
    return known ? int(shownRows().size()) : 1;
}

TableViewCell* energyDetail::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    const auto& rows = shownRows();
    // The index is checked against the list as it is now, so a row beyond its end becomes a blank
    // cell instead of a read past the vector.
    const QStringList row = indexPath.row < int(rows.size()) ? rows[std::size_t(indexPath.row)] : QStringList();
    auto* cell = new energyDetailCell(TableViewCell::Style::Subtitle, "Cell", row, m_showstyles);
    cell->setObjectName(QString("detailRow%1").arg(indexPath.row));
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    auto* separator = new ImageView(Image::named("main_line_2px.png"), cell);
    separator->setFrame(QRectF(0, kRowHeight - 2, 320, 2));
    // The arrow marks rows that open something; didSelectRowAtIndexPath opens a page in this mode
    // only.
    if (m_showstyles == kHistoryDetails) {
        auto* arrow = new ImageView(Image::named("arrow_enter.png"), cell->contentView());
        arrow->setFrame(QRectF(287, 12, 12, 21));
    }
    return cell;
}

void energyDetail::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    // Tests and sets the sign in one step, so a second quick tap cannot push a second page. It
    // also stops taps made before the first reply was read.
    if (m_tableViewRowClickedSign.exchange(true))
        return;
    if (m_showstyles != kHistoryDetails || indexPath.row >= int(m_historyArray.size()))
        return;
    // The label's first field is the month to open. It goes unchanged into the new page's request,
    // where "2024-05" becomes "2024-05-01" to "2024-05-31", and it gives the heading "2024.05"
    // below.
    const QString label = m_historyArray[std::size_t(indexPath.row)].value(0);
    auto* month = new energyDetail(m_appOverlay, kHistoryDetailsDetail);
    // All of this has to be set before the push, because viewDidLoad of the new page reads month,
    // devices and heading when it builds the page and sends its request.
    month->setEnabledClickedDelegate(this);
    month->setHistEnergMonths(label);
    month->setEnergyMacArry(m_energyMacArry);
    month->setHistoryEngTitle(QString("%1.%2").arg(label.mid(0, 4), label.mid(5, 2)));
    AccountUi::push(this, month);
}
