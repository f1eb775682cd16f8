#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"
#include "shell/BindingTips.h"

#include <functional>
#include <memory>
#include <vector>

class Aircon;
class WaitOverlay;

// The management list of every unit bound to the account, group after group in the unit
// manager's order: a tap opens the unit's settings page, Add checks the user's right and the
// unit limit and leads, through the binding tips, to the network list of provisioning.
class AirConditionerManageViewController : public ViewController,
                                           public AlertViewDelegate,
                                           public TableViewDataSource,
                                           public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kDeleteAirConditionerName = "deleteAirConditionerName";
    static constexpr std::size_t kMaxUnits = 16;
    // Alert tags.
    static constexpr int kKindChooserTag = BindingTips::kKindChooserTag;
    static constexpr int kAirConditionerStep1Tag = BindingTips::kAirConditionerStep1Tag;
    static constexpr int kLastStepTag = 101;
    static constexpr int kPurifierStep1Tag = BindingTips::kPurifierStep1Tag;
    static constexpr int kDesktopStep1Tag = BindingTips::kDesktopStep1Tag;

    // The screen that starts provisioning for a device kind.
    using NetworkListMaker = std::function<ViewController*(int deviceKind)>;

    AirConditionerManageViewController(WaitOverlay* overlay, NetworkListMaker networkListMaker,
                                       QObject* parent = nullptr);
    ~AirConditionerManageViewController() override;

    TableView* tableView() const { return m_tableView; }
    const std::vector<std::shared_ptr<Aircon>>& units() const { return m_listOfAirConditionerManage; }
    int addingType() const { return m_tips->deviceKind(); }
    // The binding tips that Add leads through.
    BindingTips* tips() const { return m_tips; }

    void backview();
    void add();
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    int numberOfSectionsInTableView(TableView*) override { return int(m_listOfAirConditionerManage.size()); }
    int numberOfRowsInSection(TableView*, int) override { return 1; }
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 45; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void openNetworkList();
    void deleteAirConditionerName();

    WaitOverlay* m_overlay;
    NetworkListMaker m_networkListMaker;
    TableView* m_tableView = nullptr;
    std::vector<std::shared_ptr<Aircon>> m_listOfAirConditionerManage;
    int m_indexRow = -1;
    BindingTips* m_tips = nullptr;
};
