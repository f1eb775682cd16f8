/*
 * Draws the current group's units as a row of icons in a strip at the foot of the page and moves
 * the focus when another icon is tapped. reloadAirInfoImg takes the group from the manager and
 * resetBindAirView builds the whole row anew, so no icon is ever updated in place. A tap runs
 * through OnAirconPowerClicked to setGroupSelectAircon, which remembers the old focus in
 * m_preSelectedIndex; cancelChangedSelectedAir puts it back, and a redraw forgets it. Views are
 * touched on the main thread only, while the network queries go to a worker.
 */
#include "airGrayViewController.h"

#include "ControlUi.h"
#include "airGrayViewDelegate.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/ScrollView.h"
#include "shell/appShowIndicatorDelegate.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <cmath>

namespace {
// The icon runs from 28 to 28 + 72 = 100, the full kStripHeight. The name fills 0 to 29 above it,
// and the offline mark at 15 to 35 lies across the border of the two.
constexpr double kButtonY = 28;
constexpr double kButtonHeight = 72;
constexpr double kNameHeight = 29;
constexpr double kOfflineY = 15;
constexpr double kOfflineHeight = 20;
constexpr double kFontSize = 10;
const QColor kShadow(30, 30, 30);
const QColor kOffName(130, 130, 130);
const QColor kOnName(230, 230, 230);
const QColor kOfflineText(255, 130, 130);
const QColor kGrey(0, 0, 0, 90);
const QColor kStripColor(40, 44, 52, 235);

AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}
}  // namespace

airGrayViewController::airGrayViewController(QObject* parent) : ViewController(parent)
{
    setObjectName("airGrayViewController");
}

airGrayViewController::~airGrayViewController()
{
    // After a logout these may be the units' last references, and a unit's end joins its link
    // thread: that happens on a worker, never on the main thread.
    if (!m_airconsOfCurrentGroupAry.empty())
        GlobalQueue::async([units = std::move(m_airconsOfCurrentGroupAry)] {});
}

void airGrayViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("airGrayView");
    const double height = ControlUi::pageHeight();
    root->setFrame(QRectF(0, 0, ControlUi::kPageWidth, height));
    root->setBackgroundColor(Qt::transparent);
    // The shade ends where the strip begins, so touches on the strip reach its icons and not
    // grayViewBtn.
    auto* grey = new Button(QRectF(0, 0, ControlUi::kPageWidth, height - kStripHeight), root);
    grey->setObjectName("grayViewBtn");
    grey->setBackgroundColor(kGrey);
    // A touch on the page above the strip lets the list down when it ends, wherever the finger
    // is lifted: a tap there, or a drag downwards onto the strip or past it.
    grey->addTarget(Control::TouchUpInside | Control::TouchUpOutside, [this](Control*) { grayViewBtn(); });
    // Only the empty holder is made here; resetBindAirView puts the row of icons into it.
    m_attempBindV = new View(QRectF(0, height - kStripHeight, ControlUi::kPageWidth, kStripHeight), root);
    m_attempBindV->setObjectName("attempBindV");
    m_attempBindV->setBackgroundColor(kStripColor);
}

// The purifier test comes first because it does not depend on Kind(). A missing or unlisted kind
// falls through to the last pair, which is the same as that of kind "1".
std::pair<QString, QString> airGrayViewController::iconPicturesOf(const Aircon& unit)
{
    if (unit.isAirPurifier())
        return {"purifier_icon", "purifier_icon_selected"};
    const std::string kind = unit.Kind().value_or("");
    if (kind == "2")
        return {"icon_air_1_nor.png", "icon_air_1_sel.png"};
    if (kind == "1")
        return {"icon_air_2_nor.png", "icon_air_2_sel.png"};
    if (kind == "3")
        return {"Desktop_Icon_UnSelected", "Desktop_Icon_Selected"};
    if (kind == "9")
        return {"aircon_type_cassette_normal", "aircon_type_cassette_selected"};
    if (kind == "A")
        return {"aircon_type_duct_normal", "aircon_type_duct_selected"};
    if (kind == "B")
        return {"aircon_type_convertible_normal", "aircon_type_convertible_selected"};
    if (kind == "C")
        return {"aircon_type_console_normal", "aircon_type_console_selected"};
    Log::info("没取到空调类型，默认挂式");
    return {"icon_air_2_nor.png", "icon_air_2_sel.png"};
}

void airGrayViewController::reloadAirInfoImg()
{
    // The group is looked up when the redraw runs, not when it is asked for, so a queued redraw
    // shows the group that is current by then. An index outside the group list leaves the strip as
    // it is.
    auto redraw = [this] {
        AirconMng* units = manager();
        if (!units)
            return;
        const int current = units->currentGroupIndex();
        const auto groups = units->airconArr();
        if (current >= 0 && current < int(groups.size()))
            resetBindAirView(groups[size_t(current)]);
    };
    if (MainQueue::isMainThread()) {
        redraw();
        return;
    }
    // Not waited for: the main thread may be waiting for the calling thread.
    MainQueue::async([list = QPointer(this), redraw] {
        if (list)
            redraw();
    });
}

