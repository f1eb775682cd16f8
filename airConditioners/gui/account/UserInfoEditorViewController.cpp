/*
 * Edits one item of the logged-in user: the password, the phone number or the mail address. The
 * caption string chooses the mode, which decides the rows shown, the checks made and the fields
 * sent. The sure button leads to okSet, which validates and then calls sendChange, directly or
 * through editUserInfo; a phone number is first bound with its verification code. Web calls run on
 * a worker, and their completions clear the busy flag, hide the overlay and, once a change is
 * accepted, announce it and leave the screen.
 */
#include "UserInfoEditorViewController.h"

#include "AccountUi.h"
#include "shell/WorkerHandOff.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/NavigationItem.h"
#include "shell/WaitOverlay.h"

#include "network/FieldMap.h"
#include "network/User.h"
#include "util/NotificationCenter.h"

#include <QRegularExpression>

namespace {
// Captions on the left of the rows, the entries in the rest of the row.
constexpr double kCaptionWidth = 135;
// A caption starts at 10 and is 135 wide, so it ends at 145; the entry runs from 150 to 290 within
// the row's 300.
constexpr QRectF kEntryFrame{150, 10, 140, 25};

constexpr const char* kMailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
// The pattern alone would accept "112", so CheckPhone also demands the full length. Together they
// take eleven digits that start with 1.
constexpr const char* kPhonePattern = "[1]+[0-9]{2,11}";
constexpr int kPhoneLength = 11;
constexpr const char* kLoadingText = "loading";

bool matchesWhole(const QString& text, const char* pattern)
{
    // Anchored, so the whole text has to match; otherwise a valid address in the middle of other
    // words would pass.
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(text).hasMatch();
}

}  // namespace

UserInfoEditorViewController::UserInfoEditorViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
    setObjectName("UserInfoEditorViewController");
}

// The mode is worked out anew at each call by comparing the caption string with the current texts
// of three keys. The caption therefore has to be exactly one of these texts and must not change
// while the screen is in use, or the checks and the layout would follow different modes.
UserInfoEditorViewController::Mode UserInfoEditorViewController::mode() const
{
    if (m_infoTitleStr == AccountUi::text("oldPass"))
        return Mode::Password;
    if (m_infoTitleStr == AccountUi::text("phone"))
        return Mode::Phone;
    if (m_infoTitleStr == AccountUi::text("email"))
        return Mode::Email;
    return Mode::None;
}

bool UserInfoEditorViewController::CheckPhone(const QString& number)
{
    return number.size() == kPhoneLength && matchesWhole(number, kPhonePattern);
}

bool UserInfoEditorViewController::isMailAddress(const QString& address)
{
    return matchesWhole(address, kMailPattern);
}

