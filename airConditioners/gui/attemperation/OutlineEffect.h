#pragma once

#include <QColor>
#include <QGraphicsEffect>

// Draws a view with a thin dark outline around the edges of what it paints: white letters and
// digits then read on a ground as light as they are (the pale frames of the mode clips) as on a
// dark one.
class OutlineEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr double kWidth = 1.5;

    explicit OutlineEffect(const QColor& colour, QObject* parent = nullptr);

    QColor colour() const { return m_colour; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QColor m_colour;
};
