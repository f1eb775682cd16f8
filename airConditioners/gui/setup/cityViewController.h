#pragma once

#include "kit/TableView.h"
#include "kit/ViewController.h"

#include "storage/LocationNode.h"

#include <vector>

class WaitOverlay;

// A lower level of the place pickers in form and cloud modes: a place with children opens
// the next level, a place without is ticked and confirmed with OK.
class cityViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    cityViewController(WaitOverlay* overlay, QString controlType, std::vector<LocationNode> locationNodes,
                       QObject* parent = nullptr);

    const std::vector<LocationNode>& nodes() const { return m_nodes; }
    int selectRow() const { return m_selectRow; }
    TableView* tableView() const { return m_tableView; }
    void backview();
    void showOKButton(bool show);
    void OK();

    int numberOfSectionsInTableView(TableView*) override { return 1; }
    int numberOfRowsInSection(TableView*, int) override { return int(m_nodes.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void changeCloudPlace(const LocationNode& node);

    WaitOverlay* m_overlay;
    QString m_controlType;
    std::vector<LocationNode> m_locationNodes;
    std::vector<LocationNode> m_nodes;
    int m_selectRow = -1;
    TableView* m_tableView = nullptr;
};
