#pragma once

#include "kit/AlertViewDelegate.h"
#include "kit/TableView.h"
#include "kit/ViewController.h"
#include "shell/appShowIndicatorDelegate.h"

#include <QPointer>

class WaitOverlay;

// What the family rights screens share: a list of their own, the app's waiting overlay whose
// Cancel only hides it, and alerts whose dismissal only frees the alert slot.
class FamilyListViewController : public ViewController,
                                 public TableViewDataSource,
                                 public TableViewDelegate,
                                 public AlertViewDelegate,
                                 public appShowIndicatorDelegate {
    Q_OBJECT
public:
    unsigned answeredOperations() const override { return OnCancelClicked; }
    void onCancelClicked() override;
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

protected:
    explicit FamilyListViewController(WaitOverlay* appOverlay, QObject* parent = nullptr);

    QPointer<WaitOverlay> m_appOverlay;
};
