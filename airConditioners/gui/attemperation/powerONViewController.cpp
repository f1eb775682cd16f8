/*
 * Builds the page of a running unit once and then repaints it from the unit manager's values on
 * request. A refresh enters at updateViewStatus, which turns the reported run mode and wind speed
 * into page indices; these index the tables below and so pick the pictures, the clip and the word.
 * Clip and word restart only when the mode index differs from the stored one or a group switch was
 * flagged. The layout, held in m_currentACDType, decides which list rows, strip icons and readings
 * show. Public entries that touch subviews call view() or test isViewLoaded() first, because the
 * subviews exist only after loading.
 */
#include "powerONViewController.h"

#include "DesktopAcDataView.h"
#include "PageCommandDelegate.h"
#include "PageParts.h"
#include "ControlTimings.h"
#include "powerONViewControllerDelegate.h"
#include "tempViewController.h"

#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/Screen.h"
#include "shell/FunctionStatusBar.h"
#include "shell/QueuePlayer.h"
#include "shell/XAVPlayerController.h"
#include "shell/appShowIndicatorDelegate.h"

#include "WeektimingManager.h"

#include "basic/Aircon.h"
#include "basic/TransmitDevice.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QTimer>

#include <algorithm>

namespace {

// The page as its interface file lays it out for the short screen; the main control screen
// makes it 88 points taller on the tall one.
constexpr double kPageHeight = 367;
// The clip's view starts this far above the page (its top lies under the navigation bar).
constexpr double kClipAbovePage = 82;
// Page coordinates on a width of 320: this button ends at 76 and the wind button starts at 244,
// which leaves the mode word its room between them.
const QRectF kModeButtonFrame(16, 22, 60, 52);
const QRectF kWindButtonFrame(244, 22, 60, 52);
// A row step of 58 leaves 6 points between buttons 52 high; the fifth row ends at 4 * 58 + 52 =
// 284, inside the full mode list of 287.
constexpr double kListRowStep = 58;
constexpr double kListButtonHeight = 52;
constexpr double kModeListFullHeight = 287;  // five buttons
constexpr double kWindRowHeight = 56;
// The panel starts at 92, where the row of the mode word (64 + 28) ends.
const QRectF kPanelFrame(0, 92, 320, 182);
const QRectF kDesktopPanelFrame(0, 112, 320, 182);
const QRectF kFuncBarTall(0, 290, 320, 30);
const QRectF kFuncBarShort(0, 270, 320, 30);
const QRectF kDataViewTall(10, 300, 300, 100);
const QRectF kDataViewShort(10, 250, 300, 100);
// In the coordinates of the clip's own view, not of the page.
const QRectF kClipFrame(0, 0, 320, 568);
constexpr double kAirClipDrop = 7;
constexpr double kHintWidth = 280;
constexpr double kHintGap = 4;
constexpr double kHintFontSize = 19;
constexpr int kHintMinimumFontSize = 8;
constexpr double kGlowRadius = 5;

// The picture serves both the list button and the closed mode button, clip is the resource prefix
// given to the player, and word goes through PageParts::text before it is measured or shown.
struct ModeRow {
    const char* button;
    const char* picture;
    const char* clip;
    const char* word;
    QColor glow;
};
// By page mode index.
const ModeRow kModes[] = {
    {"mode_Cold_Btn", "home_icon_len.png", "airMode_Cold", "Cooling mode", QColor(5, 160, 239)},
    {"mode_Hot_Btn", "home_icon_re.png", "airMode_Hot", "Heating mode", QColor(255, 230, 0)},
    {"mode_Demp_Btn", "home_icon_shi.png", "airMode_Dedamp", "Dehumidifying mode", QColor(0, 255, 221)},
    {"mode_Cloud_Btn", "home_icon_yun.png", "airMode_Cloud", "Cloud adapting mode", QColor(0, 240, 255)},
    {"mode_Air_Btn", "home_icon_air.png", "airMode_Air", "AIR adapting mode", QColor(0, 255, 221)},
};
struct WindRow {
    const char* button;
    const char* picture;
};
// By page wind index.
const WindRow kWinds[] = {
    {"wind_Small_Btn", "mainView_Wind_Small_pressed.png"},
    {"wind_Mid_Btn", "mainView_Wind_Mid_pressed.png"},
    {"wind_Big_Btn", "mainView_Wind_Big_pressed.png"},
    {"wind_Auto_Btn", "mainView_Wind_Auto_pressed.png"},
};
// The lists of each layout, top to bottom.
const std::vector<int> kAirConditionerModes = {3, 0, 1, 2, 4};
// Page wind indices, so the list reads high, middle, low, automatic from the top.
const std::vector<int> kAirConditionerWinds = {2, 1, 0, 3};
const std::vector<int> kDesktopModes = {0, 4};
const std::vector<int> kDesktopWinds = {2, 0};

// One icon of the strip and the test that lights it. The swing value is read as two bits: 1 lights
// the first swing icon, 2 the second, 3 both.
struct FunctionIcon {
    int (AirconMng::*getter)() const;
    int onValue;  // 0: any non-zero value; else the bit of the swing value
    const char* picture;
};
// The order of the rows is the order of the icons in the strip.
const FunctionIcon kFunctionIcons[] = {
    {&AirconMng::getHealthStatus, 0, "af_jiankang"},    {&AirconMng::getNewWindStatus, 0, "af_xinfeng"},
    {&AirconMng::getElecHotStatus, 0, "af_fure"},       {&AirconMng::getElecLockStatus, 0, "af_suoding"},
    {&AirconMng::getSolidBlow, 1, "af_shangxiafengxiang"}, {&AirconMng::getSolidBlow, 2, "af_zuoyoufengxiang"},
    {&AirconMng::getAutoCleanStatus, 0, "af_ziqingjie"}, {&AirconMng::getRealActStats, 0, "af_ganren"},
    {&AirconMng::getWetAdditionSts, 0, "af_jiashi"},
};
// Kept out of the table because its state comes from the week-timer link, not from a getter of the
// manager, and its tap leads elsewhere.
constexpr const char* kWeekTimerIcon = "dingshi";

// May return null, so callers test it; without a manager the run mode and the wind speed count as
// 0.
AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}

}  // namespace

