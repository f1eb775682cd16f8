/*
 * Announces a keyboard's coming and going to the screens and moves a plain grey view that stands
 * in its place. Each change is signalled before and after the view changes, so listeners to the
 * first signal still see the old state.
 */
#include "KeyboardFrameSource.h"

#include "Screen.h"
#include "View.h"
#include "Window.h"

KeyboardFrameSource& KeyboardFrameSource::shared()
{
    static KeyboardFrameSource* source = new KeyboardFrameSource;  // lives as long as the app
    return *source;
}

void KeyboardFrameSource::show(const QRectF& endFrame, double duration, int curve)
{
    // Made on first use, and again if the window has deleted it.
    if (!m_keyboard) {
        m_keyboard = new View();
        m_keyboard->setObjectName("keyboardView");
        m_keyboard->setBackgroundColor(QColor(210, 213, 219));
        Window::mainWindow()->addSubview(m_keyboard);
    }
    const Frame frame{endFrame, curve, duration};
    emit keyboardWillShow(frame);
    m_keyboard->setFrame(endFrame);
    m_keyboard->setHidden(false);
    m_keyboard->raise();
    m_shown = true;
    emit keyboardDidShow(frame);
}

void KeyboardFrameSource::hide(double duration, int curve)
{
    if (!m_shown)
        return;
    const QRectF shown = m_keyboard ? m_keyboard->frame() : QRectF();
    // Same size, top at the screen's lower edge: a 320 by 216 keyboard on a screen 480 high ends
    // at (0, 480).
    const Frame frame{QRectF(QPointF(0, Screen::height()), shown.size()), curve, duration};
    emit keyboardWillHide(frame);
    if (m_keyboard)
        m_keyboard->setHidden(true);
    m_shown = false;
    emit keyboardDidHide(frame);
}
