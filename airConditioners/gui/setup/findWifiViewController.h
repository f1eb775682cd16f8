#pragma once

#include "APInfo.h"

#include "kit/TableView.h"
#include "kit/ViewController.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QPointer>

#include <memory>
#include <vector>

class ADHocCtrler;
#include "shell/BQAlertView.h"
class BQProcessingView;
class WaitOverlay;

// First step of provisioning: with the machine joined to the new unit's access point, asks
// the unit's module (through a new controller each time the screen appears) for the networks
// it sees and lists them strongest first, for the user to pick the home network. The unit
// manager's monitoring is paused from here on and resumed when the user leaves.
class findWifiViewController : public ViewController,
                               public TableViewDataSource,
                               public TableViewDelegate,
                               public appShowIndicatorDelegate {
    Q_OBJECT
public:
    static constexpr int kSearchingAlertTag = 2;
    static constexpr int kNotFoundAlertTag = 4000;

    explicit findWifiViewController(WaitOverlay* overlay, QObject* parent = nullptr);
    ~findWifiViewController() override;

    void setChooseForZacOrPur(int kind) { m_kind = kind; }
    int chooseForZacOrPur() const { return m_kind; }
    const std::vector<APInfo>& apArray() const { return m_apArray; }
    TableView* tableView() const { return m_tableView; }
    BQAlertView* searchingAlert() const { return m_targetAlertView; }
    const std::shared_ptr<ADHocCtrler>& ADH() const { return m_ADH; }

    void searchADWiFiInfoThread();
    void searchADWiFiInfo();
    void backview();
    static void changeToWIFI();
    void onCancelClicked() override;
    unsigned answeredOperations() const override { return OnCancelClicked; }

    int numberOfSectionsInTableView(TableView*) override { return 1; }
    int numberOfRowsInSection(TableView*, int) override { return int(m_apArray.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView*, int section) override;
    double heightForHeaderInSection(TableView*, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    QString headerText() const;
    void FinishLoadData(bool found);
    void showNotFoundAlert();
    void stopObserving();

    WaitOverlay* m_overlay;
    int m_kind = 0;
    std::vector<APInfo> m_apArray;
    std::shared_ptr<ADHocCtrler> m_ADH;
    QPointer<BQAlertView> m_targetAlertView;
    QPointer<BQProcessingView> m_processingView;
    QSizeF m_headerSize;
    bool m_viewPoped = false;
    TableView* m_tableView = nullptr;
};
