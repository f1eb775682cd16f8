/*
 * Shows group names in a table and moves the unit into the tapped one. The names are copied into
 * m_groupList when the view loads, and rows index that list directly; the row one past its end
 * opens the name entry. That screen hands its result back through a notification, which adds the
 * name to the list. A tap on a name runs the web call on a worker, and after success the unit is
 * updated and the table reloaded, which moves the tick. The unit has to be set before the view
 * loads for its nickname to appear in the explanation.
 */
#include "AirAddGroupViewController.h"

#include "EditGroupViewController.h"
#include "SetupUi.h"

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
#include "util/AppState.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"

namespace {
constexpr double kFontSize = 18;
const QColor kGrey(200, 200, 200);
const QColor kShadowGrey(30, 30, 30);
const QRectF kExplanation(20, 10, 280, 50);
const QRectF kTable(10, 70, 300, 0);
const QRectF kTick(10, 15, 14, 13.5);
const QRectF kRowText(32, 0, 230, 44);
const QSizeF kArrowSize(26, 26);
}  // namespace

AirAddGroupViewController::AirAddGroupViewController(WaitOverlay* overlay, QObject* parent)
    : ViewController(parent), m_overlay(overlay)
{
    setObjectName("AirAddGroupViewController");
}

AirAddGroupViewController::~AirAddGroupViewController()
{
    // The observer added in viewDidLoad captures this; left registered, a later post would call
    // into a destroyed screen.
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

void AirAddGroupViewController::viewDidLoad()
{
    const std::string nickname = m_air ? m_air->nickname() : std::string();
    const QString shownName = nickname.empty() ? SetupUi::text("norvoInternetAircon") : QString::fromStdString(nickname);
    View* root = view();
    SetupUi::fillPageBackground(root);
    m_lab = new Label(kExplanation.adjusted(0, 0, 0, 5), root);
    m_lab->setObjectName("groupChoiceExplanation");
    m_lab->setFont(Fonts::systemFont(kFontSize));
    m_lab->setTextColor(kGrey);
    m_lab->setShadowColor(kShadowGrey);
    m_lab->setShadowOffset(QPointF(0, 2));
    m_lab->setNumberOfLines(2);
    m_lab->setAdjustsFontSizeToFitWidth(true);
    m_lab->setText(SetupUi::text("acActionText") + "\"" + shownName + "\"" + SetupUi::text("ACGroupName"));
    SetupUi::setTitle(this, SetupUi::text("AcGroupNameText"));
    // Filled here and not in viewWillAppear, so that a name added through the entry screen is
    // still listed when this page comes back.
    if (AirconMng* manager = AppState::shared().pAirconMng())
        for (const std::string& name : manager->getAllGroupNames())
            m_groupList.push_back(QString::fromStdString(name));
    NotificationCenter::defaultCenter().addObserver(EditGroupViewController::kAddNewGroup, this, [this](const Notification& n) {
        const auto found = n.userInfo.find(EditGroupViewController::kNewNameKey);
        // A notification without the name, or with a value that is not a string, adds nothing.
        if (found != n.userInfo.end())
            if (const auto* name = std::get_if<std::string>(&found->second))
                addnewgroup(QString::fromStdString(*name));
    });
    // kTable leaves its height at 0 because it depends on the page: a root 416 high gives a table
    // of 416 - 70 = 346.
    m_tableGroup = new TableView(QRectF(kTable.x(), kTable.y(), kTable.width(), root->bounds().height() - kTable.y()),
                                 TableView::Style::Plain, root);
    m_tableGroup->setObjectName("groupChoiceTable");
    m_tableGroup->setAutoresizingMask(View::FlexibleHeight);
    m_tableGroup->setBackgroundView(new ImageView(Image::named("main_2_bg.png")));
    m_tableGroup->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_tableGroup->setDataSource(this);
    m_tableGroup->setDelegate(this);
}

void AirAddGroupViewController::viewWillAppear(bool)
{
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backview(); });
    SetupUi::setRectButton(this, false, "Sure_Btn_Nav", [this] { ok(); });
    m_tableGroup->reloadData();
}

void AirAddGroupViewController::backview()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

void AirAddGroupViewController::ok()
{
    // Nothing is left to save here, since a tap on a group has already started the move.
    backview();
}

