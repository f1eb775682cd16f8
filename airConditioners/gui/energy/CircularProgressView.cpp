/*
 * Draws a ring in two passes: a full track circle, then an arc over it whose length follows
 * m_strokeEnd. m_progress holds the value last asked for, while m_strokeEnd holds what is painted;
 * the two differ while an animation runs. The ring's line reaches past the frame, so setFrame and
 * paintEvent must agree on the same half line width.
 */
#include "CircularProgressView.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr double kHalfLine = CircularProgressView::kLineWidth / 2;
// QPainter::drawArc takes angles in sixteenths of a degree, counted from three o'clock, so 90 * 16
// is the top.
constexpr int kFullCircle = 360 * 16;
constexpr int kTop = 90 * 16;
}  // namespace

CircularProgressView::CircularProgressView(const QRectF& frame, QWidget* parent) : View(parent)
{
    setObjectName("circularProgress");
    setFrame(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CircularProgressView::setFrame(const QRectF& frame)
{
    View::setFrame(frame);
    if (m_applyingOverflow)
        return;
    // The ring's stroke is centred on the circle through the edges: half of it lies outside.
    m_applyingOverflow = true;
    // A 100 x 100 frame gives a drawing area of 104 x 104 starting at -2, -2. While it is set, the
    // flag makes a nested call of this method stop after the base call.
    setDrawsOutsideFrame(QRectF(-kHalfLine, -kHalfLine, frame.width() + kLineWidth, frame.height() + kLineWidth));
    m_applyingOverflow = false;
}

bool CircularProgressView::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void CircularProgressView::setProgress(float progress, bool animated)
{
    m_progress = progress;
    // A running animation would go on overwriting m_strokeEnd, so it stops before either path sets
    // a new value.
    if (m_animation)
        m_animation->stop();
    if (!animated) {
        m_strokeEnd = progress;
        update();
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(kAnimationMs);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_strokeEnd = value.toDouble();
            update();
        });
    }
    // m_strokeEnd starts at 1, so a first animated call shrinks the full ring to the new share.
    m_animation->setStartValue(m_strokeEnd);
    m_animation->setEndValue(double(progress));
    m_animation->start();
}

void CircularProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(inheritedAlpha(this));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kHalfLine, kHalfLine);
    const QRectF area = bounds();
    const double radius = area.width() / 2;
    const QRectF circle(area.center().x() - radius, area.center().y() - radius, 2 * radius, 2 * radius);
    painter.setPen(QPen(trackColor(), kLineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    if (m_strokeEnd <= 0)
        return;
    // A share of 0.25 gives a span of -1440, a quarter turn clockwise; shares above 1 are drawn as
    // a full turn.
    painter.setPen(QPen(progressColor(), kLineWidth, Qt::SolidLine, Qt::FlatCap));
    // Clockwise from the top: Qt counts angles anticlockwise.
    painter.drawArc(circle, kTop, -int(std::min(1.0, m_strokeEnd) * kFullCircle));
}
