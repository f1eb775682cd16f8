#pragma once

// Input as a user gives it: every touch goes to the top-level window at window coordinates,
// so the window's own hit-testing decides which view takes it.
#include "GuiTestSupport.h"

#include "kit/Window.h"

#include <QPointF>
#include <QWidget>

namespace WindowTouches {

inline QPointF inWindow(const QWidget* widget, const QPointF& point)
{
    return widget->mapTo(Window::mainWindow(), point.toPoint());
}

inline QPointF centreInWindow(const QWidget* widget)
{
    return inWindow(widget, QRectF(widget->rect()).center());
}

inline void tapAt(const QPointF& windowPoint)
{
    Touch::tap(Window::mainWindow(), windowPoint);
}

// A tap in the middle of what the user sees of the widget.
inline void tapOn(const QWidget* widget)
{
    tapAt(centreInWindow(widget));
}

inline void dragAt(const QPointF& from, const QPointF& to, int steps = 6)
{
    Touch::drag(Window::mainWindow(), from, to, steps);
}

}  // namespace WindowTouches
