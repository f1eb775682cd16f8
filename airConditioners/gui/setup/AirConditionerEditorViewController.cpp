/*
 * Shows one unit's settings as a grouped table and leads to the screens that change them.
 * viewDidLoad picks a layout from the unit's type, and m_titles then determines the number of
 * sections and their captions. In the air conditioner layout two type captions share one section
 * of several rows, so the later captions sit one place further on than their sections. Cells read
 * the unit anew at each reload, which is how edits made on other screens appear. Deleting passes
 * through a confirmation alert and then a local removal or a worker call, both ending in
 * deleted(). The unit has to be set before cells are requested, since they dereference it.
 */
#include "AirConditionerEditorViewController.h"

#include "AirAddGroupViewController.h"
#include "AirConditionerManageViewController.h"
#include "AirConditionerRenameViewController.h"
#include "SetupUi.h"
#include "provinceViewController.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TableViewCell.h"
#include "kit/View.h"
#include "shell/WaitOverlay.h"
#include "shell/WorkerHandOff.h"
#include "shell/XUIAlertView.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "storage/CityTable.h"
#include "storage/DeviceTable.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"

namespace {
constexpr const char* kMasterType = "1";
constexpr int kSureButton = 1;
constexpr double kCaptionFontSize = 15.8;
const QColor kGrey(200, 200, 200);
const QRectF kNameValue(70, 5, 200, 30);
const QRectF kGroupValue(120, 5, 150, 30);
const QRectF kMacValue(120, 2, 160, 40);
const QSizeF kArrowSize(12, 21);
const QSizeF kTickSize(14, 13.5);
constexpr double kTableX = 10;
constexpr double kTableWidth = 300;
constexpr double kRowHeight = 45;

struct TypeRow {
    const char* kind;
    const char* picture;
    const char* captionKey;
};
// The order here is the order of the rows, and kind is what the unit's Kind() is compared with.
// The size comes from kTypeRows, which numberOfRowsInSection also returns, so an added type needs
// both changed; raising the constant alone would leave a row of null strings.
constexpr TypeRow kTypeRowList[AirConditionerEditorViewController::kTypeRows] = {
    {"2", "icon_condition_hang", "lishiAircon2"},    {"1", "icon_condition_verty", "guashiAircon2"},
    {"9", "icon_aircon_cassette", "aircon.type.cassette"}, {"A", "icon_aircon_duct", "aircon.type.duct"},
    {"B", "icon_aircon_convertible", "aircon.type.convertible"}, {"C", "icon_aircon_console", "aircon.type.console"},
};

// The label belongs to the cell's content view and is removed when the cell is reused. It is
// returned so that the caller can replace the general object name with one for its row.
Label* valueLabel(TableViewCell* cell, const QRectF& frame, double fontSize, const QString& text)
{
    auto* label = new Label(frame, cell->contentView());
    label->setObjectName("valueLabel");
    label->setTextAlignment(Qt::AlignRight);
    label->setFont(Fonts::systemFont(fontSize));
    label->setTextColor(kGrey);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(text);
    return label;
}

// The accessory and the selected background stay on the cell after its row is gone, which is why
// cellForRowAtIndexPath clears both before it fills a cell.
void setArrow(TableViewCell* cell)
{
    auto* arrow = new ImageView(Image::named("arrow_enter.png"));
    arrow->setObjectName("arrow");
    View::setFrameOf(arrow, QRectF(QPointF(0, 0), kArrowSize));
    cell->setAccessoryView(arrow);
    cell->setSelectedBackgroundView(new ImageView(Image::named("btn_lower_sel.png")));
}

}  // namespace

AirConditionerEditorViewController::AirConditionerEditorViewController(WaitOverlay* overlay, QObject* parent)
    : ViewController(parent), m_overlay(overlay)
{
    setObjectName("AirConditionerEditorViewController");
}

