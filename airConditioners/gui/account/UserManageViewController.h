#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QPointer>
#include <QStringList>

class Button;
class Label;
class WaitOverlay;

// The account page: the account name, a tip to use the service's web site for changes, and
// one button. Each appearance refreshes the account details from the service on a worker
// thread behind the wait overlay. The button first offers to clear the page (which only
// empties it: nothing is sent or stored), then leads back.
class UserManageViewController : public ViewController,
                                 public TableViewDataSource,
                                 public TableViewDelegate,
                                 public AlertViewDelegate,
                                 public appShowIndicatorDelegate {
    Q_OBJECT
public:
    explicit UserManageViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~UserManageViewController() override;

    void backview();
    void cancelButton();
    unsigned answeredOperations() const override { return OnCancelClicked; }
    void onCancelClicked() override;

    QString nameStr() const { return m_nameStr; }
    // The state shared by every account page of the process.
    static QStringList rowTitles();
    static bool deleteOffered();
    TableView* userManageTableView() const { return m_userManageTableView; }
    Button* cancelBtn() const { return m_cancelBtn; }
    Label* tipLab() const { return m_tipLab; }

    int numberOfRowsInSection(TableView*, int) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void getUserInfo();
    void detailsLoaded(const QString& name, bool hasUser);
    // Reloads the table and makes it as tall as its rows: no empty band of the table's own
    // background stays under the name row, nor in place of it once the page is cleared.
    void reloadTable();

    static constexpr double kRowHeight = 50;

    QPointer<WaitOverlay> m_appOverlay;
    QString m_nameStr;
    unsigned long long m_changeObserver = 0;
    TableView* m_userManageTableView = nullptr;
    Button* m_cancelBtn = nullptr;
    Label* m_tipLab = nullptr;
};
