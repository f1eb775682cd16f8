/*
 * Runs the screen on which a group is created, renamed or deleted and units are moved in or out of
 * it. The manager's groups are flattened into table rows; a tap on a row checks the typed name and
 * then adds the unit to the group or takes it out, while ending the text entry may rename the
 * group. Changes to the manager go through runBehindOverlay, which works behind a wait overlay and
 * then refreshes the screen from the result. m_groupName holds the last accepted name in stored
 * form, the text field holds the shown form, and m_bCreateGrp tells a group still to be made from
 * an existing one.
 */
#include "AttempMatchViewController.h"

#include "SetupUi.h"
#include "UnitPicture.h"

#include "kit/AlertView.h"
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
#include "shell/XAlertFactory.h"
#include "shell/XUIAlertView.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/RegularExpressions.h"
#include "util/StringAdditions.h"

namespace {
// These numbers select ready-made alerts from XAlertFactory. The two confirmations that lead to a
// deletion carry other tags, kOneUnitGroupTag and kDeleteGroupTag, and those are what the
// dismissal handler tests.
constexpr int kExistsTag = 13321;
constexpr int kNoNameTag = 13323;
constexpr int kNoSessionTag = 13324;
constexpr int kTooLongTag = 13325;
// In the two-button confirmations cancel is the first title and sure the one after it, hence index
// 1.
constexpr int kSureButton = 1;
// Used in two ways: as the stored name that m_groupName is compared with, and as the text key for
// the label shown in its place.
constexpr const char* kDefaultGroup = "My Home";
constexpr const char* kDefaultGroupLocal = "我的家";
const QColor kFieldColor(80, 207, 239);
const QColor kShadowGrey(30, 30, 30);
// The caption stands on the screen's light background.
const QColor kCaptionColor(200, 200, 200);
const QColor kRowTextColor(200, 200, 200, 200);
const QRectF kNameLabel(10, 12, 100, 36);
const QRectF kFieldBackdrop(112, 10, 198, 40);
const QRectF kField(120, 14, 184, 32);
// The zero height here and the zero y of the delete button below are placeholders; viewDidLoad
// works out both from the height of the view.
const QRectF kTable(10, 60, 300, 0);
const QRectF kDeleteButton(20, 0, 280, 44);
constexpr double kDeleteBottomGap = 10;
const QRectF kCoverButton(0, 0, 320, 480);
constexpr double kRowHeight = 44;
const QSizeF kPictureSize(32, 32);
const QSizeF kMarkSize(18, 18);
const QSizeF kTickSize(22, 22);
constexpr double kRowTextFontSize = 15.8;

// Turns a stored group name into the one for display. Text bound for the field or a row goes
// through here, while m_groupName and the manager's names stay in stored form.
QString shownForm(const QString& stored)
{
    return QString::fromStdString(StringAdditions::changeLabelSystemGroupName(stored.toStdString()));
}

// The way back from shownForm. Typed names must pass through it before they are compared with
// m_groupName or given to the manager, or a system group's display name would not match its stored
// one.
QString storedForm(const QString& shown)
{
    return QString::fromStdString(StringAdditions::changeLabelIntoDataGroupName(shown.toStdString()));
}

}  // namespace

AttempMatchViewController::AttempMatchViewController(WaitOverlay* overlay, QObject* parent)
    : ViewController(parent), m_overlay(overlay)
{
    setObjectName("AttempMatchViewController");
}

bool AttempMatchViewController::hasNoSpecialSymbol(const QString& name)
{
    // The group names' symbols and, unlike the name entry, the double quote too.
    return RegularExpressions::isNoGroupNameSymbolInString(name.toStdString(), true);
}