void AirConditionerEditorViewController::viewDidLoad()
{
    // The purifier layout needs the Chinese interface. In another language a purifier is tested as
    // a desktop unit next and otherwise gets the air conditioner layout. The purifier test wins
    // when both would hold.
    m_isInPurifier = StringAdditions::isChineseInterface() && m_airConditioner && m_airConditioner->isAirPurifier();
    m_isDesktopAC = !m_isInPurifier && m_airConditioner && m_airConditioner->isDesktopAC();
    const auto t = [](const char* key) { return SetupUi::text(key); };
    // The last entry is not shown as a caption; it only makes the count include a section for the
    // delete button.
    if (m_isInPurifier)
        m_titles = {t("NAME"), t("suozaizu"), t("purifierCity"), "MAC", "deletebtn"};
    else if (m_isDesktopAC)
        m_titles = {t("NAME"), t("suozaizu"), t("desktopACCity"), "MAC", "deletebtn"};
    else
        m_titles = {t("NAME"), t("lishiAircon2"), t("guashiAircon2"), t("suozaizu"), t("airconCity"), "MAC", "deletebtn"};

    View* root = view();
    SetupUi::fillPageBackground(root);
    m_tableView = new TableView(QRectF(kTableX, 0, kTableWidth, root->bounds().height()), TableView::Style::Grouped, root);
    m_tableView->setObjectName("airConditionerEditorTable");
    m_tableView->setAutoresizingMask(View::FlexibleHeight);
    m_tableView->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    m_tableView->setRowHeight(kRowHeight);
    // Created without a parent: there is one button for the page, and cellForRowAtIndexPath places
    // it in whichever cell currently serves the delete section.
    m_acEditorBtn = new Button(QRectF(0, 0, 280, 44));
    m_acEditorBtn->setObjectName("deleteUnitButton");
    m_acEditorBtn->setBackgroundImage(Image::named("btn_delete.png"));
    m_acEditorBtn->setTitle(SetupUi::text("RL_Delete"));
    m_acEditorBtn->setTitleColor(Qt::white);
    m_acEditorBtn->addTarget(Control::TouchUpInside, [this](Control*) { deleteButtonPressed(); });
    // Connected after the button exists, because filling a cell dereferences it.
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
}

void AirConditionerEditorViewController::viewWillAppear(bool)
{
    SetupUi::setTitle(this, SetupUi::text("acEditor"));
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backview(); });
    // Back from the rename screen, the group choice or the pickers: the new values show.
    m_tableView->reloadData();
}

void AirConditionerEditorViewController::backview()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

int AirConditionerEditorViewController::numberOfSectionsInTableView(TableView*)
{
    // The air conditioner layout has seven titles but six sections, as its two type captions share
    // section 1. The other layouts have five of each.
    return int(m_titles.size()) - (isAirConditionerLayout() ? 1 : 0);
}

int AirConditionerEditorViewController::numberOfRowsInSection(TableView*, int section)
{
    return isAirConditionerLayout() && section == 1 ? kTypeRows : 1;
}

QString AirConditionerEditorViewController::captionOf(int section) const
{
    // Skips the second type caption: in the air conditioner layout section 2 takes title 3, the
    // group, and section 3 takes title 4, the city. Sections 0 and 1 need no shift, and a position
    // past the end gives an empty caption.
    const int position = isAirConditionerLayout() && section >= 2 ? section + 1 : section;
    return position < m_titles.size() ? m_titles[position] : QString();
}

