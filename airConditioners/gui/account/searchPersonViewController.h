/*
 * Declares a screen that acts as the delegate of its own text field and alert. Its creator passes
 * the overlay to the constructor and may set a member owner and a starting name before the view
 * loads. From then on search() drives the work, with m_busy letting one request out at a time.
 */
#pragma once

#include "AccountUi.h"

#include "kit/AlertViewDelegate.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QPointer>

class ImageView;
class UserRightsViewController;
class WaitOverlay;

// The add-member screen: an account name is typed and added as a family member; the new
// member's units follow at once.
class searchPersonViewController : public ViewController,
                                   public TextFieldDelegate,
                                   public AlertViewDelegate,
                                   public appShowIndicatorDelegate {
    Q_OBJECT
public:
    explicit searchPersonViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    void setMemberOwner(UserRightsViewController* owner) { m_memberOwner = owner; }
    void setSubUserName(const QString& name) { m_subUserName = name; }

    void search();
    void deleteText();
    void backgroundTap();
    void backview();
    // Null until viewDidLoad() has built the entry.
    TextField* textfeild() const { return m_textfeild; }
    ImageView* img() const { return m_clear.picture; }

    bool textFieldShouldBeginEditing(TextField* field) override;
    bool textFieldShouldEndEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // The overlay and the member owner are not deleted here. Either pointer turns null if its
    // object goes first, and calls through them are made only after a test.
    QPointer<WaitOverlay> m_appOverlay;
    QPointer<UserRightsViewController> m_memberOwner;
    QString m_subUserName;
    // True from the start of a request until its closing step.
    bool m_busy = false;
    TextField* m_textfeild = nullptr;
    AccountUi::ClearPicture m_clear;
};
