/*
 * Runs the login form: it builds the screen, fills it from the remembered users, moves it out of
 * the keyboard's way and carries a login through to the main menu. A tap on the login button, an
 * automatic login and an upward swipe for the demo each end in User::UsrLogin with one shared
 * LoginDelegate, whose answers come back to requestDataDidFinish or requestDataError. An accepted
 * login starts the unit search on a worker; the kInitFinished notification then leads through
 * loginInitData to the main menu. m_virtualAirFigure picks the demo route, while
 * m_loginStatusMachine and the hand-over's cancel flag decide what a cancel stops. viewDidLoad has
 * to run before the methods that move or fill the views.
 */
#include "loginViewController.h"

#include "AccountUi.h"
#include "shell/WorkerHandOff.h"
#include "LoginRoadHandOver.h"
#include "registViewController.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/Screen.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/TapGestureRecognizer.h"
#include "kit/TableViewCell.h"
#include "shell/CustomiseTableviewCell.h"
#include "shell/TextButton.h"
#include "shell/WaitOverlay.h"

#include "basic/AirconMng.h"
#include "network/CurlLibrary.h"
#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "storage/CredentialStore.h"
#include "storage/UserTable.h"
#include "util/AppPaths.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"
#include "util/StringAdditions.h"

#include <QFontMetricsF>

#include <fstream>
#include <sstream>
#include <utility>

namespace {

// The form is raised for the keyboard: one flag for the process.
bool g_formRaised = false;

// Upward shifts for the keyboard, in pairs for ordinary and tall screens: the first pair moves the
// entry table, the second the boxes, their labels and the login button. raiseForm subtracts and
// lowerForm adds the same values, so a change here keeps the two in step.
constexpr double kFormLift = 60;
constexpr double kFormLiftTall = 0;
constexpr double kViewsLift = 135;
constexpr double kViewsLiftTall = 50;
// Rows of the form below the entry table. Raised for the keyboard (50 pt on a tall screen) the
// boxes must still clear the password row, which ends at 258.
constexpr double kCheckBoxY = 316;
// A label is 32 high and its box 24, so starting the label 4 higher puts both centres on one line:
// 312 + 16 and 316 + 12 are both 328.
constexpr double kCheckLabelY = kCheckBoxY - 4;
constexpr double kLoginButtonY = 364;
// The form's rows: name, a gap, password, a gap.
constexpr double kEntryRowHeight = 44;
// Two entries and two gaps make 2 * 44 + 2 * 20 = 128, the table height set in viewDidLoad. With
// the table's top at 150 the password row runs from 214 to 258. Changing either height means
// changing that frame and the rows below it too.
constexpr double kRowGap = 20;
constexpr int kDropDownShown = 3;  // names of the drop-down and of the suggestions
constexpr double kHelpButtonWidth = 100;
// The entries: at most this wide, and never past the end of their row.
constexpr double kRowWidth = 300;
constexpr double kEntryRightInset = 8;
constexpr double kCaptionGap = 8;
constexpr double kCaptionMaxWidth = 100;
constexpr double kCaptionPointSize = 18;
// The register button keeps its title clear of its rounded ends.
constexpr double kRegisterTitleInset = 6;
constexpr const char* kTicked = "select.png";
constexpr const char* kEmptyBox = "ti_bg.png";
// Both paths begin with a slash because userHelpBtnAction appends them directly to the cloud base
// address.
constexpr const char* kHelpChinese = "/public/air/help_cn.pdf";
constexpr const char* kHelpOther = "/public/air/help_en.pdf";

// Measures with the same system font the caption labels use, so the width can be known before a
// label exists.
double textWidth(const QString& text, double pointSize)
{
    return QFontMetricsF(Fonts::systemFont(pointSize)).horizontalAdvance(text);
}

}  // namespace

// The login's answers reach the screen while it exists.
class loginViewController::LoginDelegate final : public userLoginDelegate {
public:
    explicit LoginDelegate(loginViewController* screen) : m_screen(screen) {}
    void requestDataDidFinish(int result) override
    {
        if (m_screen)
            m_screen->requestDataDidFinish(result);
    }
    void requestDataError(int code, const std::string& description) override
    {
        if (m_screen)
            m_screen->requestDataError(code, description);
    }

private:
    // The delegate is held by a shared pointer and handed to the login call, so it may outlive the
    // screen. The QPointer turns null when the screen is destroyed, and an answer that arrives
    // later is dropped.
    QPointer<loginViewController> m_screen;
};

// One delegate serves the typed, the automatic and the demo login. An answer therefore doesn't say
// which kind of login it belongs to; m_virtualAirFigure tells the demo apart.
loginViewController::loginViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay), m_loginDelegate(std::make_shared<LoginDelegate>(this))
{
    setObjectName("loginViewController");
}

