#pragma once

#include "shell/appShowIndicatorDelegate.h"

#include "kit/TableView.h"
#include "kit/ViewController.h"

#include "MessageCentreList.h"

#include <QPointer>

#include <vector>

class Button;
class Label;
class WaitOverlay;

// The message centre: the fault alarms of the user's units, then the account's information
// messages, each with an unread mark; a row opens its detail page, and messages (not alarms)
// are deleted in edit mode. The messages the service still holds for the user are fetched
// once per run of the app, at the first appearance of any message centre; every later
// appearance only reads the local store. A tab of the menu outside the Chinese interface
// (the English layout), pushed from the settings and the control screen otherwise.
class informationViewController : public ViewController,
                                  public TableViewDataSource,
                                  public TableViewDelegate,
                                  public appShowIndicatorDelegate {
    Q_OBJECT
public:
    // Posted by the fetch worker when it ended; every message centre reads the store again.
    static constexpr const char* kGetPushMsg = "GetPushMsg";
    static constexpr double kRowHeight = 75;
    static constexpr double kNavigationSpace = -10;
    static constexpr double kButtonFontSize = 13;
    // The menu's own tab bar covers this much of a tab's bottom.
    static constexpr double kTabBarHeight = 52;

    explicit informationViewController(WaitOverlay* overlay, QObject* parent = nullptr);
    ~informationViewController() override;

    // Set by the creator before the screen shows: the menu's tab (no back button, the table
    // clear of the menu's bar).
    Q_INVOKABLE void setIsEnglishtVersion(bool english) { m_isEnglishtVersion = english; }
    bool isEnglishtVersion() const { return m_isEnglishtVersion; }

    // Reads both lists from the local store (their keys; the rows on screen as they show),
    // hides the wait overlay and reloads the table.
    void UpdateData();
    // The fetch worker's body: asks the service for waiting messages, then posts kGetPushMsg
    // with the screen that started it as object. It touches no screen: that may be gone.
    static void getPushMsgFromServer(const void* startedBy);
    // The Edit and Finish buttons.
    void edit();
    // Finish (the overlay's own cancel is never asked for: the screen answers onCancelClicked).
    void cancel() override;
    void backview();
    // The wait overlay's cancel: the stored lists at once; the fetch goes on.
    void onCancelClicked() override;
    unsigned answeredOperations() const override { return OnCancelClicked; }

    MessageCentreList& messageList() { return m_list; }
    TableView* MSGTableView() const { return m_table; }
    Button* editButton() const;

    // The fetch runs once per run of the app; tests start each case from a fresh run.
    static void forgetServerFetchForTests();

    // ---- Table.
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void commitEditingStyle(TableView* tableView, TableViewCellEditingStyle style, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutTable();
    // A row read since the refresh had gone from the store: one refresh on a later turn of the
    // event loop, skipped when another refresh came first.
    void refreshForRowsGone();
    // A row's cell with its title, text, time, unread mark, arrow and bottom line.
    TableViewCell* makeCell();
    // The controller whose navigation item shows the bar: the menu for the tab, else the screen.
    ViewController* barOwner();
    void putRightButton(Button* button);
    Button* makeBarButton(const char* titleKey, const char* name, void (informationViewController::*action)());
    QWidget* overlayView();

    QPointer<WaitOverlay> m_overlay;
    TableView* m_table = nullptr;
    QPointer<Button> m_editButton;
    MessageCentreList m_list;
    // Counts the refreshes: a refresh asked for an older list is not made.
    unsigned m_refreshes = 0;
    bool m_refreshAsked = false;
    bool m_isEnglishtVersion = false;
};
