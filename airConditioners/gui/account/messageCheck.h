#pragma once

#include "kit/AlertView.h"
#include "kit/AlertViewDelegate.h"
#include "kit/ViewController.h"

#include <QPointer>

#include <memory>

class AlertView;
class Button;
class Label;
class TextField;
class User;

// The SMS verification-code page of a registration that carries a code: the number the code
// went to, the code field, register, send again and back. No screen of the app opens it; an
// opener sets the number and the prepared account before pushing it.
class messageCheck : public ViewController, public AlertViewDelegate {
    Q_OBJECT
public:
    enum ButtonTag { BackTag = 0, RegisterTag = 1, SendAgainTag = 3 };

    explicit messageCheck(QObject* parent = nullptr);

    void setPhoneS(const QString& phone) { m_phoneS = phone; }
    QString phoneS() const { return m_phoneS; }
    void setUsrInfo(std::shared_ptr<User> user) { m_usrInfo = std::move(user); }
    std::shared_ptr<User> usrInfo() const { return m_usrInfo; }

    void btnClick(Button* sender);
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    TextField* phoneTextF() const { return m_phoneTextF; }
    TextField* messageText() const { return m_messageText; }
    AlertView* registalert() const { return m_registalert; }

protected:
    void viewDidLoad() override;

private:
    QString m_phoneS;
    std::shared_ptr<User> m_usrInfo;
    TextField* m_phoneTextF = nullptr;
    TextField* m_messageText = nullptr;
    Label* m_titleLB = nullptr;
    QPointer<AlertView> m_registalert;
    QPointer<AlertView> m_Okalert;  // a second slot that nothing fills
    bool m_busy = false;
};