loginViewController::~loginViewController()
{
    // Covers a screen destroyed while its kInitFinished observer is still registered, that is,
    // without viewWillDisappear having removed it.
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

// Built on the first call, together with the drop-down button inside it. Code that touches
// m_dropDownBtn relies on this having run, which is why some methods call userName() and ignore
// the result. The frame is provisional: cellForRowAtIndexPath sets the real one.
TextField* loginViewController::userName()
{
    if (!m_userName) {
        m_userName = AccountUi::makeEntry(QRectF(0, 0, 160, 25), 17, "userName");
        m_userName->setTag(kNameFieldTag);
        m_userName->setDelegate(this);
        m_dropDownBtn = new Button(QRectF(135, 0, 25, 25), m_userName);
        m_dropDownBtn->setObjectName("dropDownBtn");
        m_dropDownBtn->setImage(Image::named("arrow_list"));
        m_dropDownBtn->addTarget(Control::TouchUpInside, [this](Control*) { showLoginedUserName(); });
    }
    return m_userName;
}

TextField* loginViewController::userPwd()
{
    // Also built on first use, so the password can be filled in or cleared before the table has
    // asked for its cells.
    if (!m_userPwd) {
        m_userPwd = AccountUi::makeEntry(QRectF(0, 0, 160, 25), 17, "userPwd");
        m_userPwd->setTag(kPasswordFieldTag);
        m_userPwd->setSecureTextEntry(true);
        m_userPwd->setDelegate(this);
    }
    return m_userPwd;
}

bool loginViewController::isFormRaised() const { return g_formRaised; }

void loginViewController::modifyNameText(const QString& text) { userName()->setText(text); }

// ---------------------------------------------------------------- loading and appearance

void loginViewController::viewDidLoad()
{
    // A form just built is not raised, whatever an earlier login screen left in the flag.
    g_formRaised = false;
    // A long caption shrinks rather than squeezing the field beside it, and the other caption
    // with it: the two rows read at one size.
    const double captions = std::max(textWidth(AccountUi::text("user"), kCaptionPointSize),
                                     textWidth(AccountUi::text("pwd"), kCaptionPointSize));
    // The wider caption sets the column, up to 100, and the font shrinks in proportion. Widths of
    // 80 and 125 at 18 points give a column of 100 and a size of 18 * 100 / 125 = 14.4; widths of
    // 60 and 80 give a column of 80 and leave the size at 18. Both values must be set before
    // reloadData, since the cells read them.
    m_txtFieldX = std::min(kCaptionMaxWidth, captions);
    m_captionPointSize = kCaptionPointSize * m_txtFieldX / captions;
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(AccountUi::text("logon"));
    navigationItem()->setHidesBackButton(true);
    // -1 means that no row of the drop-down carries the tick.
    m_didSelectIndexInPopupTable = -1;

    View* root = view();
    auto* background = new ImageView(Image::named("main_2_bg.png"), root);
    background->setObjectName("loginBackground");
    background->setFrame(root->bounds());
    // The form stays under the main menu for the whole session, hidden: its large pictures are
    // decoded again only if a logout brings it back.
    background->setHoldsImageOnlyWhileShown(true);

    m_containerView = new View(root->bounds(), root);
    m_containerView->setObjectName("containerView");
    // Under everything of the form: a tap on the page around the form ends the editing.
    auto* pageAround = new View(m_containerView->bounds(), m_containerView);
    pageAround->setObjectName("pageAroundTheForm");
    pageAround->addGestureRecognizer(new TapGestureRecognizer([this](GestureRecognizer*) { bgButtonAction(); }));
    auto* logo = new ImageView(Image::named("login_logo"), m_containerView);
    logo->setObjectName("loginLogo");
    logo->setFrame(QRectF(85, 40, 150, 80));
    logo->setHoldsImageOnlyWhileShown(true);

    m_loginTableView = new TableView(QRectF(10, 150, 300, 128), TableView::Style::Plain, m_containerView);
    m_loginTableView->setObjectName("loginTableView");
    m_loginTableView->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_loginTableView->setDataSource(this);
    m_loginTableView->setDelegate(this);

    m_remeberPasswordCheck = new Button(QRectF(30, kCheckBoxY, 24, 24), m_containerView);
    m_remeberPasswordCheck->setObjectName("remeberPasswordCheck");
    m_remeberPasswordCheck->addTarget(Control::TouchUpInside, [this](Control*) { remeberBtnClick(); });
    // The x of 0 is a placeholder: configLogonView places this box once the width of its label is
    // known.
    m_autoBtn = new Button(QRectF(0, kCheckBoxY, 24, 24), m_containerView);
    m_autoBtn->setObjectName("autoBtn");
    m_autoBtn->addTarget(Control::TouchUpInside, [this](Control*) { autoLoginClicked(); });

    m_loginButton = new Button(QRectF(30, kLoginButtonY, 260, 44), m_containerView);
    m_loginButton->setObjectName("loginButton");
    m_loginButton->addTarget(Control::TouchUpInside, [this](Control*) { loginNorvoAicon(); });

    // The panel hangs from the bottom edge of the page, so its place follows the screen height,
    // while the form above it has fixed positions. It belongs to the root and not to the
    // container.
    m_containBtnView = new View(QRectF(0, root->bounds().height() - 110, 320, 110), root);
    m_containBtnView->setObjectName("containBtnView");
    m_tabBarImageView = new ImageView(Image::named("login_bottom_bg"), m_containBtnView);
    m_tabBarImageView->setObjectName("tabBarImageView");
    m_tabBarImageView->setFrame(m_containBtnView->bounds());
    m_tabBarImageView->setHoldsImageOnlyWhileShown(true);
    m_tipsForRegistLabel = new Label(QRectF(20, 12, 180, 34), m_containBtnView);
    m_tipsForRegistLabel->setObjectName("tipsForRegistLabel");
    m_tipsForRegistLabel->setNumberOfLines(2);
    m_tipsForRegistLabel->setFont(Fonts::systemFont(13));
    m_tipsForRegistLabel->setTextColor(AccountUi::grey(200));
    m_registBtn = new Button(QRectF(200, 12, 100, 34), m_containBtnView);
    m_registBtn->setObjectName("registBtn");
    m_registBtn->addTarget(Control::TouchUpInside, [this](Control*) { registerOnNorvoZEK(); });
    // The help title is one short word in every language; the forgotten-password question
    // takes the rest of the row.
    m_useForHelpButton = new Button(QRectF(20, 62, kHelpButtonWidth, 30), m_containBtnView);
    m_useForHelpButton->setObjectName("useForHelpButton");
    m_useForHelpButton->addTarget(Control::TouchUpInside, [this](Control*) { userHelpBtnAction(); });
    m_forgetPwdButton = new Button(QRectF(20 + kHelpButtonWidth, 62, 280 - kHelpButtonWidth, 30), m_containBtnView);
    m_forgetPwdButton->setObjectName("pressHere");
    m_forgetPwdButton->addTarget(Control::TouchUpInside, [this](Control*) { forgetPwd(); });

    // Needs the buttons made above and creates the two box labels that raiseForm and lowerForm
    // move, so it has to come before any editing can start.
    configLogonView();

    m_accessoryBar = AccountUi::keyboardAccessoryBar([this] { hideKeyboard(); });
    View::addSubview(root, m_accessoryBar);
    // The bar takes the lowest 40 points, which is 70 to 110 within the 110-high panel. It cuts
    // into the help row at 62 to 92 but stays clear of the register button at 12 to 46.
    View::setFrameOf(m_accessoryBar, QRectF(0, root->bounds().height() - 40, 320, 40));
    View::setViewHidden(m_accessoryBar, true);
    m_loginTableView->reloadData();
}

void loginViewController::configLogonView()
{
    for (unsigned state : {Control::Normal, Control::Highlighted})
        m_loginButton->setTitle(AccountUi::text("LOGON"), state);
    m_loginButton->setTitleColor(Qt::white);
    m_loginButton->setBackgroundImage(Image::named("button_login_bg2.png").stretchable(20, 20));
    m_registBtn->setTitle(AccountUi::text("register"));
    m_registBtn->setTitleColor(Qt::white);
    m_registBtn->setTitleEdgeInsets(QMarginsF(kRegisterTitleInset, 0, kRegisterTitleInset, 0));
    m_registBtn->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_registBtn->setBackgroundImage(Image::named("button_login_bg2.png").stretchable(20, 20));
    m_tipsForRegistLabel->setText(AccountUi::text("tipsForRegist"));
    for (unsigned state : {Control::Normal, Control::Highlighted})
        m_useForHelpButton->setTitle(AccountUi::text("instructions"), state);
    m_useForHelpButton->setTitleColor(AccountUi::grey(200));
    m_forgetPwdButton->setTitle(AccountUi::text("forgetPassword"));
    m_forgetPwdButton->setTitleColor(AccountUi::grey(200));
    setCheckBox(m_remeberPasswordCheck, false);
    setCheckBox(m_autoBtn, false);

    // The two box labels: bold titles of up to two lines.
    const bool french = QString::fromStdString(StringAdditions::currentLanguage()) == "fr";
    m_remeberBtn = new TextButton(QRectF(56, kCheckLabelY, 110, 32), m_containerView);
    m_remeberBtn->setObjectName("remeberBtn");
    m_remeberBtn->setTitle(AccountUi::text("rempwd"), QSizeF(french ? 90 : 110, 32));
    // Setting the frame after the title fixes the right edge at 56 + 110 = 166, from which the
    // automatic-login label is measured below.
    m_remeberBtn->setFrame(QRectF(56, kCheckLabelY, 110, 32));
    m_remeberBtn->titleText()->setTextColor(AccountUi::grey(118));
    m_remeberBtn->addTarget(Control::TouchUpInside, [this](Control*) { remeberBtnClick(); });
    const double right = View::frameOf(m_loginButton).right();
    // The automatic-login label fills what is left up to the login button's right edge: 290 - 166
    // - 20 = 104, so it starts at 186 and its box at 186 - 28 = 158. In French the width drops to
    // 54, which moves the label to 236 and the box to 208.
    double width = right - m_remeberBtn->frame().right() - 20;
    if (french)
        width -= 50;
    m_autoLoginBtn = new TextButton(QRectF(right - width, kCheckLabelY, width, 32), m_containerView);
    m_autoLoginBtn->setObjectName("autoLoginBtn");
    m_autoLoginBtn->setTitle(AccountUi::text("autologon"), QSizeF(width, 32));
    m_autoLoginBtn->setFrame(QRectF(right - width, kCheckLabelY, width, 32));
    m_autoLoginBtn->titleText()->setTextColor(AccountUi::grey(118));
    m_autoLoginBtn->addTarget(Control::TouchUpInside, [this](Control*) { autoLoginClicked(); });
    m_autoBtn->setFrame(QRectF(right - width - 4 - 24, kCheckBoxY, 24, 24));
}

// Changes the look of a box and nothing else. The state lives in m_isRemember and m_bAutoLogin, so
// a caller has to set the flag and the box together or the login will use a value the user doesn't
// see.
void loginViewController::setCheckBox(Button* box, bool ticked)
{
    box->setImage(Image::named(ticked ? kTicked : kEmptyBox), Control::Normal);
    box->setSelected(ticked);
}

void loginViewController::viewWillAppear(bool)
{
    // Read before anything is filled in, because it is compared with the name noted when
    // registration was opened. A different name means the last user has changed meanwhile, so the
    // form is filled for that user. The flag is cleared by this one read and affects a single
    // return.
    const std::string lastUser = getLastLoginUserName();
    // Back from the registration screen with no new account, the form stays as it was typed.
    const bool backWithoutRegistration = std::exchange(m_registrationOpened, false) && lastUser == m_lastUserAtRegistration;
    if (!backWithoutRegistration)
        showLastUser(QString::fromStdString(lastUser));
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    // Every return to the login screen empties the unit manager.
    if (AirconMng* manager = AppState::shared().pAirconMng())
        manager->clearData();
    // Registered once per appearance; viewWillDisappear resets the id to zero so that the next
    // appearance registers again. The handler moves the work to the main queue, and the screen may
    // be gone by the time it runs there, hence the check of the weak pointer inside the queued
    // block.
    if (!m_initObserver) {
        QPointer<loginViewController> self(this);
        m_initObserver = NotificationCenter::defaultCenter().addObserver(AirconMng::kInitFinished, this, [self](const Notification&) {
            MainQueue::async([self] {
                if (self)
                    self->loginInitData();
            });
        });
    }
    // m_isArrowDown being true means the list is closed, which matches the freshly built, hidden
    // list. The set-up comes after showLastUser because it looks up the name now in the field to
    // place the tick.
    m_isArrowDown = true;
    setupPopupTableView();
}

// With a name, the stored record decides the password and the remember box, while m_bAutoLogin
// keeps its value. With no name, the fields, both flags and both boxes are emptied so nothing of
// the previous user remains.
void loginViewController::showLastUser(const QString& last)
{
    userName()->setText(last);
    if (!last.isEmpty()) {
        updateInfomationWithUserName(last);
        return;
    }
    userName()->clear();
    userPwd()->clear();
    m_isRemember = false;
    m_bAutoLogin = false;
    setCheckBox(m_remeberPasswordCheck, false);
    setCheckBox(m_autoBtn, false);
}

void loginViewController::viewDidAppear(bool)
{
    m_virtualAirFigure = false;
    AppState::shared().setVirtualAiron(false);
    View* root = view();
    bool attached = false;
    for (GestureRecognizer* recognizer : root->gestureRecognizers())
        attached = attached || qobject_cast<SwipeGestureRecognizer*>(recognizer);
    // The view outlives a single appearance, so without this check each return to the screen would
    // add another recognizer and one swipe would start the demo login several times.
    if (!attached) {
        auto* swipe = new SwipeGestureRecognizer([this](GestureRecognizer* g) {
            oneFingerSwipeUp(static_cast<SwipeGestureRecognizer*>(g));
        });
        swipe->setObjectName("demoSwipe");
        swipe->setDirection(SwipeGestureRecognizer::Up);
        root->addGestureRecognizer(swipe);
    }

    // This runs at every appearance, so returning here logs in again as long as the table still
    // gives an automatic-login user whose name equals the one in the field. A row for a different
    // name is ignored and the form waits for the user.
    const auto row = UserTable::getAutoLogonUserInfo();
    if (row && QString::fromStdString(row->usrName()) == userName()->text()) {
        Log::info("Auto Login With Username : %s", row->usrName().c_str());
        m_bAutoLogin = true;
        m_isRemember = true;
        setCheckBox(m_autoBtn, true);
        setCheckBox(m_remeberPasswordCheck, true);
        // The field gets the decoded password, while AutoLogin is handed the stored form. The two
        // must not be swapped, because AutoLogin passes false where a typed login passes true.
        userPwd()->setText(QString::fromStdString(User::decodePwd(row->usrPwd())));
        AutoLogin(row->usrName(), row->usrPwd());
        return;
    }
    // The login tap's turn then finds the web library open. A little later, so that the opening
    // does not compete with the form's first paint.
    MainQueue::after(kWebLibraryAhead, [] { CurlLibrary::loadAhead(); });
}

void loginViewController::viewWillDisappear(bool)
{
    // While another screen covers this one, kInitFinished is not heard here, so a search that
    // finishes then cannot open the main menu from the login form.
    if (m_initObserver) {
        NotificationCenter::defaultCenter().removeObserver(m_initObserver);
        m_initObserver = 0;
    }
}

// ---------------------------------------------------------------- remembered users

std::string loginViewController::getLastLoginUserName() const
{
    // The demo account is left out so that a demo run doesn't put its name in the form. Empty rows
    // are skipped, and of the remaining rows the last one wins; with none left the result is an
    // empty string.
    const std::string demo = Settings::shared().demoAccountName();
    std::string last;
    for (const auto& row : UserTable::getLastLoginUser())
        if (!row.empty() && row.front() != demo)
            last = row.front();
    return last;
}

// In the record, index 1 is the password and index 2 the remember flag, set when it is "1". The
// password is shown when the flag is set and cleared otherwise. A record with fewer than three
// values returns early and leaves the password field, the flags and the boxes as they were.
void loginViewController::updateInfomationWithUserName(const QString& name)
{
    m_userInfoAry = UserTable::getUserInfobyName(name.toStdString());
    if (m_userInfoAry.size() < 3)
        return;
    m_isRemember = m_userInfoAry[2] == "1";
    userPwd()->setText(m_isRemember ? QString::fromStdString(m_userInfoAry[1]) : QString());
    setCheckBox(m_remeberPasswordCheck, m_isRemember);
    setCheckBox(m_autoBtn, m_bAutoLogin);
}

std::vector<std::string> loginViewController::historyNames() const
{
    std::ifstream in(AppPaths::documentPath(kNameHistoryFile), std::ios::binary);
    if (!in)
        return {};
    std::stringstream contents;
    contents << in.rdbuf();
    std::vector<std::string> names;
    std::string name;
    // Each comma closes a name: "ann,bob," gives ann and bob, and "ann,bo" gives ann and bo
    // through the check after the loop. A doubled comma yields an empty name, and a comma inside a
    // name would split it. A file that cannot be opened has already returned an empty list.
    for (char c : contents.str()) {
        if (c == ',') {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    // The text after the last "," is the empty end of the list, unless the file was cut short.
    if (!name.empty())
        names.push_back(name);
    return names;
}

QStringList loginViewController::popupTableViewDataSource() const
{
    const auto names = historyNames();
    // Keeps the tail of the history in file order: five names start at index 2 and give the last
    // three. The size is compared first because the subtraction is unsigned and would wrap to a
    // huge index with two names.
    const std::size_t first = names.size() > kDropDownShown ? names.size() - kDropDownShown : 0;
    QStringList out;
    for (std::size_t i = first; i < names.size(); ++i)
        out << QString::fromStdString(names[i]);
    return out;
}

// Offers the same last three names as the drop-down but in reverse, the last in the file first.
// The typed text is not used, so the suggestions are not narrowed as the user types.
QStringList loginViewController::possibleAutoCompleteSuggestionsForString(const QString&) const
{
    const auto names = historyNames();
    QStringList out;
    for (auto it = names.rbegin(); it != names.rend() && out.size() < kDropDownShown; ++it)
        out << QString::fromStdString(*it);
    return out;
}

void loginViewController::setupPopupTableView()
{
    // The list is rebuilt at each appearance so that it picks up names added meanwhile.
    // deleteLater leaves the old table alive until control returns to the event loop, while the
    // member is pointed at the new one straight away.
    if (m_popUpTableView)
        m_popUpTableView->deleteLater();
    const QRectF table = View::frameOf(m_loginTableView);
    m_popUpTableView = new TableView(QRectF(20, table.top() + kEntryRowHeight, 280, 0), TableView::Style::Plain);
    m_popUpTableView->setObjectName("popUpTableView");
    View::setTagOf(m_popUpTableView, kPopUpTableTag);
    m_popUpTableView->setRowHeight(40);
    m_popUpTableView->setStyleSheet("TableView { border: 1.5px solid rgb(236, 236, 236); border-radius: 5px; }");
    m_popUpTableView->setBackgroundColor(Qt::white);
    m_popUpTableView->setDataSource(this);
    m_popUpTableView->setDelegate(this);

    // The names must be loaded before the height is computed and the table reloaded. The tick goes
    // to the entry equal to the typed name or to its lower-case form, and with several matches to
    // the last one.
    m_popUpDataSource = popupTableViewDataSource();
    m_didSelectIndexInPopupTable = -1;
    const QString typed = userName()->text();
    for (int i = 0; i < m_popUpDataSource.size(); ++i)
        if (m_popUpDataSource[i] == typed || m_popUpDataSource[i] == typed.toLower())
            m_didSelectIndexInPopupTable = i;
    // Open, the list covers the password row whole even with one name, so no caption or dots
    // show half under it.
    const double listHeight = std::max(40.0 * m_popUpDataSource.size(), kEntryRowHeight + kRowGap);
    // The top is 150 + 44 = 194, just under the name row. One name gives max(40, 64) = 64, and
    // three names give 120.
    View::setFrameOf(m_popUpTableView, QRectF(20, table.top() + kEntryRowHeight, 280, listHeight));
    View::setViewHidden(m_popUpTableView, true);
    // Without a history the table is not added to the view and the arrow is hidden.
    // m_isShouldShowDropBtn keeps this result, because editing hides the arrow and hideKeyboard
    // has to know whether to bring it back.
    if (!m_popUpDataSource.isEmpty()) {
        View::addSubview(view(), m_popUpTableView);
        m_isShouldShowDropBtn = true;
        View::setViewHidden(m_dropDownBtn, false);
    } else {
        m_isShouldShowDropBtn = false;
        View::setViewHidden(m_dropDownBtn, true);
    }
    m_popUpTableView->reloadData();
}

void loginViewController::showLoginedUserName()
{
    if (!m_popUpTableView)
        return;
    // A toggle: the arrow on the button calls it to open or close the list, and choosing a name
    // calls it to close the open list. The flag is flipped first, and both the visibility and the
    // icon follow from it.
    m_isArrowDown = !m_isArrowDown;
    View::setViewHidden(m_popUpTableView, m_isArrowDown);
    if (!m_isArrowDown)
        m_popUpTableView->raise();
    m_dropDownBtn->setImage(Image::named(m_isArrowDown ? "arrow_list" : "icon_shensuo"));
}

// ---------------------------------------------------------------- check boxes and keyboard

void loginViewController::autoLoginClicked()
{
    m_bAutoLogin = !m_bAutoLogin;
    setCheckBox(m_autoBtn, m_bAutoLogin);
    // Automatic login needs a kept password, so ticking it ticks the remember box too.
    // remeberBtnClick does the reverse: unticking remember unticks automatic login.
    if (m_bAutoLogin && !m_isRemember) {
        m_isRemember = true;
        setCheckBox(m_remeberPasswordCheck, true);
    }
    if (m_bAutoLogin)
        tellOnceIfPasswordsCannotBeKept();
}

void loginViewController::remeberBtnClick()
{
    m_isRemember = !m_isRemember;
    setCheckBox(m_remeberPasswordCheck, m_isRemember);
    if (!m_isRemember && m_bAutoLogin) {
        m_bAutoLogin = false;
        setCheckBox(m_autoBtn, false);
    }
    if (m_isRemember)
        tellOnceIfPasswordsCannotBeKept();
}

void loginViewController::tellOnceIfPasswordsCannotBeKept()
{
    // One flag limits the notice to once per screen object, the other stops a second question
    // while the first is still running. When the store turns out to be available only the second
    // flag is cleared, so a later tap asks again.
    if (m_passwordsNoticeGiven || m_credentialStoreAsked)
        return;
    m_credentialStoreAsked = true;
    // Whether a store answers is a call over the session bus, which may wait: on a worker.
    const std::string account = userName()->text().toStdString();
    // Both lambdas run after this method has returned, so the result lives in shared memory that
    // they own together. The name is copied out of the field beforehand, so the worker doesn't
    // touch the user interface.
    auto unavailable = std::make_shared<bool>(false);
    WorkerHandOff::run(
        this,
        [account, unavailable] {
            *unavailable = CredentialStore::shared()->load(account).status == CredentialStore::Status::Unavailable;
        },
        [this, unavailable] {
            m_credentialStoreAsked = false;
            if (!*unavailable || m_passwordsNoticeGiven)
                return;
            m_passwordsNoticeGiven = true;
            // A plain alert: it never takes the one alert slot from what the login road says.
            auto* notice = new AlertView(QString(), AccountUi::text(kPasswordsNotKeptKey), nullptr, AccountUi::text("sure"));
            notice->setTag(kPasswordsNotKeptTag);
            notice->show();
        });
}

void loginViewController::backgroundTap()
{
    userName()->resignFirstResponder();
    userPwd()->resignFirstResponder();
}

void loginViewController::bgButtonAction() { hideKeyboard(); }

bool loginViewController::textFieldShouldBeginEditing(TextField*)
{
    if (m_isShouldShowDropBtn)
        View::setViewHidden(m_dropDownBtn, true);
    if (m_popUpTableView)
        View::setViewHidden(m_popUpTableView, true);
    // Moving from the name to the password begins editing again while the form is already up.
    // Without the flag it would be lifted twice: on a tall screen the boxes would go from 316 to
    // 266 and then to 216.
    if (!g_formRaised)
        raiseForm();
    return true;
}

// Return in the name field passes the focus on to the password. Return in the password field gives
// up the focus without starting a login.
bool loginViewController::textFieldShouldReturn(TextField* field)
{
    if (field->tag() == kNameFieldTag)
        userPwd()->becomeFirstResponder();
    else
        backgroundTap();
    return true;
}

void loginViewController::raiseForm()
{
    const bool tall = Screen::isTall();
    const double formLift = tall ? kFormLiftTall : kFormLift;
    const double lift = tall ? kViewsLiftTall : kViewsLift;
    View::setViewHidden(m_tipsForRegistLabel, true);
    View::setViewHidden(m_useForHelpButton, true);
    // No keyboard covers the panel here, only the keyboard's bar over its lower row. The panel's
    // picture and that row go; Register stays where it was, within reach of someone typing.
    View::setViewHidden(m_forgetPwdButton, true);
    View::setViewHidden(m_tabBarImageView, true);
    // The move is relative to the current frame, so it must be undone by exactly one lowerForm. On
    // a tall screen the table stays put and the other views rise by 50, taking the login button
    // from 364 to 314.
    m_loginTableView->setFrame(m_loginTableView->frame().translated(0, -formLift));
    for (QWidget* moved : std::initializer_list<QWidget*>{m_loginButton, m_remeberPasswordCheck, m_autoBtn,
                                                          m_remeberBtn, m_autoLoginBtn})
        View::setFrameOf(moved, View::frameOf(moved).translated(0, -lift));
    View::setViewHidden(m_accessoryBar, false);
    m_accessoryBar->raise();
    g_formRaised = true;
}

// The mirror of raiseForm: the same views, the same amounts, the opposite sign. A view added to
// one list has to be added to the other or it drifts with each edit. Calling this on a form that
// isn't raised would push it below its place, so hideKeyboard tests the flag first.
void loginViewController::lowerForm()
{
    const bool tall = Screen::isTall();
    const double formLift = tall ? kFormLiftTall : kFormLift;
    const double lift = tall ? kViewsLiftTall : kViewsLift;
    View::setViewHidden(m_tipsForRegistLabel, false);
    View::setViewHidden(m_useForHelpButton, false);
    View::setViewHidden(m_forgetPwdButton, false);
    View::setViewHidden(m_tabBarImageView, false);
    m_loginTableView->setFrame(m_loginTableView->frame().translated(0, formLift));
    for (QWidget* moved : std::initializer_list<QWidget*>{m_loginButton, m_remeberPasswordCheck, m_autoBtn,
                                                          m_remeberBtn, m_autoLoginBtn})
        View::setFrameOf(moved, View::frameOf(moved).translated(0, lift));
    View::setViewHidden(m_accessoryBar, true);
    g_formRaised = false;
}

void loginViewController::hideKeyboard()
{
    // Called for its side effect: it makes sure the drop-down button exists before its icon is set
    // below.
    userName();
    if (m_popUpTableView)
        View::setViewHidden(m_popUpTableView, true);
    m_dropDownBtn->setImage(Image::named("arrow_list"));
    m_isArrowDown = true;
    backgroundTap();
    if (m_isShouldShowDropBtn)
        View::setViewHidden(m_dropDownBtn, false);
    // lowerForm works on views that viewDidLoad creates, hence the second condition. The flag is
    // cleared afterwards in either case, so the next edit raises the form again.
    if (g_formRaised && isViewLoaded())
        lowerForm();
    g_formRaised = false;
}

// ---------------------------------------------------------------- tables

int loginViewController::numberOfRowsInSection(TableView* tableView, int)
{
    // The login table has four rows: 0 is the name, 2 the password, and the odd rows are the gaps
    // between and after them. The other table has one row per loaded name.
    return tableView == m_loginTableView ? 4 : int(m_popUpDataSource.size());
}

double loginViewController::heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    if (tableView == m_loginTableView)
        return indexPath.row % 2 == 0 ? kEntryRowHeight : kRowGap;
    return 40;
}

TableViewCell* loginViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    if (tableView == m_loginTableView) {
        auto* cell = new CustomiseTableviewCell(TableViewCell::Style::Default);
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        if (indexPath.row % 2 == 1) {
            cell->setHidden(true);
            return cell;
        }
        const bool nameRow = indexPath.row == 0;
        cell->setObjectName(nameRow ? "loginCellName" : "loginCellPassword");
        cell->setBackgroundView(new ImageView(Image::named("login_input_one.png").stretchable(10, 10)));
        auto* label = new Label(QRectF(10, 0, m_txtFieldX + 4, 44), cell->contentView());
        label->setText(AccountUi::text(nameRow ? "user" : "pwd"));
        label->setFont(Fonts::systemFont(m_captionPointSize));
        label->setTextColor(AccountUi::grey(150));
        TextField* field = nameRow ? userName() : userPwd();
        // The two fields are single objects that move into each newly built cell, so the typed
        // text survives a reload. In Qt a widget is hidden when it gets a new parent, which is why
        // show() follows.
        field->setParent(cell->contentView());
        // The field starts just after the longer caption, so a long caption (Russian) leaves
        // it room for a whole password.
        const double left = 10 + m_txtFieldX + kCaptionGap;
        // With a caption column of 100 the field starts at 118 and is 300 - 8 - 118 = 174 wide;
        // with 60 it starts at 78 and is 214 wide. The 9.5 centres a 25-high field in the 44-high
        // row.
        field->setFrame(QRectF(left, 9.5, kRowWidth - kEntryRightInset - left, 25));
        field->show();
        // Placed after the field has its final width, so the arrow sits at the field's right end:
        // at x = 149 in a field 174 wide.
        if (nameRow)
            View::setFrameOf(m_dropDownBtn, QRectF(field->width() - 25, 0, 25, 25));
        return cell;
    }
    auto* cell = new TableViewCell(TableViewCell::Style::Default);
    cell->setObjectName(QString("popUpRow%1").arg(indexPath.row));
    // value() gives an empty string for an index outside the list where operator[] would not be
    // allowed.
    cell->textLabel()->setText(m_popUpDataSource.value(indexPath.row));
    cell->textLabel()->setFont(Fonts::systemFont(18));
    cell->textLabel()->setTextColor(AccountUi::grey(150));
    if (indexPath.row == m_didSelectIndexInPopupTable) {
        auto* tick = new ImageView(Image::named("duiGou.png"));
        tick->setObjectName("popUpTick");
        tick->setFrame(QRectF(0, 0, 20, 20));
        cell->setAccessoryView(tick);
    }
    return cell;
}

void loginViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    if (tableView != m_popUpTableView)
        return;
    // The index is set before the reload so that the tick moves to the chosen row. The last call
    // is a toggle and closes the list, since a row can be tapped only while the list is open.
    m_didSelectIndexInPopupTable = indexPath.row;
    const QString name = m_popUpDataSource.value(indexPath.row);
    userName()->setText(name);
    updateInfomationWithUserName(name);
    m_popUpTableView->reloadData();
    showLoginedUserName();
}