void UserInfoEditorViewController::viewDidLoad()
{
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");

    // The background picture is the row's first child, so the caption and entry added later lie
    // above it. Rows are 45 high and start at 20, 75 and 130, which leaves 10 between them.
    auto row = [root](const char* name, double y) {
        auto* rowView = new View(QRectF(10, y, 300, 45), root);
        rowView->setObjectName(name);
        auto* picture = new ImageView(Image::named("btn_lower_nor.png"), rowView);
        picture->setFrame(rowView->bounds());
        return rowView;
    };
    // A caption takes up to two lines, so the longer languages keep their words whole.
    auto caption = [](View* rowView, const char* name) {
        auto* label = new Label(QRectF(10, 0, kCaptionWidth, 45), rowView);
        label->setObjectName(name);
        label->setNumberOfLines(2);
        return label;
    };
    m_infoChangeView = row("infoChangeView", 20);
    m_infoTitle = caption(m_infoChangeView, "infoTitle");
    m_infoChange = AccountUi::makeEntry(kEntryFrame, 15, "infoChange");
    m_infoChange->setParent(m_infoChangeView);
    m_deleteImg = new ImageView(Image::named("icon_delete"), m_infoChangeView);
    m_deleteImg->setObjectName("delete_img");
    m_deleteImg->setFrame(QRectF(270, 12, 20, 20));
    // The touch area is 40 by 45 around a picture of 20 by 20, so a tap beside the cross still
    // counts.
    m_deleteControl = new Control(m_infoChangeView);
    m_deleteControl->setObjectName("delete_control");
    View::setFrameOf(m_deleteControl, QRectF(260, 0, 40, 45));
    m_deleteControl->addTarget(Control::TouchUpInside, [this](Control*) { doDeleteText(); });

    m_infoNewPwdView = row("infoNewPwdView", 75);
    m_infoPwd = caption(m_infoNewPwdView, "infoPwd");
    m_infoPwd->setText(AccountUi::text("newPassword"));
    m_infoNewPwd = AccountUi::makeEntry(kEntryFrame, 15, "infoNewPwd");
    m_infoNewPwd->setParent(m_infoNewPwdView);
    m_infoNewRepwdView = row("infoNewRepwdView", 130);
    m_infoRepwd = caption(m_infoNewRepwdView, "infoRepwd");
    m_infoRepwd->setText(AccountUi::text("inputrepwd"));
    m_infoNewRepwd = AccountUi::makeEntry(kEntryFrame, 15, "infoNewRepwd");
    m_infoNewRepwd->setParent(m_infoNewRepwdView);

    // Takes the same place as the new password row at 75. The mode switch below hides at least one
    // of the two in each of the three editing modes.
    m_infoVerityView = new View(QRectF(10, 75, 300, 45), root);
    m_infoVerityView->setObjectName("infoVerityView");
    m_infoVerity = AccountUi::makeEntry(QRectF(10, 10, 155, 25), 15, "infoVerity");
    m_infoVerity->setParent(m_infoVerityView);
    m_infoVerity->setStyleSheet("QLineEdit { background: white; color: black; border: 1px solid #b0b8c4; }");
    m_infoVerity->setPlaceholder(AccountUi::text("verifyCodePlaceholder"));
    auto* getCode = new Button(QRectF(170, 5, 130, 35), m_infoVerityView);
    getCode->setObjectName("getVerifyCodeButton");
    getCode->setTitle(AccountUi::text("getVerifyCode"));
    getCode->setTitleColor(Qt::white);
    getCode->setBackgroundImage(Image::named("button_login_bg2.png").stretchable(20, 20));
    getCode->addTarget(Control::TouchUpInside, [this](Control*) { GetVerifyCodeBtnClicked(); });

    for (TextField* field : {m_infoChange, m_infoNewPwd, m_infoNewRepwd, m_infoVerity})
        field->setDelegate(this);

    // The cross stays hidden until editing begins in mail mode.
    m_deleteImg->setHidden(true);
    m_deleteControl->setHidden(true);
    // The caption string must be set before the view loads, because the layout is chosen here
    // once.
    switch (mode()) {
    case Mode::Password:
        if (m_appOverlay)
            m_appOverlay->setNavtionTitle(AccountUi::text("changePassword"));
        m_infoVerityView->setHidden(true);
        m_infoTitle->setText(m_infoTitleStr);
        for (TextField* field : {m_infoChange, m_infoNewPwd, m_infoNewRepwd})
            field->setSecureTextEntry(true);
        break;
    case Mode::Phone:
        if (m_appOverlay)
            m_appOverlay->setNavtionTitle(AccountUi::text("phoneCheck"));
        m_infoNewPwdView->setHidden(true);
        m_infoNewRepwdView->setHidden(true);
        m_infoChange->setInputMethodHints(Qt::ImhDigitsOnly);
        // No caption is set in this mode, so the entry spreads over the caption's place, from 20
        // to 290. The mail mode does the same.
        m_infoChange->setFrame(QRectF(20, 0, 270, 45));
        break;
    case Mode::Email:
        if (m_appOverlay)
            m_appOverlay->setNavtionTitle(AccountUi::text("modefyMail"));
        m_infoNewPwdView->setHidden(true);
        m_infoNewRepwdView->setHidden(true);
        m_infoVerityView->setHidden(true);
        m_infoChange->setFrame(QRectF(20, 0, 270, 45));
        break;
    case Mode::None:
        break;
    }
    // Copies the starting text into the entry once; a string set after loading would not appear.
    m_infoChange->setText(m_infoChangeStr);
    for (TextField* field : {m_infoChange, m_infoNewPwd, m_infoNewRepwd, m_infoVerity})
        field->setFont(Fonts::systemFont(15));
    for (Label* label : {m_infoTitle, m_infoPwd, m_infoRepwd}) {
        label->setTextColor(AccountUi::grey(200));
        label->setFont(Fonts::systemFont(15.8));
    }
}

