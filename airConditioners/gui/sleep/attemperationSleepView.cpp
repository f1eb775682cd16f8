/*
 * Shows one sleep curve with its name, time window, week days and points on a horizontally
 * scrolling band, and leads from there to download, editor or list of all curves. viewDidLoad
 * builds the fixed parts and starts a fetch; showCurve then picks the curve by id and builds the
 * band and the curve view once. When the editor announces a save, popFlag only sets a flag, and
 * the next viewWillAppear fetches again and updates the existing widgets through reloadSleepData.
 * The pinch factor is shared by all screens of this class, and alerts with the leave tag close the
 * screen when dismissed.
 */
#include "attemperationSleepView.h"

#include "SleepScreensUi.h"
#include "SleepWaitView.h"
#include "attemperationAllSleepCurve.h"
#include "attemperationNewSleepCurve.h"
#include "sleepCurveView.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/PatternView.h"
#include "kit/PinchGestureRecognizer.h"
#include "kit/ViewTransition.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"
#include "shell/XUIAlertView.h"

#include "util/Log.h"
#include "util/NotificationCenter.h"

#include <algorithm>

namespace {

const QColor kGrey68(68, 68, 68);
const QColor kGrey67(67, 67, 67);
const QColor kGrey125(125, 125, 125);
const QColor kScaleColor(129, 144, 148);
const QColor kAllCurvesColor(21, 42, 50);
constexpr double kScreenWidth = 320;
constexpr double kSideMargin = 17;
constexpr double kTimeLabelWidth = 115;
constexpr double kContentWidth = 2000;
// Wide enough for the 48 half-hour slots: the last one starts at 47 * 40 = 1880 and its 30-wide
// button ends at 1910.
constexpr double kContentHeight = 290;
constexpr double kSlotStep = 40;
constexpr double kLargestFactor = 2;
constexpr double kSmallestFactor = 0.3;
const QRectF kDrawFrame(10, 10, attemperationSleepView::kDrawWidth, 250);
// The download button and the all-curves button share this place. makeNavigationButtons shows at
// most one of them, depending on how the screen was opened.
const QRectF kButtonFrame(67, 390, 186, 36);
constexpr std::chrono::milliseconds kAllCurvesTransition{800};

// One factor for every one-curve screen of the process (the editor keeps its own).
double g_horizontalFactor = 1.0;

}  // namespace

// The band shows seven whole slots and ends inside the window: no time and no point at the
// start shows cut at its right edge, and the end of the day scrolls into sight whole.
const QRectF attemperationSleepView::kBandFrame(30, 76, 7 * kSlotStep, 300);

attemperationSleepView::attemperationSleepView(const QString& sleepIndex, WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay), m_sleepIDs(sleepIndex)
{
    setObjectName("attemperationSleepView");
}

// The notification observer captures this, so it has to go before the object does. The wait view
// is created without a parent, so no parent deletes it and it is deleted here.
attemperationSleepView::~attemperationSleepView()
{
    NotificationCenter::defaultCenter().removeObserversOf(this);
    delete m_loadwaitView;
}

double attemperationSleepView::horizontalFactor()
{
    return g_horizontalFactor;
}

// Stores the factor as given; the limits 0.3 and 2 are applied only to pinches. A band already on
// screen keeps its scale until its next pinch, and a band built later starts with the new value.
void attemperationSleepView::setHorizontalFactor(double factor)
{
    g_horizontalFactor = factor;
}

// Gives null for an index out of range, which includes every index until showCurve has built the
// band.
Button* attemperationSleepView::bandButton(int index) const
{
    return index >= 0 && index < int(m_bandButtons.size()) ? m_bandButtons[index] : nullptr;
}