// ---------------------------------------------------------------- other actions of the form

void loginViewController::registerOnNorvoZEK()
{
    // Register may be tapped while a field is edited: the form comes back down under the
    // registration screen, as it is found on the way back.
    hideKeyboard();
    auto* screen = new registViewController(m_appOverlay);
    screen->setCopiedLoginUserName(userName()->text());
    m_registrationOpened = true;
    // Noted before the push, so that viewWillAppear can tell on the way back whether the last user
    // has changed. If not, the typed name and password are left alone.
    m_lastUserAtRegistration = getLastLoginUserName();
    AccountUi::push(this, screen);
}

void loginViewController::userHelpBtnAction()
{
    const std::string url = Settings::shared().cloudBaseAddress() + (StringAdditions::isChineseInterface() ? kHelpChinese : kHelpOther);
    if (ViewController* page = LoginRoadHandOver::shared()->makeHelpPage(url, AccountUi::text("UseHelp").toStdString()))
        AccountUi::push(this, page);
}

void loginViewController::forgetPwd()
{
    AccountUi::showAlert(QString(), AccountUi::text("getPassword"), this, AccountUi::text("sure"));
}

void loginViewController::FindbackPwd()
{
    if (userName()->text().isEmpty())
        AccountUi::showAlert(QString(), AccountUi::text("enterUsername"), this, AccountUi::text("enterUsername"));
}

void loginViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // Alerts shown through AccountUi::showAlert name this screen as their delegate, so their
    // dismissal arrives here and gives the alert slot back. The notice about passwords is created
    // without a delegate and takes no part in this.
    AccountUi::releaseAlertSlot(alert, buttonIndex);
}

// ---------------------------------------------------------------- the login road

void loginViewController::commonStartOfRoad()
{
    LoginRoadHandOver::shared()->startLocalSearch();
    LoginRoadHandOver::shared()->prepareMainMenu();
    m_virtualAirFigure = false;
    AppState::shared().setVirtualAiron(false);
    m_loginMoveToMain = false;
    // 0 means the login request is under way, 1 that the unit search is. onCancelClicked reads it
    // to choose what to stop, so it has to be reset before each new request.
    m_loginStatusMachine = 0;
}

void loginViewController::updateRememberAndAutoLoginStatusForUser(const std::string& name)
{
    UserTable::UpdateAutoLogin(m_bAutoLogin, name);
    UserTable::updateIsRememberInDataBase(m_isRemember, name);
}

void loginViewController::loginNorvoAicon()
{
    hideKeyboard();
    const QString name = userName()->text();
    const QString password = userPwd()->text();
    if (name.isEmpty() || password.isEmpty()) {
        AccountUi::showAlert(QString(), AccountUi::text("nameAndPwdCannotNull"), this, AccountUi::text("sure"));
        return;
    }
    // Both choices are written for this name before the service answers, so they are kept even if
    // the login is then refused.
    updateRememberAndAutoLoginStatusForUser(name.toStdString());
    if (m_isRemember)
        tellOnceIfPasswordsCannotBeKept();
    // The local search and the main menu are set going before the request is sent, so they proceed
    // while the service is still answering. The call also clears the demo state, so the answer
    // takes the ordinary route.
    commonStartOfRoad();
    if (m_appOverlay)
        m_appOverlay->showIndicatorEx(AccountUi::overlayView(this), AccountUi::text("logintoserver"), true, this);
    User::UsrLogin(name.toStdString(), password.toStdString(), true, m_isRemember, m_bAutoLogin, m_loginDelegate);
}

