#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"

#include <QStringList>

#include <memory>

class Aircon;
class Button;
class WaitOverlay;

// The settings page of one bound unit: its name (opening the rename screen), for an air
// conditioner its type, its group (the group choice), its city (the pickers in unit mode), its
// MAC and the Delete button. A unit known to the cloud is unbound there; a unit of a group
// that exists only on this machine leaves its device table. After a deletion the page
// tells the unit list by "deleteAirConditionerName" and closes itself.
class AirConditionerEditorViewController : public ViewController,
                                           public AlertViewDelegate,
                                           public TableViewDataSource,
                                           public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kNoSessionGroupMessage = "没能正确连接到服务器，不能修改组信息";
    static constexpr const char* kNoSessionCityMessage = "没能正确连接到服务器，不能修改城市信息";
    static constexpr const char* kNoNameFallback = "诺沃物联网空调";
    static constexpr int kTypeRows = 6;

    explicit AirConditionerEditorViewController(WaitOverlay* overlay, QObject* parent = nullptr);

    void setAirConditioner(std::shared_ptr<Aircon> unit) { m_airConditioner = std::move(unit); }
    const std::shared_ptr<Aircon>& airConditioner() const { return m_airConditioner; }
    TableView* tableView() const { return m_tableView; }
    Button* deleteButton() const { return m_acEditorBtn; }
    bool isInPurifier() const { return m_isInPurifier; }
    bool isDesktopAC() const { return m_isDesktopAC; }
    const QStringList& titles() const { return m_titles; }
    // The sections of the page's rows by what they show.
    int groupSection() const { return isAirConditionerLayout() ? 2 : 1; }
    int citySection() const { return isAirConditionerLayout() ? 3 : 2; }
    int macSection() const { return isAirConditionerLayout() ? 4 : 3; }
    int deleteSection() const { return isAirConditionerLayout() ? 5 : 4; }

    void backview();
    void deleteButtonPressed();
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    int numberOfSectionsInTableView(TableView*) override;
    int numberOfRowsInSection(TableView*, int section) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 45; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    bool isAirConditionerLayout() const { return !m_isInPurifier && !m_isDesktopAC; }
    QString captionOf(int section) const;
    void push(ViewController* screen);
    void deleteConfirmed();
    void deleted(bool ok);

    WaitOverlay* m_overlay;
    std::shared_ptr<Aircon> m_airConditioner;
    TableView* m_tableView = nullptr;
    Button* m_acEditorBtn = nullptr;
    bool m_isInPurifier = false;
    bool m_isDesktopAC = false;
    QStringList m_titles;
};
