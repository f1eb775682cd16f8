#pragma once

#include "Control.h"
#include "Image.h"

// The platform's slider: a thumb on a track between a minimum and a maximum value. A touch that
// begins on the thumb drags it; every move sends ValueChanged, the release TouchUpInside or
// TouchUpOutside. The track left of the thumb shows the minimum-track picture, the rest the
// maximum-track picture.
class Slider : public Control {
    Q_OBJECT
public:
    explicit Slider(const QRectF& frame, QWidget* parent = nullptr);

    double value() const { return m_value; }
    // Clamped to the range; sends no event.
    void setValue(double value);
    double minimumValue() const { return m_minimum; }
    double maximumValue() const { return m_maximum; }
    void setMinimumValue(double minimum);
    void setMaximumValue(double maximum);
    void setMinimumTrackImage(const Image& image);
    void setMaximumTrackImage(const Image& image);
    void setThumbImage(const Image& image);
    // Where the thumb is drawn, in the slider's coordinates.
    QRectF thumbRect() const;
    // The thumb's centre for a value, in the slider's coordinates.
    QPointF pointForValue(double value) const;

protected:
    bool beginTracking(const QPointF& point) override;
    bool continueTracking(const QPointF& point) override;
    void endTracking(const QPointF& point) override;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QSizeF thumbSize() const;
    double valueForX(double x) const;

    double m_minimum = 0;
    double m_maximum = 1;
    double m_value = 0;
    Image m_minimumTrack;
    Image m_maximumTrack;
    Image m_thumb;
    double m_grabOffset = 0;  // finger x minus thumb centre when the drag began
};
