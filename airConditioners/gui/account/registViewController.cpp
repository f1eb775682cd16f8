/*
 * Runs the registration form and, once an account is made, the road from there to the main menu.
 * regist checks the entries, registUser raises the wait view and pauses, and registUserToSever
 * sends the request on a worker. registrationReturned stores the account and starts the login,
 * whose answer of either kind starts the unit manager; its kInitFinished notice brings
 * loginInitData, which opens the main menu. m_cancelStatus, m_registStatus and m_requestOut
 * together say whether a registration may start, is running, or can no longer be cancelled.
 */
#include "registViewController.h"

#include "AccountUi.h"
#include "shell/WorkerHandOff.h"
#include "ClauseViewController.h"
#include "LoginRoadHandOver.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "kit/Screen.h"
#include "kit/TableViewCell.h"
#include "shell/WaitOverlay.h"

#include "basic/AirconMng.h"
#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "storage/UserTable.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"

#include <QFontMetricsF>
#include <QTimer>

#include <cmath>

namespace {

constexpr const char* kMasterInvalidText = "恭喜您成为诺沃注册用户。但户主非法，请通知户主添加子用户并分配空调权限";
constexpr const char* kMasterInvalidButton = "确定";
// The form: three rows of 40 pt under a 1-pt header.
constexpr double kFormTop = 20;
constexpr double kFormHeight = 121;
// Resting top of the button view. Raised it is 20 + 121 + 6 = 147, a shift of 39; both are whole
// numbers, so the frame's top can be compared with == to tell the two positions apart.
constexpr double kButtonsY = 186;
// Raised for the keyboard, the terms row stays clear of the form's last row.
constexpr double kButtonsYRaised = kFormTop + kFormHeight + 6;
constexpr double kRowWidth = 300;      // the form table's rows
constexpr double kEntryRightInset = 8;
// The rows under the form, in the button view.
constexpr double kRowLeft = 30;
constexpr double kRowRight = 300;
constexpr double kCheckBoxSize = 24;
constexpr double kTermsRowHeight = 24;
constexpr double kTermsGap = 3;
constexpr double kTermsFontSize = 13;
constexpr double kLinkTitleMargin = 2;
constexpr double kLogonRowY = 100;
constexpr double kLogonRowHeight = 30;
constexpr double kLogonRowInset = 10;
constexpr double kLogonButtonMinWidth = 60;

}  // namespace

// The answer of the login after a registration: whatever it is, the unit manager starts next
// (the registration already gave the account its session).
class registViewController::LoginDelegate final : public userLoginDelegate {
public:
    // Takes a plain pointer but keeps it as a QPointer, so the delegate, shared with the login
    // call, does not hold the screen alive.
    explicit LoginDelegate(registViewController* screen) : m_screen(screen) {}
    void requestDataDidFinish(int result) override
    {
        Log::info("registration login answered %d", result);
        if (m_screen)
            m_screen->startUnitManager();
    }
    void requestDataError(int code, const std::string&) override
    {
        Log::info("registration login failed %d", code);
        if (m_screen)
            m_screen->startUnitManager();
    }

private:
    // Becomes null when the screen is destroyed; a login answer that comes later is then logged
    // and goes no further.
    QPointer<registViewController> m_screen;
};

registViewController::registViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay), m_loginDelegate(std::make_shared<LoginDelegate>(this))
{
    setObjectName("registViewController");
}

registViewController::~registViewController()
{
    // Covers a screen destroyed while its kInitFinished observer is still registered, without a
    // viewWillDisappear before it.
    NotificationCenter::defaultCenter().removeObserversOf(this);
    // Between registrations the wait view is off the overlay, and only this screen holds it.
    if (!m_waitView.isNull() && !m_waitView->parentWidget())
        delete m_waitView.data();
}