// The mode and wind pictures come from the tables, so a new row there is included by itself; the
// fixed names have to be kept in step by hand.
QStringList powerONViewController::picturesOfItsBuild()
{
    QStringList pictures{"add_bgN", "mode_list_bg", "list_item_selected", "temp_slider_max.png", "temp_slider_min.png",
                         "temp_point.png"};
    for (const ModeRow& mode : kModes)
        pictures << mode.picture;
    for (const WindRow& wind : kWinds)
        pictures << wind.picture;
    return pictures;
}

// The handlers capture the bare page pointer while the delegate is held by shared ownership and
// may outlive the page, which is why the destructor detaches it.
powerONViewController::powerONViewController(QObject* parent) : ViewController(parent)
{
    PageCommandDelegate::Handlers handlers;
    handlers.message = PageCommandDelegate::onFailure(this, [this] { hideIndicator(); });
    handlers.discardAudioCommand = PageCommandDelegate::onMainThread(this, [this] { discardAudioCommand(); });
    m_commandDelegate = std::make_shared<PageCommandDelegate>(std::move(handlers));
}

powerONViewController::~powerONViewController()
{
    // Needed here as well as in viewWillDisappear, since the page can be destroyed while it is
    // still observing.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    m_commandDelegate->detach();
    stopModeWordTimer();
}