// The order of construction matters: the delete button comes before the table, whose height is
// measured from it, and the rows are copied last, ready for the reload in viewWillAppear.
void AttempMatchViewController::viewDidLoad()
{
    View* root = view();
    // Dark from edge to edge, as the unit screens are.
    SetupUi::fillPageBackground(root);
    m_nameLabel = new Label(kNameLabel, root);
    m_nameLabel->setObjectName("nameLabel");
    m_nameLabel->setTextColor(kCaptionColor);
    m_nameLabel->setAdjustsFontSizeToFitWidth(true);
    m_nameLabel->setText(SetupUi::text("acNameLabelText"));
    // A button without a target, there only for its background picture. The field is created after
    // it and therefore lies on top.
    auto* backdrop = new Button(kFieldBackdrop, root);
    backdrop->setObjectName("imageButton");
    backdrop->setBackgroundImage(Image::named("btn_lower_nor.png"));
    m_textField = new TextField(kField, root);
    m_textField->setObjectName("groupNameField");
    m_textField->setFont(Fonts::systemFont(18));
    QPalette palette = m_textField->palette();
    palette.setColor(QPalette::Text, kFieldColor);
    m_textField->setPalette(palette);
    m_textField->setDelegate(this);
    m_textField->setPlaceholder(SetupUi::text("notMoreThan5Characters"));
    const double height = root->bounds().height();
    m_delBtn = new Button(QRectF(kDeleteButton.x(), height - kDeleteButton.height() - kDeleteBottomGap,
                                 kDeleteButton.width(), kDeleteButton.height()), root);
    m_delBtn->setObjectName("deleteGroupButton");
    m_delBtn->setAutoresizingMask(View::FlexibleTopMargin);
    m_delBtn->setBackgroundImage(Image::named("btn_delete.png"));
    m_delBtn->setTitle(SetupUi::text("RL_Delete_Group"));
    m_delBtn->setTitleColor(Qt::white);
    m_delBtn->addTarget(Control::TouchUpInside, [this](Control*) { deleteGroup(); });
    // The table fills the space between the name field and the delete button. In a view 480 high
    // the button starts at 480 - 44 - 10 = 426, so the table gets 426 - 60 - 10 = 356.
    m_tableView = new TableView(QRectF(kTable.x(), kTable.y(), kTable.width(), m_delBtn->y() - kTable.y() - kDeleteBottomGap),
                                TableView::Style::Plain, root);
    m_tableView->setObjectName("unitMatchTable");
    m_tableView->setAutoresizingMask(View::FlexibleHeight);
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    SetupUi::setTitle(this, SetupUi::text("acMatch"));

    AirconMng* manager = AppState::shared().pAirconMng();
    // In each of these cases there is no current group to rename or delete: the button is hidden
    // and m_groupName is not loaded.
    if (m_bCreateGrp || !manager || manager->currentGroupIndex() < 0) {
        m_delBtn->setHidden(true);
    } else {
        if (const auto current = manager->getCurrentGroupName())
            m_groupName = QString::fromStdString(*current);
        showGroupName();
        updateDeleteButton();
    }
    CopyDataFromMng();
}

// Reloads from the rows already copied; the manager is not asked again here.
void AttempMatchViewController::viewWillAppear(bool)
{
    SetupUi::setBackButton(this, "Back_Btn_Nav", [this] { backview(); });
    m_tableView->reloadData();
}

// A group still to be made needs its name first: the keys go to the name field at once.
void AttempMatchViewController::viewDidAppear(bool)
{
    if (m_bCreateGrp && m_groupName.isEmpty())
        m_textField->becomeFirstResponder();
}

void AttempMatchViewController::backview()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}

// Overwrites whatever was typed with the last accepted name, which is how refused names are taken
// back.
void AttempMatchViewController::showGroupName()
{
    m_textField->setText(shownForm(m_groupName));
}

// The default group offers no deletion. The test uses the stored name, so it does not depend on
// the language of the label.
void AttempMatchViewController::updateDeleteButton()
{
    m_delBtn->setHidden(m_groupName == kDefaultGroup);
}

// Rebuilds the two parallel lists behind the table: index i in both means the same row. Groups are
// laid end to end, so with groups of two and three units the second group's first unit is row 2.
// Without a manager both lists end up empty. The table does not notice the change by itself, so a
// reloadData() has to follow.
void AttempMatchViewController::CopyDataFromMng()
{
    m_rowTexts.clear();
    m_rowUnits.clear();
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!manager)
        return;
    for (const AirconMng::UnitArray& group : manager->airconArr())
        for (const std::shared_ptr<Aircon>& unit : group) {
            const std::string nickname = unit->nickname();
            const std::string groupName = unit->GroupName().value_or(std::string());
            const QString name = nickname.empty() ? QString::fromUtf8(kNoNameFallback) : QString::fromStdString(nickname);
            const QString label = groupName.empty() ? SetupUi::text("No Group") : shownForm(QString::fromStdString(groupName));
            // A unit "Bedroom" in group "Attic" reads "Bedroom(Attic)". Both texts go into a
            // single arg() call, so a nickname that itself contains "%2" is not expanded a second
            // time.
            m_rowTexts.push_back(QString("%1(%2)").arg(name, label));
            m_rowUnits.push_back(unit);
        }
}

