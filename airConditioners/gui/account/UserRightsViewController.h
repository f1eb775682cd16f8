#pragma once

#include "FamilyListViewController.h"

#include <memory>
#include <vector>

class Label;
class Member;
class WaitOverlay;

// The household's family members, each with the number of units given to them, fetched
// anew on every appearance. It opens the add-member screen and, per member, the member's
// units. No screen of the app opens it.
class UserRightsViewController : public FamilyListViewController {
    Q_OBJECT
public:
    explicit UserRightsViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    void add();
    void backview();
    // Appends the member (the add-member screen's new one) and returns the list's last entry.
    std::shared_ptr<Member> addMember(const std::shared_ptr<Member>& member);
    const std::vector<std::shared_ptr<Member>>& useInfo() const { return m_useInfo; }
    TableView* tableview() const { return m_tableview; }

    int numberOfSectionsInTableView(TableView*) override { return int(m_useInfo.size()); }
    int numberOfRowsInSection(TableView*, int) override { return 1; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 40; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void getMembersInfo();

    std::vector<std::shared_ptr<Member>> m_useInfo;
    TableView* m_tableview = nullptr;
    Label* m_lab = nullptr;
};