// The interface file "powerONViewController".
void powerONViewController::loadView()
{
    auto* page = new View(QRectF(0, 0, Screen::width(), kPageHeight));
    page->setObjectName("powerOnPage");
    page->setBackgroundColor(QColor(15, 76, 117));
    page->setClipsToBounds(true);
    setView(page);

    // Made first, so that everything added to the page later lies above the clip.
    m_mediaPlayerView = new View(QRectF(0, -kClipAbovePage, 320, 568), page);
    m_mediaPlayerView->setObjectName("mediaPlayerView");
    m_mediaPlayerView->setUserInteractionEnabled(false);
    // The picture shown until the clip's first frame lies in the clip's own view, under the
    // clip: a frame then covers it, and the picture is not painted again for each frame.
    m_backgroundImageView = new ImageView(Image::named("add_bgN"), m_mediaPlayerView);
    m_backgroundImageView->setObjectName("backgroundImageView");
    // The offset of 82 inside the clip's view cancels that view's own -82, so the picture starts
    // exactly at the top of the page.
    m_backgroundImageView->setFrame(QRectF(0, kClipAbovePage, 320, kPageHeight));
    m_swipeGestureView = new View(QRectF(0, 0, 320, kPageHeight), page);
    m_swipeGestureView->setObjectName("swipeGestureView");
    // Lets the view grow with the page when the main control screen makes it taller.
    m_swipeGestureView->setAutoresizingMask(View::FlexibleHeight);

    auto* modeButton = new Button(kModeButtonFrame, page);
    modeButton->setObjectName("_modeButton");
    modeButton->addTarget(Control::TouchUpInside, [this](Control*) { OnModeChangeBtnClicked(); });
    auto* windButton = new Button(kWindButtonFrame, page);
    windButton->setObjectName("_windButton");
    windButton->addTarget(Control::TouchUpInside, [this](Control*) { OnWindChangeBtnClicked(); });

    m_modeImgView = new ImageView(page);
    m_modeImgView->setObjectName("_modeImgView");
    m_modeImgView->setFrame(QRectF(0, 64, 320, 28));
    m_modeImgView->setUserInteractionEnabled(false);
    m_modeImgView->setHidden(true);

    // An unseen cover over the whole page while a list is open: a tap beside the list lands here
    // and closes it instead of reaching the control below.
    m_modeorWindHiddenBtn = new Button(QRectF(0, 0, 320, 568), page);
    m_modeorWindHiddenBtn->setObjectName("_modeorWindHiddenBtn");
    m_modeorWindHiddenBtn->setHidden(true);
    m_modeorWindHiddenBtn->addTarget(Control::TouchUpInside, [this](Control*) { OnModeorWindHiddenBtnClicked(); });

    // Each list drops down from its button, over it.
    auto makeList = [page](const char* name, const QRectF& button, double height) {
        auto* list = new View(QRectF(button.x(), button.y(), button.width(), height), page);
        list->setObjectName(name);
        auto* backdrop = new ImageView(Image::named("mode_list_bg"), list);
        backdrop->setObjectName("listBackdrop");
        backdrop->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
        backdrop->setFrame(QRectF(0, 0, button.width(), height));
        return list;
    };
    m_modes.setViews(modeButton, makeList("_modeBtnsListView", kModeButtonFrame, kModeListFullHeight));
    m_winds.setViews(windButton, makeList("_windBtnsListView", kWindButtonFrame, 4 * kWindRowHeight));
    // The buttons start in the air conditioner's order: a first layout-0 request changes nothing.
    const QRectF choice(0, 0, kModeButtonFrame.width(), kListButtonHeight);
    // The table index becomes the button's tag, and the tag is what the command receives, so the
    // table order must match the Mode and WindIndex enums. All choices start at the same place;
    // the arrangement below gives them their rows.
    for (int mode = 0; mode < int(std::size(kModes)); ++mode)
        m_modes.addChoice(choice, kModes[mode].button, mode, kModes[mode].picture,
                          [this](Button* sender) { setModeCMD(sender->tag()); });
    for (int wind = 0; wind < int(std::size(kWinds)); ++wind)
        m_winds.addChoice(choice, kWinds[wind].button, wind, kWinds[wind].picture,
                          [this](Button* sender) { setWindCMD(sender->tag()); });
    reconstructModeBtnWithModeAndOrder(kAirConditionerModes);
    reconstructWindBtnWithModeAndOrder(kAirConditionerWinds);
}

