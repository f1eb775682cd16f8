/*
 * Callbacks through which an alert reports its presentation, button presses and dismissal; each
 * has an empty body, so a delegate overrides just the ones it needs.
 */
#pragma once

class AlertView;

// The platform alert's delegate calls; every one is optional.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) {}
    virtual void alertViewCancel(AlertView*) {}
    virtual void willPresentAlertView(AlertView*) {}
    virtual void didPresentAlertView(AlertView*) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView*, int buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView*, int buttonIndex) {}
};
