/*
 * Maps a value to a thumb position and back, and lets a finger move the thumb. pointForValue and
 * valueForX are inverse over the thumb's travel, which is the width less one thumb, so the thumb
 * never sticks out at either end. Tracking starts only on the thumb, stores the finger's distance
 * from its centre, and each move turns the corrected x into a value. Drawing reads the same
 * geometry, so picture and touch area agree.
 */
#include "Slider.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr double kTrackHeight = 4;
constexpr double kDefaultThumb = 22;
// A finger a little beside the thumb still takes it.
constexpr double kThumbSlop = 10;
}  // namespace

Slider::Slider(const QRectF& frame, QWidget* parent) : Control(parent)
{
    setFrame(frame);
}

void Slider::setValue(double value)
{
    // std::clamp needs ordered bounds, hence the inner max.
    m_value = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    update();
}

void Slider::setMinimumValue(double minimum)
{
    m_minimum = minimum;
    // A minimum above the maximum pushes the maximum up with it: 5 on a range of 0 to 1 gives 5 to
    // 5, and the value becomes 5.
    m_maximum = std::max(m_maximum, minimum);
    setValue(m_value);
}

void Slider::setMaximumValue(double maximum)
{
    m_maximum = maximum;
    m_minimum = std::min(m_minimum, maximum);
    setValue(m_value);
}

void Slider::setMinimumTrackImage(const Image& image)
{
    m_minimumTrack = image;
    update();
}

void Slider::setMaximumTrackImage(const Image& image)
{
    m_maximumTrack = image;
    update();
}

void Slider::setThumbImage(const Image& image)
{
    m_thumb = image;
    update();
}

QSizeF Slider::thumbSize() const
{
    return m_thumb.isNull() ? QSizeF(kDefaultThumb, kDefaultThumb) : m_thumb.size();
}

QPointF Slider::pointForValue(double value) const
{
    const double half = thumbSize().width() / 2;
    const double span = std::max(0.0, bounds().width() - 2 * half);
    const double range = m_maximum - m_minimum;
    // With a width of 122 and the default thumb of 22, half is 11 and span 100, so 0.25 on 0 to 1
    // lies at x = 36. An empty range puts the thumb at the left end instead of dividing by zero.
    const double fraction = range > 0 ? (std::clamp(value, m_minimum, m_maximum) - m_minimum) / range : 0;
    return {half + fraction * span, bounds().height() / 2};
}

QRectF Slider::thumbRect() const
{
    const QSizeF size = thumbSize();
    const QPointF centre = pointForValue(m_value);
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

double Slider::valueForX(double x) const
{
    const double half = thumbSize().width() / 2;
    const double span = bounds().width() - 2 * half;
    // A thumb as wide as the slider has no travel to divide by.
    if (span <= 0)
        return m_minimum;
    const double fraction = std::clamp((x - half) / span, 0.0, 1.0);
    return m_minimum + fraction * (m_maximum - m_minimum);
}

bool Slider::beginTracking(const QPointF& point)
{
    const QRectF grab = thumbRect().adjusted(-kThumbSlop, -kThumbSlop, kThumbSlop, kThumbSlop);
    if (!grab.contains(point))
        return false;
    // Keeps the thumb from jumping under the finger: pressed at 41 with the centre at 36, a move
    // to 61 counts as 56.
    m_grabOffset = point.x() - pointForValue(m_value).x();
    setHighlighted(true);
    sendActionsForControlEvents(TouchDown);
    return true;
}

bool Slider::continueTracking(const QPointF& point)
{
    const double value = valueForX(point.x() - m_grabOffset);
    // A finger past either end clamps to the same value and sends nothing more.
    if (value != m_value) {
        m_value = value;
        update();
        sendActionsForControlEvents(ValueChanged);
    }
    return true;
}

void Slider::endTracking(const QPointF& point)
{
    setHighlighted(false);
    // Inside means within the whole slider, not just on the thumb.
    sendActionsForControlEvents(QRectF(rect()).contains(point) ? TouchUpInside : TouchUpOutside);
}

void Slider::drawRect(QPainter& painter, const QRectF&)
{
    const QPointF centre = pointForValue(m_value);
    const double top = (bounds().height() - kTrackHeight) / 2;
    const QRectF left(0, top, centre.x(), kTrackHeight);
    const QRectF right(centre.x(), top, bounds().width() - centre.x(), kTrackHeight);
    const auto track = [&painter](const Image& image, const QRectF& area, const QColor& fallback) {
        if (area.width() <= 0)
            return;
        if (image.isNull())
            painter.fillRect(area, fallback);
        else
            image.draw(painter, area);
    };
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    track(m_minimumTrack, left, QColor(0, 122, 255));
    track(m_maximumTrack, right, QColor(182, 182, 182));
    const QRectF thumb = thumbRect();
    if (m_thumb.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.setPen(QColor(160, 160, 160));
        painter.drawEllipse(thumb.adjusted(1, 1, -1, -1));
    } else {
        m_thumb.draw(painter, thumb);
    }
}