void powerONViewController::viewDidLoad()
{
    // No reported mode maps to NoMode, so the first refresh always sees a change and starts the
    // clip and the word.
    m_currentMode = NoMode;
    m_isRealCloud = false;
    setWeatherForCloud(std::nullopt);

    m_bgMovieCtrl = std::make_unique<XAVPlayerController>(kClipFrame, m_playerMaker ? m_playerMaker() : nullptr);
    // Added after the background picture, hence above it, so that the clip's frames cover the
    // picture.
    if (QWidget* layer = m_bgMovieCtrl->layer())
        View::addSubview(m_mediaPlayerView, layer);
    if (!Screen::isTall()) {
        m_mediaPlayerView->setFrame(QRectF(0, -kClipAbovePage, 320, 568));
    } else {
        // The tall screen needs more below: the picture reaches 82 + 568 = 650 within this view,
        // so the view is given 668.
        m_mediaPlayerView->setFrame(QRectF(0, -kClipAbovePage, 320, 668));
        m_backgroundImageView->setFrame(QRectF(m_backgroundImageView->frame().x(), kClipAbovePage, 320, 568));
        m_backgroundImageView->setImage(Image::named("add_bgN"));
    }

    m_tempController = new tempViewController(16, 1, this);
    m_tempController->setIndicatorDelegate(m_indicatorDelegate);
    m_tempController->setHideListViewDelegate(this);
    addChildViewController(m_tempController);
    m_tempController->view()->setFrame(kPanelFrame);
    view()->addSubview(m_tempController->view());

    m_funcBar = new FunctionStatusBar(kFuncBarTall);
    m_funcBar->setObjectName("funcBar");
    view()->addSubview(m_funcBar);

    m_desktopACDataView = new DesktopAcDataView(this);
    m_desktopACDataView->view()->setFrame(kDataViewTall);
    // Hidden to match the initial air conditioner layout; only a change to the desktop layout
    // reveals it.
    m_desktopACDataView->view()->setHidden(true);
    view()->addSubview(m_desktopACDataView->view());

    // The panel, the strip and the readings were added after the buttons and would lie over them.
    // The order of these calls is the final stacking: the cover goes above both opener buttons, so
    // they cannot be tapped while a list is open, and the lists go above the cover, so their
    // choices can.
    view()->bringSubviewToFront(m_modes.opener());
    view()->bringSubviewToFront(m_winds.opener());
    view()->bringSubviewToFront(m_modeImgView);
    view()->bringSubviewToFront(m_modeorWindHiddenBtn);
    view()->bringSubviewToFront(m_modes.list());
    view()->bringSubviewToFront(m_winds.list());
    layoutForScreen();
}

// viewDidLoad has already set the tall frames, so only the short screen needs changes.
void powerONViewController::layoutForScreen()
{
    if (Screen::isTall())
        return;
    m_funcBar->setFrame(kFuncBarShort);
    m_desktopACDataView->view()->setFrame(kDataViewShort);
}

// ---- Layouts and lists.

void powerONViewController::reconstructViewForACType(unsigned layout)
{
    // Forces the view to load; the lists and child views used below do not exist before that.
    view();
    // A repeated request costs nothing, and a value that is neither layout falls through both
    // branches and leaves the current one in place.
    if (layout == m_currentACDType)
        return;
    if (layout == DesktopLayout) {
        m_currentACDType = DesktopLayout;
        reconstructModeBtnWithModeAndOrder(kDesktopModes);
        reconstructWindBtnWithModeAndOrder(kDesktopWinds);
        // On the short screen the panel keeps its usual frame in both layouts.
        if (Screen::isTall())
            m_tempController->view()->setFrame(kDesktopPanelFrame);
        m_desktopACDataView->view()->setHidden(false);
    } else if (layout == AirConditionerLayout) {
        m_currentACDType = AirConditionerLayout;
        reconstructModeBtnWithModeAndOrder(kAirConditionerModes);
        reconstructWindBtnWithModeAndOrder(kAirConditionerWinds);
        m_tempController->view()->setFrame(kPanelFrame);
        m_desktopACDataView->view()->setHidden(true);
    }
}

