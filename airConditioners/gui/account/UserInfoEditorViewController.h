#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"

#include <QPointer>

class Button;
class Control;
class FieldMap;
class ImageView;
class Label;
class View;
class WaitOverlay;

// Edits one detail of the logged-in account: the password (old, new, repeated), the phone
// number with an SMS code, or the e-mail address. The opener chooses the mode by the title
// text and gives the field's first content; every accepted change posts "changeInfo".
// No screen of the app opens it.
class UserInfoEditorViewController : public ViewController, public TextFieldDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    enum class Mode { None, Password, Phone, Email };
    static constexpr const char* kChangeInfo = "changeInfo";
    // The payload key of "changeInfo" that carries the new text.
    static constexpr const char* kChangeInfoText = "text";

    explicit UserInfoEditorViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    void setInfoTitleStr(const QString& title) { m_infoTitleStr = title; }
    void setInfoChangeStr(const QString& text) { m_infoChangeStr = text; }
    Mode mode() const;

    // An 11-character number of digits starting with 1.
    static bool CheckPhone(const QString& number);
    static bool isMailAddress(const QString& address);

    void okSet();
    void cancelSet();
    void GetVerifyCodeBtnClicked();
    void doDeleteText();
    void backgroundTip();

    TextField* infoChange() const { return m_infoChange; }
    TextField* infoNewPwd() const { return m_infoNewPwd; }
    TextField* infoNewRepwd() const { return m_infoNewRepwd; }
    TextField* infoVerity() const { return m_infoVerity; }
    ImageView* deleteImg() const { return m_deleteImg; }

    bool textFieldShouldBeginEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;
    bool textFieldShouldEndEditing(TextField* field) override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void editUserInfo();
    // Sends the change on a worker thread; on success posts "changeInfo" and leaves.
    void sendChange(FieldMap fields, const QString& announced);
    void alert(const char* titleKey, const char* messageKey);

    QPointer<WaitOverlay> m_appOverlay;
    QString m_infoTitleStr;
    QString m_infoChangeStr;
    bool m_busy = false;
    TextField* m_infoChange = nullptr;
    TextField* m_infoNewPwd = nullptr;
    TextField* m_infoNewRepwd = nullptr;
    TextField* m_infoVerity = nullptr;
    Label* m_infoTitle = nullptr;
    Label* m_infoPwd = nullptr;
    Label* m_infoRepwd = nullptr;
    View* m_infoChangeView = nullptr;
    View* m_infoNewPwdView = nullptr;
    View* m_infoNewRepwdView = nullptr;
    View* m_infoVerityView = nullptr;
    ImageView* m_deleteImg = nullptr;
    Control* m_deleteControl = nullptr;
};
