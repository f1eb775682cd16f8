/*
 * Shows the week timers in one section per kind of unit and sends the user's changes to the shared
 * WeektimingManager. Each request puts up the wait overlay and makes m_answers the manager's
 * delegate first; the matching answer method takes the overlay down. The tasks live in two lists,
 * one per kind, and m_weektimingArray points at those that form sections, so a change to a list
 * changes its section. Status changes show at once and are undone on failure, while a deleted row
 * stays until the manager confirms. The control page uses the same lists to ask whether a timer is
 * running.
 */
#include "WeektimingViewController.h"

#include "EditWeektimingViewController.h"
#include "WeektimingAnswerRelay.h"
#include "WeektimingCell.h"
#include "WeektimingManager.h"
#include "WeektimingUi.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/Screen.h"
#include "shell/WaitOverlay.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"
#include "util/StringAdditions.h"

#include <algorithm>

namespace {
constexpr double kHeaderHeight = 30;
// The kit's grouped table has no padding above its first header, which this leaves in sight.
constexpr double kTableY = 0;
constexpr double kTallTableHeight = 485;
constexpr double kShortTableHeight = 395;
constexpr double kTableX = 10;
constexpr double kTableWidth = 300;
const QColor kHeaderShadow(80, 80, 80);
// Written out here and not looked up by key, since the choice appears just in the Chinese
// interface.
constexpr const char* kAirConditionerChoice = "空调";
constexpr const char* kPurifierChoice = "净化器";
// These follow the order of the names passed to the alert in addButtonAction: the first is 1 and
// the second 2. Reordering that list means changing these too.
constexpr int kAirConditionerButton = 1;
constexpr int kPurifierButton = 2;

bool unitOnlineOfKind(AirconMng& manager, int kind)
{
    const auto units = manager.devicesWithType(kind);
    // A kind with no units gives false.
    return std::any_of(units.begin(), units.end(), [](const auto& unit) { return unit->isOnlineOnServer(); });
}
}  // namespace

WeektimingViewController::WeektimingViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay), m_answers(std::make_shared<WeektimingAnswerRelay>(this))
{
    setObjectName("WeektimingViewController");
}

WeektimingViewController::~WeektimingViewController() = default;

void WeektimingViewController::viewDidLoad()
{
    View* root = view();
    root->setObjectName("weektimingView");
    root->setBackgroundColor(Qt::transparent);
    // This frame is provisional; viewWillAppear sets the final one.
    m_tableView = new TableView(QRectF(0, kTableY, Screen::width(), kTallTableHeight), TableView::Style::Grouped, root);
    m_tableView->setObjectName("weektimingTable");
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    // Lets a tap open a task's editor while the list is in edit mode too.
    m_tableView->setAllowsSelectionDuringEditing(true);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
}

void WeektimingViewController::viewWillAppear(bool)
{
    // Runs on each appearance because the buttons go on the visible controller's navigation item
    // and must match the table's current edit state.
    initNavigationBarItem();
    showOverlay();
    // The manager is shared, so this screen names itself the receiver before it asks. In the
    // reverse order an immediate answer could go to whoever was set before. The overlay stays
    // until weektimingManagerGetWeektimingSucceed hides it.
    WeektimingManager::shareManager()->setDelegate(m_answers);
    WeektimingManager::shareManager()->getWeektiming();
    const double height = Screen::height() == Screen::kTallHeight ? kTallTableHeight : kShortTableHeight;
    m_tableView->setFrame(QRectF(kTableX, kTableY, kTableWidth, height));
}

QWidget* WeektimingViewController::overlayView()
{
    NavigationController* navigation = navigationController();
    // The navigation controller's view takes in the bar as well, so the overlay covers more than
    // the list. Showing and hiding both go through here, so they name the same view as long as the
    // navigation controller stays the same.
    return navigation ? navigation->view() : view();
}

void WeektimingViewController::showOverlay()
{
    if (m_appOverlay)
        m_appOverlay->showIndicator(overlayView(), QString(), false);
}