TableViewCell* AirConditionerEditorViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    // A reused cell's own labels come off at once: one waiting for deletion is neither drawn nor
    // found with the row's new ones.
    // The page shows no detail text: asking the cell for its detail label would make one, and a
    // subtitle cell with a detail label lifts its caption into the upper half of the row.
    for (QWidget* child : cell->contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != cell->textLabel() && child != cell->imageView() && child != m_acEditorBtn)
            View::removeFromSuperview(child), child->deleteLater();
    // The loop above spares the button so that it is not deleted with old labels. If this cell
    // held it and now serves another row, it has to be taken out here, or it would lie over that
    // row.
    if (m_acEditorBtn->parentWidget() == cell->contentView() && indexPath.section != deleteSection())
        m_acEditorBtn->setParent(nullptr);
    // Undoes whatever an earlier row may have set. Without this a former type row would carry its
    // picture and tick into, say, the name row.
    cell->imageView()->setImage(Image());
    cell->textLabel()->setText(QString());
    cell->setAccessoryView(nullptr);
    cell->setSelectedBackgroundView(nullptr);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::Blue);
    cell->setBackgroundView(new ImageView(Image::named("btn_lower_nor.png")));
    Label* caption = cell->textLabel();
    caption->setFont(Fonts::systemFont(kCaptionFontSize));
    caption->setTextColor(kGrey);
    const Aircon& unit = *m_airConditioner;
    const int section = indexPath.section;

    if (section == 0) {
        caption->setText(m_titles.value(0));
        const std::string nickname = unit.nickname();
        valueLabel(cell, kNameValue, 18, nickname.empty() ? QString::fromUtf8(kNoNameFallback) : QString::fromStdString(nickname))
            ->setObjectName("nameValue");
        setArrow(cell);
    } else if (isAirConditionerLayout() && section == 1) {
        const TypeRow& row = kTypeRowList[indexPath.row];
        caption->setText(SetupUi::text(row.captionKey));
        caption->setTextColor(Qt::white);
        cell->imageView()->setImage(Image::named(row.picture));
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        // A unit without a kind compares as the empty string, which matches none of the rows, so
        // no tick appears.
        if (unit.Kind().value_or(std::string()) == row.kind) {
            auto* tick = new ImageView(Image::named("duiGou.png"));
            tick->setObjectName("typeTick");
            View::setFrameOf(tick, QRectF(QPointF(0, 0), kTickSize));
            cell->setAccessoryView(tick);
        }
        // Replaces the single-row background set above, since these rows join into one block and
        // their picture depends on the position.
        cell->setBackgroundView(new ImageView(Image::named(SetupUi::positionPicture(indexPath.row, kTypeRows) + "_nor")));
    } else if (section == groupSection()) {
        caption->setText(captionOf(section));
        const std::string group = unit.GroupName().value_or(std::string());
        valueLabel(cell, kGroupValue, 15, QString::fromStdString(StringAdditions::changeLabelSystemGroupName(group)))
            ->setObjectName("groupValue");
        setArrow(cell);
    } else if (section == citySection()) {
        caption->setText(captionOf(section));
        // The unit holds only the place's code; the name is looked up each time the row is drawn.
        valueLabel(cell, kGroupValue, 15, QString::fromStdString(CityTable::locationNameByCode(unit.cityID())))
            ->setObjectName("cityValue");
        setArrow(cell);
    } else if (section == macSection()) {
        caption->setText("MAC");
        valueLabel(cell, kMacValue, kCaptionFontSize, QString::fromStdString(unit.getWiFiMac()))->setObjectName("macValue");
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    } else if (section == deleteSection()) {
        cell->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        m_acEditorBtn->setParent(cell->contentView());
        // Centres the button in the table's width: (300 - 280) / 2 puts it at x = 10.
        View::setFrameOf(m_acEditorBtn, QRectF(QPointF((kTableWidth - m_acEditorBtn->width()) / 2, 0), m_acEditorBtn->size()));
        // Qt hides a widget when its parent changes, so the button has to be shown again after
        // each move into a cell.
        m_acEditorBtn->setHidden(false);
    }
    return cell;
}

void AirConditionerEditorViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Only the group and city rows depend on this; the rename screen opens either way.
    const bool connected = AirconMng::canOperServer();
    if (indexPath.section == groupSection()) {
        if (!connected) {
            XUIAlertView::showAlert(QString(), QString::fromUtf8(kNoSessionGroupMessage), this, QString::fromUtf8("确定"));
            return;
        }
        auto* choice = new AirAddGroupViewController(m_overlay);
        // Handed over before the push, because the group screen reads the unit's nickname while
        // its view loads.
        choice->setAir(m_airConditioner);
        push(choice);
    } else if (indexPath.section == citySection()) {
        if (!connected) {
            XUIAlertView::showAlert(QString(), QString::fromUtf8(kNoSessionCityMessage), this, QString::fromUtf8("确定"));
            return;
        }
        auto* picker = new provinceViewController(m_overlay);
        picker->setPAircon(m_airConditioner);
        picker->setSetting(true);
        push(picker);
    } else if (indexPath.section == 0) {
        auto* rename = new AirConditionerRenameViewController(m_overlay);
        rename->setAirConditioner(m_airConditioner);
        push(rename);
    }
}