void airGrayViewController::resetBindAirView(const std::vector<std::shared_ptr<Aircon>>& units)
{
    // Makes sure the view is loaded: viewDidLoad creates m_attempBindV, which receives the new row
    // at the end.
    view();
    // The strip holds shared references to the units it shows, and the destructor gives them up on
    // a worker.
    m_airconsOfCurrentGroupAry = units;
    if (m_attempScrollV)
        m_attempScrollV->deleteLater();
    m_attempScrollV = new ScrollView(QRectF(0, 0, ControlUi::kPageWidth, kStripHeight));
    m_attempScrollV->setObjectName("attempScrollV");
    m_attempScrollV->setBackgroundColor(Qt::transparent);
    const int n = int(units.size());
    // Icons are 80 wide at a pitch of 86, so the gap of 6 after the last one is taken off: three
    // units need 86 * 3 - 6 = 252.
    double contentWidth = kIconPitch * n - 6;
    double left = 0;
    if (contentWidth < ControlUi::kPageWidth) {
        contentWidth = ControlUi::kPageWidth;
        // A row narrower than the page is centred. For three units left is (326 - 258) / 2 = 34,
        // which puts the icons at 34, 120 and 206. A wider row starts at 0 and scrolls.
        left = std::floor((326 - kIconPitch * n) / 2);
    }
    m_attempScrollV->setContentSize(QSizeF(contentWidth, kStripHeight));
    // This is -1 without a manager; no index matches it, so no icon is drawn selected.
    const int focused = getGroupSelectAircon();
    for (int i = 0; i < n; ++i) {
        const Aircon& unit = *units[size_t(i)];
        const double x = left + kIconPitch * i;
        auto* button = new Button(QRectF(x, kButtonY, kIconWidth, kButtonHeight), m_attempScrollV->contentContainer());
        button->setObjectName(QString("unitIcon%1").arg(i));
        // The tag is the unit's index in the group, which OnAirconPowerClicked passes on as the
        // new focus.
        button->setTag(i);
        auto* name = new Label(QRectF(x, 0, kIconWidth, kNameHeight), m_attempScrollV->contentContainer());
        name->setObjectName(QString("unitName%1").arg(i));
        name->setBackgroundColor(Qt::transparent);
        name->setFont(Fonts::boldSystemFont(kFontSize));
        name->setShadowColor(kShadow);
        name->setShadowOffset({0, 1});
        name->setTextAlignment(Qt::AlignHCenter);
        // A long name takes two lines rather than lose its ends.
        name->setNumberOfLines(2);
        // Power status 2 dims the name; any other value keeps the bright colour.
        name->setTextColor(unit.getPowerSts() == 2 ? kOffName : kOnName);
        const std::string nickname = unit.nickname();
        name->setText(nickname.empty() ? ControlUi::text("norvoAircon") : QString::fromStdString(nickname));
        auto* offline = new Label(QRectF(x, kOfflineY, kIconWidth, kOfflineHeight), m_attempScrollV->contentContainer());
        offline->setObjectName(QString("unitOffline%1").arg(i));
        offline->setTextAlignment(Qt::AlignHCenter);
        offline->setFont(Fonts::boldSystemFont(kFontSize));
        offline->setTextColor(kOfflineText);
        offline->setShadowOffset({0, 1});
        offline->setShadowColor(kShadow);
        offline->setText(ControlUi::text("notOnLine"));
        offline->setBackgroundColor(Qt::transparent);
        offline->setHidden(unit.isOnline());
        const auto [normal, selected] = iconPicturesOf(unit);
        button->setImage(Image::named(i == focused ? selected : normal), Control::Normal);
        // While pressed, an icon shows the opposite picture of its pair, so the touch is visible
        // on focused and unfocused units alike.
        button->setImage(Image::named(i == focused ? normal : selected), Control::Highlighted);
        button->addTarget(Control::TouchUpInside, [this](Control* sender) { OnAirconPowerClicked(static_cast<Button*>(sender)); });
    }
    m_attempBindV->addSubview(m_attempScrollV);
    m_attempScrollV->setHidden(false);
    // A fresh row shows the focus as it now stands, so there is no earlier focus left to go back
    // to.
    m_preSelectedIndex = -1;
}

void airGrayViewController::OnAirconPowerClicked(Button* button)
{
    // A tap on the unit already focused changes nothing and starts no wait.
    if (!button || button->tag() == getGroupSelectAircon())
        return;
    // The overlay is shown and the wait marked before the focus moves, because
    // setGroupSelectAircon starts the queries being waited for.
    if (m_indicatorDelegate && m_indicatorDelegate->answers(appShowIndicatorDelegate::ShowIndicator))
        m_indicatorDelegate->showIndicator();
    if (m_hideDelegate)
        m_hideDelegate->setCurrentAirChangedSign();
    setGroupSelectAircon(button->tag());
}

void airGrayViewController::setGroupSelectAircon(int index)
{
    // Read before the focus moves. With unit 0 focused and unit 2 tapped this keeps 0, which
    // cancelChangedSelectedAir can restore.
    m_preSelectedIndex = getGroupSelectAircon();
    AirconMng* units = manager();
    if (!units)
        return;
    // The focus moves at once; the status query and the cloud state of the units are network
    // calls, made on a worker while the wait overlay covers the screen.
    units->setFocusedItemWith(index, false);
    GlobalQueue::async([units] {
        units->QueryStatus();
        units->getExtraInfoOfDevices(2);
    });
}

int airGrayViewController::getGroupSelectAircon() const
{
    AirconMng* units = manager();
    return units ? units->getIndexOfFocusedItem() : -1;
}

void airGrayViewController::cancelChangedSelectedAir()
{
    // Negative means there is no change to take back: none was made since the last redraw, or it
    // was already cancelled.
    if (m_preSelectedIndex < 0)
        return;
    if (AirconMng* units = manager())
        units->setFocusedItemWith(m_preSelectedIndex, false);
    // Cleared so that a second cancel does not move the focus again. Unlike setGroupSelectAircon,
    // going back sends no queries.
    m_preSelectedIndex = -1;
}

void airGrayViewController::grayViewBtn()
{
    // The strip does not hide itself; letting it down is left to the delegate, and m_showAirList
    // is not touched here.
    if (m_hideDelegate)
        m_hideDelegate->hideAttempBindView();
}