// The order matters: both lower buttons and the all-curves label must exist before
// makeNavigationButtons hides or shows them, and the wait view before showWaiting, which does
// nothing without it. The curve itself arrives later through showCurve, so up to then the name,
// time and day labels are empty.
void attemperationSleepView::viewDidLoad()
{
    View* root = view();
    root->setObjectName("sleepCurveScreen");
    new PatternView(Image::named("sleep_bg_1.png"), root->bounds(), root);
    m_imageForBG = new ImageView(Image::named("sleep_picker_bg.png"), root);
    m_imageForBG->setObjectName("imageForBG");
    m_imageForBG->setFrame(QRectF(0, 0, 320, 70));
    m_imageForBG->setAlpha(0.5);
    m_imageForBG->setUserInteractionEnabled(false);

    m_scrollerView = new ScrollView(kBandFrame, root);
    m_scrollerView->setObjectName("scrollerView");
    m_sleepNameLb = SleepScreensUi::makeLabel(root, QRectF(kSideMargin, 25, 190, 20), 15.8, kGrey68, "sleepNameLb");
    // The time window keeps off the window's right edge by the margin the name keeps off its left.
    m_timeLabel = SleepScreensUi::makeLabel(root, QRectF(kScreenWidth - kSideMargin - kTimeLabelWidth, 25, kTimeLabelWidth, 20),
                                            15.8, kGrey68, "timeLabel");
    m_timeLabel->setTextAlignment(Qt::AlignRight);
    m_runSleepTimeLb = SleepScreensUi::makeLabel(root, QRectF(17, 44, 290, 14), 10, kGrey125, "runSleepTimeLb");

    m_downLoadBtn = new Button(kButtonFrame, root);
    m_downLoadBtn->setObjectName("downLoadBtn");
    m_downLoadBtn->setBackgroundImage(Image::named("sleep_round_btn_nor.png"));
    m_downLoadBtn->setBackgroundImage(Image::named("sleep_round_btn_sel.png"), Control::Highlighted);
    m_downLoadBtn->addTarget(Control::TouchUpInside, [this](Control*) { DownloadSleepCurve(); });
    m_downLoadLabel = SleepScreensUi::makeLabel(m_downLoadBtn, QRectF(QPointF(0, 0), kButtonFrame.size()), 15.8, Qt::black,
                                                "downLoadLabel");
    m_downLoadLabel->setTextAlignment(Qt::AlignHCenter);
    m_downLoadLabel->setUserInteractionEnabled(false);
    // Looks up the id the screen was opened with, as the curve is not loaded yet. A curve already
    // held locally gets a disabled button, so it cannot be downloaded twice from here.
    const bool downloaded = SleepCurve::isExistInLocal(m_sleepIDs.toStdString());
    m_downLoadLabel->setText(SleepScreensUi::text(downloaded ? "Downloaded" : "Download"));
    m_downLoadBtn->setEnabled(!downloaded);

    m_allSleepBtn = new Button(kButtonFrame, root);
    m_allSleepBtn->setObjectName("allSleepBtn");
    m_allSleepBtn->setBackgroundImage(Image::named("sleep_round_btn_nor.png"));
    m_allSleepBtn->setBackgroundImage(Image::named("sleep_round_btn_sel.png"), Control::Highlighted);
    m_allSleepBtn->addTarget(Control::TouchUpInside, [this](Control*) { ShowAllSleepBtn(); });
    m_allSleepLb = SleepScreensUi::makeLabel(root, kButtonFrame.translated(0, -2), 14, kAllCurvesColor, "allSleepLb");
    m_allSleepLb->setShadowOffset(QPointF(0, 0.75));
    m_allSleepLb->setTextAlignment(Qt::AlignHCenter);
    // This label is a sibling lying over the button, not its child. It must let touches through to
    // the button, and it has to be hidden separately whenever the button is.
    m_allSleepLb->setUserInteractionEnabled(false);
    m_allSleepLb->setText(SleepScreensUi::text("Allcurves"));

    NotificationCenter::defaultCenter().addObserver(attemperationNewSleepCurve::kShowEditSleep, this,
                                                    [this](const Notification&) { popFlag(); });
    m_popView = false;
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(SleepScreensUi::text("sleepCurve"));
    makeNavigationButtons();

    m_loadwaitView = new SleepWaitView();
    showWaiting();
    loadSleepDataThread();
}

