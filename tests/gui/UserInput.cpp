#include "UserInput.h"

#include "kit/Window.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace UserInput {
namespace {
// Time between two input events on the simulated clock: a finger's pace, not a machine's.
constexpr int kEventGapMs = 16;

// The buttons held down, as the window system reports them with every event.
Qt::MouseButtons g_buttons = Qt::NoButton;

QWidget* screenWindow()
{
    return Window::mainWindow();
}

// The window-system side of the screen window; made when the window has none yet.
QWindow* handle()
{
    QWidget* window = screenWindow();
    if (!window->windowHandle())
        window->winId();
    return window->windowHandle();
}

QString describe(const QWidget* widget)
{
    if (!widget)
        return "<no widget>";
    const QString name = widget->objectName();
    return QString("%1 \"%2\"").arg(widget->metaObject()->className(), name);
}

// A click on a window that is not the active one makes it active first, as window managers do.
void activate()
{
    QWidget* window = screenWindow();
    if (QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
}

void deliverMouseTo(QWindow* window, QEvent::Type type, const QPointF& point, Qt::MouseButton button)
{
    // The shared test clock keeps QTest's own events and these in one order of time.
    QTest::lastMouseTimestamp += kEventGapMs;
    const QPointF global = window->mapToGlobal(point);
    // The window system's own entry: delivered at once, with hit-testing, focus and grabs.
    qt_handleMouseEvent(window, point, global, g_buttons, button, type, Qt::NoModifier, QTest::lastMouseTimestamp);
}

void deliverMouse(QEvent::Type type, const QPointF& point, Qt::MouseButton button)
{
    deliverMouseTo(handle(), type, point, button);
}

void sendMouse(QEvent::Type type, const QPointF& point, Qt::MouseButton button)
{
    deliverMouse(type, point, button);
    QCoreApplication::processEvents();
}
}  // namespace

QPointF pointIn(const QWidget* widget, const QPointF& local)
{
    if (!widget)
        return local;
    return widget->mapTo(widget->window(), local);
}

QPointF centerOf(const QWidget* widget)
{
    return widget ? pointIn(widget, QRectF(widget->rect()).center()) : QPointF();
}

QRectF frameInWindow(const QWidget* widget)
{
    if (!widget)
        return {};
    return QRectF(pointIn(widget, QPointF(0, 0)), QSizeF(widget->size()));
}

QWidget* widgetAt(const QPointF& point)
{
    QWidget* window = screenWindow();
    QWidget* child = window->childAt(point.toPoint());
    return child ? child : window;
}

bool isReachable(const QWidget* widget)
{
    if (!widget || !widget->isVisible() || widget->window() != screenWindow())
        return false;
    QWidget* hit = widgetAt(centerOf(widget));
    return hit == widget || widget->isAncestorOf(hit);
}

bool waitUntilReachable(const QWidget* widget, std::chrono::milliseconds bound)
{
    QPointer<const QWidget> target(widget);
    return QTest::qWaitFor([&] { return target && isReachable(target); }, int(bound.count()));
}

QWidget* waitForReachableNamed(const QString& objectName, std::chrono::milliseconds bound)
{
    QWidget* found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget* widget : screenWindow()->findChildren<QWidget*>(objectName))
            if (isReachable(widget))
                found = widget;
        return found != nullptr;
    }, int(bound.count()));
    return found;
}

void press(const QPointF& point)
{
    activate();
    g_buttons |= Qt::LeftButton;
    sendMouse(QEvent::MouseButtonPress, point, Qt::LeftButton);
}

void move(const QPointF& point)
{
    sendMouse(QEvent::MouseMove, point, Qt::NoButton);
}

