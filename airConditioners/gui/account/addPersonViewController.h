#pragma once

#include "AccountUi.h"

#include "kit/AlertViewDelegate.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"

#include <QPointer>

class ImageView;
class Label;
class WaitOverlay;

// A user-name form of the family screens that no screen opens: a caption, a name field with
// its clear picture, and Cancel / OK in the bar (OK only ends editing).
class addPersonViewController : public ViewController, public TextFieldDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    explicit addPersonViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    void setUsername(const QString& name) { m_username = name; }
    QString username() const { return m_username; }
    void OK();
    void cancel();
    void deleteText();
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
    QPointer<WaitOverlay> m_appOverlay;
    QString m_username;
    Label* m_lab = nullptr;
    TextField* m_textfeild = nullptr;
    AccountUi::ClearPicture m_clear;
};
