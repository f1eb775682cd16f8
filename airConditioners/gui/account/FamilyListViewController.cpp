/*
 * Answers the overlay's Cancel and an alert's dismissal for the family rights screens.
 */
#include "FamilyListViewController.h"

#include "AccountUi.h"

#include "shell/WaitOverlay.h"

FamilyListViewController::FamilyListViewController(WaitOverlay* appOverlay, QObject* parent)
    : ViewController(parent), m_appOverlay(appOverlay)
{
}

void FamilyListViewController::onCancelClicked()
{
    // The overlay belongs to the app, and this guarded pointer turns null once it is destroyed.
    if (m_appOverlay)
        m_appOverlay->hideIndicator(AccountUi::overlayView(this));
}

void FamilyListViewController::alertViewDidDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    AccountUi::releaseAlertSlot(alert, buttonIndex);
}
