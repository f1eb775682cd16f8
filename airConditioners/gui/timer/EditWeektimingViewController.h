#pragma once

#include "EditWeektimingDelegate.h"
#include "TimePickerDelegate.h"
#include "WeektimingInfo.h"
#include "WeektimingManagerDelegate.h"
#include "WeektimingPickerDelegate.h"
#include "WeektimingSelectionDelegate.h"

#include "kit/TableView.h"
#include "kit/ViewController.h"
#include "kit/WeakDelegate.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class Button;
class WaitOverlay;
class WeektimingAnswerRelay;
class WeektimingSettingCell;

// The week-timer editor: whether the timer switches its units on or off, for air
// conditioners the mode, temperature and wind that go with switching on, the time of day, the
// week days (or once) and the units. It changes the task it is given in place; Save hands the
// task to the service and the editor closes when the service accepts it, Cancel closes it and
// sends nothing. Each logical row is a section of one row; the command row shows only for an
// air-conditioner task that switches on.
class EditWeektimingViewController : public ViewController,
                                     public TableViewDataSource,
                                     public TableViewDelegate,
                                     public WeektimingPickerDelegate,
                                     public TimePickerDelegate,
                                     public WeektimingSelectionDelegate,
                                     public WeektimingManagerDelegate {
    Q_OBJECT
public:
    enum SettingIndex { PowerSetting = 0, CommandSetting = 1, TimeSetting = 2, RepeatSetting = 3, UnitsSetting = 4 };
    static constexpr int kNewTask = 0;
    static constexpr int kExistingTask = 1;

    explicit EditWeektimingViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~EditWeektimingViewController() override;

    int viewType() const { return m_viewType; }
    void setViewType(int type) { m_viewType = type; }
    const WeektimingInfo::Ptr& weektimingInfo() const { return m_weektimingInfo; }
    void setWeektimingInfo(WeektimingInfo::Ptr info) { m_weektimingInfo = std::move(info); }
    void setDelegate(EditWeektimingDelegate* delegate) { m_delegate.set(delegate); }
    const QStringList& settingText() const { return m_settingText; }
    TableView* tableView() const { return m_tableView; }

    int settingIndexForTableIndex(int section) const;
    int tableIndexForSettingIndex(int setting) const;

    void onPower(Button* button);
    void cancelButtonAction();
    void saveButtonAction();
    void initNavigationBarItem();

    // Answers of the pickers, the selection screen and the manager.
    void weektimingPicker(WeektimingPicker*, int mode, int temperature, int wind) override;
    void timePicker(TimePicker*, const QString& time) override;
    void weektimingSelection(WeektimingSelectionViewController* screen, const SelectionItem::Items& result) override;
    void weektimingManagerSetWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                               const std::string& resultError) override;

    int numberOfSectionsInTableView(TableView*) override;
    int numberOfRowsInSection(TableView*, int) override { return 1; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    WeektimingSettingCell* cellOfSetting(int setting) const;
    QString unitsText() const;
    QWidget* overlayView();
    void pushSelection(SelectionItem::Items items, int setting);

    QPointer<WaitOverlay> m_appOverlay;
    int m_viewType = kNewTask;
    WeektimingInfo::Ptr m_weektimingInfo;
    WeakDelegate<EditWeektimingDelegate> m_delegate;
    QStringList m_settingText;
    TableView* m_tableView = nullptr;
    std::shared_ptr<WeektimingAnswerRelay> m_answers;
};
