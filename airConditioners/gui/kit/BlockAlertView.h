#pragma once

#include "AlertView.h"
#include "AlertViewDelegate.h"

#include <functional>

// The platform's alert with blocks: no delegate, a completion that gets the alert and the
// index of the pressed button once the alert has gone. White, with the message left-aligned.
// Not bound by the app's one-alert rule.
class BlockAlertView : public AlertView, private AlertViewDelegate {
    Q_OBJECT
public:
    using Completion = std::function<void(BlockAlertView* alert, int buttonIndex)>;

    BlockAlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
                   const QStringList& otherButtonTitles = {});

    void showWithCompletion(Completion completion);

private:
    void alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    Completion m_completion;
};
