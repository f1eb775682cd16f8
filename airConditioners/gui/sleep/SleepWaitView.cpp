/*
 * Covers the screen with a dimmed black view and a centred spinner. No flag records whether it is
 * showing: isShown reads that from the view's parent, which showOnWindow sets and remove clears.
 */
#include "SleepWaitView.h"

#include "kit/ActivityIndicatorView.h"
#include "kit/Screen.h"
#include "kit/Window.h"

SleepWaitView::SleepWaitView()
    : View(QRectF(0, 0, Screen::width(), Screen::height())), m_spinner(new ActivityIndicatorView(this))
{
    setObjectName("sleepWaitView");
    setBackgroundColor(Qt::black);
    setAlpha(kAlpha);
    m_spinner->setFrame(QRectF((Screen::width() - ActivityIndicatorView::kSize) / 2,
                               (Screen::height() - ActivityIndicatorView::kSize) / 2, ActivityIndicatorView::kSize,
                               ActivityIndicatorView::kSize));
}

SleepWaitView::~SleepWaitView() = default;

void SleepWaitView::showOnWindow()
{
    Window::mainWindow()->addSubview(this);
    // On a repeated show the view may already lie beneath newer siblings, so it is raised each
    // time.
    raise();
    m_spinner->startAnimating();
}

void SleepWaitView::remove()
{
    m_spinner->stopAnimating();
    removeFromSuperview();
}

bool SleepWaitView::isShown() const
{
    return parentWidget() != nullptr;
}
