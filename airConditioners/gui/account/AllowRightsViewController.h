#pragma once

#include "FamilyListViewController.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class DevInfo;
class Member;
class WaitOverlay;

// The function rights of one unit of one member: a tick per function, read from the service
// on every appearance; a tap grants or revokes the row's function.
class AllowRightsViewController : public FamilyListViewController {
    Q_OBJECT
public:
    static constexpr const char* kTicked = "yes_sel.png";
    static constexpr const char* kUnticked = "yes_no.png";

    explicit AllowRightsViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    void setUserInfo(std::shared_ptr<Member> member) { m_userInfo = std::move(member); }
    void setDevInfo(std::shared_ptr<DevInfo> device) { m_devInfo = std::move(device); }
    std::shared_ptr<DevInfo> devInfo() const { return m_devInfo; }

    void backview();
    TableView* allowRight() const { return m_allowRight; }
    // The function code of a row of section 0 or 1; empty for any other row.
    QString codeAt(const IndexPath& indexPath) const;

    int numberOfSectionsInTableView(TableView*) override { return 3; }
    int numberOfRowsInSection(TableView*, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 45; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void getRightsInfo();

    std::shared_ptr<Member> m_userInfo;
    std::shared_ptr<DevInfo> m_devInfo;
    bool m_busy = false;
    TableView* m_allowRight = nullptr;
    QStringList m_listOne, m_listTwo, m_listThird;
    QStringList m_airOne, m_airTwo;
};
