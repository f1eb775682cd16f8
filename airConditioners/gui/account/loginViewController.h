#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class Button;
class ImageView;
class Label;
class SwipeGestureRecognizer;
class TextButton;
class WaitOverlay;

// The login screen, root of the app's navigation stack: the form with remembered users, the
// drop-down and suggestions of recent names, remember-password and auto-login; and the login
// road from it: the server login with the home-network search running beside it, the local
// login when the service cannot be reached, the demo login by an upward swipe, a cancel for
// each stage, and the hand-over to the main menu on "InitFinished".
class loginViewController : public ViewController,
                            public TextFieldDelegate,
                            public TableViewDataSource,
                            public TableViewDelegate,
                            public AlertViewDelegate,
                            public appShowIndicatorDelegate {
    Q_OBJECT
public:
    static constexpr int kPopUpTableTag = 1009;
    static constexpr int kNameFieldTag = 100;
    static constexpr int kPasswordFieldTag = 101;
    static constexpr const char* kNameHistoryFile = "UserNameData.txt";
    // The notice that passwords cannot be remembered on this desktop (no credential store).
    static constexpr const char* kPasswordsNotKeptKey = "passwordsNotKeptNotice";
    static constexpr int kPasswordsNotKeptTag = 1010;
    // From the form's appearing until the web library is opened ahead on a worker.
    static constexpr std::chrono::milliseconds kWebLibraryAhead{500};

    explicit loginViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);
    ~loginViewController() override;

    // ---- Called by other screens.
    void modifyNameText(const QString& text);
    QStringList possibleAutoCompleteSuggestionsForString(const QString& text) const;
    QStringList popupTableViewDataSource() const;

    // ---- Actions of the form.
    void registerOnNorvoZEK();
    void userHelpBtnAction();
    void forgetPwd();
    void FindbackPwd();
    void remeberBtnClick();
    void autoLoginClicked();
    void backgroundTap();
    void bgButtonAction();
    void showLoginedUserName();
    void hideKeyboard();

    // ---- The login road.
    void loginNorvoAicon();
    void AutoLogin(const std::string& name, const std::string& passwordForm);
    void oneFingerSwipeUp(SwipeGestureRecognizer* recognizer);
    void requestDataDidFinish(int result);
    void requestDataError(int code, const std::string& description);
    void loginInitData();
    unsigned answeredOperations() const override { return OnCancelClicked; }
    void onCancelClicked() override;

    // ---- State, for the shell and for tests.
    TextField* userName();
    TextField* userPwd();
    bool isRemember() const { return m_isRemember; }
    bool bAutoLogin() const { return m_bAutoLogin; }
    bool virtualAirFigure() const { return m_virtualAirFigure; }
    int loginStatusMachine() const { return m_loginStatusMachine; }
    bool isFormRaised() const;
    TableView* popUpTableView() const { return m_popUpTableView; }
    int didSelectIndexInPopupTable() const { return m_didSelectIndexInPopupTable; }
    bool isArrowDown() const { return m_isArrowDown; }
    Button* dropDownBtn() const { return m_dropDownBtn; }

    // TextFieldDelegate
    bool textFieldShouldBeginEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;
    // TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    // AlertViewDelegate
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    class LoginDelegate;

    void configLogonView();
    void setCheckBox(Button* box, bool ticked);
    void raiseForm();
    void lowerForm();
    std::string getLastLoginUserName() const;
    void updateInfomationWithUserName(const QString& name);
    // The name field shows the last user with what is remembered of it; an empty form for none.
    void showLastUser(const QString& last);
    void setupPopupTableView();
    void updateRememberAndAutoLoginStatusForUser(const std::string& name);
    // Says once, when the user asks for a remembered password, that no credential store
    // answers and so passwords, offline and automatic logins cannot be kept.
    void tellOnceIfPasswordsCannotBeKept();
    void commonStartOfRoad();
    void replaceLocalLoginAlertView();
    void startSearchAircon();
    void loginSearchAirConThread();
    void resetLoginView();
    void loginhideIndicator();
    void startDemoUnits();
    std::vector<std::string> historyNames() const;

    QPointer<WaitOverlay> m_appOverlay;
    std::shared_ptr<LoginDelegate> m_loginDelegate;
    unsigned long long m_initObserver = 0;

    TextField* m_userName = nullptr;
    TextField* m_userPwd = nullptr;
    bool m_isRemember = false;
    bool m_bAutoLogin = false;
    bool m_virtualAirFigure = false;
    int m_loginStatusMachine = 0;
    bool m_loginMoveToMain = false;
    double m_txtFieldX = 0;
    double m_captionPointSize = 0;
    QPointer<TableView> m_popUpTableView;
    QStringList m_popUpDataSource;
    int m_didSelectIndexInPopupTable = -1;
    Button* m_dropDownBtn = nullptr;
    bool m_isArrowDown = true;
    bool m_isShouldShowDropBtn = false;
    std::vector<std::string> m_userInfoAry;
    // The registration screen was opened from this form while this user was the last one: a
    // return without a registration finds the form as the user left it.
    bool m_passwordsNoticeGiven = false;
    bool m_credentialStoreAsked = false;
    bool m_registrationOpened = false;
    std::string m_lastUserAtRegistration;

    View* m_containerView = nullptr;
    TableView* m_loginTableView = nullptr;
    Button* m_loginButton = nullptr;
    Button* m_registBtn = nullptr;
    Label* m_tipsForRegistLabel = nullptr;
    Button* m_useForHelpButton = nullptr;
    Button* m_forgetPwdButton = nullptr;
    Button* m_remeberPasswordCheck = nullptr;
    Button* m_autoBtn = nullptr;
    TextButton* m_remeberBtn = nullptr;
    TextButton* m_autoLoginBtn = nullptr;
    ImageView* m_tabBarImageView = nullptr;
    View* m_containBtnView = nullptr;
    QWidget* m_accessoryBar = nullptr;
};
