#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/ViewController.h"

class Button;
class ImageView;
class addGroupViewCtrlDelegate;

// The last page of the group pager: its button asks the main screen to open the group editor
// for a new group, unless the account's only unit cannot form a group of its own.
class addGroupViewController : public ViewController, public AlertViewDelegate {
    Q_OBJECT
public:
    explicit addGroupViewController(QObject* parent = nullptr);

    void setDelegate(addGroupViewCtrlDelegate* delegate) { m_delegate = delegate; }
    void addGroup();
    void showAddgroupWindow();
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    Button* addGroupBtn() const { return m_addGroupBtn; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    addGroupViewCtrlDelegate* m_delegate = nullptr;
    Button* m_addGroupBtn = nullptr;
    ImageView* m_addBgImageView = nullptr;
};