namespace {

// Shows only the values of the order, one row each from the top, and sizes the list to them.
void arrange(ChoiceList& choices, const std::vector<int>& order, double listHeight)
{
    // Everything is hidden first, so a choice left out of the new order cannot stay visible from
    // the old one. Each value in the order must have a button in the list, because the result of
    // buttonFor is used unchecked.
    for (Button* button : choices.buttons())
        button->setHidden(true);
    for (size_t row = 0; row < order.size(); ++row) {
        Button* button = choices.buttonFor(order[row]);
        const QRectF frame = button->frame();
        // Only the vertical position changes: row 2 lands at 2 * 58 = 116.
        button->setFrame(QRectF(frame.x(), double(row) * kListRowStep, frame.width(), frame.height()));
        button->setHidden(false);
    }
    const QRectF list = choices.list()->frame();
    choices.list()->setFrame(QRectF(list.x(), list.y(), list.width(), listHeight));
}

}  // namespace

void powerONViewController::reconstructModeBtnWithModeAndOrder(const std::vector<int>& order)
{
    // A share of the five-button height, cut to whole points: five modes give 1435 / 5 = 287, the
    // two desktop modes 574 / 5 = 114.
    arrange(m_modes, order, double(int(order.size() * kModeListFullHeight) / 5));
}

void powerONViewController::reconstructWindBtnWithModeAndOrder(const std::vector<int>& order)
{
    // Four winds give 224, three give 168 and the desktop's two give 112.
    arrange(m_winds, order, double(order.size()) * kWindRowHeight);
}

void powerONViewController::OnModeChangeBtnClicked()
{
    m_modeorWindHiddenBtn->setHidden(false);
    m_modes.open(m_currentMode);
}

void powerONViewController::OnWindChangeBtnClicked()
{
    m_modeorWindHiddenBtn->setHidden(false);
    m_winds.open(m_currentWind);
}

void powerONViewController::OnModeorWindHiddenBtnClicked()
{
    hideListView();
}

void powerONViewController::hideListView()
{
    // Other objects call this through the delegate interface, possibly before the view is loaded,
    // when the cover is still null.
    if (!isViewLoaded())
        return;
    // The cover's visibility tells whether a list was open, so the top controls are enabled again
    // only on a real closing, not on each call.
    if (!m_modeorWindHiddenBtn->isHidden()) {
        m_modeorWindHiddenBtn->setHidden(true);
        if (m_topCtrlEnableDelegate)
            m_topCtrlEnableDelegate->setTopCtrlEnable(true);
    }
    m_modes.close();
    m_winds.close();
}

// ---- Refresh.

int powerONViewController::modeIndexForRunMode(int runMode)
{
    // Run mode 0 shows as cloud adaptive just like 254, but only 254 sets m_isRealCloud in
    // getCurrentMode, so the wind button stays usable with 0. Code 1 and unknown codes show as
    // cooling.
    switch (runMode) {
    case 2: return Heat;
    case 3: return Dehumidify;
    case 4: return AirAdaptive;
    case 254:
    case 0: return CloudAdaptive;
    default: return Cool;
    }
}

int powerONViewController::windIndexForSpeed(int windSpeed)
{
    // The unit counts downwards in strength and the page upwards: speed 2 is index 2 (high), speed
    // 4 is index 0 (low).
    switch (windSpeed) {
    case 2: return WindHigh;
    case 3: return WindMiddle;
    case 4: return WindLow;
    default: return WindAuto;  // 5, 6 and every other code
    }
}

// More than a getter: it also recomputes m_isRealCloud and m_isRealWind, which the refresh and the
// public accessors read afterwards. Without a manager the run mode is 0, so the page shows cloud
// adaptive with both flags false.
int powerONViewController::getCurrentMode()
{
    m_isRealCloud = false;
    m_isRealWind = false;
    AirconMng* units = manager();
    const int runMode = units ? units->getRunMode() : 0;
    if (runMode == 4)
        m_isRealWind = true;
    if (runMode == 254)
        m_isRealCloud = true;
    return modeIndexForRunMode(runMode);
}