// Three cases. For kDownSleep there is Back and the download button, with no Edit. Otherwise there
// are Edit and Back without download, and the all-curves button appears unless the screen was
// opened from that very list (kAllSleepCurveShow).
void attemperationSleepView::makeNavigationButtons()
{
    if (m_showOrDowns == kDownSleep) {
        Button* back = Button::createButtonOfBackType(SleepScreensUi::text("AC_Back"), SleepScreensUi::kBarButtonFontSize);
        back->setObjectName("backButton");
        back->addTarget(Control::TouchUpInside, [this](Control*) { leftBtnClick(); });
        navigationItem()->setLeftBarButtonItems(SleepScreensUi::itemsWith(back));
        navigationItem()->setRightBarButtonItem(nullptr);
        m_downLoadBtn->setHidden(false);
        m_allSleepBtn->setHidden(true);
        m_allSleepLb->setHidden(true);
        return;
    }
    Button* edit = Button::createButtonOfRectType(SleepScreensUi::text("Edit_Btn_Nav"), SleepScreensUi::kBarButtonFontSize);
    edit->setObjectName("editButton");
    edit->addTarget(Control::TouchUpInside, [this](Control*) { editBtn(); });
    navigationItem()->setRightBarButtonItems(SleepScreensUi::itemsWith(edit));
    Button* back = Button::createButtonOfBackType(SleepScreensUi::text("Back_Btn_Nav"), SleepScreensUi::kBarButtonFontSize);
    back->setObjectName("backButton");
    back->addTarget(Control::TouchUpInside, [this](Control*) { leftBtnClick(); });
    navigationItem()->setLeftBarButtonItems(SleepScreensUi::itemsWith(back));
    m_downLoadBtn->setHidden(true);
    const bool fromList = m_showOrDowns == kAllSleepCurveShow;
    m_allSleepBtn->setHidden(fromList);
    m_allSleepLb->setHidden(fromList);
}

void attemperationSleepView::showWaiting()
{
    if (m_loadwaitView)
        m_loadwaitView->showOnWindow();
}

void attemperationSleepView::removeWaiting()
{
    if (m_loadwaitView)
        m_loadwaitView->remove();
}

// Finds the curve by id, limited to system or own curves if m_rowIsSystem is set. A single hit is
// returned whatever its name. With several, the name decides: that of the curve already loaded, or
// m_rowName on the first load. For example, hits "A" and "B" with the name "B" give the second;
// two hits both named "B" give null. A missing list also gives null.
SleepCurve::Ptr attemperationSleepView::curveWithId(const std::optional<SleepCurve::List>& list, const QString& id) const
{
    std::vector<SleepCurve::Ptr> sameId;
    if (list)
        for (const auto& curve : *list)
            if (curve && QString::fromStdString(curve->ID()) == id && (!m_rowIsSystem || curve->isSystem() == *m_rowIsSystem))
                sameId.push_back(curve);
    if (sameId.size() <= 1)
        return sameId.empty() ? nullptr : sameId.front();
    // Rows that share an id are told apart by the name shown; what cannot be told apart is
    // not shown, rather than another curve under this one's name.
    const std::optional<std::string> name = m_sleepNoWCurve ? std::optional(m_sleepNoWCurve->name()) : m_rowName;
    SleepCurve::Ptr named;
    for (const auto& curve : sameId)
        if (name && curve->name() == *name) {
            if (named)
                return nullptr;
            named = curve;
        }
    return named;
}

// The fetching lambda touches only the shared list and not this screen; widgets are left to the
// second lambda. Both hold the shared pointer, so the list lives until the later of them is done.
void attemperationSleepView::loadSleepDataThread()
{
    auto list = std::make_shared<std::optional<SleepCurve::List>>();
    WorkerHandOff::run(
        this, [list] { *list = SleepCurve::getSleepCurvesList(); }, [this, list] { showCurve(*list); });
}

