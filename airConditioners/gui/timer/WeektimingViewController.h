#pragma once

#include "EditWeektimingDelegate.h"
#include "WeektimingCellDelegate.h"
#include "WeektimingInfo.h"
#include "WeektimingManagerDelegate.h"
#include "WeektimingTab.h"

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class Button;
class WaitOverlay;
class WeektimingAnswerRelay;

// The week-timer tab: the account's timers in one section per unit kind (purifiers first,
// and only in the Chinese interface), each row with a switch that starts or stops it; Add
// opens the editor on a new timer, a row opens it on that timer, and edit mode deletes rows.
// Every appearance fetches the list again. The screen also keeps the latest list for the
// control screens' powered-on page, which hands it fetched tasks and asks whether a running
// timer applies to a unit.
class WeektimingViewController : public ViewController,
                                 public TableViewDataSource,
                                 public TableViewDelegate,
                                 public AlertViewDelegate,
                                 public EditWeektimingDelegate,
                                 public WeektimingManagerDelegate,
                                 public WeektimingCellDelegate,
                                 public WeektimingTab {
    Q_OBJECT
public:
    using Tasks = WeektimingTab::Tasks;
    static constexpr int kKindChoiceAlertTag = 2998;
    static constexpr const char* kWeektimingUpdated = "weektimingUpdated";

    explicit WeektimingViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~WeektimingViewController() override;

    // ---- For the powered-on page (main thread).
    // The sections anew from the tasks (none: no task) and the table reloaded.
    void setWeektimingArray(const std::optional<Tasks>& tasks) override;
    // Whether a running task of either kind applies to the unit with exactly that MAC.
    bool isWeektimingWorkingWithMac(const std::string& mac) const override;

    // ---- The screen.
    void initNavigationBarItem();
    void addButtonAction(Button* button);
    void editButtonAction(Button* button);
    void gotoEditWeektimingViewController(int viewType, const WeektimingInfo::Ptr& info);
    WeektimingInfo::Ptr weektimingInfoOfIndexPath(const IndexPath& indexPath) const;
    const Tasks* weektimingsOfIndexPath(const IndexPath& indexPath) const;

    const std::vector<Tasks*>& weektimingArray() const { return m_weektimingArray; }
    const Tasks& airConTaskArray() const { return m_airConTaskArray; }
    const Tasks& airPurTaskArray() const { return m_airPurTaskArray; }
    TableView* tableView() const { return m_tableView; }
    const WeektimingInfo::Ptr& changingWeektimingInfo() const { return m_changingWeektimingInfo; }
    const WeektimingInfo::Ptr& deletingWeektimingInfo() const { return m_deletingWeektimingInfo; }

    // ---- Answers.
    void weektimingManagerGetWeektimingSucceed(WeektimingManager& manager, bool succeed, const std::optional<Tasks>& list,
                                               const std::string& resultError) override;
    void weektimingManagerChangeWeektimingStatusSucceed(WeektimingManager& manager, bool succeed,
                                                        const std::optional<std::string>& resultError) override;
    void weektimingManagerDeleteWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                                  const std::optional<std::string>& resultError) override;
    void weektimingCell(WeektimingCell* cell, const IndexPath& indexPath, bool status) override;
    void editWeektimingSaved(bool saved) override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    // ---- Table.
    int numberOfSectionsInTableView(TableView*) override { return int(m_weektimingArray.size()); }
    int numberOfRowsInSection(TableView*, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(TableView* tableView, const IndexPath&) override;
    void commitEditingStyle(TableView* tableView, TableViewCellEditingStyle style, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath& indexPath) override;
    double heightForHeaderInSection(TableView*, int section) override;
    double heightForFooterInSection(TableView*, int) override { return 0; }
    QWidget* viewForHeaderInSection(TableView*, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, const IndexPath&) override;
    bool shouldIndentWhileEditingRowAtIndexPath(TableView*, const IndexPath&) override { return false; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QWidget* overlayView();
    void showOverlay();
    void hideOverlay();
    void reloadTable();

    QPointer<WaitOverlay> m_appOverlay;
    std::vector<Tasks*> m_weektimingArray;
    Tasks m_airConTaskArray;
    Tasks m_airPurTaskArray;
    TableView* m_tableView = nullptr;
    QPointer<Button> m_editButton;
    WeektimingInfo::Ptr m_changingWeektimingInfo;
    WeektimingInfo::Ptr m_deletingWeektimingInfo;
    std::shared_ptr<WeektimingAnswerRelay> m_answers;
};
