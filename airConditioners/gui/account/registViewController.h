#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QPointer>

#include <memory>
#include <string>

class Button;
class Label;
class User;
class View;
class WaitOverlay;

// The registration screen: a new household account from a name and a password typed twice,
// with the terms of use accepted. The entries are checked in a fixed order; the account is
// registered on a worker thread, stored as the last user, and then the unit manager starts
// and the new account logs in, up to the main menu on "InitFinished".
class registViewController : public ViewController,
                             public TextFieldDelegate,
                             public TableViewDataSource,
                             public TableViewDelegate,
                             public AlertViewDelegate,
                             public appShowIndicatorDelegate {
    Q_OBJECT
public:
    static constexpr int kMasterInvalidAlertTag = 1000;
    static constexpr int kRegisterButtonTag = 1;
    static constexpr int kBackButtonTag = 0;
    // The pause before the request, in which a cancel still stops it.
    static constexpr int kPauseBeforeRequestMs = 1000;

    explicit registViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~registViewController() override;

    void setCopiedLoginUserName(const QString& name) { m_copiedLoginUserName = name; }

    void clickButton(Button* sender);
    void checkBook();
    void showClause();
    void hideKeyboard();
    void backgroundTap();
    void regist();
    void loginInitData();
    unsigned answeredOperations() const override { return Cancel; }
    void cancel() override;

    bool selectLook() const { return m_selectLook; }
    bool registStatus() const { return m_registStatus; }
    bool cancelStatus() const { return m_cancelStatus; }
    TextField* userName() const { return m_userName; }
    TextField* userPwd() const { return m_userPwd; }
    TextField* userRePwd() const { return m_userRePwd; }
    View* waitView() const { return m_waitView; }

    bool textFieldShouldBeginEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;
    int numberOfRowsInSection(TableView*, int) override { return 3; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView*, const IndexPath&) override { return 40; }
    double heightForHeaderInSection(TableView*, int) override { return 1; }
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void layOutTermsRow();
    void layOutLogonRow();
    void registUser();
    void registUserToSever(std::shared_ptr<User> user);
    class LoginDelegate;
    void registrationReturned(std::shared_ptr<User> user, int result);
    void removeWaitView();
    void startLoginRoad();
    void startUnitManager();
    void loginhideIndicator();

    QPointer<WaitOverlay> m_appOverlay;
    TextField* m_userName = nullptr;
    TextField* m_userPwd = nullptr;
    TextField* m_userRePwd = nullptr;
    bool m_selectLook = false;
    bool m_registStatus = false;
    bool m_cancelStatus = true;
    bool m_requestOut = false;  // the registration has reached the service: no cancel undoes it
    QPointer<View> m_waitView;  // owned here while it is off the overlay
    std::string m_useNameString;
    std::string m_PassWordString;
    QString m_copiedLoginUserName;
    double m_txtFieldX = 0;
    unsigned long long m_initObserver = 0;
    std::shared_ptr<LoginDelegate> m_loginDelegate;

    TableView* m_loginTableView = nullptr;
    Button* m_registBtn = nullptr;
    Button* m_logonBtn = nullptr;
    Label* m_logontip = nullptr;
    Label* m_lookedbook = nullptr;
    Button* m_lookBook = nullptr;
    Button* m_showBook = nullptr;
    View* m_registerBtnView = nullptr;
};