void WeektimingViewController::hideOverlay()
{
    if (m_appOverlay)
        m_appOverlay->hideIndicator(overlayView());
}

void WeektimingViewController::reloadTable()
{
    // The timers can be set through setWeektimingArray before the view has loaded; there is no
    // table to refresh then, and the lists simply wait for it.
    if (m_tableView)
        m_tableView->reloadData();
}

void WeektimingViewController::initNavigationBarItem()
{
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(WeektimingUi::text("weektimmingTitle"));
    NavigationController* navigation = navigationController();
    // The items go to whichever controller the navigation shows, which need not be this one when
    // this screen sits inside another. Without a navigation controller there is no bar to fill.
    ViewController* visible = navigation ? navigation->visibleViewController() : nullptr;
    if (!visible)
        return;
    Button* add = WeektimingUi::barButton(WeektimingUi::text("Add_Btn_Nav"), "addButton");
    add->addTarget(Control::TouchUpInside, [this, add](Control*) { addButtonAction(add); });
    const QString edit = WeektimingUi::text("Edit_Btn_Nav");
    const QString finish = WeektimingUi::text("Finish_Btn_Nav");
    Button* editButton = WeektimingUi::barButton(edit, "editButton");
    editButton->setTitle(finish, Control::Selected);
    // Pressing a selected button combines both states; giving that combination its own title keeps
    // the finish text in place during the press.
    editButton->setTitle(finish, Control::Selected | Control::Highlighted);
    // Taken from the table and not from the old button, so that a new button made during editing
    // still offers to finish.
    const bool editing = m_tableView && m_tableView->isEditing();
    editButton->setSelected(editing);
    // The width follows the title now showing, as the two texts can differ in length.
    editButton->adjustWidthOfRectBtn(WeektimingUi::kBarButtonFontSize, editing ? finish : edit);
    editButton->addTarget(Control::TouchUpInside, [this, editButton](Control*) { editButtonAction(editButton); });
    m_editButton = editButton;
    visible->navigationItem()->setLeftBarButtonItems(WeektimingUi::itemsWith(add));
    visible->navigationItem()->setRightBarButtonItems(WeektimingUi::itemsWith(editButton));
}

void WeektimingViewController::editButtonAction(Button* button)
{
    // The table's state decides, and the button is set to match it, so the two cannot drift apart.
    const bool editing = !m_tableView->isEditing();
    button->setSelected(editing);
    m_tableView->setEditing(editing, true);
    button->adjustWidthOfRectBtn(WeektimingUi::kBarButtonFontSize, button->titleForState(button->state()));
    // Row contents and heights both depend on isEditing, so the rows are built again after the
    // switch.
    reloadTable();
}

void WeektimingViewController::addButtonAction(Button*)
{
    AirconMng* manager = AppState::shared().pAirconMng();
    // One online unit of either kind is enough; with none, or with no manager, the user gets the
    // offline alert and no editor opens.
    const bool anyOnline = manager && (unitOnlineOfKind(*manager, WeektimingInfo::kAirPurifier)
                                       || unitOnlineOfKind(*manager, WeektimingInfo::kAirConditioner));
    if (!anyOnline) {
        WeektimingUi::showFailureAlert("ERROR_REMOTE_OFFLINE");
        return;
    }
    // Outside the Chinese interface there is no purifier section and no choice of kind. The editor
    // opens directly on an air conditioner task that starts with the MACs of all units of that
    // kind.
    if (!StringAdditions::isChineseInterface()) {
        gotoEditWeektimingViewController(EditWeektimingViewController::kNewTask,
                                         WeektimingInfo::newWeektimingInfo(WeektimingInfo::kAirConditioner,
                                                                           WeektimingUi::macsOfKind(WeektimingInfo::kAirConditioner)));
        return;
    }
    auto* choice = new AlertView(QString(), QString(), this, WeektimingUi::text("cancel"),
                                 {QString::fromUtf8(kAirConditionerChoice), QString::fromUtf8(kPurifierChoice)});
    // The tag is how alertViewDidDismissWithButtonIndex knows this alert; without it the answer
    // would be ignored.
    choice->setTag(kKindChoiceAlertTag);
    choice->show();
}

void WeektimingViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    if (alert->tag() != kKindChoiceAlertTag)
        return;
    // Stays -1 for any button other than the two kinds, such as cancel, and then nothing opens.
    int kind = -1;
    if (buttonIndex == kAirConditionerButton)
        kind = WeektimingInfo::kAirConditioner;
    else if (buttonIndex == kPurifierButton)
        kind = WeektimingInfo::kAirPurifier;
    if (kind >= 0)
        gotoEditWeektimingViewController(EditWeektimingViewController::kNewTask,
                                         WeektimingInfo::newWeektimingInfo(kind, WeektimingUi::macsOfKind(kind)));
}

void WeektimingViewController::gotoEditWeektimingViewController(int viewType, const WeektimingInfo::Ptr& info)
{
    NavigationController* navigation = navigationController();
    // A null task also ends here, so callers may pass the result of weektimingInfoOfIndexPath
    // without checking it.
    if (!navigation || !info)
        return;
    auto* editor = new EditWeektimingViewController(m_appOverlay);
    // The type, task and delegate are set before the push, so the editor has them by the time its
    // view loads.
    editor->setViewType(viewType);
    editor->setWeektimingInfo(info);
    editor->setDelegate(this);
    navigation->pushViewController(editor, true);
}

void WeektimingViewController::editWeektimingSaved(bool saved)
{
    // Redraws the tasks already held; it fetches nothing. The lists themselves are filled again by
    // the request in viewWillAppear.
    if (saved)
        reloadTable();
}

void WeektimingViewController::setWeektimingArray(const std::optional<Tasks>& tasks)
{
    // The section pointers are dropped together with the lists they describe. They point at
    // members of this object, so refilling the lists does not move them.
    m_weektimingArray.clear();
    m_airConTaskArray.clear();
    m_airPurTaskArray.clear();
    if (tasks)
        for (const auto& task : *tasks) {
            // Null entries are skipped here, which lets the other methods use tasks from the lists
            // without a null check. A task of neither kind is left out as well.
            if (!task)
                continue;
            if (task->deviceType() == WeektimingInfo::kAirPurifier)
                m_airPurTaskArray.push_back(task);
            else if (task->deviceType() == WeektimingInfo::kAirConditioner)
                m_airConTaskArray.push_back(task);
        }
    // Purifiers come first and an empty kind gets no section. With one purifier and two air
    // conditioner tasks, the Chinese interface has section 0 with one row and section 1 with two.
    // Other languages have a single section with the two air conditioner tasks.
    if (!m_airPurTaskArray.empty() && StringAdditions::isChineseInterface())
        m_weektimingArray.push_back(&m_airPurTaskArray);
    if (!m_airConTaskArray.empty())
        m_weektimingArray.push_back(&m_airConTaskArray);
    reloadTable();
}

bool WeektimingViewController::isWeektimingWorkingWithMac(const std::string& mac) const
{
    // Searches the kind lists and not the sections, so a purifier timer counts even where its
    // section is not shown. A task with no status counts as not started.
    for (const Tasks* list : {&m_airConTaskArray, &m_airPurTaskArray})
        for (const auto& task : *list)
            if (task->status().value_or("") == WeektimingInfo::kStatusStart && task->isApplyOnDeviceMac(mac))
                return true;
    return false;
}

const WeektimingViewController::Tasks* WeektimingViewController::weektimingsOfIndexPath(const IndexPath& indexPath) const
{
    // Null for a section outside the list; the row count, header and task lookups rely on that to
    // answer with nothing.
    return indexPath.section >= 0 && indexPath.section < int(m_weektimingArray.size()) ? m_weektimingArray[indexPath.section]
                                                                                        : nullptr;
}

WeektimingInfo::Ptr WeektimingViewController::weektimingInfoOfIndexPath(const IndexPath& indexPath) const
{
    const Tasks* tasks = weektimingsOfIndexPath(indexPath);
    return tasks && indexPath.row >= 0 && indexPath.row < int(tasks->size()) ? (*tasks)[indexPath.row] : nullptr;
}