// Takes the password in its stored form, marked by the false in the third argument of UsrLogin; a
// typed password goes with true. The remember and automatic-login choices are not written again
// here.
void loginViewController::AutoLogin(const std::string& name, const std::string& passwordForm)
{
    if (m_appOverlay)
        m_appOverlay->showIndicatorEx(AccountUi::overlayView(this), AccountUi::text("logintoserver"), true, this);
    commonStartOfRoad();
    User::UsrLogin(name, passwordForm, false, m_isRemember, m_bAutoLogin, m_loginDelegate);
}

void loginViewController::oneFingerSwipeUp(SwipeGestureRecognizer* recognizer)
{
    const QPointF at = recognizer ? recognizer->locationInView(view()) : QPointF();
    Log::info("Swipe up - start location: %f,%f", at.x(), at.y());
    backgroundTap();
    if (m_appOverlay)
        m_appOverlay->showIndicatorEx(AccountUi::overlayView(this), AccountUi::text("logintoserver"), true, this);
    m_loginStatusMachine = 0;
    // Must be set before the request, because the answer handlers choose the demo route by it.
    // commonStartOfRoad is not called here: it would set the flag back to false.
    m_virtualAirFigure = true;
    AppState::shared().setVirtualAiron(true);
    // The two false values are the remember and automatic-login choices, so the demo login doesn't
    // pass on what is ticked in the form.
    User::UsrLogin(Settings::shared().demoAccountName(), Settings::shared().demoAccountPassword(), true, false, false,
                   m_loginDelegate);
    userName();
    m_dropDownBtn->setImage(Image::named("arrow_list"));
}

