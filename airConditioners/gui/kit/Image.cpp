/*
 * Paints a pixmap either scaled as a whole or cut into a grid whose corners keep their size while
 * one pixel column and row stretch. stretchable() only records the caps on a copy that shares the
 * pixmap; draw() turns them into slices for each axis at paint time and pairs rows with columns.
 * rendered() runs the same drawing into a new pixmap.
 */
#include "Image.h"

#include "ImageLoader.h"

#include <QPainter>
#include <QRectF>

#include <vector>

Image Image::named(const QString& name)
{
    return ImageLoader::imageNamed(name);
}

bool Image::isOpaque() const
{
    if (m_pixmap.isNull())
        return false;
    // Without an alpha channel the pixel scan below is not needed.
    if (!m_pixmap.hasAlphaChannel())
        return true;
    // ARGB32 gives four bytes a pixel, which the cast of each line to QRgb relies on.
    const QImage pixels = m_pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

Image Image::stretchable(int leftCapWidth, int topCapHeight) const
{
    Image copy = *this;
    // One column must remain to stretch: a cap of 30 on a picture 20 wide becomes 19, which leaves
    // nothing at the far end. A null pixmap gives 0.
    copy.m_leftCap = qBound(0, leftCapWidth, qMax(0, m_pixmap.width() - 1));
    copy.m_topCap = qBound(0, topCapHeight, qMax(0, m_pixmap.height() - 1));
    return copy;
}

namespace {
// Splits one axis into (source start, source length, target start, target length) slices.
struct Slice {
    double source;
    double sourceLength;
    double target;
    double targetLength;
};

// With cap 10, source 21 and target 50, end is 10 and stretch is 30: pixels 0 to 10 stay, pixel 10
// covers 30, and the last 10 stay. At target 10 the scale is 0.5, so each cap takes 5 and the
// middle pixel is left out.
std::vector<Slice> slices(int cap, double sourceLength, double targetStart, double targetLength)
{
    if (cap <= 0)
        return {{0, sourceLength, targetStart, targetLength}};
    const double end = sourceLength - cap - 1;  // the caps the platform keeps at the far end
    const double caps = cap + end;
    if (targetLength < caps) {
        // Smaller than its two caps: both shrink alike, so the picture keeps both its ends
        // (a button's rounded bottom is not cut flat).
        const double scale = targetLength / caps;
        return {{0, double(cap), targetStart, cap * scale}, {double(cap) + 1, end, targetStart + cap * scale, end * scale}};
    }
    const double stretch = targetLength - caps;
    return {{0, double(cap), targetStart, double(cap)},
            {double(cap), 1, targetStart + cap, stretch},
            {double(cap) + 1, end, targetStart + cap + stretch, end}};
}
}  // namespace

void Image::draw(QPainter& painter, const QRectF& rect) const
{
    if (isNull() || rect.isEmpty())
        return;
    const auto columns = slices(m_leftCap, m_pixmap.width(), rect.x(), rect.width());
    const auto rows = slices(m_topCap, m_pixmap.height(), rect.y(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Slices can be empty: the far end when the cap is the length less one, the middle when the
    // target just equals both caps.
    for (const Slice& row : rows)
        for (const Slice& column : columns)
            if (row.sourceLength > 0 && column.sourceLength > 0 && row.targetLength > 0 && column.targetLength > 0)
                painter.drawPixmap(QRectF(column.target, row.target, column.targetLength, row.targetLength), m_pixmap,
                                   QRectF(column.source, row.source, column.sourceLength, row.sourceLength));
    painter.restore();
}

Image Image::rendered(const QSizeF& size) const
{
    // A painter cannot open on an empty pixmap, hence at least one pixel each way.
    QPixmap target(size.toSize().expandedTo(QSize(1, 1)));
    target.fill(Qt::transparent);
    QPainter painter(&target);
    draw(painter, QRectF(QPointF(0, 0), size));
    painter.end();
    // The result keeps the name but has no caps, as the stretching is already in its pixels.
    return Image(target, m_name);
}
