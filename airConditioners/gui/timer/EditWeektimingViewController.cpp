/*
 * Edits one week-timer task through a table of settings. The rows are filled from the task; a tap
 * opens a picker or a selection screen, whose answer is written into the same task object and then
 * into the visible row. Because the command row comes and goes, two methods translate between
 * table sections and setting numbers, and code that looks up a row has to use them. Save sends the
 * task to the shared manager and waits for its answer, which closes the editor or shows an alert.
 * A task must be set before a row or button is used.
 */
#include "EditWeektimingViewController.h"

#include "TimePicker.h"
#include "WeektimingAnswerRelay.h"
#include "WeektimingManager.h"
#include "WeektimingPicker.h"
#include "WeektimingSelectionViewController.h"
#include "WeektimingSettingCell.h"
#include "WeektimingUi.h"

#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TimeOfDayPicker.h"
#include "shell/WaitOverlay.h"

#include "util/Log.h"
#include "util/StringAdditions.h"

#include <algorithm>

namespace {
// Captions and widths are both indexed by SettingIndex, so the two arrays and the enum must keep
// the same order.
const char* const kCaptionKeys[] = {"fixedTimming", "AcSetting2", "TimeSetting", "stupidRepeat", "ApplyTo"};
constexpr double kCaptionWidths[] = {165, 165, 235, 100, 250};
// Outside the Chinese interface the repeat text starts further right.
constexpr double kRepeatValueShift = 25;
constexpr int kFullSections = 5;
constexpr const char* kPurifierTimerOff = "定时关";
constexpr const char* kPurifierWord = "台净化器";
constexpr double kTableX = 10;
constexpr double kTableY = 10;
constexpr double kTableWidth = 300;

// Joins the items with commas, so "a" and "b" give "a,b"; a missing list gives an empty string.
QString joined(const std::optional<WeektimingInfo::Texts>& items)
{
    std::string text;
    if (items)
        for (const auto& item : *items)
            text += (text.empty() ? "" : ",") + item;
    return QString::fromStdString(text);
}
}  // namespace

EditWeektimingViewController::EditWeektimingViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay), m_answers(std::make_shared<WeektimingAnswerRelay>(this))
{
    setObjectName("EditWeektimingViewController");
}

EditWeektimingViewController::~EditWeektimingViewController() = default;

