#pragma once

// The rule for the keyboard focus under a finger: a touch that a control takes (a
// button, a switch, the arrow inside a text field) leaves the focus where it is; only a touch
// on a field itself starts its editing.
//
// Qt gives a click's focus to the nearest enclosing widget that accepts click focus before
// the control under the finger even sees the press, so a press on a button inside a field
// would start the field's editing (and with it everything a screen does then, such as hiding
// that very button). One application-wide filter sees each press while it is still the
// window's, and for a press on a control takes click focus from the control's enclosing
// widgets until the press has been delivered.
class TouchFocus {
public:
    TouchFocus() = delete;
    // Installed once, by the first control made.
    static void ensureInstalled();
};