void registViewController::viewDidLoad()
{
    // The widest of the three captions sets one column for all rows. The font has to match the 14
    // pt that cellForRowAtIndexPath gives the captions, or the entries would start at the wrong
    // place.
    const QFontMetricsF labels(Fonts::systemFont(14));
    for (const char* key : {"inputuser", "inputpwd", "inputrepwd"})
        m_txtFieldX = std::max(m_txtFieldX, labels.horizontalAdvance(AccountUi::text(key)));
    m_selectLook = false;

    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");

    m_loginTableView = new TableView(QRectF(10, kFormTop, 300, kFormHeight), TableView::Style::Plain, root);
    m_loginTableView->setObjectName("loginTableView");
    m_loginTableView->setSeparatorStyle(TableView::SeparatorStyle::None);

    // The entries get a provisional size and no parent yet; cellForRowAtIndexPath places each one
    // in its row.
    m_userName = AccountUi::makeEntry(QRectF(0, 0, 160, 25), 16, "userName");
    m_userName->setTag(100);
    m_userPwd = AccountUi::makeEntry(QRectF(0, 0, 160, 25), 16, "userPwd");
    m_userPwd->setTag(101);
    m_userPwd->setSecureTextEntry(true);
    m_userRePwd = AccountUi::makeEntry(QRectF(0, 0, 160, 25), 16, "userRePwd");
    m_userRePwd->setTag(102);
    m_userRePwd->setSecureTextEntry(true);
    for (TextField* field : {m_userName, m_userPwd, m_userRePwd})
        field->setDelegate(this);

    m_registerBtnView = new View(QRectF(0, kButtonsY, 320, 200), root);
    m_registerBtnView->setObjectName("registerBtnView");
    m_lookBook = new Button(QRectF(30, 0, 24, 24), m_registerBtnView);
    m_lookBook->setObjectName("lookBook");
    m_lookBook->addTarget(Control::TouchUpInside, [this](Control*) { checkBook(); });
    m_lookedbook = new Label(QRectF(58, 0, 150, 24), m_registerBtnView);
    m_lookedbook->setObjectName("lookedbook");
    m_lookedbook->setFont(Fonts::systemFont(kTermsFontSize));
    m_lookedbook->setTextColor(AccountUi::grey(200));
    m_showBook = new Button(QRectF(210, 0, 90, 24), m_registerBtnView);
    m_showBook->setObjectName("showBook");
    m_showBook->setTitle(AccountUi::text("User_protocol"));
    m_showBook->setTitleColor(AccountUi::valueColor());
    m_showBook->titleLabel()->setFont(Fonts::systemFont(kTermsFontSize));
    m_showBook->addTarget(Control::TouchUpInside, [this](Control*) { showClause(); });
    m_registBtn = new Button(QRectF(30, 40, 260, 44), m_registerBtnView);
    m_registBtn->setObjectName("registBtn");
    m_registBtn->setTag(kRegisterButtonTag);
    m_registBtn->addTarget(Control::TouchUpInside, [this](Control* c) { clickButton(static_cast<Button*>(c)); });
    m_logontip = new Label(QRectF(30, 100, 170, 30), m_registerBtnView);
    m_logontip->setObjectName("logontip");
    m_logontip->setFont(Fonts::systemFont(13));
    m_logontip->setNumberOfLines(2);
    m_logonBtn = new Button(QRectF(200, 100, 90, 30), m_registerBtnView);
    m_logonBtn->setObjectName("logonBtn");
    m_logonBtn->setTag(kBackButtonTag);
    m_logonBtn->addTarget(Control::TouchUpInside, [this](Control* c) { clickButton(static_cast<Button*>(c)); });

    m_registBtn->setBackgroundImage(Image::named("button_login_bg2.png").stretchable(20, 20));
    for (unsigned state : {Control::Normal, Control::Highlighted}) {
        m_registBtn->setTitle(AccountUi::text("Resigter"), state);
        m_logonBtn->setTitle(AccountUi::text("LOGON"), state);
    }
    m_registBtn->setTitleColor(Qt::white);
    m_lookedbook->setText(AccountUi::text("lookedBook"));
    m_logonBtn->setTitleColor(AccountUi::grey(200));
    m_logonBtn->setTitleShadowColor(AccountUi::grey(30));
    m_logontip->setText(AccountUi::text("logontip"));
    m_logontip->setTextColor(AccountUi::grey(137));
    m_lookBook->setImage(Image::named("ti_bg.png"), Control::Normal);
    m_lookBook->setImage(Image::named("select.png"), Control::Highlighted);

    // The bar's own back item stays hidden; a Back button of the app's look leads to the login
    // screen as the form's "log in" button does.
    navigationItem()->setHidesBackButton(true);
    navigationItem()->setLeftBarButtonItems({BarButtonItem::withCustomView(AccountUi::makeBackButton([this] {
        hideKeyboard();
        AccountUi::pop(this);
    }))});
    // Created without a parent and hidden. registUser puts it on the overlay for the time of a
    // registration, and removeWaitView takes it off again.
    m_waitView = new View(QRectF(0, 0, 320, Screen::isTall() ? 550 : 480));
    m_waitView->setObjectName("registWaitView");
    m_waitView->setHidden(true);
    // The idle state: m_cancelStatus true lets registUser start, and m_registStatus false makes
    // cancel() do nothing.
    m_cancelStatus = true;
    m_registStatus = false;

    // A name set beforehand is filled in, except the demo account's, which is not one to register.
    if (!m_copiedLoginUserName.isEmpty() &&
        m_copiedLoginUserName != QString::fromStdString(Settings::shared().demoAccountName()))
        m_userName->setText(m_copiedLoginUserName);

    // Both layouts measure the titles, texts and fonts set above, so they have to come after them.
    // The table is connected last because its cells take in the entries and use m_txtFieldX.
    layOutTermsRow();
    layOutLogonRow();
    m_loginTableView->setDataSource(this);
    m_loginTableView->setDelegate(this);
    m_loginTableView->reloadData();
}