TableViewCell* AttempMatchViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Value1, "Cell");
    // A reused cell still carries the pictures and label of its previous row, which would show
    // through the new ones. The cell's built-in views are spared. The loop walks a separate list,
    // so detaching children does not disturb it.
    for (QWidget* child : cell->contentView()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != cell->textLabel() && child != cell->imageView() && child != cell->detailTextLabel())
            View::removeFromSuperview(child), child->deleteLater();
    const int count = int(m_rowTexts.size());
    // A lone row has its own picture, since it is top and bottom at once; from two rows on the
    // picture depends on the position.
    const QString picture = count == 1 ? QString("btn_lower") : SetupUi::positionPicture(indexPath.row, count);
    SetupUi::setRowBackground(cell, picture + "_nor.png", picture + "_sel.png");
    // The index is used directly, so the table must be reloaded whenever the row lists change.
    const Aircon& unit = *m_rowUnits[indexPath.row];
    // x moves right as parts are placed. Without an alarm the picture stands at 6 and the text at
    // 44; the alarm mark pushes them to 26 and 64. In a table 300 wide the tick stands at 266,
    // which leaves the text 218 or 198.
    double x = 6;
    const double middle = kRowHeight / 2;
    if (unit.alarmNum() != 0) {
        auto* mark = new ImageView(Image::named("error.png"), cell->contentView());
        mark->setObjectName("alarmMark");
        View::setFrameOf(mark, QRectF(QPointF(x, middle - kMarkSize.height() / 2), kMarkSize));
        x += kMarkSize.width() + 2;
    }
    auto* unitPicture = new ImageView(Image::named(UnitPicture::of(unit)), cell->contentView());
    unitPicture->setObjectName("unitPicture");
    View::setFrameOf(unitPicture, QRectF(QPointF(x, middle - kPictureSize.height() / 2), kPictureSize));
    x += kPictureSize.width() + 6;
    const double tickX = tableView->width() - kTickSize.width() - 12;
    auto* text = new Label(QRectF(x, 0, tickX - x - 4, kRowHeight), cell->contentView());
    text->setObjectName("rowText");
    text->setFont(Fonts::systemFont(kRowTextFontSize));
    text->setTextColor(kRowTextColor);
    text->setAdjustsFontSizeToFitWidth(true);
    text->setText(m_rowTexts[indexPath.row]);
    // The empty test matters for a group still to be made: without it, units that have no group
    // would match the empty name and appear ticked.
    const bool ticked = !m_groupName.isEmpty() && QString::fromStdString(unit.GroupName().value_or(std::string())) == m_groupName;
    auto* tick = new ImageView(Image::named(ticked ? "yes_sel.png" : "yes_no.png"), cell->contentView());
    tick->setObjectName(ticked ? "tickOn" : "tickOff");
    View::setFrameOf(tick, QRectF(QPointF(tickX, middle - kTickSize.height() / 2), kTickSize));
    return cell;
}

// The name as typed, in shown form and without blanks at either end; callers convert it with
// storedForm where they need to.
QString AttempMatchViewController::enteredName() const
{
    return m_textField->text().trimmed();
}

// Checks the length only; an empty name passes, and callers test for that themselves. On refusal
// the long text stays in the field, trimmed, so that the user can shorten it instead of starting
// over.
bool AttempMatchViewController::checkGroupName()
{
    const QString name = enteredName();
    Log::info("edit grp:%s", name.toStdString().c_str());
    if (RegularExpressions::unicodeLengthOfString(name.toStdString()) <= kMaxNameLength)
        return true;
    XAlertFactory::GetAlertByTag(kTooLongTag, this)->show();
    m_textField->setText(shownForm(name));
    return false;
}

// Expects the stored form, as the manager's names are compared exactly. Without a manager no name
// counts as taken.
bool AttempMatchViewController::alreadyExistGroupName(const QString& storedName) const
{
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!manager)
        return false;
    for (const std::string& name : manager->getAllGroupNames())
        if (QString::fromStdString(name) == storedName)
            return true;
    return false;
}

