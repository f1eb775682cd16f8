/*
 * Declares a spinner view driven by its own timer, which is also what isAnimating asks.
 */
#pragma once

#include "View.h"

class QTimer;

// The platform's spinner: 20 x 20 points of turning spokes while it animates.
class ActivityIndicatorView : public View {
    Q_OBJECT
public:
    static constexpr double kSize = 20;

    explicit ActivityIndicatorView(QWidget* parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides) { m_hidesWhenStopped = hides; }
    QColor color() const { return m_color; }
    // Asks for no repaint itself; while the spinner runs, the next tick shows the colour.
    void setColor(const QColor& color) { m_color = color; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QTimer* m_timer;
    // Runs from 0 to 11 and is kept when stopped, so a restart goes on from there.
    int m_step = 0;
    bool m_hidesWhenStopped = true;
    QColor m_color = Qt::white;
};
