#pragma once

#include "kit/TableView.h"
#include "kit/ViewController.h"

#include "storage/LocationNode.h"

#include <memory>
#include <vector>

class Aircon;
class WaitOverlay;

// A lower level of the place pickers in unit mode: tapping a place without children sets it
// as the unit's place on the cloud, behind the wait overlay; one with children opens the next level.
class AirCityViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    AirCityViewController(WaitOverlay* overlay, std::shared_ptr<Aircon> aircon, std::vector<LocationNode> locationNodes,
                          QObject* parent = nullptr);

    const std::vector<LocationNode>& nodes() const { return m_nodes; }
    TableView* tableView() const { return m_tableView; }
    void backview();
    void startModifyCity(TableView* tableView, const IndexPath& indexPath);

    int numberOfSectionsInTableView(TableView*) override { return int(m_nodes.size()); }
    int numberOfRowsInSection(TableView*, int) override { return 1; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 44; }
    double heightForHeaderInSection(TableView*, int section) override { return section == 0 ? 10 : 0.1; }
    double heightForFooterInSection(TableView*, int) override { return 0.1; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    WaitOverlay* m_overlay;
    std::shared_ptr<Aircon> m_aircon;
    std::vector<LocationNode> m_locationNodes;
    std::vector<LocationNode> m_nodes;
    TableView* m_tableView = nullptr;
};