bool AttempMatchViewController::textFieldShouldBeginEditing(TextField* field)
{
    const QString shown = field->text();
    // The default group cannot be renamed, so editing is refused when the field shows its name in
    // any of three spellings: the translated label, the local one or the stored one.
    if (shown == SetupUi::text(kDefaultGroup) || shown == QString::fromUtf8(kDefaultGroupLocal) || shown == kDefaultGroup)
        return false;
    // The cover is made on the first edit and reused afterwards, hidden in between.
    if (!m_touchBtn) {
        m_touchBtn = new Button(kCoverButton, view());
        m_touchBtn->setObjectName("touchBtn");
        m_touchBtn->addTarget(Control::TouchDown, [this](Control*) { coverTouched(); });
    }
    m_touchBtn->setHidden(false);
    // The cover goes above everything and then the field above the cover. In the opposite order
    // the cover would catch the touches meant for the field.
    m_touchBtn->raise();
    m_textField->raise();
    return true;
}

// The default group's names are not names of a new group.
bool AttempMatchViewController::refuseSystemName(const QString& name)
{
    if (name != QString::fromUtf8(kDefaultGroupLocal) && name != kDefaultGroup)
        return false;
    showGroupName();
    XUIAlertView::showAlert("", SetupUi::text("groupNameCannotUseSystemGrp"), this, SetupUi::text("sure"));
    return true;
}

bool AttempMatchViewController::textFieldShouldReturn(TextField* field)
{
    if (m_touchBtn)
        m_touchBtn->setHidden(true);
    field->resignFirstResponder();
    if (refuseSystemName(enteredName()))
        return false;
    // Whether the name is already a group's is decided before the rename starts: the rename runs
    // on a worker and may change the manager's names before this line would read them.
    const bool nameTaken = alreadyExistGroupName(storedForm(enteredName()));
    changeGroupName();
    // Puts the last accepted name back in place of one that is taken. An unchanged own name found
    // on the manager's list comes through here too, and simply gets written again.
    if (nameTaken)
        showGroupName();
    return true;
}

// The cover lies over the whole screen while the name is edited. A touch on a unit's row is the
// tap on that row, which ends the editing itself and takes the typed name, so one tap both
// ends the typing and moves the unit; anywhere else the touch only ends the editing.
void AttempMatchViewController::coverTouched()
{
    // Cover, table and cells each have their own coordinates, so the touch is carried over in
    // global ones.
    const QPointF touched = m_touchBtn->mapToGlobal(m_touchBtn->touchLocation());
    // The table's own bounds are tested first because a row scrolled partly out of view reaches
    // beyond them, and a touch on that clipped part must not count as a tap on the row.
    const bool onTable = m_tableView->rect().contains(m_tableView->mapFromGlobal(touched).toPoint());
    for (TableViewCell* cell : onTable ? m_tableView->visibleCells() : std::vector<TableViewCell*>{}) {
        if (!cell->isVisible() || !cell->rect().contains(cell->mapFromGlobal(touched).toPoint()))
            continue;
        if (const std::optional<IndexPath> row = m_tableView->indexPathForCell(cell)) {
            // The cover has to be hidden here, as this path returns before textFieldTouchBack,
            // which hides it otherwise.
            m_touchBtn->setHidden(true);
            m_tableView->tapRowAtIndexPath(*row);
            return;
        }
    }
    textFieldTouchBack();
}

void AttempMatchViewController::textFieldTouchBack()
{
    const QString shown = m_textField->text();
    if (shown.isEmpty() || shown == SetupUi::text(kDefaultGroup))
        return;
    m_textField->resignFirstResponder();
    if (!refuseSystemName(enteredName()))
        changeGroupName();
    // Hidden in every case, so the refused name does not leave the cover over the screen.
    if (m_touchBtn)
        m_touchBtn->setHidden(true);
}

// Sends the typed name on only after a chain of checks: symbols, a clash with another group,
// length, a real change, and not empty. The first check that fails ends the attempt, so at most
// one message appears.
void AttempMatchViewController::changeGroupName()
{
    const QString name = enteredName();
    const QString stored = storedForm(name);
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!hasNoSpecialSymbol(name)) {
        XUIAlertView::showAlert("", SetupUi::text("specialSymbols"), this, SetupUi::text("sure"));
        return;
    }
    // A negative index means that no group has this name. The group's own name is left out first,
    // or keeping it would be reported as a clash.
    if (stored != m_groupName && manager && manager->getGroupIndexByGroupName(stored.toStdString()) >= 0) {
        // When creating, the typed name stays for the user to alter; when renaming, the old name
        // returns to the field.
        if (m_bCreateGrp) {
            XUIAlertView::showAlert("", SetupUi::text("ExistTheSameGroupMessage"), this, SetupUi::text("sure"));
        } else {
            XUIAlertView::showAlert("", SetupUi::text("modefyGroupNameFailedExitName"), this, SetupUi::text("sure"));
            showGroupName();
        }
        return;
    }
    // checkGroupName has already shown its alert, so only the keyboard focus is given up here.
    if (!checkGroupName()) {
        Log::info("in changeGroupName...");
        m_textField->resignFirstResponder();
        return;
    }
    // An unchanged name needs no request to the manager.
    if (stored == m_groupName)
        return;
    if (name.isEmpty()) {
        XAlertFactory::GetAlertByTag(kNoNameTag, this)->show();
        return;
    }
    changeGroupNameToSever(stored);
}

