/*
 * Keeps at most one alert in a process-wide slot, guarded by one lock. show() claims the slot and
 * presents the alert, directly or through the main queue; a dismissal, its completion or the
 * destructor gives the slot back.
 */
#include "XUIAlertView.h"

#include "util/MainQueue.h"

#include <QPointer>

#include <mutex>

namespace {
// Recursive: a show on the main thread runs the delegate under the lock, and the delegate
// may ask for the alert on show.
std::recursive_mutex& slotLock()
{
    static std::recursive_mutex lock;
    return lock;
}
// The flag and the pointer change together, under slotLock().
bool g_onShow = false;
XUIAlertView* g_slot = nullptr;
}

XUIAlertView::~XUIAlertView()
{
    std::lock_guard lock(slotLock());
    // A dropped alert is destroyed while another holds the slot, so only the holder may clear it.
    if (g_slot == this) {
        g_slot = nullptr;
        g_onShow = false;
    }
}

void XUIAlertView::show()
{
    std::lock_guard lock(slotLock());
    if (g_onShow) {
        // Dropped without a sign, as the caller expects; nobody will show it any more.
        deleteLater();
        return;
    }
    // Claimed before presenting, so a show() from another thread is refused even while this one
    // still waits in the main queue.
    g_onShow = true;
    g_slot = this;
    if (MainQueue::isMainThread()) {
        presentOnScreen();
    } else {
        // The alert may be destroyed before the queue runs; the pointer is then null and nothing
        // is presented.
        QPointer<XUIAlertView> alert(this);
        MainQueue::async([alert] {
            if (alert)
                alert->presentOnScreen();
        });
    }
}

XUIAlertView* XUIAlertView::showAlert(const QString& title, const QString& message, AlertViewDelegate* delegate,
                                      const QString& cancelButton, const QStringList& otherButtons, int tag)
{
    auto* alert = new XUIAlertView(title, message, delegate, cancelButton, otherButtons);
    alert->setTag(tag);
    alert->show();
    return alert;
}

void XUIAlertView::releaseSlotOf(AlertView* alert, int buttonIndex)
{
    // Ends the round trip: a press of button 1 leads to dismissWithNoneClicked, whose own
    // dismissal carries -2 and stops here.
    if (buttonIndex == kNoneClickedIndex)
        return;
    if (auto* one = qobject_cast<XUIAlertView*>(alert))
        one->dismissWithNoneClicked();
}

void XUIAlertView::freeSlot()
{
    std::lock_guard lock(slotLock());
    g_onShow = false;
    g_slot = nullptr;
}

void XUIAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    // Freed first, so that a delegate called during the dismissal can show the next alert.
    freeSlot();
    AlertView::dismissWithClickedButtonIndex(buttonIndex, animated);
}

void XUIAlertView::dismissWithNoneClicked()
{
    freeSlot();
    AlertView::dismissWithClickedButtonIndex(kNoneClickedIndex, true);
}

void XUIAlertView::didFinishDismissal(int)
{
    std::lock_guard lock(slotLock());
    // If A's delegate has already shown B, the slot is B's when A finishes, and A must leave it
    // alone.
    if (g_slot == this) {
        g_slot = nullptr;
        g_onShow = false;
    }
}

XUIAlertView* XUIAlertView::getAlertOnshow()
{
    std::lock_guard lock(slotLock());
    return g_slot;
}

bool XUIAlertView::IfThereIsAnotherAlertOnShow()
{
    std::lock_guard lock(slotLock());
    return g_onShow;
}

bool XUIAlertView::IfThisAlertCanBeShow() const
{
    std::lock_guard lock(slotLock());
    return !g_onShow;
}