void EditWeektimingViewController::viewDidLoad()
{
    // The manager is given the relay, which was built around this editor, and not the editor
    // itself.
    WeektimingManager::shareManager()->setDelegate(m_answers);
    // These captions also serve as titles of the selection screens, and weektimingSelection tells
    // its answers apart by them.
    for (const char* key : kCaptionKeys)
        m_settingText.append(WeektimingUi::text(key));
    View* root = view();
    auto* background = new ImageView(Image::named("main_2_bg"), root);
    background->setFrame(root->bounds());
    m_tableView = new TableView(QRectF(kTableX, kTableY, kTableWidth, root->bounds().height() - kTableY),
                                TableView::Style::Grouped, root);
    m_tableView->setObjectName("editTable");
    m_tableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

void EditWeektimingViewController::viewWillAppear(bool)
{
    initNavigationBarItem();
}

// Runs at each appearance, so the title and both buttons are set again when the user returns from
// a selection screen.
void EditWeektimingViewController::initNavigationBarItem()
{
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(WeektimingUi::text("configureTimelimit"));
    Button* cancel = WeektimingUi::barButton(WeektimingUi::text("Cancel_Btn_Nav"), "cancelButton");
    cancel->addTarget(Control::TouchUpInside, [this](Control*) { cancelButtonAction(); });
    Button* save = WeektimingUi::barButton(WeektimingUi::text("Save"), "saveButton");
    save->addTarget(Control::TouchUpInside, [this](Control*) { saveButtonAction(); });
    navigationItem()->setLeftBarButtonItems(WeektimingUi::itemsWith(cancel));
    navigationItem()->setRightBarButtonItems(WeektimingUi::itemsWith(save));
    // The top edge stays where it is and the height is taken anew from the view's present size,
    // which may differ from the size at loading.
    const QRectF frame = m_tableView->frame();
    m_tableView->setFrame(QRectF(kTableX, frame.y(), kTableWidth, view()->bounds().height() - frame.y()));
}

// Without a task there are no sections, which keeps the table from asking for cells that would
// read the missing task.
int EditWeektimingViewController::numberOfSectionsInTableView(TableView*)
{
    if (!m_weektimingInfo)
        return 0;
    const bool commandShown =
        m_weektimingInfo->deviceType() == WeektimingInfo::kAirConditioner && m_weektimingInfo->powerOn();
    return commandShown ? kFullSections : kFullSections - 1;
}

// With the command row hidden, sections 0, 1, 2, 3 stand for settings 0, 2, 3, 4: everything after
// the power row moves up by one. The cast is needed because the data source method is not const;
// that method changes nothing.
int EditWeektimingViewController::settingIndexForTableIndex(int section) const
{
    if (const_cast<EditWeektimingViewController*>(this)->numberOfSectionsInTableView(nullptr) == kFullSections)
        return section;
    return section > 0 ? section + 1 : 0;
}

// The reverse step: with four sections, setting 2 is found at section 1 and setting 4 at section
// 3. The hidden command setting has no section of its own, yet 1 is returned for it, which is then
// the time row. Callers should therefore check the style of the cell they get.
int EditWeektimingViewController::tableIndexForSettingIndex(int setting) const
{
    if (const_cast<EditWeektimingViewController*>(this)->numberOfSectionsInTableView(nullptr) == kFullSections)
        return setting;
    return setting > 1 ? setting - 1 : setting;
}

QString EditWeektimingViewController::unitsText() const
{
    const QString word = m_weektimingInfo->deviceType() == WeektimingInfo::kAirPurifier
                             ? QString::fromUtf8(kPurifierWord)
                             : WeektimingUi::text("AcDes");
    return QString("%1%2").arg(m_weektimingInfo->countOfAcMacArray(WeektimingUi::knownUnits())).arg(word);
}

TableViewCell* EditWeektimingViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // class; a new one is made in either case.
    auto* cell = qobject_cast<WeektimingSettingCell*>(
        tableView->dequeueReusableCellWithIdentifier(WeektimingSettingCell::kReuseIdentifier));
    if (!cell) {
        cell = WeektimingSettingCell::weektimingSettingCell();
        // The handler is attached only when the cell is made. Attaching it on reuse too would make
        // one tap run onPower several times and flip the switch back and forth.
        Button* power = cell->power();
        power->addTarget(Control::TouchUpInside, [this, power](Control*) { onPower(power); });
        cell->textLabel()->setTextColor(Qt::lightGray);
    }
    const int setting = settingIndexForTableIndex(indexPath.section);
    cell->setObjectName(QString("settingRow%1").arg(setting));
    cell->textLabel()->setText(QString("%1:").arg(m_settingText.value(setting)));
    cell->IsNeedToChangeTheTextlabelWidth = true;
    // The clamp keeps the index within the five widths.
    cell->customTextLabelWidth = kCaptionWidths[std::clamp(setting, 0, 4)];
    // A reused cell may come from the repeat row with a shifted frame and two lines, so both are
    // reset before the setting is drawn.
    cell->description()->setFrame(cell->defaultDescriptionFrame());
    cell->setDescriptionLines(1);
    WeektimingInfo& task = *m_weektimingInfo;
    switch (setting) {
    case PowerSetting:
        // A purifier task gets a fixed text in place of the switch.
        if (task.deviceType() == WeektimingInfo::kAirPurifier) {
            cell->setSettingStyle(WeektimingSettingCell::TextStyle);
            cell->description()->setText(QString::fromUtf8(kPurifierTimerOff));
        } else {
            cell->setSettingStyle(WeektimingSettingCell::PowerStyle);
            cell->setPowerOn(task.powerOn());
        }
        break;
    case CommandSetting:
        cell->setSettingStyle(WeektimingSettingCell::CommandStyle);
        cell->setMode(task.mode(), task.temperature(), task.wind());
        break;
    case TimeSetting:
        cell->setSettingStyle(WeektimingSettingCell::TimeStyle);
        cell->description()->setText(QString::fromStdString(task.time().value_or("")));
        break;
    case RepeatSetting:
        cell->setSettingStyle(WeektimingSettingCell::TextStyle);
        cell->description()->setText(QString::fromStdString(task.repeatDescription()));
        // A list of days may take two lines.
        cell->setDescriptionLines(2);
        // Only the left edge moves, by 25, so the text field becomes that much narrower while its
        // right edge stays.
        if (!StringAdditions::isChineseInterface())
            cell->description()->setFrame(cell->defaultDescriptionFrame().adjusted(kRepeatValueShift, 0, 0, 0));
        break;
    default:
        cell->setSettingStyle(WeektimingSettingCell::TextStyle);
        cell->description()->setText(unitsText());
        break;
    }
    // Layout comes last, once style, caption width, line count and frame are settled.
    cell->layoutSubviews();
    return cell;
}

double EditWeektimingViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return WeektimingSettingCell::kRowHeight;
}

// Gives null before the table exists, or when the table returns no cell of the expected class, so
// each caller tests the result.
WeektimingSettingCell* EditWeektimingViewController::cellOfSetting(int setting) const
{
    return m_tableView ? qobject_cast<WeektimingSettingCell*>(
                             m_tableView->cellForRowAtIndexPath({tableIndexForSettingIndex(setting), 0}))
                       : nullptr;
}

void EditWeektimingViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    WeektimingInfo& task = *m_weektimingInfo;
    switch (settingIndexForTableIndex(indexPath.section)) {
    case CommandSetting: {
        WeektimingPicker* picker = WeektimingPicker::showPickerWithDelegate(this);
        picker->selectMode(task.mode(), task.temperature(), task.wind(), false);
        break;
    }
    case TimeSetting: {
        TimePicker* picker = TimePicker::showTimePicker(new TimeOfDayPicker(), this);
        // The picker opens at the task's time. A missing time becomes an empty string, which does
        // not parse, and the picker then keeps its own starting time.
        picker->selectTime(QString::fromStdString(task.time().value_or("")), false);
        break;
    }
    case RepeatSetting:
        // The entries are built afresh from the task, so ticking them does not touch it; the task
        // changes when weektimingSelection receives the result.
        pushSelection(SelectionItem::selectionsForPeriodArray(task.periodArray()), RepeatSetting);
        break;
    case UnitsSetting:
        if (task.macArray())
            for (const auto& mac : *task.macArray())
                Log::debug("macArray %s", mac.c_str());
        pushSelection(SelectionItem::selectionsForMacArray(task.macArray(), task.deviceType()), UnitsSetting);
        break;
    default:
        break;  // the power row answers through its switch only
    }
}

void EditWeektimingViewController::pushSelection(SelectionItem::Items items, int setting)
{
    auto* selection = new WeektimingSelectionViewController(std::move(items), this);
    selection->setTitle(m_settingText.value(setting));
    // With no navigation controller the screen could not be shown, so it is deleted at once.
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(selection, true);
    else
        delete selection;
}

void EditWeektimingViewController::onPower(Button* button)
{
    // The button does not flip itself: its new state is set here and then copied to the task.
    button->setSelected(!button->isSelected());
    WeektimingInfo& task = *m_weektimingInfo;
    // The task must change before the table does, because the section count is worked out from it.
    // For an air conditioner, switching on takes the count from 4 to 5, and the inserted section
    // is the command row.
    task.setPowerOn(button->isSelected());
    if (task.deviceType() != WeektimingInfo::kAirPurifier) {
        if (task.powerOn()) {
            Log::debug("set on");
            m_tableView->insertSection(CommandSetting);
        } else {
            Log::debug("set off");
            m_tableView->deleteSection(CommandSetting);
        }
    }
    // The power row is section 0 in both layouts, so it is found whether or not the command row
    // has just come or gone.
    if (WeektimingSettingCell* cell = cellOfSetting(PowerSetting); cell && cell->settingStyle() == WeektimingSettingCell::PowerStyle)
        cell->setPowerOn(task.powerOn());
}

void EditWeektimingViewController::weektimingPicker(WeektimingPicker*, int mode, int temperature, int wind)
{
    WeektimingInfo& task = *m_weektimingInfo;
    task.setMode(mode);
    task.setTemperature(temperature);
    task.setWind(wind);
    // When shown, the command row is at section 1, so no translation is needed. When it is hidden,
    // section 1 is the time row, and the style check below keeps the mode from being written
    // there.
    WeektimingSettingCell* cell = m_tableView ? qobject_cast<WeektimingSettingCell*>(m_tableView->cellForRowAtIndexPath({CommandSetting, 0}))
                                              : nullptr;
    if (cell && cell->settingStyle() == WeektimingSettingCell::CommandStyle)
        cell->setMode(task.mode(), task.temperature(), task.wind());
}

