#pragma once

#include "FamilyListViewController.h"

#include "storage/Device.h"

#include <memory>
#include <vector>

class Button;
class DevInfo;
class Member;
class WaitOverlay;

// The units of one member: every unit bound to the master, ticked when the member holds it.
// A tap gives or takes back the unit; a unit's detail button opens its function rights.
class AirRightsViewController : public FamilyListViewController {
    Q_OBJECT
public:
    static constexpr int kTickTagBase = 100;
    static constexpr int kKindTagBase = 1100;
    static constexpr int kDetailTagBase = 500;

    explicit AirRightsViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    void setUserInfo(std::shared_ptr<Member> member) { m_userInfo = std::move(member); }
    std::shared_ptr<Member> userInfo() const { return m_userInfo; }
    void setPopSum(int levels) { m_popSum = levels; }
    int popSum() const { return m_popSum; }

    void backview();
    std::shared_ptr<DevInfo> getDeviceAtIndex(int index) const;
    // The picture of a unit's kind in its row: purifier, desktop unit, standing or wall unit.
    static QString kindPicture(const std::string& typeId);
    void clickDetail(Button* sender);
    const std::vector<Device>& airInfo() const { return m_airInfo; }
    TableView* tableview() const { return m_tableview; }

    int numberOfSectionsInTableView(TableView*) override { return int(m_airInfo.size()); }
    int numberOfRowsInSection(TableView*, int) override { return 1; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 45; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void changeDevice(const std::shared_ptr<DevInfo>& device, bool give);

    std::shared_ptr<Member> m_userInfo;
    int m_popSum = 1;
    bool m_busy = false;
    std::vector<Device> m_airInfo;
    TableView* m_tableview = nullptr;
};