// Both bar buttons are made anew at each appearance and replace those set before.
void UserInfoEditorViewController::viewWillAppear(bool)
{
    Button* cancel = Button::createButtonOfRectType(AccountUi::text("Cancel_Btn_Nav"), 13);
    cancel->setObjectName("cancelSetButton");
    cancel->addTarget(Control::TouchUpInside, [this](Control*) { cancelSet(); });
    Button* ok = Button::createButtonOfRectType(AccountUi::text("Sure_Btn_Nav"), 13);
    ok->setObjectName("okSetButton");
    ok->addTarget(Control::TouchUpInside, [this](Control*) { okSet(); });
    navigationItem()->setLeftBarButtonItem(cancel);
    navigationItem()->setRightBarButtonItem(ok);
}

void UserInfoEditorViewController::cancelSet() { AccountUi::pop(this); }

// Takes text keys, not texts. A null title key gives an alert with an empty title.
void UserInfoEditorViewController::alert(const char* titleKey, const char* messageKey)
{
    AccountUi::showAlert(titleKey ? AccountUi::text(titleKey) : QString(), AccountUi::text(messageKey), this,
                         AccountUi::text("sure"));
}

void UserInfoEditorViewController::okSet()
{
    // A second tap while a change is running is dropped; the completions clear the flag.
    if (m_busy)
        return;
    for (TextField* field : {m_infoChange, m_infoNewPwd, m_infoNewRepwd})
        field->resignFirstResponder();
    const auto user = User::getLoginUser();
    switch (mode()) {
    case Mode::Password: {
        // Empty entries are caught first, so the later checks compare real input.
        if (m_infoChange->text().isEmpty() || m_infoNewPwd->text().isEmpty() || m_infoNewRepwd->text().isEmpty())
            return alert("wrongtext", "mustEnterText");
        // The old password is checked here in its crypted form against the stored one, so a wrong
        // entry is answered without a request. Without a logged-in user the same alert appears,
        // and the test for the user must come first because the comparison dereferences it.
        if (!user || User::cryptPwd(m_infoChange->text().toStdString()) != user->passwd())
            return alert(nullptr, "oldPasswordWrong");
        if (m_infoNewRepwd->text() != m_infoNewPwd->text())
            return alert(nullptr, "passwordNotSame");
        FieldMap fields;
        // Both passwords go out in crypted form; the repeated entry equals the new one by now.
        fields.set("new_pass", User::cryptPwd(m_infoNewRepwd->text().toStdString()));
        fields.set("ori_pass", User::cryptPwd(m_infoChange->text().toStdString()));
        sendChange(std::move(fields), m_infoNewPwd->text());
        break;
    }
    case Mode::Phone: {
        m_infoVerity->resignFirstResponder();
        // The entries are copied to plain strings on this thread, so the worker does not touch the
        // widgets.
        const std::string number = m_infoChange->text().toStdString();
        const std::string code = m_infoVerity->text().toStdString();
        if (number.empty() || code.empty())
            return alert(nullptr, "phoneAndYanZheng");
        // The worker's result travels to the completion through this shared flag; it starts as
        // false, so only a successful bind sets it.
        auto bound = std::make_shared<bool>(false);
        m_busy = true;
        if (m_appOverlay)
            m_appOverlay->showIndicator(AccountUi::overlayView(this), QString::fromLatin1(kLoadingText), false);
        QPointer<UserInfoEditorViewController> self(this);
        // Two requests in a row: the number is bound with its code first, and only a successful
        // bind goes on to store it in the user's data. After a failed bind the screen stays open
        // with the entries as they were.
        WorkerHandOff::run(
            this, [number, code, bound] { *bound = User::bindPhone2User(number, code); },
            [self, bound] {
                // Cleared before editUserInfo, because sendChange raises the flag again for the
                // second request. Clearing it afterwards would leave okSet open to a second tap
                // during that request.
                self->m_busy = false;
                if (self->m_appOverlay)
                    self->m_appOverlay->hideIndicatorForLessTime(AccountUi::overlayView(self));
                if (*bound)
                    self->editUserInfo();
            });
        break;
    }
    case Mode::Email:
        // The address is checked here in full, so a malformed one brings up the alert and no
        // request.
        if (isMailAddress(m_infoChange->text()))
            editUserInfo();
        else
            alert("wrongtext", "mailStyleNoRight");
        break;
    case Mode::None:
        break;
    }
}

// Reached after a successful bind in phone mode and straight from okSet in mail mode; the mode
// picks the field name, and the entry's text is both sent and announced.
void UserInfoEditorViewController::editUserInfo()
{
    FieldMap fields;
    fields.set(mode() == Mode::Phone ? "phone" : "email", m_infoChange->text().toStdString());
    sendChange(std::move(fields), m_infoChange->text());
}