// The terms row ends at the form's right edge: the link as wide as its title, the label as
// wide as its text 3 pt left of it, the box 3 pt left of the label. Should a language need more
// than the row, both texts shrink alike until they fit.
void registViewController::layOutTermsRow()
{
    const double linkTitle = QFontMetricsF(m_showBook->titleLabel()->font()).horizontalAdvance(m_showBook->currentTitle());
    const double labelText = QFontMetricsF(m_lookedbook->font()).horizontalAdvance(m_lookedbook->text());
    // What the two texts may share: 300 - 30 - 24 - 6 - 4 = 236 pt. Texts of 100 and 195 need 295,
    // so the scale is 0.8 and they get 80 and 156.
    const double room = kRowRight - kRowLeft - kCheckBoxSize - 2 * kTermsGap - 2 * kLinkTitleMargin;
    const double scale = std::min(1.0, room / (linkTitle + labelText));
    if (scale < 1) {
        m_lookedbook->setAdjustsFontSizeToFitWidth(true);
        m_showBook->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    }
    // Rounded up so that a fraction of a point does not clip the title. With the scaled widths 80
    // and 156 the link is 84 wide and starts at 216, the label starts at 57 and the box at 30, the
    // row's left edge.
    const double linkWidth = std::ceil(linkTitle * scale) + 2 * kLinkTitleMargin;
    const QRectF link(kRowRight - linkWidth, 0, linkWidth, kTermsRowHeight);
    m_showBook->setFrame(link);
    const double labelWidth = std::ceil(labelText * scale);
    m_lookedbook->setFrame(QRectF(link.left() - kTermsGap - labelWidth, 0, labelWidth, kTermsRowHeight));
    m_lookBook->setFrame(
        QRectF(m_lookedbook->frame().left() - kTermsGap - kCheckBoxSize, 0, kCheckBoxSize, kCheckBoxSize));
}

// The way back to the login screen: its button as wide as its title at the row's right end,
// the hint in up to two lines in the rest of the row.
void registViewController::layOutLogonRow()
{
    const double title = QFontMetricsF(m_logonBtn->titleLabel()->font()).horizontalAdvance(m_logonBtn->currentTitle());
    // A title of 41.2 pt gives 42 + 4 = 46, so the minimum of 60 holds and the button starts at
    // 230. One of 70.5 gives 75 and a start at 215.
    const double buttonWidth = std::max(kLogonButtonMinWidth, std::ceil(title) + 2 * kLinkTitleMargin);
    m_logonBtn->setFrame(QRectF(kRowRight - kLogonRowInset - buttonWidth, kLogonRowY, buttonWidth, kLogonRowHeight));
    // The hint takes the width left over, 197 pt beside a 60-pt button. It is 6 pt higher than the
    // button and starts 3 pt above it, so both share one centre line.
    m_logontip->setFrame(QRectF(kRowLeft, kLogonRowY - 3, m_logonBtn->frame().left() - kTermsGap - kRowLeft,
                                kLogonRowHeight + 6));
}

