/*
 * Keeps one transform and uses it twice: boundingRectFor() reports the area the transformed view
 * covers, and draw() paints the view's pixmap through the same centred matrix, so the repainted
 * area matches the drawing.
 */
#include "ViewLayerEffect.h"

#include <QPainter>

ViewLayerEffect::ViewLayerEffect(QObject* parent) : QGraphicsOpacityEffect(parent) {}

void ViewLayerEffect::setLayerTransform(const QTransform& transform)
{
    if (m_transform == transform)
        return;
    m_transform = transform;
    updateBoundingRect();
    update();
}

QTransform ViewLayerEffect::aboutCentre(const QTransform& transform, const QRectF& rect)
{
    const QPointF centre = rect.center();
    // The left factor applies first: the centre moves to the origin, is transformed and moves
    // back. With a scale of 2, a span of 0 to 100 becomes -50 to 150.
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * transform * QTransform::fromTranslate(centre.x(), centre.y());
}

QRectF ViewLayerEffect::boundingRectFor(const QRectF& rect) const
{
    if (m_transform.isIdentity())
        return rect;
    return aboutCentre(m_transform, rect).mapRect(rect);
}

void ViewLayerEffect::draw(QPainter* painter)
{
    if (m_transform.isIdentity()) {
        QGraphicsOpacityEffect::draw(painter);
        return;
    }
    // The view's own picture, then drawn through the transform about its centre.
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull())
        return;
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    // This path bypasses the base class's draw(), so the opacity must be applied here.
    painter->setOpacity(painter->opacity() * opacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setTransform(aboutCentre(m_transform, source), true);
    painter->drawPixmap(offset, picture);
    painter->restore();
}
