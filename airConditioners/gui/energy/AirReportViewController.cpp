/*
 * Drives the report screen from two pieces of state, the chosen kind and a reference date. A tap
 * on a kind or paging button updates them and calls requestReport, which fetches on a worker and
 * hands the result to updateViewForReport. That sets the score, then rebuilds the usage rows, the
 * chart panels and the title. The order matters, because the charts start below the last usage row
 * and the background is sized from where the charts end. Rows, panels and background are deleted
 * and made anew for each report, so pointers to them must not be kept.
 */
#include "AirReportViewController.h"

#include "CircularProgressView.h"
#include "EnergyStrings.h"
#include "ReportBackgroundView.h"
#include "ReportChartView.h"

#include "account/AccountUi.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/ScrollView.h"

#include "util/DateAdditions.h"

#include <QDateTime>

namespace {

constexpr double kScreenWidth = 320;
constexpr double kRowLeft = 10;
constexpr double kRowsBelowCircle = 40;
constexpr double kPanelWidth = 300;
constexpr double kPanelHeight = 180;
constexpr double kPanelStep = 200;  // the panel and a gap of 20
constexpr double kBackgroundTop = 44;
constexpr const char* kTitleFormat = "%1空气健康分析详情";
const char* const kKindKeys[] = {"reportKindDay", "reportKindWeek", "reportKindMonth"};

// The conversion goes through milliseconds since the epoch, which QDateTime reads in local time,
// so the day changes at local midnight and not at midnight UTC.
QDate localDate(Clock::TimePoint moment)
{
    return QDateTime::fromMSecsSinceEpoch(
               std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count())
        .date();
}

}  // namespace

AirReportViewController::AirReportViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("airReport");
}

// The steps depend on each other: the rows need the circle and scroll view from buildLayout, and
// requestReport needs the date. The title is set while the date still has its zero value, which
// setUpCharTitle reads as today.
void AirReportViewController::viewDidLoad()
{
    initNavigationItems();
    buildLayout();
    // Without rows this places the empty marker, so m_usageView is set from here on; addCharView
    // takes the frame of that widget.
    addUsageView(std::nullopt);
    setUpCharTitle();
    m_reportDate = Clock::now();
    m_nextButton->setHidden(true);
    requestReport();
}

void AirReportViewController::initNavigationItems()
{
    const QString title = energyText("Air report");
    setTitle(title);
    auto* titleView = new Label(QRectF(0, 0, 200, 44));
    titleView->setObjectName("navigationTitle");
    titleView->setBackgroundColor(Qt::transparent);
    titleView->setFont(Fonts::systemFont(20));
    titleView->setText(title);
    titleView->setTextColor(Qt::black);
    titleView->setShadowColor(Qt::white);
    titleView->setShadowOffset(QPointF(0, 1));
    titleView->setTextAlignment(Qt::AlignHCenter);
    navigationItem()->setTitleView(titleView);
    navigationItem()->setLeftBarButtonItem(AccountUi::makeBackButton([this] { onBack(); }));
}