void registViewController::viewWillAppear(bool)
{
    if (m_appOverlay)
        m_appOverlay->setNavtionTitle(AccountUi::text("register"));
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false);
    // A zero id means not registered. The test keeps a second appearance without a disappearance
    // between from adding another observer, which would run loginInitData twice for one notice.
    if (!m_initObserver) {
        QPointer<registViewController> self(this);
        m_initObserver = NotificationCenter::defaultCenter().addObserver(
            AirconMng::kInitFinished, this, [self](const Notification&) {
                // The work is queued to the main thread instead of being done inside the
                // notification, and the screen is checked again there because it may be gone by
                // the time the block runs.
                MainQueue::async([self] {
                    if (self)
                        self->loginInitData();
                });
            });
    }
}

void registViewController::viewWillDisappear(bool)
{
    // While another screen covers this one, a kInitFinished is not answered here, so a unit
    // manager started elsewhere does not make this screen open the main menu. Zeroing the id lets
    // viewWillAppear register again.
    if (m_initObserver) {
        NotificationCenter::defaultCenter().removeObserver(m_initObserver);
        m_initObserver = 0;
    }
}

TableViewCell* registViewController::cellForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Both tables are indexed by the row without a check, so the data source must not offer more
    // than the three rows 0 to 2.
    static const char* const kLabels[] = {"inputuser", "inputpwd", "inputrepwd"};
    static const char* const kPictures[] = {"login_input_top.png", "login_input_mid.png", "login_input_down.png"};
    auto* cell = new TableViewCell(TableViewCell::Style::Default);
    cell->setObjectName(QString("registRow%1").arg(indexPath.row));
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    cell->setBackgroundView(new ImageView(Image::named(kPictures[indexPath.row]).stretchable(10, 10)));
    auto* label = new Label(QRectF(10, 0, m_txtFieldX + 4, 40), cell->contentView());
    label->setText(AccountUi::text(kLabels[indexPath.row]));
    label->setFont(Fonts::systemFont(14));
    label->setTextColor(AccountUi::grey(150));
    TextField* field = indexPath.row == 0 ? m_userName : indexPath.row == 1 ? m_userPwd : m_userRePwd;
    field->setParent(cell->contentView());
    // The entry runs to the row's end, so the hints fit in every language.
    const double left = 10 + m_txtFieldX + 21;
    // With a widest caption of 70 pt the entry starts at 10 + 70 + 21 = 101 and is 300 - 8 - 101 =
    // 191 wide.
    field->setFrame(QRectF(left, 8, kRowWidth - kEntryRightInset - left, 25));
    // Qt hides a widget when its parent changes, so the entry has to be shown again after the move
    // into the cell.
    field->show();
    if (indexPath.row == 0)
        field->setPlaceholder(AccountUi::text("inputuserPlaceholder"));
    else if (indexPath.row == 1)
        field->setPlaceholder(AccountUi::text("pwdPlaceholder"));
    return cell;
}

bool registViewController::textFieldShouldBeginEditing(TextField* field)
{
    // The hint goes as soon as editing starts. Within this class cellForRowAtIndexPath alone sets
    // it, so leaving the entry empty does not bring it back.
    field->setPlaceholder(QString());
    // Moves the buttons up by 39 pt, and only from the resting position: going from one entry to
    // the next calls this again and would otherwise lift them further each time.
    if (m_registerBtnView->frame().top() == kButtonsY)
        m_registerBtnView->setFrame(m_registerBtnView->frame().translated(0, kButtonsYRaised - kButtonsY));
    return true;
}

bool registViewController::textFieldShouldReturn(TextField* field)
{
    // Return leads from the name to the password and on to its repetition. In the last entry it
    // moves nothing and does not start the registration.
    if (field == m_userName)
        m_userPwd->becomeFirstResponder();
    else if (field == m_userPwd)
        m_userRePwd->becomeFirstResponder();
    return true;
}

void registViewController::hideKeyboard()
{
    Log::info("%s", __func__);
    backgroundTap();
}

void registViewController::backgroundTap()
{
    for (TextField* field : {m_userName, m_userPwd, m_userRePwd})
        if (field)
            field->resignFirstResponder();
    // The counterpart of textFieldShouldBeginEditing: it lowers the buttons from 147 to 186 only
    // if they are raised, so repeated calls leave them in place.
    if (m_registerBtnView && m_registerBtnView->frame().top() == kButtonsYRaised)
        m_registerBtnView->setFrame(m_registerBtnView->frame().translated(0, kButtonsY - kButtonsYRaised));
}

