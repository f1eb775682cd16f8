/*
 * Turns the alert's delegate call into a stored completion: the alert is its own delegate,
 * showWithCompletion() keeps the function before showing, and the did-dismiss call moves it into a
 * local and runs it if it is not empty.
 */
#include "BlockAlertView.h"

BlockAlertView::BlockAlertView(const QString& title, const QString& message, const QString& cancelButtonTitle,
                               const QStringList& otherButtonTitles)
    : AlertView(title, message, nullptr, cancelButtonTitle, otherButtonTitles)
{
    setDelegate(this);
    setBoxColor(Qt::white);
    setMessageAlignment(Qt::AlignLeft);
}

void BlockAlertView::showWithCompletion(Completion completion)
{
    m_completion = std::move(completion);
    show();
}

void BlockAlertView::alertViewDidDismissWithButtonIndex(AlertView*, int buttonIndex)
{
    // The completion may show the next alert; this one is freed after it.
    if (Completion completion = std::move(m_completion))
        completion(this, buttonIndex);
}
