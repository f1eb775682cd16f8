/*
 * Runs a slide switch from touch to picture. Tracking moves m_percent with the finger,
 * finishEvent() picks the end to settle on, and performSwitchToPercent() stores that end at once
 * and sets m_endDate, so the state is already final while drawnPosition() lets the picture catch
 * up. A paint during an animation schedules the next one. The constructors render nothing: a
 * subclass sets sizes and picture names, then calls initCommon().
 */
#include "VXSwitch.h"

#include "kit/Screen.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <numbers>

VXSwitch::VXSwitch(const QRectF& frame, QWidget* parent) : Control(parent)
{
    setFrame(frame);
    m_sendEvent = true;
    m_notSendEvent = false;
}

VXSwitch::VXSwitch(FromInterfaceFile, const QRectF& frame, QWidget* parent) : Control(parent)
{
    setFrame(frame);
    m_sendEvent = false;
    m_percent = 1;
}

VXSwitch::~VXSwitch() = default;

void VXSwitch::initCommon()
{
    m_animationDuration = kAnimationDuration;
    auto knob = [this](const QString& name) {
        const Image picture = Image::named(name).stretchable(kStretchCap, 0);
        return picture.rendered(QSizeF(m_knobWidth, picture.height()));
    };
    m_knobImage = knob(imgSliderThumb);
    m_knobImagePressed = knob(imgSliderThumbPressed);
    renderTrackImages();
    m_sliderOff = Image::named(imgSliderOff).stretchable(kStretchCap, 0);
    m_scale = Screen::scale();
    update();
}

void VXSwitch::renderTrackImages()
{
    const QSizeF size = bounds().size();
    const Image on = Image::named(imgSliderOn).stretchable(kStretchCap, 0);
    m_sliderOn = on.rendered(QSizeF(size.width(), on.height()));
    m_buttonEndTrack = Image::named(imgSliderTrack).stretchable(kStretchCap, 0).rendered(size);
    m_buttonEndTrackPressed = Image::named(imgSliderTrackPressed).stretchable(kStretchCap, 0).rendered(size);
    // Holds the draw height, not the height of the bounds, because drawRect() compares against the
    // same pair; otherwise a control taller than its drawing would render its tracks again at each
    // paint.
    m_lastBoundsSize = QSizeF(size.width(), m_drawHeight);
}

void VXSwitch::drawUnderlayersInRect(QPainter&, const QRectF&, double, double) {}

void VXSwitch::setOn(bool on, bool animated)
{
    const double target = on ? 1 : 0;
    if (animated) {
        // An animated call for the side the switch is already on does nothing and sends no event,
        // unlike the direct path below, which sends value-changed even when the state stays the
        // same.
        if ((m_percent < 0.5 && on) || (m_percent > 0.5 && !on))
            performSwitchToPercent(target);
        return;
    }
    m_percent = target;
    update();
    if (m_sendEvent) {
        // While the handlers run, the flag makes cancelTrackingWithEvent() ignore a cancel they
        // cause. A handler may also delete the switch, so the flag is cleared only if the pointer
        // still holds.
        m_notSendEvent = true;
        QPointer<VXSwitch> alive(this);
        sendActionsForControlEvents(ValueChanged);
        if (alive)
            m_notSendEvent = false;
    }
}

void VXSwitch::defaultStatusWithOn(bool on)
{
    m_sendEvent = false;
    setOn(on, false);
    // Set to true rather than put back, so this call is also what turns events on for a switch
    // made from an interface file.
    m_sendEvent = true;
}

void VXSwitch::performSwitchToPercent(double target)
{
    // Time is in proportion to the distance left: from 0.4 to 1 it takes 0.6 * 0.25 = 0.15
    // seconds. It must be worked out before m_percent takes the target.
    const double seconds = m_animationDuration * std::abs(m_percent - target);
    m_endDate = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    m_percent = target;
    update();
    if (m_sendEvent) {
        m_notSendEvent = true;
        QPointer<VXSwitch> alive(this);
        sendActionsForControlEvents(ValueChanged);
        if (alive)
            sendActionsForControlEvents(TouchUpInside);
        if (alive)
            m_notSendEvent = false;
    }
}

bool VXSwitch::beginTracking(const QPointF&)
{
    setHighlighted(true);
    m_oldPercent = m_percent;
    m_endDate.reset();
    // A touch flips the switch unless the knob crosses the middle, so a plain tap is enough.
    m_mustFlip = true;
    update();
    sendActionsForControlEvents(TouchDown);
    return true;
}

bool VXSwitch::continueTracking(const QPointF& point)
{
    const double t = travel();
    // Puts the knob's centre under the finger: with width 80 and knob 30 the travel is 50, and x =
    // 40 gives (40 - 15) / 50 = 0.5. With no travel the value stays, which avoids dividing by
    // zero.
    m_percent = t > 0 ? std::clamp((point.x() - m_knobWidth / 2) / t, 0.0, 1.0) : m_percent;
    if ((m_oldPercent < 0.25 && m_percent > 0.5) || (m_oldPercent > 0.75 && m_percent < 0.5))
        m_mustFlip = false;  // the knob crossed the middle
    update();
    sendActionsForControlEvents(TouchDragInside);
    return true;
}