// Runs for the first load only, because it creates the band and curve view; later changes go
// through reloadSleepData. Without a list, or with an empty one, the screen stays blank with no
// message. A list that lacks a usable curve brings an alert whose dismissal closes the screen.
// Each way out takes the wait view down.
void attemperationSleepView::showCurve(const std::optional<SleepCurve::List>& list)
{
    if (!list || list->empty()) {
        removeWaiting();
        return;
    }
    m_sleepNoWCurve = curveWithId(list, m_sleepIDs);
    if (!m_sleepNoWCurve || m_sleepNoWCurve->values().empty()) {
        removeWaiting();
        SleepScreensUi::showMessage("sleepDelOver", this, SleepScreensUi::kLeaveAlertTag);
        return;
    }
    // These steps feed one another: getSleepTime sets the start time from which the slot times are
    // made, and addTimeForSleep creates one button per slot time. Calling it earlier would build
    // an empty band.
    m_sleepDataArray =
        sleepData::sleepAllDatachange(m_sleepNoWCurve->values(), float(kDrawWidth), float(kDrawHeight));
    getSleepTime();
    m_sleepTimePointArray = sleepData::getAllTimePoint(m_startSleepTime.toStdString());
    m_sleepNameLb->setText(QString::fromStdString(m_sleepNoWCurve->name()));
    addTimeForSleep();
    // The view starts a handle's width early: its first handle would otherwise lie half
    // outside it, cut off.
    const double lead = sleepCurveView::kPointSize;
    // Only the left edge moves, by the lead; the right edge stays put. The same amount goes to
    // setLead, so change both together or the points no longer match the slot lines.
    m_sleepCurveV = new sleepCurveView(kDrawFrame.adjusted(-lead, 0, 0, 0), m_sleepDataArray, sleepCurveView::kAllPointShow);
    m_sleepCurveV->setBtnTypes(sleepCurveView::kAllPointShow);
    m_sleepCurveV->setLead(lead);
    m_sleepCurveV->setBackgroundColor(Qt::transparent);
    m_scrollerView->addSubview(m_sleepCurveV);
    setWeekShow();
    removeWaiting();
}

// Takes the first and last point in stored order, without sorting, so a window may run past
// midnight: a first point at 22:00 and a last at 06:00 read "22:00—06:00". The curve must have at
// least one point, which both callers check first.
void attemperationSleepView::getSleepTime()
{
    m_startSleepTime = QString::fromStdString(m_sleepNoWCurve->values().front().pTime());
    m_endSleepTime = QString::fromStdString(m_sleepNoWCurve->values().back().pTime());
    m_timeLabel->setText(QString::fromUtf8("%1—%2").arg(m_startSleepTime, m_endSleepTime));
}