TableViewCell* AirAddGroupViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Subtitle, "Cell");
    // A reused cell still carries the name label, and perhaps the tick, of its earlier row. They
    // are detached at once because deleteLater acts only when control is back in the event loop,
    // and until then they would overlap the new ones. The cell's own labels and image view stay.
    for (QWidget* child : cell->contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != cell->textLabel() && child != cell->imageView() && child != cell->detailTextLabel())
            View::removeFromSuperview(child), child->deleteLater();
    cell->setAccessoryView(nullptr);
    // The extra row counts too: three groups make four rows, 0 to 3, so the row for a new name
    // gets the picture of the last position. With no groups that row stands alone and takes the
    // single-row picture.
    const int count = int(m_groupList.size()) + 1;
    const QString picture = m_groupList.isEmpty() ? QString("btn_lower") : SetupUi::positionPicture(indexPath.row, count);
    SetupUi::setRowBackground(cell, picture + "_nor.png", picture + "_sel.png");
    auto* label = new Label(kRowText, cell->contentView());
    label->setObjectName("groupRowName");
    label->setFont(Fonts::systemFont(kFontSize));
    label->setTextColor(kGrey);
    label->setAdjustsFontSizeToFitWidth(true);
    if (indexPath.row < m_groupList.size()) {
        const QString& name = m_groupList[indexPath.row];
        // Only the label gets the changed name. The list keeps the stored one, which the tick test
        // below and moveTo compare with the unit's group.
        label->setText(QString::fromStdString(StringAdditions::changeLabelSystemGroupName(name.toStdString())));
        if (m_air && m_air->GroupName().value_or(std::string()) == name.toStdString()) {
            auto* tick = new ImageView(Image::named("duiGou.png"), cell->contentView());
            tick->setObjectName("groupTick");
            View::setFrameOf(tick, kTick);
        }
    } else {
        label->setText(SetupUi::text("AddNewGroupTitle"));
        auto* arrow = new Button(QRectF(QPointF(0, 0), kArrowSize));
        arrow->setObjectName("newGroupArrow");
        arrow->setImage(Image::named("arrow_detail_enter.png"));
        View::setTagOf(arrow, indexPath.row);
        arrow->addTarget(Control::TouchUpInside, [this](Control*) { clickDetail(); });
        cell->setAccessoryView(arrow);
    }
    return cell;
}

void AirAddGroupViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // With three groups, rows 0 to 2 are groups and row 3 is the name entry, so this test has to
    // come before the list is indexed.
    if (indexPath.row >= m_groupList.size())
        pushNameEntry();
    else
        moveTo(m_groupList[indexPath.row]);
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void AirAddGroupViewController::clickDetail()
{
    Log::info("sender.tag =%d", int(m_groupList.size()));
    pushNameEntry();
}

void AirAddGroupViewController::pushNameEntry()
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    auto* entry = new EditGroupViewController(SetupUi::text("AddNewGroupTitle"));
    entry->setViewFlag(EditGroupViewController::kSetViewGroup);
    entry->setParent(navigation);
    navigation->pushViewController(entry, true);
}

void AirAddGroupViewController::addnewgroup(const QString& name)
{
    // The comparison is exact and case-sensitive, and it also covers names added earlier on this
    // page that no unit has been moved into yet. A new name only joins the list here; the manager
    // first hears of it in moveTo.
    if (m_groupList.contains(name))
        XUIAlertView::showAlert(QString(), SetupUi::text("groupAddFailedExitGroup"), this, SetupUi::text("sure"));
    else
        m_groupList.push_back(name);
    m_tableGroup->reloadData();
}

// The move is a blocking web call: it runs on a worker behind the overlay without cancel
// button, and its outcome is taken on the main thread as the screen would have taken it.
void AirAddGroupViewController::moveTo(const QString& name)
{
    // A tap on the group the unit is already in costs no web call. A unit without a group compares
    // as the empty name.
    if (!m_air || m_air->GroupName().value_or(std::string()) == name.toStdString())
        return;
    NavigationController* navigation = navigationController();
    // The same widget has to reach hideIndicator later, so the completion captures it instead of
    // working it out again.
    QWidget* covered = navigation ? static_cast<QWidget*>(navigation->view()) : view();
    if (m_overlay)
        m_overlay->showIndicator(covered, SetupUi::text("waitingResponse"), false);
    // The result outlives this function because both lambdas share it: the worker writes it, and
    // the completion reads it afterwards.
    auto moved = std::make_shared<bool>(false);
    WorkerHandOff::run(
        this,
        [moved, unit = m_air, group = name.toStdString()] {
            // The worker uses its own unit pointer and a copy of the name, not the members of this
            // screen. Having no manager counts as a failed move.
            AirconMng* manager = AppState::shared().pAirconMng();
            *moved = manager && manager->addAircon2Group(unit, group);
        },
        [this, moved, covered, name] {
            if (m_overlay)
                m_overlay->hideIndicator(covered);
            if (!*moved)
                return;
            // Set only after the manager reported success; the reload then compares the names
            // again and draws the tick on the new row. After a failure the tick stays where it
            // was.
            m_air->setGroupName(name.toStdString());
            m_tableGroup->reloadData();
        });
}

void AirAddGroupViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
}