void powerONViewController::updateViewStatus()
{
    view();
    // Must come before the status refresh, which clears the flag; in the reverse order the panel
    // would miss a group switch.
    m_tempController->setSwitchGroupSts(m_switchGroupSts);
    OnMainThreadAirConditionStsMessage();
    m_tempController->updateTemperature(m_currentACDType);
    m_desktopACDataView->UpdateData();
    updateAdditionalFunctionBar();
}

void powerONViewController::OnMainThreadAirConditionStsMessage()
{
    Log::info("%s start.", "OnMainThreadAirConditionStsMessage");
    const int mode = getCurrentMode();
    // Saved before the member is overwritten, as the comparison below needs both values.
    const int previous = m_currentMode;
    m_currentMode = mode;
    m_modes.opener()->setImage(Image::named(kModes[mode].picture), Control::Normal);
    m_modes.mark(mode);
    // A group switch can bring another unit with the same mode; the flag makes the clip and word
    // restart even then, and it is cleared so that this happens once.
    if (mode != previous || m_switchGroupSts) {
        reloadViewAnimationForModeChanged();
        showCurrentModeWord();
        m_switchGroupSts = false;
        m_desktopACDataView->resetLabelsColorByModeInView(mode);
    }
    Button* windButton = m_winds.opener();
    // In real cloud mode the wind is not the user's to choose: the button shows automatic and is
    // disabled, whatever speed the unit reports.
    if (m_isRealCloud) {
        m_currentWind = WindAuto;
        windButton->setImage(Image::named(kWinds[WindAuto].picture), Control::Normal);
        windButton->setEnabled(false);
    } else {
        windButton->setEnabled(true);
        AirconMng* units = manager();
        const int wind = windIndexForSpeed(units ? units->getWindSpeed() : 0);
        m_winds.mark(wind);
        m_currentWind = wind;
        windButton->setImage(Image::named(kWinds[wind].picture), Control::Normal);
    }
    if (m_currentACDType == AirConditionerLayout) {
        // Air adaptive has no automatic wind: the list holds the other three, with no empty slot.
        std::vector<int> winds = kAirConditionerWinds;
        if (m_currentMode == AirAdaptive)
            std::erase(winds, int(WindAuto));
        // Rebuilt from the full list at each refresh, so the automatic wind returns as soon as the
        // mode is no longer air adaptive.
        reconstructWindBtnWithModeAndOrder(winds);
    } else {
        m_winds.buttonFor(WindAuto)->setHidden(true);
    }
    OnMainThreadSetCloudRunModeAlert();
    Log::info("%s end.", "OnMainThreadAirConditionStsMessage");
}

// ---- The mode word.

namespace {
// Steps down from 19 one pixel at a time until every word fits, and stops at 8 even if one still
// does not. The lambda holds the font by reference, so each test measures the size just set. The
// font has to be sized in pixels: pixelSize() is -1 for one sized in points, and the loop would
// not run.
QFont modeWordFont(double width)
{
    // Every mode word takes the one size at which the longest of them fits, so the word does
    // not grow and shrink as the mode changes ("Mode froid", "Mode chaud").
    QFont font = Fonts::boldSystemFont(kHintFontSize);
    const auto allFit = [&] {
        const QFontMetricsF metrics(font);
        return std::all_of(std::begin(kModes), std::end(kModes),
                           [&](const ModeRow& mode) { return metrics.horizontalAdvance(PageParts::text(mode.word)) <= width; });
    };
    for (int size = font.pixelSize(); size > kHintMinimumFontSize && !allFit(); --size)
        font.setPixelSize(size - 1);
    return font;
}
}  // namespace

