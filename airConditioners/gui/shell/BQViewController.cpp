/*
 * Gives the alert's window a transparent, screen-sized root view that hands presses to the
 * controller, which tells the delegate of the frontmost alert. No alert is stored here: each touch
 * and each rotation looks it up anew among the root view's subviews.
 */
#include "BQViewController.h"

#include "BQAlertView.h"
#include "BQAlertViewDelegate.h"

#include "kit/Screen.h"
#include "kit/View.h"

#include "util/Log.h"

#include <QMouseEvent>
#include <QPointer>

namespace {
// Touches that no control inside the alert took end here.
class TouchReportingView : public View {
public:
    explicit TouchReportingView(BQViewController* controller) : m_controller(controller) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // An accepted press does not travel on to a parent widget.
        event->accept();
        if (m_controller)
            m_controller->touchesBegan();
    }

private:
    // Becomes null when the controller is destroyed, so a later press on this view does nothing.
    QPointer<BQViewController> m_controller;
};

BQAlertView* frontAlert(View* view)
{
    const QList<QWidget*> subviews = view->subviews();
    // Just the last subview is tried: if it is not a BQAlertView the result is null, even with an
    // alert further down.
    return subviews.isEmpty() ? nullptr : qobject_cast<BQAlertView*>(subviews.last());
}
}  // namespace

BQViewController::BQViewController(QObject* parent) : ViewController(parent) {}

BQViewController::~BQViewController()
{
    Log::info("BQAlertView: BQAlertViewController dealloc");
}

void BQViewController::loadView()
{
    auto* view = new TouchReportingView(this);
    view->setFrame(QRectF(0, 0, Screen::width(), Screen::height()));
    view->setBackgroundColor(Qt::transparent);
    setView(view);
}

void BQViewController::touchesBegan()
{
    if (BQAlertView* alert = frontAlert(view()))
        if (alert->delegate())
            alert->delegate()->touchAlertScreen(alert);
}

void BQViewController::willAnimateRotationToInterfaceOrientation(Orientation, double)
{
    if (BQAlertView* alert = frontAlert(view()))
        alert->centreInSuperview();
}
