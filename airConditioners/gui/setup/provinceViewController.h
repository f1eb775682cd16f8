#pragma once

#include "kit/TableView.h"
#include "kit/ViewController.h"

#include "storage/LocationNode.h"

#include <memory>
#include <vector>

class Aircon;
class NavigationController;
class WaitOverlay;

// The first level of the place pickers: the countries, China first. Its mode decides the
// lower levels: the new-unit form takes the place by "cityInfo"; in cloud mode
// ("controlViewCloud") the place also becomes the focused unit's place on the cloud; in unit
// mode (setting) the lower levels set the given unit's place.
class provinceViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kCloudType = "controlViewCloud";
    // Posted by the city list when a city is chosen for the new-unit form: kCityIdKey and
    // kCityNameKey.
    static constexpr const char* kCityInfo = "cityInfo";
    static constexpr const char* kCityIdKey = "cityid";
    static constexpr const char* kCityNameKey = "cityname";

    explicit provinceViewController(WaitOverlay* overlay, QObject* parent = nullptr);

    void setSetting(bool setting) { m_setting = setting; }
    void setCloudType(const QString& type) { m_cloudType = type; }
    void setPAircon(std::shared_ptr<Aircon> unit) { m_pAircon = std::move(unit); }
    const std::vector<LocationNode>& rootNodes() const { return m_rootNodes; }
    TableView* tableView() const { return m_tableView; }
    void backview();

    // Pops to the screen right below the lowest province picker on the stack.
    static void popBelowPickers(NavigationController* navigation);

    int numberOfSectionsInTableView(TableView*) override { return 1; }
    int numberOfRowsInSection(TableView*, int) override { return int(m_rootNodes.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    WaitOverlay* m_overlay;
    bool m_setting = false;
    QString m_cloudType;
    std::shared_ptr<Aircon> m_pAircon;
    std::vector<LocationNode> m_rootNodes;
    TableView* m_tableView = nullptr;
};