void powerONViewController::showCurrentModeWord()
{
    m_modeImgView->setHidden(false);
    m_modeImgView->setImage(Image());
    // NoMode lies outside the table and gets an empty word and a transparent glow.
    const bool known = m_currentMode >= 0 && m_currentMode < int(std::size(kModes));
    const QString word = known ? PageParts::text(kModes[m_currentMode].word) : QString();
    const QColor glow = known ? kModes[m_currentMode].glow : QColor(Qt::transparent);

    // A fresh label is made for each showing; deleteLater leaves the old one alive until control
    // is back in the event loop.
    if (m_hintLabel)
        m_hintLabel->deleteLater();
    // The word's row runs under the lower ends of the mode and wind buttons: it takes the room
    // between them and shrinks there rather than reach under either.
    const double height = m_modeImgView->frame().height();
    // The button edges are page coordinates and the label's are those of its parent; they agree
    // because m_modeImgView starts at x = 0. Here left is max(20, 76 + 4) = 80 and right is
    // min(300, 244 - 4) = 240, so the word has 160 points.
    const double left = std::max((m_modeImgView->frame().width() - kHintWidth) / 2, kModeButtonFrame.right() + kHintGap);
    const double right = std::min((m_modeImgView->frame().width() + kHintWidth) / 2, kWindButtonFrame.left() - kHintGap);
    m_hintLabel = PageParts::label(m_modeImgView, "hintLabel", {left, 0, right - left, height}, kHintFontSize, true);
    m_hintLabel->setFont(modeWordFont(right - left));
    m_hintLabel->setText(word);
    auto* shadow = new QGraphicsDropShadowEffect(m_hintLabel);
    shadow->setBlurRadius(2 * kGlowRadius);
    shadow->setOffset(0, 0);
    shadow->setColor(glow);
    m_hintLabel->setGraphicsEffect(shadow);
    // Qt keeps a child hidden when it is added to a parent already on screen, until it is shown
    // explicitly.
    m_hintLabel->show();

    // Otherwise the timer of the previous word would hide this one too early.
    stopModeWordTimer();
    QPointer<powerONViewController> page(this);
    m_timerModeImageHidden = Timer::scheduledTimer(ControlTimings::modeWord(), false, this, [page](Timer*) {
        if (page)
            page->OnHiddenModeImg();
    });
}

void powerONViewController::OnHiddenModeImg()
{
    // The timer fires once, so the page lets go of it and a later stop does not invalidate a spent
    // timer.
    m_timerModeImageHidden = nullptr;
    m_modeImgView->setHidden(true);
}

void powerONViewController::stopModeWordTimer()
{
    if (m_timerModeImageHidden)
        m_timerModeImageHidden->invalidate();
    m_timerModeImageHidden = nullptr;
}

// ---- The mode clip.

void powerONViewController::reloadViewAnimationForModeChanged()
{
    const int mode = getCurrentMode();
    QString prefix;
    if (mode >= 0 && mode < int(std::size(kModes)))
        prefix = kModes[mode].clip;
    else
        Log::info("%s ModeinView error(%d).", "reloadViewAnimationForModeChanged", mode);
    // An index outside the table leaves the prefix empty.
    m_bgMovieCtrl->setResourcePrefix(prefix);
    // The air clip sits 7 points lower than the others; the frame is set on every reload, so the
    // next mode moves back up.
    if (QWidget* layer = m_bgMovieCtrl->layer())
        View::setFrameOf(layer, kClipFrame.translated(0, mode == AirAdaptive ? kAirClipDrop : 0));
    if (AppState::shared().isVirtualAiron()) {
        // The demo's clip starts a moment later, without holding up the screen meanwhile.
        QPointer<powerONViewController> page(this);
        // playClip takes no mode, so a start that fires late plays whatever prefix is set by then.
        QTimer::singleShot(ControlTimings::demoClipDelay(), this, [page] {
            if (page)
                page->playClip();
        });
        return;
    }
    playClip();
}

void powerONViewController::playClip()
{
    m_videoPaused = false;
    m_bgMovieCtrl->player()->play();
}

