#pragma once

class BQAlertView;

// The custom alert's delegate calls, in the order they may come; every one is optional.
class BQAlertViewDelegate {
public:
    virtual ~BQAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(BQAlertView*, int buttonIndex) {}
    virtual void alertViewCancel(BQAlertView*) {}
    virtual void willPresentAlertView(BQAlertView*) {}
    virtual void didPresentAlertView(BQAlertView*) {}
    virtual void alertViewWillDismissWithButtonIndex(BQAlertView*, int buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(BQAlertView*, int buttonIndex) {}
    virtual void touchAlertScreen(BQAlertView*) {}
};
