#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"

#include <QStringList>

class Button;
class ImageView;

// The small screen on which the user names a new group. It checks the name (empty, the
// default group's names, symbols, drawn width, names already taken) and hands it back with
// kAddNewGroup (the name as kNewNameKey); the opener adds it to its own list, nothing is
// created here.
class EditGroupViewController : public ViewController, public TextFieldDelegate, public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kAddNewGroup = "addnewGroup";
    static constexpr const char* kNewNameKey = "newName";
    static constexpr const char* kSetViewGroup = "setViewGroup";
    static constexpr double kMaxNameWidth = 94;
    static constexpr double kNameFontSize = 18;

    explicit EditGroupViewController(const QString& groupS, QObject* parent = nullptr);

    void setViewFlag(const QString& flag) { m_viewFlag = flag; }
    void setExistGroupNames(const QStringList& names) { m_existGroupNames = names; }
    const QString& groupAttemp() const { return m_groupAttemp; }
    TextField* textField() const { return m_textField; }

    void cancel();
    void OK();
    bool checkGroupName(const QString& name) const;
    void deleteText();

    bool textFieldShouldBeginEditing(TextField*) override;
    bool textFieldShouldEndEditing(TextField*) override;
    void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    bool changeGroupNameToSever(const QString& name);
    void setClearControlsHidden(bool hidden);

    QString m_groupAttemp;
    QString m_viewFlag;
    QStringList m_existGroupNames;
    TextField* m_textField = nullptr;
    ImageView* m_img = nullptr;
    Button* m_imgControl = nullptr;
};