void powerONViewController::setVideoPause(bool pause)
{
    // Loads the view if needed, since m_bgMovieCtrl is created in viewDidLoad.
    view();
    m_videoPaused = pause;
    if (pause)
        m_bgMovieCtrl->player()->pause();
    else
        m_bgMovieCtrl->player()->play();
}

// ---- The function strip and the week timers.

void powerONViewController::updateAdditionalFunctionBar()
{
    // The strip is rebuilt from nothing each time. For a desktop unit or without a manager the
    // list stays empty, and handing it over still replaces the icons of the unit shown before.
    QList<QWidget*> icons;
    AirconMng* units = manager();
    if (m_currentACDType == AirConditionerLayout && units) {
        const auto icon = [this, &icons](const char* picture, int tag) {
            auto* button = new Button(QRectF(0, 0, FunctionStatusBar::kIconSize, FunctionStatusBar::kIconSize));
            button->setObjectName(picture);
            // The tag selects the tap's target in onAdditionalFunction: 0 for the extra functions,
            // 1 for the week-timer tab.
            button->setTag(tag);
            button->setBackgroundImage(Image::named(picture));
            button->addTarget(Control::TouchUpInside, [this](Control* sender) { onAdditionalFunction(sender->tag()); });
            icons.append(button);
        };
        for (const FunctionIcon& function : kFunctionIcons) {
            const int value = (units->*function.getter)();
            // For a swing row with bit 1, values 1 and 3 light the icon and 2 does not; a row with
            // 0 accepts any non-zero value.
            const bool on = function.onValue == 0 ? value != 0 : (value == function.onValue || value == 3);
            if (on)
                icon(function.picture, 0);
        }
        const auto unit = units->getSelectedDevice();
        if (unit && m_links.isWeektimingWorking && m_links.isWeektimingWorking(unit->WiFiMac()))
            icon(kWeekTimerIcon, 1);
    }
    m_funcBar->setIcons(icons);
}

void powerONViewController::onAdditionalFunction(int tag)
{
    if (tag != 0) {
        if (m_links.switchToTab)
            m_links.switchToTab(1);
        return;
    }
    if (m_links.openExtraFunctions)
        m_links.openExtraFunctions();
}

void powerONViewController::viewWillAppear(bool)
{
    // Only real users follow the timers, and the flag keeps a second appearance without a
    // disappearance from registering twice.
    if (User::isRealUser() && !m_observingTimers) {
        m_observingTimers = true;
        QPointer<powerONViewController> page(this);
        NotificationCenter::defaultCenter().addObserver(TransmitDevice::kTimerEvent, this, [page](const Notification&) {
            // Posted on the relay's reader too: the fetch starts from the main thread.
            MainQueue::async([page] {
                // The page may be gone by the time the queued call runs, so it is tested here, on
                // the main thread.
                if (page)
                    page->updateWeektiming();
            });
        });
    }
    // Posted after registering, so the page's own observer receives it and fetches the timers at
    // once instead of waiting for the next event.
    NotificationCenter::defaultCenter().post(TransmitDevice::kTimerEvent);
}

void powerONViewController::viewWillDisappear(bool)
{
    if (m_observingTimers) {
        // Clearing the flag together with the observers lets the next appearance register again.
        NotificationCenter::defaultCenter().removeObserversOf(this);
        m_observingTimers = false;
    }
    stopModeWordTimer();
    hideListView();
    // Nobody sees the clip now; the main control screen plays it again when it shows the page.
    if (m_bgMovieCtrl)
        m_bgMovieCtrl->player()->pause();
}

void powerONViewController::updateWeektiming()
{
    QPointer<powerONViewController> page(this);
    WeektimingManager::fetchWeektimingCompletionHandler([page](const std::optional<WeektimingManager::List>& list) {
        // The fetch can finish after the page is destroyed.
        if (!page)
            return;
        // The timers are handed over before the strip is rebuilt, because the strip then asks
        // isWeektimingWorking about them. An empty optional is passed on as it is.
        if (page->m_links.setWeektimingArray)
            page->m_links.setWeektimingArray(list);
        page->updateAdditionalFunctionBar();
    });
}