// Builds the band's slot buttons, grid lines and temperature scale. Call it once per screen: it
// appends to m_bandButtons without clearing, so a second call would double the widgets.
void attemperationSleepView::addTimeForSleep()
{
    m_scrollerView->setFrame(kBandFrame);
    m_scrollerView->setContentSize(QSizeF(kContentWidth, kContentHeight));
    m_scrollerView->setDelegate(this);
    m_scrollerView->setMinimumZoomScale(1);
    m_scrollerView->setMaximumZoomScale(2);
    // Starts from the shared factor, so a curve opened later has the width the user last pinched
    // another one to.
    m_scrollerView->setContentScaleX(g_horizontalFactor);
    for (int i = 0; i < int(m_sleepTimePointArray.size()); ++i) {
        auto* button = new Button(QRectF(kSlotStep * i, 275, 30, 15));
        button->setObjectName(QString("bandButton%1").arg(i));
        button->setTag(i);
        button->setTitle(QString::fromStdString(m_sleepTimePointArray[i]));
        button->titleLabel()->setFont(Fonts::systemFont(10.5));
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->titleLabel()->setShadowOffset(QPointF(0, 1));
        button->setTitleColor(kGrey67);
        button->setTitleColor(kGrey67, Control::Highlighted);
        button->setTitleShadowColor(Qt::white);
        m_scrollerView->addSubview(button);
        m_bandButtons.push_back(button);
        auto* line = new ImageView(Image::named("sleep_strongline.png"));
        // The line sits at the middle of its 30-wide button: for slot 3 the button spans 120 to
        // 150 and the line starts at 135. lower() then puts it behind its siblings, so it does not
        // cover buttons or curve.
        line->setFrame(QRectF(15 + kSlotStep * i, 5, 2.5, 261.5));
        line->setUserInteractionEnabled(false);
        m_scrollerView->addSubview(line);
        line->lower();
    }
    // Sixteen lines from y 12.5 to 275, one per degree: two steps of 17.5 make the 35 between
    // scale labels, which are 2° apart.
    for (int k = 0; k < 16; ++k) {
        auto* line = new ImageView(Image::named("sleep_thin_line.png"));
        line->setFrame(QRectF(0, 12.5 + 17.5 * k, kContentWidth, 1));
        line->setUserInteractionEnabled(false);
        m_scrollerView->addSubview(line);
        line->lower();
    }
    View* root = view();
    // The scale runs from 30° at the top to 16° at the bottom (30 - 2 * 7). The labels belong to
    // the root view, so they stay in place while the band scrolls beneath them, and they let
    // touches through because they overlap its left edge.
    for (int k = 0; k < 8; ++k) {
        auto* label = SleepScreensUi::makeLabel(root, QRectF(7, 80 + 35 * k, 50, 20), 13, kScaleColor, "scaleLabel");
        label->setText(QString::fromUtf8("%1°").arg(30 - 2 * k));
        label->setUserInteractionEnabled(false);
    }
    auto* separator = new ImageView(Image::named("sleep_fenge_line.png"), root);
    separator->setFrame(QRectF(0, 348, 320, 1));
}

void attemperationSleepView::setWeekShow()
{
    m_runSleepTimeLb->setText(SleepScreensUi::trimmedBracketedDayTexts(m_sleepNoWCurve->executeDays()));
}

// The curve view may not exist yet, since viewWillAppear can run before the first load has
// finished.
void attemperationSleepView::hiddenSHowDetailView()
{
    if (m_sleepCurveV)
        m_sleepCurveV->hiddenSHowDetailView();
}

// Only marks the screen as out of date; the fetch waits until it appears again. The notification's
// content is not looked at, so saving a different curve sets the mark too.
void attemperationSleepView::popFlag()
{
    m_popView = true;
}

// On first showing the flag is still false, so the load begun in viewDidLoad is not doubled. The
// flag is cleared before the fetch starts, so a save announced meanwhile sets it again and is
// picked up at the next appearance.
void attemperationSleepView::viewWillAppear(bool)
{
    hiddenSHowDetailView();
    if (!m_popView)
        return;
    // The editor saved this curve: fetch it again, behind the wait view, and redraw once.
    m_popView = false;
    showWaiting();
    auto list = std::make_shared<std::optional<SleepCurve::List>>();
    WorkerHandOff::run(
        this, [list] { *list = SleepCurve::getSleepCurvesList(); },
        [this, list] {
            // If the fetch fails or the curve is not found, the previous curve stays and is drawn
            // again; no alert is shown on this path.
            if (SleepCurve::Ptr curve = curveWithId(*list, m_sleepIDs))
                m_sleepNoWCurve = curve;
            reloadSleepData();
            removeWaiting();
        });
}

// Updates the widgets showCurve made and creates none, so if the first load never built the band
// only the labels change. A curve without points leaves everything as it was.
void attemperationSleepView::reloadSleepData()
{
    if (!m_sleepNoWCurve || m_sleepNoWCurve->values().empty())
        return;
    m_sleepDataArray =
        sleepData::sleepAllDatachange(m_sleepNoWCurve->values(), float(kDrawWidth), float(kDrawHeight));
    m_sleepNameLb->setText(QString::fromStdString(m_sleepNoWCurve->name()));
    for (Button* button : m_bandButtons) {
        const int tag = button->tag();
        // A button beyond the new data keeps its old title instead of reading past the end of the
        // array.
        if (tag < int(m_sleepDataArray.size()))
            button->setTitle(QString::fromStdString(m_sleepDataArray[tag]->timePoints()));
    }
    getSleepTime();
    if (m_sleepCurveV)
        m_sleepCurveV->SleepCurve_editPoint(m_sleepDataArray);
    setWeekShow();
}

