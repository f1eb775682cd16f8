/*
 * Shows the units bound to the account as a table, one section per unit, and starts the adding of
 * another. The list is copied from the unit manager when the view loads; a tap hands a unit to its
 * settings page and remembers its position in m_indexRow. When that page announces a deletion, the
 * remembered entry leaves the list, and the table is redrawn the next time this screen appears.
 * Adding goes through two checks, then the binding tips, whose callback pushes the network list.
 */
#include "AirConditionerManageViewController.h"

#include "AirConditionerEditorViewController.h"
#include "SetupUi.h"
#include "UnitPicture.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TableViewCell.h"
#include "kit/View.h"
#include "shell/XUIAlertView.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "storage/Device.h"
#include "util/AppState.h"
#include "util/NotificationCenter.h"

namespace {
// The userType() value that add() refuses.
constexpr const char* kFamilyMemberType = "2";
constexpr double kCaptionFontSize = 15.8;
const QColor kCaptionGrey(200, 200, 200);
const QColor kShadowGrey(30, 30, 30);
const QSizeF kArrowSize(26, 26);
// The height of 0 is a placeholder: viewDidLoad fills it in from the view, so a view 480 high
// gives a table of 480 - 40 = 440.
const QRectF kTableFrame(10, 40, 300, 0);
}  // namespace

AirConditionerManageViewController::AirConditionerManageViewController(WaitOverlay* overlay,
                                                                       NetworkListMaker networkListMaker,
                                                                       QObject* parent)
    : ViewController(parent), m_overlay(overlay), m_networkListMaker(std::move(networkListMaker))
{
    setObjectName("AirConditionerManageViewController");
    BindingTips::Style style;
    style.lastStepTag = kLastStepTag;
    style.secondTipWithBlocks = true;
    // The callback drops its argument because openNetworkList() asks m_tips for the device kind
    // itself. The tips object is a child of this controller and goes with it.
    m_tips = new BindingTips(style, [this](int) { openNetworkList(); }, this);
}

AirConditionerManageViewController::~AirConditionerManageViewController()
{
    // The observer's block captures this, so it must be gone before the object is, or a later
    // deletion notice would run on freed memory.
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

void AirConditionerManageViewController::viewDidLoad()
{
    // The list is taken once: units bound later show in a list made later.
    if (AirconMng* manager = AppState::shared().pAirconMng())
        for (const AirconMng::UnitArray& group : manager->airconArr())
            m_listOfAirConditionerManage.insert(m_listOfAirConditionerManage.end(), group.begin(), group.end());
    // The notice carries no unit that is read here: which entry goes depends solely on m_indexRow,
    // set by the last tap.
    NotificationCenter::defaultCenter().addObserver(kDeleteAirConditionerName, this, [this](const Notification&) {
        deleteAirConditionerName();
    });
    View* root = view();
    SetupUi::fillPageBackground(root);
    m_tableView = new TableView(QRectF(kTableFrame.x(), kTableFrame.y(), kTableFrame.width(), root->bounds().height() - kTableFrame.y()),
                                TableView::Style::Grouped, root);
    m_tableView->setObjectName("airConditionerManageTable");
    m_tableView->setAutoresizingMask(View::FlexibleHeight);
    m_tableView->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
}

void AirConditionerManageViewController::viewWillAppear(bool)
{
    SetupUi::setTitle(this, SetupUi::text("acManage"));
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backview(); });
    SetupUi::setRectButton(this, false, "Add_Btn_Nav", [this] { add(); })->setObjectName("addButton");
    // Coming back from a settings page passes through here, so this reload is what makes a
    // deletion or a new name visible.
    m_tableView->reloadData();
}

void AirConditionerManageViewController::backview()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