void AttempMatchViewController::changeGroupNameToSever(const QString& storedName)
{
    // A group still to be made takes its name from the first unit put into it.
    if (m_bCreateGrp)
        return;
    // The work takes its own copy of the name and fetches the manager itself, touching nothing of
    // the screen; members and widgets are left to the second function. If the rename fails,
    // m_groupName keeps the old name.
    runBehindOverlay(
        [name = storedName.toStdString()] {
            AirconMng* manager = AppState::shared().pAirconMng();
            return manager && manager->editCurrentGroupName(name);
        },
        [this, storedName](bool renamed) {
            if (!renamed)
                return;
            // Set before the calls below, since the field, the ticks and the delete button are all
            // worked out from it.
            m_groupName = storedName;
            showGroupName();
            // A plain alert, outside the one-at-a-time rule.
            (new AlertView("", SetupUi::text("modeGroupNameSuccess"), nullptr, SetupUi::text("sure")))->show();
            CopyDataFromMng();
            m_tableView->reloadData();
            updateDeleteButton();
        });
}

// A tap works as a switch: a unit of this group goes out, any other comes in. The name checks come
// first because both actions pass the typed name to the manager.
void AttempMatchViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    m_textField->resignFirstResponder();
    if (!checkGroupName())
        return;
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= int(m_rowUnits.size()))
        return;
    const QString name = enteredName();
    if (name.isEmpty()) {
        XAlertFactory::GetAlertByTag(kNoNameTag, this)->show();
        return;
    }
    if (!AirconMng::canOperServer()) {
        XAlertFactory::GetAlertByTag(kNoSessionTag, this)->show();
        return;
    }
    const QString stored = storedForm(name);
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!manager)
        return;
    // The typed name belongs to a different group, so the tap is refused instead of mixing the
    // two.
    if (stored != m_groupName && manager->getGroupIndexByGroupName(stored.toStdString()) >= 0) {
        if (m_bCreateGrp)
            XAlertFactory::GetAlertByTag(kExistsTag, this)->show();
        else
            XUIAlertView::showAlert(QString(), SetupUi::text("modefyGroupNameFailedExitName"), this, SetupUi::text("sure"));
        return;
    }
    const std::shared_ptr<Aircon> unit = m_rowUnits[indexPath.row];
    const QString unitGroup = QString::fromStdString(unit->GroupName().value_or(std::string()));
    // Units without a group have an empty group name, as does a group still to be made. The empty
    // test sends such units on to be added rather than removed.
    if (!m_groupName.isEmpty() && unitGroup == m_groupName) {
        if (m_groupName == kDefaultGroup) {
            XUIAlertView::showAlert(QString(), SetupUi::text("cannotMoveOutGroup"), this, SetupUi::text("sure"));
            return;
        }
        // Looked up by the accepted name, not the typed one, which the manager may not know yet.
        const int index = manager->getGroupIndexByGroupName(m_groupName.toStdString());
        // A copy of the groups, so the bounds test, the size and the lookup below all see the same
        // list.
        const auto groups = manager->airconArr();
        if (index < 0 || index >= int(groups.size())) {
            Log::info("are you sure [%s] is a valid group? ", m_groupName.toStdString().c_str());
            return;
        }
        // The unit is known to be in this group, so a size of 1 means it is the last. With two
        // units the removal starts at once; with one the user is asked first, and the answer
        // arrives in alertViewDidDismissWithButtonIndex.
        if (groups[index].size() == 1) {
            // A group is never left empty: its last unit out deletes it.
            XUIAlertView::showAlert(SetupUi::text("warning"), SetupUi::text("makeSureDeleteOneAriconGroup"), this,
                                    SetupUi::text("cancel"), {SetupUi::text("sure")}, kOneUnitGroupTag);
            return;
        }
        startDelAircon(unit, stored);
        return;
    }
    startAddAircon(unit, stored);
}