QWidget* attemperationSleepView::viewForZoomingInScrollView(ScrollView* scrollView)
{
    const double s = scrollView->pinchGestureRecognizer()->scale();
    if (s > 1 && g_horizontalFactor + s - 1 <= kLargestFactor) {
        g_horizontalFactor += s - 1;
        Log::debug("i: %f", g_horizontalFactor);
    } else if (s < 1 && g_horizontalFactor - (1 - s) >= kSmallestFactor) {
        g_horizontalFactor -= 1 - s;
        Log::debug("j: %f", g_horizontalFactor);
    }
    scrollView->setContentScaleX(g_horizontalFactor);
    scrollView->setFrame(kBandFrame);
    return nullptr;
}

// Flag and mode are set before the push, so the editor has them by the time its view is built.
// Both guards come before the allocation, so no editor is created that could not be shown.
void attemperationSleepView::openEditor(const char* mode)
{
    NavigationController* navigation = navigationController();
    if (!navigation || !m_sleepNoWCurve)
        return;
    auto* editor = new attemperationNewSleepCurve(QString::fromStdString(m_sleepNoWCurve->ID()), m_appOverlay);
    editor->setFromEditBtnYesNo(1);
    editor->setSleepCurveS(mode);
    navigation->pushViewController(editor, true);
}

// The system check comes first on purpose of order: a system curve opens as a copy even while
// m_executeSts is set, as the original is not changed. An own curve that is running is refused
// with an alert, and only an idle one is edited in place.
void attemperationSleepView::editBtn()
{
    if (!m_sleepNoWCurve)
        return;
    if (m_sleepNoWCurve->isSystem()) {
        openEditor(attemperationNewSleepCurve::kCopySystemCurve);
        return;
    }
    if (m_executeSts) {
        XUIAlertView::showAlert(QString(), SleepScreensUi::text("sleepCurveNowRunCannotEdit"), this,
                                SleepScreensUi::text("sure"));
        return;
    }
    openEditor(attemperationNewSleepCurve::kEditNowRunSleep);
}

void attemperationSleepView::leftBtnClick()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

// The show type is set before the push, so the list has it when its view is built.
void attemperationSleepView::ShowAllSleepBtn()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    auto* all = new attemperationAllSleepCurve(m_appOverlay);
    all->setSleepShowType(attemperationAllSleepCurve::kShowAllSleepCurve);
    // No push slide: the list comes in from the right over the whole stack instead.
    ViewTransition::push(navigation->view(), ViewTransition::Edge::Right, kAllCurvesTransition);
    navigation->pushViewController(all, false);
}

// Checks the local store again, because the button's state dates from viewDidLoad. It also does
// nothing while the curve is still loading or could not be found.
void attemperationSleepView::DownloadSleepCurve()
{
    if (!m_sleepNoWCurve || SleepCurve::isExistInLocal(m_sleepNoWCurve->ID()))
        return;
    const SleepCurve::Ptr system = m_sleepNoWCurve;
    showWaiting();
    SleepScreensUi::downloadSystemCurve(this, system, [this](bool added) {
        removeWaiting();
        // Success uses the leave tag, so dismissing the message closes the screen and the button
        // needs no new state. After a failure the screen stays, with the button still enabled for
        // another try.
        if (added)
            SleepScreensUi::showMessage("sleepCurveDownLoadSuccess", this, SleepScreensUi::kLeaveAlertTag);
        else
            SleepScreensUi::showMessage("sleepCurveDownLoadFailed", this);
    });
}

// The alert's slot is released for every alert, before the tag is looked at. Leaving comes last
// because popping the screen can end this controller, so add no member access after it.
void attemperationSleepView::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    if (alert && alert->tag() == SleepScreensUi::kLeaveAlertTag)
        leftBtnClick();
}