// The common last step of all three modes. The announced text is what listeners of kChangeInfo
// receive: the entry as typed, not the form that was sent.
void UserInfoEditorViewController::sendChange(FieldMap fields, const QString& announced)
{
    const auto user = User::getLoginUser();
    if (!user)
        return;
    // Starts as false, so the screen closes only when EditUserInfo has reported success.
    auto accepted = std::make_shared<bool>(false);
    m_busy = true;
    if (m_appOverlay)
        m_appOverlay->showIndicator(AccountUi::overlayView(this), QString::fromLatin1(kLoadingText), false);
    QPointer<UserInfoEditorViewController> self(this);
    WorkerHandOff::run(
        this, [user, fields = std::move(fields), accepted] { *accepted = user->EditUserInfo(fields); },
        [self, accepted, announced] {
            // Cleared on refusal as well, so the user can correct the entry and try again.
            self->m_busy = false;
            if (self->m_appOverlay)
                self->m_appOverlay->hideIndicatorForLessTime(AccountUi::overlayView(self));
            if (!*accepted)
                return;  // the refusal reaches the user through "netWorkError"
            // Posted before the pop, while this screen, which the notification names as its
            // sender, is still in place.
            NotificationCenter::defaultCenter().post(kChangeInfo, self.data(),
                                                     {{kChangeInfoText, announced.toStdString()}});
            AccountUi::pop(self);
        });
}

void UserInfoEditorViewController::GetVerifyCodeBtnClicked()
{
    const QString number = m_infoChange->text();
    // The number's form is checked before the overlay appears, so a bad number costs no request.
    if (!CheckPhone(number))
        return alert(nullptr, "phoneStyleCannot");
    if (m_appOverlay)
        m_appOverlay->showIndicator(AccountUi::overlayView(this), QString::fromLatin1(kLoadingText), false);
    m_infoChange->resignFirstResponder();
    auto sent = std::make_shared<bool>(false);
    const std::string phone = number.toStdString();
    QPointer<UserInfoEditorViewController> self(this);
    WorkerHandOff::run(
        this, [phone, sent] { *sent = User::getVerifyCodeByPhone(phone); },
        [self, sent] {
            if (self->m_appOverlay)
                self->m_appOverlay->hideIndicatorForLessTime(AccountUi::overlayView(self));
            // Success and failure are both told by an alert, and the screen stays open because the
            // code still has to be typed in.
            self->alert(nullptr, *sent ? "getPhoneInfoSuccess" : "getPhoneInfoFailed");
        });
}

bool UserInfoEditorViewController::textFieldShouldBeginEditing(TextField* field)
{
    // The first entry is followed by two more in password mode, hence "Next"; in the other modes
    // it is the last step.
    if (field == m_infoChange)
        m_infoChange->setProperty("returnKey", mode() == Mode::Password ? "Next" : "Done");
    // Outside mail mode this hides the cross again, whichever entry gets the focus.
    const bool email = mode() == Mode::Email;
    m_deleteImg->setHidden(!email);
    m_deleteControl->setHidden(!email);
    return true;
}

bool UserInfoEditorViewController::textFieldShouldReturn(TextField* field)
{
    // Return walks from the old password to the new one and on to its repetition; in any other
    // case it ends the editing.
    if (mode() == Mode::Password && field == m_infoChange)
        m_infoNewPwd->becomeFirstResponder();
    else if (mode() == Mode::Password && field == m_infoNewPwd)
        m_infoNewRepwd->becomeFirstResponder();
    else
        field->resignFirstResponder();
    return true;
}

bool UserInfoEditorViewController::textFieldShouldEndEditing(TextField*)
{
    // Counterpart of textFieldShouldBeginEditing, which shows the cross in mail mode only.
    if (mode() == Mode::Email) {
        m_deleteImg->setHidden(true);
        m_deleteControl->setHidden(true);
    }
    return true;
}

void UserInfoEditorViewController::doDeleteText()
{
    // The picture's visibility doubles as the permission to clear, so the text is erased only
    // while the cross is on show.
    if (!m_deleteImg->isHidden())
        m_infoChange->clear();
}

void UserInfoEditorViewController::backgroundTip()
{
    for (TextField* field : {m_infoChange, m_infoNewPwd, m_infoNewRepwd})
        field->resignFirstResponder();
}

void UserInfoEditorViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    // The alerts raised here offer just the sure caption, so the index decides nothing and only
    // the slot needs freeing.
    AccountUi::releaseAlertSlot(alert, buttonIndex);
}
