/*
 * Lists the units known to the login hand-over, one table section per unit, and lets a tap give a
 * unit to one member or take it back. Each appearance copies the unit list afresh, and every row
 * is then built by looking the unit up in the member's own records. A tap reads the wanted
 * direction from the row's tick, hands the change to a worker and redraws the table if it
 * succeeded. The section number ties everything together: it indexes the list and is added to the
 * view tags. The member has to be set before the rows can show a tick.
 */
#include "AirRightsViewController.h"

#include "AccountUi.h"
#include "shell/WorkerHandOff.h"
#include "AllowRightsViewController.h"
#include "DevInfo.h"
#include "LoginRoadHandOver.h"
#include "Member.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/TableViewCell.h"
#include "shell/WaitOverlay.h"

#include "basic/Aircon.h"
#include "util/Log.h"

namespace {
constexpr const char* kTitle = "空调权限";
constexpr const char* kAdding = "添加中...";
constexpr const char* kRemoving = "撤出中...";
constexpr const char* kVerticalKind = "1";
constexpr const char* kDesktopKind = "3";
}  // namespace

QString AirRightsViewController::kindPicture(const std::string& typeId)
{
    // A purifier's type id reads like a wall unit's, so the family is told first.
    if (typeId == Device::kAirPurifierType)
        return "icon_purifier.png";
    // A type with no known kind falls through to the wall unit's picture, so a row is never left
    // without a file name.
    const auto kind = Aircon::getAirconKind(typeId);
    if (kind && *kind == kDesktopKind)
        return "icon_desktop.png";
    return kind && *kind == kVerticalKind ? "icon_condition_verty.png" : "icon_condition_hang.png";
}

AirRightsViewController::AirRightsViewController(WaitOverlay* appOverlay, QObject* parent)
    : FamilyListViewController(appOverlay, parent)
{
    setObjectName("AirRightsViewController");
}

void AirRightsViewController::viewDidLoad()
{
    m_airInfo.clear();
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg");
    const QRectF frame(10, 10, 300, root->bounds().height() - 10);
    m_tableview = AccountUi::makeListTable(root, frame, TableView::Style::Plain, "tableview", this, this);
}

// The list is copied here and not at load time, so coming back from another screen shows the
// current units. The reload has to follow the copy, because the section count and the rows are
// read from that list.
void AirRightsViewController::viewWillAppear(bool)
{
    navigationItem()->setLeftBarButtonItem(AccountUi::makeBackButton([this] { backview(); }));
    navigationItem()->setRightBarButtonItem(nullptr);
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(QString::fromUtf8(kTitle));
    m_airInfo = LoginRoadHandOver::shared()->rmtDev();
    m_tableview->reloadData();
}

// Finds the member's own record of the unit in the given section by hardware address, ignoring
// letter case. Null means that the member does not hold the unit, that no member is set, or that
// the index is outside the list; the tick and the detail button both rely on this.
std::shared_ptr<DevInfo> AirRightsViewController::getDeviceAtIndex(int index) const
{
    if (!m_userInfo || index < 0 || index >= int(m_airInfo.size()))
        return nullptr;
    const std::string& mac = m_airInfo[index].mac();
    for (const auto& device : m_userInfo->devInfos()) {
        Log::info("mac in list:[%s], select mac:[%s]", device->devMac().c_str(), mac.c_str());
        if (QString::fromStdString(device->devMac()).compare(QString::fromStdString(mac), Qt::CaseInsensitive) == 0)
            return device;
    }
    return nullptr;
}