TableViewCell* AirConditionerManageViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    // A reused cell may still hold views from its earlier row. Whatever is not one of the cell's
    // own three views is detached at once and freed later by the event loop.
    for (QWidget* child : cell->contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != cell->textLabel() && child != cell->imageView() && child != cell->detailTextLabel())
            View::removeFromSuperview(child), child->deleteLater();
    // The section number is the index into the list, since each unit has a section of one row. It
    // is not checked here, so the table must ask for counted sections only.
    const Aircon& unit = *m_listOfAirConditionerManage[indexPath.section];
    const std::string nickname = unit.nickname();
    Label* caption = cell->textLabel();
    caption->setObjectName("unitName");
    caption->setText(nickname.empty() ? SetupUi::text("norvoInternetAircon") : QString::fromStdString(nickname));
    caption->setFont(Fonts::systemFont(kCaptionFontSize));
    caption->setTextColor(kCaptionGrey);
    caption->setShadowColor(kShadowGrey);
    caption->setShadowOffset(QPointF(0, 2));
    ImageView* picture = cell->imageView();
    picture->setObjectName("unitPicture");
    picture->setImage(Image::named(UnitPicture::of(unit)));
    picture->setProperty("pictureName", UnitPicture::of(unit));
    auto* arrow = new ImageView(Image::named("arrow_detail_enter.png"));
    View::setFrameOf(arrow, QRectF(QPointF(0, 0), kArrowSize));
    cell->setAccessoryView(arrow);
    SetupUi::setRowBackground(cell, "btn_lower_nor.png", "btn_lower_sel");
    return cell;
}

void AirConditionerManageViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section < 0 || indexPath.section >= int(m_listOfAirConditionerManage.size()))
        return;
    auto* page = new AirConditionerEditorViewController(m_overlay);
    page->setAirConditioner(m_listOfAirConditionerManage[indexPath.section]);
    // Remembered for deleteAirConditionerName(). With units A, B, C a tap on B stores 1, and a
    // deletion then erases entry 1 and leaves A, C.
    m_indexRow = indexPath.section;
    if (NavigationController* navigation = navigationController()) {
        page->setParent(navigation);
        navigation->pushViewController(page, true);
    } else {
        // Without a navigation controller nobody would own the page, so it is discarded here.
        page->deleteLater();
    }
}

void AirConditionerManageViewController::deleteAirConditionerName()
{
    if (m_indexRow >= 0 && m_indexRow < int(m_listOfAirConditionerManage.size()))
        m_listOfAirConditionerManage.erase(m_listOfAirConditionerManage.begin() + m_indexRow);
    // Back to no selection, so a second notice without a new tap erases nothing rather than the
    // unit that moved into the place.
    m_indexRow = -1;
}

void AirConditionerManageViewController::add()
{
    const auto user = User::getLoginUser();
    // Having nobody logged in counts like a user without the right to add.
    if (!user || user->userType() == kFamilyMemberType) {
        XUIAlertView::showAlert(QString(), SetupUi::text("prohibit_subusr_oper"), this, SetupUi::text("ok"));
        return;
    }
    AirconMng* manager = AppState::shared().pAirconMng();
    // The limit itself is already full: 15 units let one more in, 16 do not. Without a unit
    // manager the count is not checked.
    if (manager && manager->rmtDev().size() >= kMaxUnits) {
        XUIAlertView::showAlert(QString(), SetupUi::text("airconOver16CannotAdd"), this, SetupUi::text("sure"));
        return;
    }
    m_tips->start();
}

void AirConditionerManageViewController::openNetworkList()
{
    NavigationController* navigation = navigationController();
    // An empty maker and a maker that returns null both end the step without a push.
    ViewController* list = m_networkListMaker ? m_networkListMaker(m_tips->deviceKind()) : nullptr;
    if (!list)
        return;
    if (!navigation) {
        list->deleteLater();
        return;
    }
    list->setParent(navigation);
    navigation->pushViewController(list, true);
}

void AirConditionerManageViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // Frees the slot that XUIAlertView holds for the alert on show; both alerts of add() pass this
    // controller as delegate for that.
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}
