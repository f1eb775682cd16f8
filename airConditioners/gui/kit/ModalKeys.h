#pragma once

class QWidget;

// While a modal view (an alert) is on screen, the keyboard is its: a key that comes to the
// window while the focus lies outside the modal view on top goes to that view instead, as a
// tap there would reach only the alert. With the focus inside the modal view (an alert's input
// field) a key reaches the focused widget as usual, and goes on to the modal view when the
// widget leaves it. Main thread.
class ModalKeys {
public:
    ModalKeys() = delete;

    // The view comes on screen over the others (it is on top until a later one comes).
    static void push(QWidget* modal);
    // The view leaves the screen; a view freed leaves by itself.
    static void remove(QWidget* modal);
    // The modal view the keys go to now, or null.
    static QWidget* top();
};