void AirReportViewController::buildLayout()
{
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");
    m_scrollView = new ScrollView(root->bounds(), root);
    m_scrollView->setObjectName("reportScroll");
    m_scrollView->setShowsVerticalScrollIndicator(false);

    // The tag is the TimeStyle value and also the index of the caption key, so the enum and
    // kKindKeys must keep the same order. The buttons start at x 15, 115 and 215.
    for (int kind = Day; kind <= Month; ++kind) {
        auto* button = new Button(QRectF(15 + kind * 100, 8, 90, 30));
        button->setObjectName(QString("reportKindButton%1").arg(kind));
        button->setTag(kind);
        button->setTitle(energyText(kKindKeys[kind]));
        button->titleLabel()->setFont(Fonts::systemFont(14));
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->setTitleColor(QColor(200, 210, 222));
        button->setTitleColor(Qt::white, Control::Selected);
        button->setBackgroundImage(Image::named("report_kind_btn").stretchable(15, 0));
        button->setBackgroundImage(Image::named("report_kind_btn_sel").stretchable(15, 0), Control::Selected);
        button->setSelected(kind == Day);
        button->addTarget(Control::TouchUpInside, [this](Control* sender) { onTypeButton(static_cast<Button*>(sender)); });
        m_scrollView->addSubview(button);
        m_reportTypeButtons.push_back(button);
    }

    m_dateTitleLabel = new Label(QRectF(40, 62, 240, 26));
    m_dateTitleLabel->setObjectName("DateTitleLabel");
    m_dateTitleLabel->setFont(Fonts::systemFont(15));
    m_dateTitleLabel->setTextColor(Qt::white);
    m_dateTitleLabel->setTextAlignment(Qt::AlignHCenter);
    m_dateTitleLabel->setAdjustsFontSizeToFitWidth(true);
    m_scrollView->addSubview(m_dateTitleLabel);
    m_previousButton = new Button(QRectF(8, 60, 30, 30));
    m_previousButton->setObjectName("previousButton");
    m_previousButton->setImage(Image::named("report_previous"));
    m_previousButton->addTarget(Control::TouchUpInside, [this](Control*) { onPrevious(); });
    m_scrollView->addSubview(m_previousButton);
    m_nextButton = new Button(QRectF(282, 60, 30, 30));
    m_nextButton->setObjectName("nextButton");
    m_nextButton->setImage(Image::named("report_next"));
    m_nextButton->addTarget(Control::TouchUpInside, [this](Control*) { onNext(); });
    m_scrollView->addSubview(m_nextButton);

    // The ring and the score labels are children of this view and use its coordinates: the number
    // at y 45 lies at 145 in the scroll content. The bottom edge, 100 + 170 = 270, is what the
    // usage rows are measured from.
    m_circleView = new View(QRectF(0, 100, kScreenWidth, 170));
    m_circleView->setObjectName("circleView");
    m_scrollView->addSubview(m_circleView);
    m_circularProgress = new CircularProgressView(QRectF(80, 0, 160, 160), m_circleView);
    m_airScore = new Label(QRectF(80, 45, 160, 50), m_circleView);
    m_airScore->setObjectName("airScore");
    m_airScore->setFont(Fonts::boldSystemFont(44));
    m_airScore->setTextColor(Qt::white);
    m_airScore->setTextAlignment(Qt::AlignHCenter);
    auto* caption = new Label(QRectF(90, 98, 140, 20), m_circleView);
    caption->setObjectName("airScoreTitle");
    caption->setFont(Fonts::systemFont(12));
    caption->setTextColor(QColor(160, 170, 182));
    caption->setTextAlignment(Qt::AlignHCenter);
    caption->setAdjustsFontSizeToFitWidth(true);
    caption->setText(energyText("reportScoreTitle"));
}

QWidget* AirReportViewController::overlayHost()
{
    return AccountUi::overlayView(this);
}

// ---- Kinds and paging

void AirReportViewController::onTypeButton(Button* button)
{
    const int kind = button->tag();
    // There is no background until the first report has been shown; addCharView then makes it with
    // the index of the current kind.
    if (m_backgroundView)
        m_backgroundView->setTopImageIndex(kind);
    for (Button* other : m_reportTypeButtons)
        other->setSelected(other == button);
    // Another kind starts again at the present, where there is no later period to page to. A tap
    // on the kind already chosen keeps the date and just fetches that period again.
    if (kind != m_timeStyle) {
        m_nextButton->setHidden(true);
        m_timeStyle = kind;
        m_reportDate = Clock::now();
    }
    requestReport();
}

void AirReportViewController::onPrevious()
{
    switch (m_timeStyle) {
    case Day:
        m_reportDate = DateAdditions::dkw_dateByAddingDays(m_reportDate, -1);
        break;
    case Week:
        m_reportDate = DateAdditions::dkw_dateByAddingWeeks(m_reportDate, -1);
        break;
    case Month:
        m_reportDate = DateAdditions::dkw_dateByAddingMonths(m_reportDate, -1);
        break;
    default:
        break;
    }
    // A step back leaves a later period to return to, whatever the kind.
    m_nextButton->setHidden(false);
    requestReport();
}

