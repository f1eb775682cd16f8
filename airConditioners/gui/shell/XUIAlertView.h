#pragma once

#include "kit/AlertView.h"

// The app's alert: one on screen at a time. An alert asked to show while another is on
// show is dropped (and freed on the next turn of the event loop). The one-alert slot is
// freed by either dismissal, and also once the alert's dismissal has finished, so a delegate
// that forgets to free it cannot silence every later alert.
class XUIAlertView : public AlertView {
    Q_OBJECT
public:
    static constexpr int kNoneClickedIndex = -2;

    using AlertView::AlertView;
    ~XUIAlertView() override;

    // May be called on any thread; the alert always shows on the main thread.
    void show() override;
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated) override;
    void dismissWithNoneClicked();

    // Made and shown at once (dropped when another is on show); the caller keeps no reference.
    static XUIAlertView* showAlert(const QString& title, const QString& message, AlertViewDelegate* delegate,
                                   const QString& cancelButton, const QStringList& otherButtons = {}, int tag = 0);
    // The dismissal rule of every delegate of an XUIAlertView: the slot is freed unless the
    // dismissal came from dismissWithNoneClicked itself.
    static void releaseSlotOf(AlertView* alert, int buttonIndex);

    static XUIAlertView* getAlertOnshow();
    static bool IfThereIsAnotherAlertOnShow();
    bool IfThisAlertCanBeShow() const;

protected:
    void didFinishDismissal(int buttonIndex) override;

private:
    static void freeSlot();
};