// Common path for the manager calls that change groups: overlay up, work on a worker, overlay
// down, then done with the result. The work must keep away from widgets and members; anything that
// touches the screen belongs in done.
void AttempMatchViewController::runBehindOverlay(std::function<bool()> work, std::function<void(bool)> done)
{
    NavigationController* navigation = navigationController();
    // The same widget is kept for taking the overlay down, so the two calls match even if the
    // screen has changed its navigation controller meanwhile.
    QWidget* covered = navigation ? static_cast<QWidget*>(navigation->view()) : view();
    if (m_overlay)
        m_overlay->showIndicator(covered, SetupUi::text("waitingResponse"), false);
    // The flag lives on the heap, shared by both functions, because this method returns before the
    // work has finished.
    auto ok = std::make_shared<bool>(false);
    WorkerHandOff::run(
        this, [ok, work = std::move(work)] { *ok = work(); },
        [this, ok, covered, done = std::move(done)] {
            // The overlay goes before done runs, since done may show an alert or leave the screen.
            if (m_overlay)
                m_overlay->hideIndicator(covered);
            done(*ok);
        });
}

// Expects the name in stored form. The captured pointer keeps the unit alive during the work, even
// if the row lists are rebuilt. After a failure the screen keeps its old name and mode.
void AttempMatchViewController::startAddAircon(const std::shared_ptr<Aircon>& unit, const QString& name)
{
    runBehindOverlay(
        [unit, group = name.toStdString()] {
            AirconMng* manager = AppState::shared().pAirconMng();
            return manager && manager->addAircon2Group(unit, group);
        },
        [this, name](bool added) {
            if (added) {
                // The manager made the new group current: from now on this edits it.
                m_groupName = name;
                // Ends create mode: later taps and name changes now act on an existing group.
                m_bCreateGrp = false;
                CopyDataFromMng();
            }
            m_tableView->reloadData();
        });
}

// Takes the unit out of the manager's current group, passing the typed name along in stored form.
// The caller has already ruled out the default group and a group's last unit.
void AttempMatchViewController::startDelAircon(const std::shared_ptr<Aircon>& unit, const QString& name)
{
    runBehindOverlay(
        [unit, group = name.toStdString()] {
            AirconMng* manager = AppState::shared().pAirconMng();
            return manager && manager->delAirconFromCurrentGroup(unit, group);
        },
        [this, name](bool removed) {
            // The manager renames the group first when the typed name differs.
            if (removed)
                m_groupName = name;
            CopyDataFromMng();
            m_tableView->reloadData();
        });
}

// Only asks; the deletion starts from the dismissal handler once sure is pressed.
void AttempMatchViewController::deleteGroup()
{
    XUIAlertView::showAlert("", SetupUi::text("makeSureDeleteGroup"), this, SetupUi::text("cancel"),
                            {SetupUi::text("sure")}, kDeleteGroupTag);
}

// Reached from both confirmations. It takes no name and deletes whatever group the manager holds
// as current. The session is tested here because the user may have left the question open for a
// while. After a failed deletion the screen stays as it is; after a successful one it closes.
void AttempMatchViewController::deleteCurrentGroup()
{
    if (!AirconMng::canOperServer()) {
        XUIAlertView::showAlert("", SetupUi::text("cannotConnect"), this, SetupUi::text("Sure"));
        return;
    }
    runBehindOverlay(
        [] {
            AirconMng* manager = AppState::shared().pAirconMng();
            return manager && manager->delCurrentAirconGroup();
        },
        [this](bool deleted) {
            if (!deleted)
                return;
            CopyDataFromMng();
            m_tableView->reloadData();
            backview();
        });
}

void AttempMatchViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // The alert's slot is given back first, because deleteCurrentGroup may show an alert of its
    // own, and these alerts appear one at a time.
    XUIAlertView::releaseSlotOf(alert, buttonIndex);
    // Agreeing to move out the last unit deletes the group as a whole, so both questions lead to
    // the same call. Other alerts and the cancel button end here without effect.
    if (buttonIndex == kSureButton && (alert->tag() == kOneUnitGroupTag || alert->tag() == kDeleteGroupTag))
        deleteCurrentGroup();
}