void AirReportViewController::onNext()
{
    const Clock::TimePoint now = Clock::now();
    // In each case the date moves first and is then compared with the present, so the button
    // disappears on the step that reaches the current day, week or month, and the user cannot page
    // beyond it.
    switch (m_timeStyle) {
    case Day:
        m_reportDate = DateAdditions::dkw_dateByAddingDays(m_reportDate, 1);
        m_nextButton->setHidden(DateAdditions::dkw_isToday(m_reportDate, now));
        break;
    case Week:
        m_reportDate = DateAdditions::dkw_dateByAddingWeeks(m_reportDate, 1);
        m_nextButton->setHidden(DateAdditions::dkw_isThisWeek(m_reportDate, now));
        break;
    case Month:
        m_reportDate = DateAdditions::dkw_dateByAddingMonths(m_reportDate, 1);
        m_nextButton->setHidden(DateAdditions::dkw_isThisMonth(m_reportDate, now));
        break;
    default:
        break;
    }
    requestReport();
}

void AirReportViewController::onBack()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

// ---- The report

QString AirReportViewController::searchTimeForDate(Clock::TimePoint date)
{
    return localDate(date).toString("yyyy-MM-dd");
}

void AirReportViewController::requestReport()
{
    // The overlay covers kind and paging buttons until the report is shown.
    if (m_appOverlay)
        m_appOverlay->showIndicator(overlayHost(), QString(), false);
    m_loading = true;
    const std::string searchtime = searchTimeForDate(m_reportDate).toStdString();
    // The service counts the kinds from 1 and the enum from 0: Week, which is 1 here, is sent as
    // "2".
    const std::string timeflag = std::to_string(m_timeStyle + 1);
    // The worker writes its result into this shared slot and the hand-off reads it afterwards; the
    // shared pointer keeps it alive for both. The worker's closure holds copies of the two strings
    // and no pointer to the controller, so a later change of kind or date does not alter a request
    // under way.
    auto report = std::make_shared<std::optional<AirReportList>>();
    QPointer<AirReportViewController> self(this);
    WorkerHandOff::run(
        this, [report, searchtime, timeflag] { *report = AirReportList::parseAirReportListForSearchtime(searchtime, timeflag); },
        [self, report] {
            self->updateViewForReport(*report);
            self->m_loading = false;
            if (self->m_appOverlay)
                self->m_appOverlay->hideIndicator(self->overlayHost());
        });
}

void AirReportViewController::updateViewForReport(const std::optional<AirReportList>& report)
{
    // A missing report looks like a score of 0, with no rows and no panels. The ring takes a
    // fraction, so 85 becomes 0.85.
    const int score = report ? report->score() : 0;
    m_circularProgress->setProgress(float(double(score) / 100), true);
    m_airScore->setText(QString::number(score));
    std::vector<AirReportUsageView::Usage> usages;
    if (report)
        for (const AirconReport& unit : report->airconInfoList)
            usages.push_back({{"DeviceName", unit.devName.value_or("")},
                              {"Time", unit.usedtime.value_or("")},
                              {"Power", unit.electric.value_or("")}});
    // This has to come before addCharView, which reads the bottom of m_usageView to place the
    // first panel.
    addUsageView(usages);
    addCharView(report);
    setUpCharTitle();
}

void AirReportViewController::addUsageView(const std::optional<std::vector<AirReportUsageView::Usage>>& usages)
{
    // The empty marker stands in for the rows when there are none.
    QWidget* marker = m_usageViews.empty() ? m_usageView : nullptr;
    for (AirReportUsageView* row : m_usageViews)
        delete row;
    m_usageViews.clear();
    // With rows present, m_usageView was the last of them and went in the loop above; marker is
    // null then, so nothing is deleted twice. Without rows, marker is the old placeholder and is
    // freed here.
    delete marker;
    m_usageView = nullptr;
    const double top = m_circleView->frame().bottom() + kRowsBelowCircle;
    // No list and an empty list end the same way: a view of no size where the first row would
    // start, so the charts still have a bottom edge to be placed by.
    if (!usages || usages->empty()) {
        auto* marker = new View(QRectF(kRowLeft, top, 0, 0));
        marker->setObjectName("emptyUsageMarker");
        m_scrollView->addSubview(marker);
        m_usageView = marker;
        return;
    }
    // The first row starts at 270 + 40 = 310 and the second at 405. m_usageView ends up on the
    // last row, whose bottom, 500 for two rows, is where the charts are measured from.
    for (std::size_t k = 0; k < usages->size(); ++k) {
        auto* row = new AirReportUsageView;
        row->setObjectName(QString("usageRow%1").arg(k));
        row->setFrame(QRectF(kRowLeft, top + AirReportUsageView::kHeight * double(k), AirReportUsageView::kWidth,
                             AirReportUsageView::kHeight));
        row->setData((*usages)[k]);
        m_scrollView->addSubview(row);
        row->show();
        m_usageViews.push_back(row);
        m_usageView = row;
    }
}