void VXSwitch::endTracking(const QPointF&)
{
    finishEvent();
}

void VXSwitch::cancelTrackingWithEvent()
{
    // A cancel caused by our own event (a handler that shows an alert) must not switch again.
    if (!m_notSendEvent)
        finishEvent();
}

void VXSwitch::finishEvent()
{
    setHighlighted(false);
    m_endDate.reset();
    // Without a crossing the start decides: from 0, a tap or a drag to 0.4 both end at 1.
    double target = std::round(1 - m_oldPercent);
    // After a crossing the release position decides: from 0, out to 0.7 and back to 0.3 ends at 0.
    // A knob left at exactly 0.5 returns to the side it started from.
    if (!m_mustFlip) {
        if (m_oldPercent < 0.25)
            target = m_percent > 0.5 ? 1 : 0;
        else if (m_oldPercent > 0.75)
            target = m_percent >= 0.5 ? 1 : 0;
    }
    performSwitchToPercent(target);
}

double VXSwitch::drawnPosition()
{
    const double t = travel();
    double position = m_percent;
    // With a travel of 50, a position of 0.05 is 2.5 points from the end and draws as 0; 0.95
    // draws as 1.
    if (t * position < kSnapDistance)
        position = 0;
    else if (t * position > t - kSnapDistance)
        position = 1;
    if (m_endDate) {
        const double remaining = std::chrono::duration<double>(*m_endDate - Clock::now()).count();
        if (remaining < 0) {
            m_endDate.reset();
        } else {
            // m_percent is already the target, so the time left gives the place. For a full move
            // to on, 0.25 s left gives 0, 0.125 s about 0.71 and 0 s gives 1; a move to off
            // mirrors this.
            const double c = std::cos(remaining / m_animationDuration * std::numbers::pi / 2);
            position = m_percent == 1 ? c : 1 - c;
        }
    }
    return position;
}

QRectF VXSwitch::knobRect()
{
    const double p = drawnPosition();
    const Image& knob = isHighlighted() ? m_knobImagePressed : m_knobImage;
    // The knob overhangs each end by one point: a travel of 50 runs from x = -1 to x = 51.
    const double x = -1 + std::round(p * (travel() + 2));
    // The knob stands 1 point above the bottom edge.
    return QRectF(x, m_drawHeight - 1 - knob.height(), m_knobWidth, knob.height());
}

void VXSwitch::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF bounds = this->bounds();
    const double w = bounds.width();
    const double h = m_drawHeight;
    const double k = m_knobWidth;
    const double e = m_endcapWidth;
    const double s = m_scale;
    const double t = w - k;
    if (QSizeF(w, h) != m_lastBoundsSize)
        renderTrackImages();
    // Must come before the test of m_endDate, which this call clears once the time is up; that
    // ends the chain of redraws.
    const double p = drawnPosition();
    if (m_endDate && !m_redrawPending) {
        // The next frame of the animation: one redraw on the next turn of the event loop.
        m_redrawPending = true;
        QTimer::singleShot(0, this, [this] {
            m_redrawPending = false;
            update();
        });
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At rest on an end, that end's cap strip is left out here, knob included, and filled from the
    // track picture at the bottom of this method.
    if (p == 0)
        painter.setClipRect(QRectF(e, 0, w - e, h));
    else if (p == 1)
        painter.setClipRect(QRectF(0, 0, w - e, h));
    m_sliderOff.draw(painter, QRectF(0, 0, w, m_sliderOff.height()));
    if (p > 0) {
        // The on picture reaches to the knob's centre, so its cut edge stays hidden under the
        // knob. The source rectangle is in pixels, hence the scale.
        const double onWidth = k / 2 + t * p;
        painter.drawPixmap(QRectF(0, 0, onWidth, m_sliderOn.height()), m_sliderOn.pixmap(),
                           QRectF(0, 0, onWidth * s, m_sliderOn.height() * s));
    }
    painter.save();
    // Marks keep four points clear of the edges. The inner save and restore lift this clip again
    // before the knob is drawn over them.
    painter.setClipRect(QRectF(0, 0, w, h).adjusted(4, 4, -4, -4), Qt::IntersectClip);
    drawUnderlayersInRect(painter, bounds, p * t, t);
    painter.restore();
    const Image& knob = isHighlighted() ? m_knobImagePressed : m_knobImage;
    painter.drawPixmap(knobRect(), knob.pixmap(), QRectF(QPointF(0, 0), knob.size()));
    painter.restore();
    if (p == 0 || p == 1) {
        const Image& track = isHighlighted() ? m_buttonEndTrackPressed : m_buttonEndTrack;
        const double trackHeight = track.height();
        if (p == 0)
            painter.drawPixmap(QRectF(0, h - 1 - trackHeight, std::floor(e), trackHeight), track.pixmap(),
                               QRectF(0, 0, std::floor(s * e), trackHeight * s));
        else
            painter.drawPixmap(QRectF(w - std::ceil(e), h - 1 - trackHeight, std::ceil(e), trackHeight), track.pixmap(),
                               QRectF(s * (track.width() - e), 0, s * e, s * trackHeight));
    }
}