void registViewController::clickButton(Button* sender)
{
    hideKeyboard();
    // A missing sender counts as Back; a button with any tag but kBackButtonTag registers.
    if (sender && sender->tag() != kBackButtonTag)
        regist();
    else
        AccountUi::pop(this);
}

void registViewController::checkBook()
{
    m_selectLook = !m_selectLook;
    // The two pictures swap with the state, so holding the box down previews what the tap will
    // turn it into.
    m_lookBook->setImage(Image::named(m_selectLook ? "select.png" : "ti_bg.png"), Control::Normal);
    m_lookBook->setImage(Image::named(m_selectLook ? "ti_bg.png" : "select.png"), Control::Highlighted);
    m_lookBook->setSelected(m_selectLook);
}

void registViewController::showClause()
{
    AccountUi::push(this, new ClauseViewController);
}

void registViewController::regist()
{
    // Shows one alert and returns nothing, which lets each check below end regist with "return
    // refuse(...)". The first check that fails decides the message, and registUser runs only when
    // none does.
    const auto refuse = [this](const char* title, const char* message, const char* button) {
        AccountUi::showAlert(AccountUi::text(title), AccountUi::text(message), this, AccountUi::text(button));
    };
    const std::string name = m_userName->text().toStdString();
    const std::string password = m_userPwd->text().toStdString();
    const std::string repeated = m_userRePwd->text().toStdString();
    if (!m_selectLook)
        return refuse("Resigter", "agreeAfterResigter", "sure");
    if (name.empty())
        return refuse("tishi", "mustInputUserName", "makeSure");
    // The codes 0, 1 and 2 each name a reason for refusal; any other value lets the name pass.
    switch (User::isUserNamelegal(name)) {
    case 2:
        return refuse("tishi", "userNameOutOfRange", "makeSure");
    case 1:
        return refuse("tishi", "userNameExistInvalidChar", "makeSure");
    case 0:
        return refuse("tishi", "ueerNameCannotUseNum", "makeSure");
    default:
        break;
    }
    // An empty entry and a mismatch share one message. After this test both entries are equal, so
    // the checks below need to look at only one of them.
    if (password.empty() || repeated.empty() || password != repeated)
        return refuse("tishi", "passWordRightAfterResigter", "makeSure");
    if (!User::isPwdlegal(password))
        return refuse("tishi", "passwordLength", "makeSure");
    if (!User::isPwdNoSpecialCharacterStr(password))
        return refuse("tishi", "passwordillegal", "makeSure");
    registUser();
}

void registViewController::registUser()
{
    auto user = User::create();
    user->setName(m_userName->text().toStdString());
    user->setVerifyCode("");
    user->setUserType(User::kMasterType);
    user->setCryptPwd(m_userPwd->text().toStdString(), false);
    user->setAutoLogin(true);
    user->setRemember(false);
    if (!m_cancelStatus)
        return;  // one registration at a time
    Log::info("%s start.", __func__);
    View::addSubview(AccountUi::overlayView(this), m_waitView);
    m_waitView->raise();
    m_waitView->setHidden(false);
    if (m_appOverlay)
        m_appOverlay->showIndicatorEx(m_waitView, AccountUi::text("resgitering"), true, this);
    Log::info("%s end.", __func__);
    // From here until the request goes out cancel() takes effect, and a second registUser is
    // turned away by the m_cancelStatus test above.
    m_registStatus = true;
    m_cancelStatus = false;
    // The pause gives the cancel button a moment in which nothing has been sent yet.
    QPointer<registViewController> self(this);
    // The timer is bound to this screen, so Qt drops the call if the screen is destroyed during
    // the pause. The lambda holds the account until then.
    QTimer::singleShot(kPauseBeforeRequestMs, this, [self, user] {
        if (self)
            self->registUserToSever(user);
    });
}

void registViewController::registUserToSever(std::shared_ptr<User> user)
{
    // cancel() does not stop the timer; it sets this flag, which is read here before anything is
    // sent.
    if (m_cancelStatus) {
        Log::info("%s: cancelled during the pause, nothing sent.", __func__);
        return;
    }
    auto result = std::make_shared<int>(User::kRegisterFailed);
    // Set before the worker starts: from now on cancel() returns without effect until
    // registrationReturned clears it.
    m_requestOut = true;
    QPointer<registViewController> self(this);
    WorkerHandOff::run(
        this, [user, result] { *result = user->RegistUsr(); },
        [self, user, result] { self->registrationReturned(user, *result); });
}

