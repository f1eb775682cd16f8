#pragma once

#include "kit/TableView.h"
#include "kit/ViewController.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class Aircon;
class WaitOverlay;

// The choice of the air conditioners whose electricity use the energy screens show: every
// air conditioner of every group (purifiers and desktop units left out), a tick on the chosen
// ones; a tap toggles a unit. Going back confirms: the choice is announced as
// kEnergyGroupSelect with the chosen units' MACs, in list order, as kDevicesKey and kMacsKey
// (each joined by ","; empty when nothing is chosen).
class selectAirEnergViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kEnergyGroupSelect = "energyGroupSelect";
    static constexpr const char* kDevicesKey = "device";
    static constexpr const char* kMacsKey = "mac";

    explicit selectAirEnergViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    void setInitSelectMac(const std::vector<std::string>& macs) { m_initSelectMac = macs; }
    void getGroupDevice();
    void backBtnCLick();

    const std::vector<std::shared_ptr<Aircon>>& deviceAy() const { return m_deviceAy; }
    const std::vector<std::string>& macAy() const { return m_macAy; }
    // "1" for a chosen unit, "0" for the others, index for index.
    std::vector<std::string> selectDeviceAy() const;
    TableView* table() const { return m_table; }
    // The picture of a unit's form.
    static QString iconOfKind(const std::string& kind);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 44; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QPointer<WaitOverlay> m_appOverlay;
    std::vector<std::string> m_initSelectMac;
    std::vector<std::shared_ptr<Aircon>> m_deviceAy;
    std::vector<std::string> m_macAy;
    std::vector<bool> m_chosen;
    TableView* m_table = nullptr;
};