void release(const QPointF& point)
{
    g_buttons &= ~Qt::LeftButton;
    sendMouse(QEvent::MouseButtonRelease, point, Qt::LeftButton);
    // Two taps in a row are two taps, never a double click.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

void pressWithoutTurn(const QPointF& point)
{
    activate();
    g_buttons |= Qt::LeftButton;
    deliverMouse(QEvent::MouseButtonPress, point, Qt::LeftButton);
}

void releaseWithoutTurn(const QPointF& point)
{
    g_buttons &= ~Qt::LeftButton;
    deliverMouse(QEvent::MouseButtonRelease, point, Qt::LeftButton);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

void tap(const QPointF& point)
{
    press(point);
    release(point);
}

void doubleTap(const QPointF& point)
{
    press(point);
    // Released without release()'s pause, so that the next press makes the double click.
    g_buttons &= ~Qt::LeftButton;
    sendMouse(QEvent::MouseButtonRelease, point, Qt::LeftButton);
    press(point);
    release(point);
}

void wheel(const QPointF& point, int notches, Qt::KeyboardModifiers modifiers)
{
    activate();
    // The window system's wheel entry is not public: the event goes up from the widget under
    // the point as Qt passes on a wheel event from the window system that a widget ignored
    // (one sent by the application itself stops at its receiver).
    const QPointF global = screenWindow()->mapToGlobal(point);
    for (QWidget* target = widgetAt(point); target; target = target->isWindow() ? nullptr : target->parentWidget()) {
        QWheelEvent event(target->mapFromGlobal(global), global, QPoint(),
                          QPoint(0, QWheelEvent::DefaultDeltasPerStep * notches), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        event.setAccepted(false);
        QApplication::sendEvent(target, &event);
        if (event.isAccepted())
            break;
    }
    QCoreApplication::processEvents();
}

void tap(const QWidget* widget)
{
    if (!widget) {
        ADD_FAILURE() << "tap: no widget";
        return;
    }
    if (!widget->isVisible() || widget->window() != screenWindow()) {
        ADD_FAILURE() << "tap: " << describe(widget).toStdString() << " is not shown in the screen window";
        return;
    }
    const QPointF center = centerOf(widget);
    if (!QRectF(screenWindow()->rect()).contains(center)) {
        ADD_FAILURE() << "tap: the centre of " << describe(widget).toStdString() << " lies outside the window at ("
                      << center.x() << ", " << center.y() << ")";
        return;
    }
    tap(center);
}

void tapInItsWindow(const QWidget* widget)
{
    if (!widget || !widget->isVisible()) {
        ADD_FAILURE() << "tapInItsWindow: " << describe(widget).toStdString() << " is not shown";
        return;
    }
    QWidget* window = widget->window();
    if (!window->windowHandle())
        window->winId();
    const QPointF center = centerOf(widget);
    if (QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
    g_buttons |= Qt::LeftButton;
    deliverMouseTo(window->windowHandle(), QEvent::MouseButtonPress, center, Qt::LeftButton);
    QCoreApplication::processEvents();
    g_buttons &= ~Qt::LeftButton;
    deliverMouseTo(window->windowHandle(), QEvent::MouseButtonRelease, center, Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

void drag(const QPointF& from, const QPointF& to, int steps)
{
    press(from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i)
        move(from + (to - from) * (double(i) / steps));
    release(to);
}

void longPress(const QPointF& point, const std::function<bool()>& recognised)
{
    press(point);
    if (recognised) {
        if (!QTest::qWaitFor(recognised, int(kLongPressBound.count())))
            ADD_FAILURE() << "longPress: the hold was not recognised within " << kLongPressBound.count() << " ms";
    } else {
        QTest::qWait(int(kLongPressHold.count()));
    }
    release(point);
}

void keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    activate();
    QTest::keyClick(handle(), key, modifiers);
}

void typeText(const QString& text)
{
    activate();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane travels as its surrogate pair in one event.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        // Keyboards report a printable key by its upper-case code point, with the typed text.
        const Qt::Key key = length == 1 ? Qt::Key(character.at(0).toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, handle(), key, character, Qt::NoModifier);
        i += length - 1;
    }
}

}  // namespace UserInput