void AirConditionerEditorViewController::push(ViewController* screen)
{
    NavigationController* navigation = navigationController();
    if (!navigation) {
        // With no navigation controller nothing would take over the new screen, so it is disposed
        // of here instead of leaking.
        screen->deleteLater();
        return;
    }
    screen->setParent(navigation);
    navigation->pushViewController(screen, true);
}

void AirConditionerEditorViewController::deleteButtonPressed()
{
    const auto user = User::getLoginUser();
    // The type is read at each press. Anyone who is not of the master type, including when nobody
    // is logged in, gets a notice with one button, and that button count is what later keeps the
    // notice from deleting anything.
    if (user && user->userType() == kMasterType) {
        XUIAlertView::showAlert(QString(), SetupUi::text("are you sure to delete this setting"), this,
                                SetupUi::text("cancel"), {SetupUi::text("sure")});
        return;
    }
    XUIAlertView::showAlert(QString(), SetupUi::text("prohibit_subusr_oper"), this, SetupUi::text("ok"));
}

void AirConditionerEditorViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    // All alerts of this page end here. In the question, cancel is button 0 and sure is button 1;
    // the count check limits deletion to an alert that offers a choice.
    if (buttonIndex == kSureButton && alert->numberOfButtons() > 1)
        deleteConfirmed();
}

void AirConditionerEditorViewController::deleteConfirmed()
{
    const std::string groupName = m_airConditioner->GroupName().value_or(std::string());
    const std::optional<std::string> groupId = m_airConditioner->GroupID();
    Log::info("%s", groupName.c_str());
    Log::info("%s", groupId.value_or(std::string()).c_str());
    // A group id equal to the group name marks the local case, for example both being "Hall". The
    // device record is then removed directly, with no overlay or worker. A unit without a group id
    // goes the cloud way, even if its name is empty too.
    if (groupId && *groupId == groupName) {
        // A group of this machine only: the cloud never knew the unit's group.
        const auto user = User::getLoginUser();
        deleted(DeviceTable::delDevice(m_airConditioner->WiFiMac(), user ? user->name() : std::string()));
        return;
    }
    // The unbinding is a blocking web call: on a worker, behind the overlay.
    NavigationController* navigation = navigationController();
    QWidget* covered = navigation ? static_cast<QWidget*>(navigation->view()) : view();
    if (m_overlay)
        m_overlay->showIndicator(covered, QString(), false);
    // Shared by the two lambdas and false from the start, so a missing manager ends in the failure
    // message like a refused unbinding.
    auto ok = std::make_shared<bool>(false);
    WorkerHandOff::run(
        this,
        [ok, mac = m_airConditioner->WiFiMac()] {
            // Works with a copy of the MAC taken before the worker started, so it needs neither
            // the unit nor this screen.
            AirconMng* manager = AppState::shared().pAirconMng();
            *ok = manager && manager->DebindDev(mac);
        },
        [this, ok, covered] {
            if (m_overlay)
                m_overlay->hideIndicator(covered);
            // The overlay is taken down first, so that it does not cover the failure alert
            // deleted() may show.
            deleted(*ok);
        });
}

void AirConditionerEditorViewController::deleted(bool ok)
{
    // After a failure the page stays open and nothing is posted, so the user can try again.
    if (!ok) {
        XUIAlertView::showAlert(QString(), SetupUi::text("DisBindAirconFaildMessage"), this, SetupUi::text("sure"));
        return;
    }
    // Posted before going back: this screen is the sender, and it may not outlive the pop for
    // long.
    NotificationCenter::defaultCenter().post(AirConditionerManageViewController::kDeleteAirConditionerName, this);
    backview();
}