void registViewController::registrationReturned(std::shared_ptr<User> user, int result)
{
    m_requestOut = false;
    m_registStatus = false;
    // An account whose master is invalid has been made as well, so it is stored just like a full
    // success; a failure stores nothing and leaves the form for another try.
    if (result != User::kRegisterFailed) {
        // Stored before the road starts, so the login that follows finds the name and password.
        m_useNameString = user->name();
        // Taken from the account and not from the entry, so the table and the login that follows
        // get the password in the same form.
        m_PassWordString = user->passwd();
        UserTable::UpdateUserInfo(m_useNameString, m_PassWordString, user->userType(), user->remember(), true,
                                  user->autoLogin());
    }
    // The wait view has to go before startLoginRoad shows its own indicator on the overlay.
    // Setting m_cancelStatus afterwards opens the form for a new registration.
    removeWaitView();
    m_cancelStatus = true;
    if (result == User::kRegisterMasterInvalid)
        AccountUi::showAlert(QString(), QString::fromUtf8(kMasterInvalidText), this,
                             QString::fromUtf8(kMasterInvalidButton), {}, kMasterInvalidAlertTag);
    else if (result == User::kRegisterOk)
        startLoginRoad();
    // A failure was posted as "netWorkError", which the shell shows.
}

void registViewController::removeWaitView()
{
    Log::info("%s start.", __func__);
    m_waitView->setHidden(true);
    // The indicator is taken off the wait view while that view is still on the overlay; only then
    // is the view detached.
    if (m_appOverlay)
        m_appOverlay->hideIndicator(m_waitView);
    View::removeFromSuperview(m_waitView);
    // As a child of the screen's own view it is deleted together with that view under Qt's
    // ownership. The destructor's delete is for a wait view that has no parent.
    m_waitView->setParent(view());
    m_waitView->setHidden(true);
    Log::info("%s end.", __func__);
}

void registViewController::cancel()
{
    // Once sent, the registration is the service's: the overlay stays until its answer, which
    // goes on as it says (a cancel here would leave the form while the account is made and
    // logged into behind it).
    if (!m_registStatus || m_requestOut)
        return;
    // The pending timer still fires, finds this flag set in registUserToSever and sends nothing.
    m_cancelStatus = true;
    removeWaitView();
}

// Reached directly after kRegisterOk, or when the notice about an invalid master is dismissed. In
// both cases registrationReturned has already filled in the name and password used here.
// m_registStatus is down by then, so cancel() has no effect on this stage.
void registViewController::startLoginRoad()
{
    if (m_appOverlay)
        m_appOverlay->showIndicatorEx(AccountUi::overlayView(this), AccountUi::text("searchingLocalAircons"), true, this);
    // The login comes first: an accepted login records the name, which empties the unit
    // manager, so the units are built only after its answer.
    User::UsrLogin(m_useNameString, m_PassWordString, false, false, true, m_loginDelegate);
}

void registViewController::startUnitManager()
{
    auto handOver = LoginRoadHandOver::shared();
    // The start runs on a worker to keep the interface responsive. No completion is passed because
    // the road goes on with the kInitFinished notice.
    WorkerHandOff::run(
        this,
        [handOver] {
            // Has to come before initData, so that a cancel set earlier is not still standing when
            // the units are built.
            handOver->setCancelSearchAir(false);
            handOver->initData();
        },
        nullptr);
}

void registViewController::loginInitData()
{
    auto handOver = LoginRoadHandOver::shared();
    // Without units there is no group to switch to, but the road still ends in the main menu.
    if (handOver->hasUnits())
        handOver->SwitchAirconGroupTo(0);
    loginhideIndicator();
}

void registViewController::loginhideIndicator()
{
    // Hides the indicator on the same overlay view that startLoginRoad used, before the main menu
    // takes over.
    if (m_appOverlay)
        m_appOverlay->hideIndicator(AccountUi::overlayView(this));
    LoginRoadHandOver::shared()->showMainMenu(false);
}

void registViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    AccountUi::releaseAlertSlot(alert, buttonIndex);
    // The refusals from regist come through here too; they do not carry this tag, so closing one
    // just returns to the form. For the tagged notice the button index does not matter: any
    // dismissal goes on to the login.
    if (alert && alert->tag() == kMasterInvalidAlertTag)
        startLoginRoad();
}
