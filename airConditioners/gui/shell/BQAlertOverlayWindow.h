#pragma once

#include "kit/Window.h"

#include <QPointer>

// The full-screen window of a custom alert: it dims the screen with a radial gradient and
// gives the key status back to the window that had it.
class BQAlertOverlayWindow : public Window {
    Q_OBJECT
public:
    BQAlertOverlayWindow();
    ~BQAlertOverlayWindow() override;

    Window* oldKeyWindow() const { return m_oldKeyWindow; }
    void makeKeyAndVisible();
    void resignKeyWindow() override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QPointer<Window> m_oldKeyWindow;
};