int WeektimingViewController::numberOfRowsInSection(TableView*, int section)
{
    const Tasks* tasks = weektimingsOfIndexPath({section, 0});
    // A section can have zero rows: deleting its last task empties the list, but its pointer stays
    // until the next setWeektimingArray.
    return tasks ? int(tasks->size()) : 0;
}

TableViewCell* WeektimingViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    auto* cell = qobject_cast<WeektimingCell*>(tableView->dequeueReusableCellWithIdentifier(WeektimingCell::kReuseIdentifier));
    if (!cell) {
        cell = new WeektimingCell();
        cell->setBackgroundColor(Qt::transparent);
    }
    const WeektimingInfo::Ptr task = weektimingInfoOfIndexPath(indexPath);
    cell->setObjectName(QString("weektimingCell%1_%2").arg(indexPath.section).arg(indexPath.row));
    // The task is used without a check, so the index path must lie within the counts given by
    // numberOfRowsInSection. The cell hands this index path back in weektimingCell, so it has to
    // be renewed by a reload whenever rows move.
    cell->initWithWeektimingInfo(*task, indexPath, numberOfRowsInSection(tableView, indexPath.section), tableView->isEditing());
    cell->setDelegate(this);
    return cell;
}

bool WeektimingViewController::canEditRowAtIndexPath(TableView* tableView, const IndexPath&)
{
    // Rows can be deleted in edit mode and not otherwise.
    return tableView->isEditing();
}

QString WeektimingViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, const IndexPath&)
{
    return WeektimingUi::text("deleteWeekTime");
}

double WeektimingViewController::heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const WeektimingInfo::Ptr task = weektimingInfoOfIndexPath(indexPath);
    // The row is taller or shorter by its task and by edit mode, so this must use the same
    // isEditing value as the cell.
    return task ? WeektimingCell::heightForInfo(*task, tableView->isEditing()) : 0;
}

double WeektimingViewController::heightForHeaderInSection(TableView*, int section)
{
    const Tasks* tasks = weektimingsOfIndexPath({section, 0});
    // A section emptied by a deletion loses its header too; viewForHeaderInSection makes the same
    // test.
    return tasks && !tasks->empty() ? kHeaderHeight : 0;
}

QWidget* WeektimingViewController::viewForHeaderInSection(TableView*, int section)
{
    const Tasks* tasks = weektimingsOfIndexPath({section, 0});
    if (!tasks || tasks->empty())
        return nullptr;
    auto* header = new View(QRectF(0, 0, kTableWidth, kHeaderHeight));
    header->setObjectName(QString("sectionHeader%1").arg(section));
    auto* label = new Label(QRectF(15, 10, 285, 20), header);
    label->setObjectName("sectionTitle");
    label->setFont(Fonts::boldSystemFont(16));
    QColor text(Qt::black);
    text.setAlphaF(0.5);
    label->setTextColor(text);
    label->setShadowColor(kHeaderShadow);
    label->setShadowOffset(QPointF(0, 1));
    // A section holds tasks of one kind, so the first one names it. The test above makes sure
    // there is a first one.
    label->setText(WeektimingUi::text(tasks->front()->deviceType() == WeektimingInfo::kAirPurifier ? "PurifierTiming" : "ACTiming"));
    return header;
}

void WeektimingViewController::didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    gotoEditWeektimingViewController(EditWeektimingViewController::kExistingTask, weektimingInfoOfIndexPath(indexPath));
}

void WeektimingViewController::weektimingCell(WeektimingCell*, const IndexPath& indexPath, bool status)
{
    const WeektimingInfo::Ptr task = weektimingInfoOfIndexPath(indexPath);
    if (!task)
        return;
    // Changed before the request because the request is made from the task itself, which must
    // already carry the new status. The failure answer puts the old one back.
    task->setStatus(std::string(status ? WeektimingInfo::kStatusStart : WeektimingInfo::kStatusStop));
    showOverlay();
    // The answer does not name its task, so it is remembered here before the request goes out.
    m_changingWeektimingInfo = task;
    WeektimingManager::shareManager()->setDelegate(m_answers);
    WeektimingManager::shareManager()->changeWeektimingStatus(*task);
}

