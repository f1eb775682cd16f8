/*
 * Fills the screen's root view with black at 0.4 alpha and, as soon as the view has loaded, sets a
 * spinner turning at its centre.
 */
#include "WaitingView.h"

#include "kit/ActivityIndicatorView.h"
#include "kit/View.h"

WaitingView::WaitingView(QObject* parent) : ViewController(parent) {}

void WaitingView::viewDidLoad()
{
    View* root = view();
    root->setBackgroundColor(Qt::black);
    root->setAlpha(0.4);
    m_spinner = new ActivityIndicatorView(root);
    m_spinner->setObjectName("waitingSpinner");
    const QRectF bounds = root->bounds();
    m_spinner->setCenter(bounds.center());
    m_spinner->startAnimating();
}