void AirReportViewController::addCharView(const std::optional<AirReportList>& report)
{
    for (ReportChartView* panel : m_chartViews)
        delete panel;
    m_chartViews.clear();
    const double usageBottom = View::frameOf(m_usageView).bottom();
    // The rectangle starts one step early, because addPanel moves it down before using it. With
    // rows ending at 500 it starts at 360, the first panel lies at 560, which is 60 below the
    // rows, and the next at 760.
    QRectF rect(kRowLeft, usageBottom - 140, kPanelWidth, kPanelHeight);
    const QDate date = localDate(m_reportDate);
    if (report) {
        for (const AirconReport& unit : report->airconInfoList) {
            // rect is captured by reference and moves on only when a panel is made, so a measure
            // without data leaves no hole in the column. The panel names are numbered across the
            // units, not per unit.
            auto addPanel = [&](int type, const auto& fill) {
                rect.translate(0, kPanelStep);
                auto* panel = new ReportChartView(rect);
                panel->setObjectName(QString("chartPanel%1").arg(m_chartViews.size()));
                panel->setType(type);
                panel->setTime(m_timeStyle, date);
                panel->setTitle(unit.devName);
                fill(panel);
                m_scrollView->addSubview(panel);
                panel->show();
                m_chartViews.push_back(panel);
            };
            if (!unit.pmavgList.empty())
                addPanel(ReportChartView::Pm25, [&](ReportChartView* p) { p->setPm25Data(unit.pmavgList); });
            if (!unit.avgtempList.empty())
                addPanel(ReportChartView::Temperature, [&](ReportChartView* p) { p->setTempData(unit.avgtempList); });
            if (!unit.avghumList.empty())
                addPanel(ReportChartView::Humidity, [&](ReportChartView* p) { p->setHumiData(unit.avghumList); });
        }
    }
    // rect still lies on the last panel, so a single panel at 560 gives 560 + 180 + 20 = 760. With
    // no panel it has not moved, and the content ends 60 below the rows.
    const double contentHeight = rect.bottom() + 20;
    m_scrollView->setContentSize(QSizeF(0, contentHeight));
    // The height depends on the content, so the view is replaced. It starts at 44 and is 54
    // shorter than the content, which ends it 10 above the content's end. Added last, it would
    // cover the rows and panels without the lower() call.
    delete m_backgroundView;
    m_backgroundView = new ReportBackgroundView(QRectF(0, kBackgroundTop, kScreenWidth, contentHeight - 54));
    m_backgroundView->setTopImageIndex(m_timeStyle);
    m_scrollView->addSubview(m_backgroundView);
    m_backgroundView->show();
    m_backgroundView->lower();
}

void AirReportViewController::setUpCharTitle()
{
    const QDate date = localDate(m_reportDate.time_since_epoch().count() ? m_reportDate : Clock::now());
    QString period;
    switch (m_timeStyle) {
    case Day:
        // The month is not padded but the day has two digits: 5 March gives "3月05日".
        period = date.toString(QString::fromUtf8("M月dd日"));
        break;
    case Month:
        period = date.toString(QString::fromUtf8("M月"));
        break;
    case Week: {
        // dayOfWeek is 1 for Monday and 7 for Sunday, so the period runs from Monday to Sunday.
        // For a Wednesday 15 May, first is 15 - 2 = 13 and last is 15 + 4 = 19, giving
        // "5月13日-19日". The end names its month only when the week crosses into another one, as in
        // "1月29日-2月4日".
        const int weekday = date.dayOfWeek();
        const QDate first = date.addDays(-(weekday - 1));
        const QDate last = date.addDays(7 - weekday);
        const QString end = first.month() == last.month() ? QString::number(last.day())
                                                          : QString::fromUtf8("%1月%2").arg(last.month()).arg(last.day());
        period = QString::fromUtf8("%1月%2日-%3日").arg(first.month()).arg(first.day()).arg(end);
        break;
    }
    default:
        break;
    }
    m_dateTitleLabel->setText(QString::fromUtf8(kTitleFormat).arg(period));
}
