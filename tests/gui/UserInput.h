#pragma once

// Input as a user gives it, for every screen test.
//
// Each press, move, release and key goes to the app's top-level window (Window::mainWindow())
// at window coordinates, through the same entry the window system uses. Qt then does what it
// does for a real finger or keyboard: finds the widget under the point, moves click focus,
// keeps the pressed widget for the rest of the stroke, runs the application's event filters
// (the kit's gesture recognisers among them) and passes an ignored press on to the parents.
// A widget that is hidden, covered or outside the window is therefore not reached, exactly
// as a user could not reach it. Positions are window coordinates in points; centerOf() and pointIn() turn a
// widget and a point inside it into one.
//
//   UserInput::tap(loginButton);                                    // at its centre
//   UserInput::drag(UserInput::pointIn(sw, {10, 15}), UserInput::pointIn(sw, {70, 15}));
//   UserInput::drag({160, 500}, {160, 200});                        // an upward swipe
//   UserInput::tap(nameField);
//   UserInput::typeText(QString::fromUtf8("Мама"));                 // into the focused field
//   UserInput::keyClick(Qt::Key_Return);
//   UserInput::longPress(UserInput::centerOf(row), [&] { return menuShown(); });

#include <QPointF>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>

class QWidget;

namespace UserInput {

// Steps of a drag: enough for the kit's recognisers and controls to follow the finger.
constexpr int kDragSteps = 8;
// How long longPress() holds when no condition is given: well past the platform's half second.
constexpr std::chrono::milliseconds kLongPressHold{1500};
// The most that longPress() waits for its condition.
constexpr std::chrono::milliseconds kLongPressBound{10000};
// The most that waitUntilReachable() waits.
constexpr std::chrono::milliseconds kReachBound{10000};

// ---- Where things are, in window coordinates

QPointF centerOf(const QWidget* widget);
// A point given in the widget's own coordinates.
QPointF pointIn(const QWidget* widget, const QPointF& local);
QRectF frameInWindow(const QWidget* widget);
// The widget a press at the point reaches first (it may pass the press on to its parents);
// the window itself where no child is.
QWidget* widgetAt(const QPointF& point);
// Whether a press at the widget's centre reaches the widget or something inside it.
bool isReachable(const QWidget* widget);
// Waits, with a generous bound, until the widget is reachable (an overlay has gone, a slide
// has ended); false when it never became so.
bool waitUntilReachable(const QWidget* widget, std::chrono::milliseconds bound = kReachBound);
// Waits, with a generous bound, for a reachable widget of that object name in the screen
// window (others of the name may be on their way out): the wait overlay's "waitCancelButton"
// on screen. Null when none became reachable.
QWidget* waitForReachableNamed(const QString& objectName, std::chrono::milliseconds bound = kReachBound);

// ---- One finger

void press(const QPointF& point);
// With the finger down after press(); otherwise the pointer only passes over.
void move(const QPointF& point);
void release(const QPointF& point);
void tap(const QPointF& point);
// The press and the lift, each handled as the window system hands it over but without the
// turn of the event loop that press() and release() give it afterwards (paints, posted work):
// what handling them alone costs the main thread, for benchmarks.
void pressWithoutTurn(const QPointF& point);
void releaseWithoutTurn(const QPointF& point);
// Taps the widget's centre. A widget that is not shown inside the window fails the test.
void tap(const QWidget* widget);
// Taps the widget's centre through the window that holds it: for a window the app opens beside
// the screen window (the camera's), with the same window-system entry and hit-testing.
void tapInItsWindow(const QWidget* widget);
// Two taps at the point close enough in time to make a double click.
void doubleTap(const QPointF& point);
// Turns the mouse wheel by `notches` (positive: away from the user) over the point, with the
// keys held: the event goes to the widget there and, ignored, on to its parents.
void wheel(const QPointF& point, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press at `from`, `steps` moves along the straight line, release at `to`.
void drag(const QPointF& from, const QPointF& to, int steps = kDragSteps);
// Presses, holds until `recognised` answers true (failing the test after kLongPressBound),
// or for kLongPressHold when none is given, then releases where it pressed.
void longPress(const QPointF& point, const std::function<bool()>& recognised = {});

// ---- Keyboard: keys go to the window's focused widget

void keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// One key press and release per character, each carrying its text, as a keyboard sends them.
void typeText(const QString& text);

}  // namespace UserInput
