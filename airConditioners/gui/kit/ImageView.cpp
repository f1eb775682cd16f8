#include "ImageView.h"

#include <QPainter>

ImageView::ImageView(QWidget* parent) : View(parent)
{
    setUserInteractionEnabled(false);  // as on the phone: picture views let touches through
}

ImageView::ImageView(const Image& image, QWidget* parent) : ImageView(parent)
{
    m_image = image;
    setFrame(QRectF(QPointF(0, 0), image.size()));
}

void ImageView::setImage(const Image& image)
{
    m_image = image;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    update();
}

QSizeF ImageView::sizeThatFits(const QSizeF&) const
{
    return m_image.size();
}

void ImageView::drawRect(QPainter& painter, const QRectF& rect)
{
    if (m_image.isNull())
        return;
    switch (m_contentMode) {
    case ContentMode::ScaleToFill:
        m_image.draw(painter, rect);
        break;
    case ContentMode::ScaleAspectFit: {
        QSizeF fitted = m_image.size().scaled(rect.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(rect.center());
        m_image.draw(painter, target);
        break;
    }
    case ContentMode::Center: {
        QRectF target(QPointF(0, 0), m_image.size());
        target.moveCenter(rect.center());
        m_image.draw(painter, target);
        break;
    }
    }
}
