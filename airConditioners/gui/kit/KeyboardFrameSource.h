#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class View;

// Where the screens learn about the on-screen keyboard: its will-show, did-show, will-hide and
// did-hide moments with its end frame (window coordinates), animation curve and duration,
// and the view that hosts it. A desktop has no on-screen keyboard, so nothing reports one
// here and text bars stay at the bottom; tests drive frames and drags through show() and hide().
class KeyboardFrameSource : public QObject {
    Q_OBJECT
public:
    struct Frame {
        QRectF endFrame;
        int curve = 0;          // the platform's animation curve: 0 ease-in-out ... 3 linear
        double duration = 0.25; // seconds
    };

    static KeyboardFrameSource& shared();

    // The view standing for the keyboard while one is shown; none otherwise.
    View* keyboardView() const { return m_keyboard; }
    bool isShown() const { return m_shown; }

    // A keyboard appears with its top at the frame's top (will-show, then did-show).
    void show(const QRectF& endFrame, double duration = 0.25, int curve = 0);
    // It slides off the screen (will-hide, then did-hide).
    void hide(double duration = 0.25, int curve = 0);

signals:
    void keyboardWillShow(const KeyboardFrameSource::Frame& frame);
    void keyboardDidShow(const KeyboardFrameSource::Frame& frame);
    void keyboardWillHide(const KeyboardFrameSource::Frame& frame);
    void keyboardDidHide(const KeyboardFrameSource::Frame& frame);

private:
    KeyboardFrameSource() = default;

    QPointer<View> m_keyboard;
    bool m_shown = false;
};
