/*
 * Repaints a widget's own picture with a coloured rim. draw() takes the source as pixels, grows
 * its alpha by a few pixels, subtracts the original coverage and lays the drawing over what
 * remains. boundingRectFor() must leave room for that growth, since the source is padded to those
 * bounds.
 */
#include "OutlineEffect.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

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
    const QImage drawing = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = drawing.width();
    const int height = drawing.height();
    // The width in device pixels, at least one: 1.5 gives a reach of 1 at ratio 1, 3 at ratio 2
    // and 4 at ratio 3.
    const int reach = std::max(1, int(std::lround(kWidth * source.devicePixelRatio() - 0.5)));
    std::vector<int> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = qAlpha(line[x]);
    }
    // The outline is what the drawing covers when grown by the outline's width, less what it
    // covers itself: it lies around the drawing's edges only, so a drawing that is partly
    // see-through (digits fading in) is not darkened from within.
    QImage outlined(width, height, QImage::Format_ARGB32_Premultiplied);
    outlined.setDevicePixelRatio(source.devicePixelRatio());
    const int red = m_colour.red();
    const int green = m_colour.green();
    const int blue = m_colour.blue();
    const int strength = m_colour.alpha();
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(outlined.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int grown = 0;
            // The highest alpha in the square around the pixel, clamped at the picture's borders.
            // The cost per pixel grows with the square of the reach.
            for (int ny = std::max(0, y - reach); ny <= std::min(height - 1, y + reach); ++ny)
                for (int nx = std::max(0, x - reach); nx <= std::min(width - 1, x + reach); ++nx)
                    grown = std::max(grown, alpha[size_t(ny) * size_t(width) + size_t(nx)]);
            const int own = qAlpha(in[x]);
            // With strength 170, an empty pixel beside a solid one gets 255 * 170 / 255 = 170, and
            // a solid pixel gets 0. A half-covered pixel (own 128, grown 255) gets edge 84 and
            // under 41, so its final alpha is 169.
            const int edge = (grown - own) * strength / 255;
            // The drawing over its outline (premultiplied).
            const int under = edge * (255 - own) / 255;
            // Under is at most 255 - own, so the alpha cannot overflow; the rim colour is scaled
            // by it because the format is premultiplied.
            out[x] = qRgba(qRed(in[x]) + red * under / 255, qGreen(in[x]) + green * under / 255,
                           qBlue(in[x]) + blue * under / 255, own + under);
        }
    }
    const QTransform restore = painter->worldTransform();
    // The pixels and offset are already in device coordinates; with the world transform left on,
    // it would be applied a second time.
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, outlined);
    painter->setWorldTransform(restore);
}