void loginViewController::startDemoUnits()
{
    auto handOver = LoginRoadHandOver::shared();
    // An earlier cancelled search may have left this flag set, and loginInitData opens nothing
    // while it is.
    handOver->setCancelSearchAir(false);
    handOver->initForVirtualAircon();
}

void loginViewController::requestDataDidFinish(int result)
{
    // The demo test comes first, so the result code is not looked at for a demo. For an ordinary
    // login, 1 is the value that leads on to the unit search.
    if (m_virtualAirFigure) {
        startDemoUnits();  // the demo works whatever the service says
        return;
    }
    if (result == 1)
        startSearchAircon();
    // A refusal was announced through "netWorkError"; the shell hides the overlay and shows it.
}

void loginViewController::requestDataError(int code, const std::string& description)
{
    // Codes 1 and 2 are treated as a failure to reach the service. An ordinary login then tries
    // the local way in, and the demo starts its units regardless. Any other code ends the attempt
    // by hiding the overlay, for the demo as well.
    const bool transport = code == 1 || code == 2;
    if (!m_virtualAirFigure && transport)
        replaceLocalLoginAlertView();
    else if (!transport)
        resetLoginView();
    else
        startDemoUnits();
    Log::info("%s code=%d, description=%s.", __func__, code, description.c_str());
}

