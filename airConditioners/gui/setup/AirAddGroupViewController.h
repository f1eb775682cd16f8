#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"

#include <QStringList>

#include <memory>

class Aircon;
class Label;
class WaitOverlay;

// The group choice for one bound unit: the unit manager's groups with a tick on the unit's
// own, and a last row that asks the group name entry for a new name. A tap on a group moves
// the unit there at once; a new name becomes a group only when the unit is moved into it.
class AirAddGroupViewController : public ViewController,
                                  public AlertViewDelegate,
                                  public TableViewDataSource,
                                  public TableViewDelegate {
    Q_OBJECT
public:
    explicit AirAddGroupViewController(WaitOverlay* overlay, QObject* parent = nullptr);
    ~AirAddGroupViewController() override;

    void setAir(std::shared_ptr<Aircon> unit) { m_air = std::move(unit); }
    const std::shared_ptr<Aircon>& air() const { return m_air; }
    const QStringList& groupList() const { return m_groupList; }
    TableView* tableView() const { return m_tableGroup; }
    Label* explanation() const { return m_lab; }

    void backview();
    void ok();
    void clickDetail();
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    int numberOfRowsInSection(TableView*, int) override { return int(m_groupList.size()) + 1; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void pushNameEntry();
    void addnewgroup(const QString& name);
    void moveTo(const QString& name);

    WaitOverlay* m_overlay;
    std::shared_ptr<Aircon> m_air;
    Label* m_lab = nullptr;
    TableView* m_tableGroup = nullptr;
    QStringList m_groupList;
};
