/*
 * Dims the screen behind an alert and borrows the key status: it notes the current key window on
 * showing and makes that one key again on resigning.
 */
#include "BQAlertOverlayWindow.h"

#include "util/Log.h"

#include <QPainter>
#include <QRadialGradient>

BQAlertOverlayWindow::BQAlertOverlayWindow()
{
    setObjectName("alertOverlayWindow");
    setBackgroundColor(Qt::transparent);
}

BQAlertOverlayWindow::~BQAlertOverlayWindow()
{
    Log::info("BQAlertView: BQAlertOverlayWindow dealloc");
}

void BQAlertOverlayWindow::makeKeyAndVisible()
{
    // Must be read before the base call, which makes this window the key one.
    m_oldKeyWindow = Window::keyWindow();
    setWindowLevel(kLevelAlert);
    Window::makeKeyAndVisible();
}

void BQAlertOverlayWindow::resignKeyWindow()
{
    Window::resignKeyWindow();
    if (m_oldKeyWindow)
        m_oldKeyWindow->makeKeyWindow();
}

void BQAlertOverlayWindow::drawRect(QPainter& painter, const QRectF& rect)
{
    const QRectF bounds = this->bounds();
    // The radius is the full width, so the left and right edges lie at the 0.5 stop.
    QRadialGradient gradient(bounds.center(), bounds.width());
    gradient.setColorAt(0.0, QColor(255, 255, 255, 128));
    gradient.setColorAt(0.5, QColor(0, 0, 0, 128));
    gradient.setColorAt(1.0, QColor(0, 0, 0, 179));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(rect, gradient);
}