void loginViewController::replaceLocalLoginAlertView()
{
    const auto user = User::getLoginUser();
    // If the known user can log in locally, the road continues with the same unit search as after
    // an accepted login. With no user, or when the local login fails, the alert is shown and the
    // form is given back.
    if (user && user->logininForLocation(m_bAutoLogin)) {
        startSearchAircon();
        return;
    }
    AccountUi::showAlert(QString(), AccountUi::text("loginFailedCheckNetWORK"), this, AccountUi::text("sure"));
    resetLoginView();
}

void loginViewController::startSearchAircon()
{
    // The state changes before the worker starts, so a cancel from here on stops the search and
    // not the finished login. Clearing the cancel flag matters just as much: left over from an
    // earlier attempt, it would end this search as cancelled.
    m_loginStatusMachine = 1;
    LoginRoadHandOver::shared()->setCancelSearchAir(false);
    if (m_appOverlay)
        m_appOverlay->setIndicatorText(AccountUi::overlayView(this), AccountUi::text("searchingLocalAircons"));
    loginSearchAirConThread();
}

void loginViewController::loginSearchAirConThread()
{
    QPointer<loginViewController> self(this);
    auto handOver = LoginRoadHandOver::shared();
    WorkerHandOff::run(
        this,
        [handOver] {
            Log::info("%s start.", "loginSearchAirConThread");
            handOver->initData();
        },
        [self, handOver] {
            // Only the cancelled case is settled here, by hiding the overlay. A search that ran
            // through continues in loginInitData, which the kInitFinished notification triggers.
            if (handOver->cancelSearchAir()) {
                Log::info("%s resetLoginView.", "loginSearchAirConThread");
                self->resetLoginView();
            }
            Log::info("%s end.", "loginSearchAirConThread");
        });
}