void WeektimingViewController::weektimingManagerChangeWeektimingStatusSucceed(WeektimingManager&, bool succeed,
                                                                              const std::optional<std::string>& resultError)
{
    hideOverlay();
    if (succeed) {
        Log::info("Changing Weektiming Status Succeed.");
    } else {
        if (m_changingWeektimingInfo) {
            // The task already carries the status that was asked for, so the old one is its
            // opposite: a failed start goes back to stop, and a failed stop to start.
            const bool wasStarted = m_changingWeektimingInfo->status().value_or("") == WeektimingInfo::kStatusStart;
            m_changingWeektimingInfo->setStatus(std::string(wasStarted ? WeektimingInfo::kStatusStop : WeektimingInfo::kStatusStart));
        }
        m_changingWeektimingInfo.reset();
        // Passing true makes "ERROR_BIND_NULL" show the "deviceNotBind" message; the delete and
        // fetch answers pass false.
        WeektimingUi::showFailureAlert(WeektimingUi::failureKey(resultError.value_or(""), true));
    }
    // After a failure this moves the row's switch back to the restored status.
    reloadTable();
}

void WeektimingViewController::commitEditingStyle(TableView*, TableViewCellEditingStyle style, const IndexPath& indexPath)
{
    const WeektimingInfo::Ptr task = weektimingInfoOfIndexPath(indexPath);
    if (style != TableViewCellEditingStyle::Delete || !task)
        return;
    showOverlay();
    // The row stays in the list for now; the delete answer removes it by looking for this very
    // object.
    m_deletingWeektimingInfo = task;
    WeektimingManager::shareManager()->setDelegate(m_answers);
    WeektimingManager::shareManager()->deleteWeektiming(task->taskId().value_or(""));
}

void WeektimingViewController::weektimingManagerDeleteWeektimingSucceed(WeektimingManager&, bool succeed,
                                                                        const std::optional<std::string>& resultError)
{
    hideOverlay();
    if (succeed) {
        // The sections are the kind lists themselves, so the row goes with the task.
        for (Tasks* list : {&m_airConTaskArray, &m_airPurTaskArray}) {
            // Compares pointers, not ids. If the lists were filled with new task objects while the
            // request ran, nothing matches and nothing is erased.
            const auto found = std::find(list->begin(), list->end(), m_deletingWeektimingInfo);
            if (found != list->end()) {
                list->erase(found);
                // setWeektimingArray puts a task in one kind list, so the search can end at the
                // first match.
                break;
            }
        }
        m_deletingWeektimingInfo.reset();
    } else {
        WeektimingUi::showFailureAlert(WeektimingUi::failureKey(resultError.value_or(""), false));
    }
    // Also needed because rows below the erased one have moved up, and their cells must get new
    // index paths.
    reloadTable();
}

void WeektimingViewController::weektimingManagerGetWeektimingSucceed(WeektimingManager&, bool succeed,
                                                                     const std::optional<Tasks>& list,
                                                                     const std::string& resultError)
{
    hideOverlay();
    if (!succeed) {
        WeektimingUi::showFailureAlert(WeektimingUi::failureKey(resultError, false));
        // The timers fetched earlier stay on screen after a failure.
        return;
    }
    // The commands are parsed before the lists are set, because setting them reloads the table and
    // the cells are then built from these tasks. A success without a list skips this and empties
    // the table.
    if (list)
        for (const auto& task : *list)
            if (task)
                task->parseCommandArray();
    setWeektimingArray(list);  // reloads the table
    // Posted after the lists are replaced, so an observer that calls isWeektimingWorkingWithMac
    // gets its answer from the new timers.
    NotificationCenter::defaultCenter().post(kWeektimingUpdated);
}
