#include "OutlineEffect.h"

#include <QPainter>
#include <QPixmap>

#include <array>

OutlineEffect::OutlineEffect(const QColor& colour, QObject* parent) : QGraphicsEffect(parent), m_colour(colour) {}

QRectF OutlineEffect::boundingRectFor(const QRectF& rect) const
{
    return rect.adjusted(-kWidth, -kWidth, kWidth, kWidth);
}

void OutlineEffect::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    // The shape of what the view paints, in the outline's colour.
    QPixmap shape(source.size());
    shape.setDevicePixelRatio(source.devicePixelRatio());
    shape.fill(Qt::transparent);
    {
        QPainter tint(&shape);
        tint.drawPixmap(0, 0, source);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), m_colour);
    }
    // The shape around the view's own drawing in eight directions makes the outline; the
    // drawing itself goes on top.
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    const double ratio = source.devicePixelRatio();
    const double step = kWidth * ratio;
    constexpr std::array<std::pair<double, double>, 8> kDirections{
        {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
    for (const auto& [dx, dy] : kDirections)
        painter->drawPixmap(QPointF(offset) + QPointF(dx * step, dy * step), shape);
    painter->drawPixmap(offset, source);
    painter->setWorldTransform(restore);
}
