#pragma once

class QWidget;

// While a modal view (an alert) is on screen, the keyboard is its: a key meant for whatever had
// the focus under it goes to the modal view on top instead, as a tap there would reach only
// the alert. A key for a widget inside the modal view (an alert's input field) reaches that
// widget as usual, and goes on to the modal view when the widget leaves it. Main thread.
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