TableViewCell* AirRightsViewController::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Every section has a single row, so the section number is the index of the unit.
    const Device& unit = m_airInfo.at(indexPath.section);
    const int section = indexPath.section;
    auto* cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    cell->setObjectName(QString("unitRow%1").arg(section));
    AccountUi::setRowPictures(cell, "btn_lower_nor.png", "btn_lower_sel.png");
    auto* name = new Label(QRectF(60, 0, 200, 45), cell->contentView());
    name->setObjectName("unitName");
    name->setText(QString::fromStdString(unit.name()));
    AccountUi::styleRowText(name);
    auto* picture = new ImageView(Image::named(kindPicture(unit.type())), cell->contentView());
    picture->setObjectName("unitKind");
    picture->setFrame(QRectF(25, 6.5, 32, 32));
    // The bases keep the three views of a row apart: section 3 has picture tag 1103, tick tag 103
    // and detail tag 503. The tap handlers subtract or add the same bases, so change them
    // together.
    View::setTagOf(picture, kKindTagBase + section);
    auto* tick = new ImageView(Image::named("duiGou.png"), cell->contentView());
    tick->setObjectName("unitTick");
    tick->setFrame(QRectF(8, 15.5, 14, 13.5));
    View::setTagOf(tick, kTickTagBase + section);
    tick->setHidden(!getDeviceAtIndex(section));
    auto* detail = new Button(QRectF(0, 0, 42, 42));
    detail->setObjectName(QString("detailButton%1").arg(section));
    detail->setImage(Image::named("arrow_detail_enter.png"));
    detail->setTag(kDetailTagBase + section);
    detail->addTarget(Control::TouchUpInside, [this](Control* c) { clickDetail(static_cast<Button*>(c)); });
    cell->setAccessoryView(detail);
    return cell;
}

void AirRightsViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A tap is dropped while an earlier change is still running, so two changes of this screen
    // never overlap.
    if (m_busy || indexPath.section >= int(m_airInfo.size()))
        return;
    const Device& unit = m_airInfo[indexPath.section];
    // The record starts with the address and name alone and no function grants.
    auto record = DevInfo::initWithValue(unit.mac(), unit.name());
    TableViewCell* cell = tableView->cellForRowAtIndexPath(indexPath);
    QWidget* tick = cell ? View::viewWithTag(cell, kTickTagBase + indexPath.section) : nullptr;
    // A hidden tick means the member lacks the unit, so the tap gives it; a visible one takes it
    // back.
    changeDevice(record, !tick || View::isHiddenView(tick));
}

void AirRightsViewController::changeDevice(const std::shared_ptr<DevInfo>& device, bool give)
{
    if (!m_userInfo)
        return;
    m_busy = true;
    if (m_appOverlay)
        m_appOverlay->showIndicator(AccountUi::overlayView(this), QString::fromUtf8(give ? kAdding : kRemoving), false);
    auto member = m_userInfo;
    // Carries the outcome from the work step to the closing step; it is shared because both
    // outlive this call.
    auto changed = std::make_shared<bool>(false);
    QPointer<AirRightsViewController> self(this);
    WorkerHandOff::run(
        this, [member, device, give, changed] { *changed = give ? member->addDevice(device) : member->delDevice(device); },
        [self, changed] {
            self->m_busy = false;
            // After a refused or failed change the rows stay as they are, so the ticks keep
            // showing the member's records.
            if (*changed)
                self->m_tableview->reloadData();
            if (self->m_appOverlay)
                self->m_appOverlay->hideIndicator(AccountUi::overlayView(self));
        });
}

void AirRightsViewController::clickDetail(Button* sender)
{
    // The tag gives back the section: 502 stands for the unit at index 2.
    const int index = sender->tag() - kDetailTagBase;
    auto device = getDeviceAtIndex(index);
    // Function rights hang on the member's record of the unit, so a unit not yet given has nothing
    // to open and an alert is shown instead.
    if (!device) {
        Log::info("the device is not owned of [%s] yet", m_userInfo ? m_userInfo->usrid().c_str() : "");
        AccountUi::showAlert(QString(), AccountUi::text("assignFuncRightErr"), this, AccountUi::text("ok"));
        return;
    }
    auto* rights = new AllowRightsViewController(m_appOverlay);
    rights->setUserInfo(m_userInfo);
    rights->setDevInfo(device);
    AccountUi::push(this, rights);
}

void AirRightsViewController::backview()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    const auto& stack = navigation->viewControllers();
    // Counts down from the top of the stack. With four screens and a pop sum of 1 the index is 2,
    // the screen just below; a sum of 2 gives index 1. A sum larger than the stack allows gives a
    // negative index, and the screen stays.
    const int index = int(stack.size()) - 1 - m_popSum;
    if (index >= 0)
        navigation->popToViewController(stack[index], true);
}