void EditWeektimingViewController::timePicker(TimePicker*, const QString& time)
{
    // The task is updated first and does not depend on the row; the text is refreshed only if a
    // cell is there.
    m_weektimingInfo->setTime(time.toStdString());
    if (WeektimingSettingCell* cell = cellOfSetting(TimeSetting); cell && cell->settingStyle() == WeektimingSettingCell::TimeStyle)
        cell->description()->setText(time);
}

void EditWeektimingViewController::weektimingSelection(WeektimingSelectionViewController* screen,
                                                       const SelectionItem::Items& result)
{
    WeektimingInfo& task = *m_weektimingInfo;
    // The title set in pushSelection says which list came back; a title that matches neither
    // caption is ignored.
    const QString title = screen->title();
    if (title == m_settingText.value(RepeatSetting)) {
        // The ticks decide the repeat kind as well: Monday and Wednesday give "1" and "3" with
        // weekly repeat, and no ticks give an empty list with a single run.
        const auto days = SelectionItem::periodArrayForSelections(result);
        task.setPeriodArray(days);
        task.setRepeat(days.empty() ? WeektimingInfo::kRepeatOnce : WeektimingInfo::kRepeatWeekly);
        if (WeektimingSettingCell* cell = cellOfSetting(RepeatSetting)) {
            cell->description()->setText(QString::fromStdString(task.repeatDescription()));
            // The new description may need a different number of lines, so the cell is laid out
            // again.
            cell->layoutSubviews();
        }
    } else if (title == m_settingText.value(UnitsSetting)) {
        task.setMacArray(SelectionItem::macArrayForSelections(result));
        if (WeektimingSettingCell* cell = cellOfSetting(UnitsSetting))
            cell->description()->setText(unitsText());
    }
}

// The indicator must be hidden on the same view it was shown on, so saving and its answer both ask
// here. The navigation controller's view is preferred, with the editor's own view as the fallback.
QWidget* EditWeektimingViewController::overlayView()
{
    NavigationController* navigation = navigationController();
    return navigation ? navigation->view() : view();
}

void EditWeektimingViewController::saveButtonAction()
{
    if (m_appOverlay)
        m_appOverlay->showIndicator(overlayView(), QString(), false);
    WeektimingInfo& task = *m_weektimingInfo;
    // These two calls come before the log and the send, so both see the command list they leave in
    // the task.
    task.processCommandArray();
    task.parseCommandArray();
    Log::info("set command %s", joined(task.commandArray()).toStdString().c_str());
    // The manager is shared, and another screen may have become its delegate since loading.
    // Setting the relay again before sending brings the answer back here.
    WeektimingManager::shareManager()->setDelegate(m_answers);
    WeektimingManager::shareManager()->setWeektiming(task);
    Log::info("setWeektiming start");
}

void EditWeektimingViewController::weektimingManagerSetWeektimingSucceed(WeektimingManager&, bool succeed,
                                                                         const std::string& resultError)
{
    Log::info("setWeektiming completion");
    // The wait ends on success and failure alike, before anything else is shown or closed.
    if (m_appOverlay)
        m_appOverlay->hideIndicator(overlayView());
    if (succeed) {
        // The delegate hears the result before the pop, while this screen is still on the stack.
        if (EditWeektimingDelegate* delegate = m_delegate.get())
            delegate->editWeektimingSaved(true);
        if (NavigationController* navigation = navigationController())
            navigation->popViewController(true);
        return;
    }
    // After a failure the editor stays open with its values, so the user can change them and save
    // again.
    const std::string key = WeektimingUi::failureKey(resultError, true);
    Log::info("服务器返回的error code-----%s", key.c_str());
    WeektimingUi::showFailureAlert(key);
}

void EditWeektimingViewController::cancelButtonAction()
{
    // Same order as after a successful save: the delegate first, then the pop.
    if (EditWeektimingDelegate* delegate = m_delegate.get())
        delegate->editWeektimingSaved(false);
    if (NavigationController* navigation = navigationController())
        navigation->popViewController(true);
}
