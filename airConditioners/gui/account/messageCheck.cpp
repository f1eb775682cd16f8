/*
 * Shows the number a verification code went to, takes the code and registers the prepared account
 * with it. viewDidLoad builds the entries and three buttons, which all report to btnClick, where
 * the tag picks the action. Network calls go through WorkerHandOff, and m_busy bars the buttons
 * while a registration is out. A success raises an alert kept in m_registalert, whose dismissal
 * returns to the root screen. The number has to be set before the view loads, the account before
 * registering.
 */
#include "messageCheck.h"

#include "AccountUi.h"
#include "shell/WorkerHandOff.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/TextField.h"
#include "shell/XUIAlertView.h"

#include "network/User.h"

messageCheck::messageCheck(QObject* parent) : ViewController(parent)
{
    setObjectName("messageCheck");
}

void messageCheck::viewDidLoad()
{
    View* root = view();
    AccountUi::fillBackground(root, "main_2_bg.png");
    m_titleLB = new Label(QRectF(0, 10, 320, 30), root);
    m_titleLB->setObjectName("titleLB");
    m_titleLB->setText(AccountUi::text("phoneCheck"));
    m_titleLB->setBackgroundColor(Qt::transparent);
    m_titleLB->setFont(Fonts::systemFont(20));
    m_titleLB->setShadowColor(Qt::white);
    m_titleLB->setShadowOffset(QPointF(0, 1));
    m_titleLB->setTextAlignment(Qt::AlignHCenter);
    m_titleLB->setTextColor(Qt::black);

    m_phoneTextF = AccountUi::makeEntry(QRectF(30, 60, 260, 36), 16, "phoneTextF");
    m_phoneTextF->setReadOnly(true);
    // The number is copied once, so a later setPhoneS changes what send again uses but not the
    // text shown.
    m_phoneTextF->setText(m_phoneS);
    m_messageText = AccountUi::makeEntry(QRectF(30, 110, 260, 36), 16, "messageText");
    m_messageText->setPlaceholder(AccountUi::text("verifyCodePlaceholder"));
    for (TextField* field : {m_phoneTextF, m_messageText}) {
        field->setStyleSheet("QLineEdit { background: white; color: black; border: 1px solid #b0b8c4; border-radius: 4px; }");
        View::addSubview(root, field);
    }

    struct ButtonLayout {
        const char* name;
        const char* key;
        ButtonTag tag;
        QRectF frame;
    };
    for (const ButtonLayout& layout : {ButtonLayout{"sendAgainButton", "getVerifyCode", SendAgainTag, QRectF(30, 160, 260, 40)},
                             ButtonLayout{"registerButton", "Resigter", RegisterTag, QRectF(30, 215, 260, 44)},
                             ButtonLayout{"backButton", "Back", BackTag, QRectF(30, 270, 260, 40)}}) {
        auto* button = new Button(layout.frame, root);
        button->setObjectName(layout.name);
        button->setTag(layout.tag);
        button->setTitle(AccountUi::text(layout.key));
        button->setTitleColor(Qt::white);
        button->setBackgroundImage(Image::named("button_login_bg2.png").stretchable(20, 20));
        button->addTarget(Control::TouchUpInside, [this](Control* c) { btnClick(static_cast<Button*>(c)); });
    }
    m_messageText->becomeFirstResponder();
}

void messageCheck::btnClick(Button* sender)
{
    // A tap during a registration, Back included, is dropped until the answer clears m_busy.
    if (!sender || m_busy)
        return;
    switch (sender->tag()) {
    case BackTag:
        m_messageText->resignFirstResponder();
        AccountUi::pop(this);
        break;
    case RegisterTag: {
        const std::string code = m_messageText->text().toStdString();
        if (code.empty()) {
            AccountUi::showAlert(AccountUi::text("tishi"), AccountUi::text("phoneInfoIsEmpty"), this,
                                 AccountUi::text("sure"));
            return;
        }
        if (!m_usrInfo)
            return;
        m_usrInfo->setVerifyCode(code);
        auto user = m_usrInfo;
        // The worker writes its answer into this shared int and the completion reads it; it starts
        // out as a failure.
        auto result = std::make_shared<int>(User::kRegisterFailed);
        m_busy = true;
        QPointer<messageCheck> self(this);
        WorkerHandOff::run(
            this, [user, result] { *result = user->RegistUsr(); },
            [self, result] {
                self->m_busy = false;
                // Any other result just frees the buttons, so the user can change the code and try
                // again.
                if (*result == User::kRegisterOk)
                    self->m_registalert = AccountUi::showAlert(QString(), AccountUi::text("registeredCanLogin"),
                                                               self, AccountUi::text("sure"));
            });
        break;
    }
    case SendAgainTag: {
        const std::string phone = m_phoneS.toStdString();
        // The number is copied into the worker's task. Nothing waits for an answer, so m_busy
        // stays down and the page usable.
        WorkerHandOff::run(this, [phone] { User::getVerifyCodeByPhone(phone); }, nullptr);
        break;
    }
    default:
        break;
    }
}

void messageCheck::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    AccountUi::releaseAlertSlot(alert, buttonIndex);
    // The empty-code alert is kept in neither slot, so closing it leaves the page open. A null
    // alert is ruled out first because it would equal an empty slot.
    if (alert && (alert == m_registalert || alert == m_Okalert))
        if (NavigationController* navigation = navigationController())
            navigation->popToRootViewController(true);
}