void loginViewController::onCancelClicked()
{
    // Once loginInitData has begun the move to the main menu, a cancel is ignored.
    if (m_loginMoveToMain)
        return;
    if (m_appOverlay)
        m_appOverlay->setIndicatorText(AccountUi::overlayView(this), AccountUi::text("login_cancelLogin"));
    // Cancelling the search just sets a flag, so the overlay stays, with its cancelling text,
    // until initData returns and loginSearchAirConThread resets the form. In the login phase the
    // request itself is cancelled through the user object.
    if (m_loginStatusMachine == 1) {
        LoginRoadHandOver::shared()->setCancelSearchAir(true);
    } else if (m_loginStatusMachine == 0) {
        if (const auto user = User::getLoginUser())
            user->cancelLogin();
    }
}

void loginViewController::resetLoginView()
{
    if (m_appOverlay)
        m_appOverlay->hideIndicator(AccountUi::overlayView(this));
}

void loginViewController::loginInitData()
{
    m_loginMoveToMain = true;
    auto handOver = LoginRoadHandOver::shared();
    // When the search was cancelled, nothing is opened, as the search's own completion hides the
    // overlay. Otherwise the first group is selected before the menu appears, provided there are
    // units; with none the menu still opens.
    if (!handOver->cancelSearchAir()) {
        if (handOver->hasUnits())
            handOver->SwitchAirconGroupTo(0);
        loginhideIndicator();
    }
    m_loginMoveToMain = false;
}

void loginViewController::loginhideIndicator()
{
    if (m_appOverlay)
        m_appOverlay->hideIndicator(AccountUi::overlayView(this));
    // The screen's demo flag is used up here, so the next login starts as an ordinary one, while
    // AppState keeps the demo state for the rest of the program. AppState is set before
    // showMainMenu, so the menu opens with the right mode in place.
    if (m_virtualAirFigure) {
        m_virtualAirFigure = false;
        AppState::shared().setVirtualAiron(true);
        LoginRoadHandOver::shared()->showMainMenu(true);
    } else {
        AppState::shared().setVirtualAiron(false);
        LoginRoadHandOver::shared()->showMainMenu(false);
    }
}
