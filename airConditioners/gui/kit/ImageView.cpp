/*
 * Shows one picture in a view and can give up its pixels while hidden. Hiding swaps the picture
 * for a null one that keeps the name, records size and caps in m_letGo and asks the loader to
 * clean up; showing loads the picture by that name and puts the caps back. A filled m_letGo thus
 * means there is a picture to fetch again.
 */
#include "ImageView.h"

#include "ImageLoader.h"

#include <QPainter>

ImageView::ImageView(QWidget* parent) : View(parent)
{
    setUserInteractionEnabled(false);  // a picture lets touches through to what lies under it
}

ImageView::ImageView(const Image& image, QWidget* parent) : ImageView(parent)
{
    m_image = image;
    setFrame(QRectF(QPointF(0, 0), image.size()));
}

void ImageView::setImage(const Image& image)
{
    m_image = image;
    // Otherwise the next show would replace the new picture with one loaded from the old record.
    m_letGo.reset();
    if (m_onlyWhileShown && !isVisible())
        letImageGo();
    update();
}

void ImageView::setHoldsImageOnlyWhileShown(bool onlyWhileShown)
{
    m_onlyWhileShown = onlyWhileShown;
    if (!onlyWhileShown)
        takeImageBack();
    else if (!isVisible())
        letImageGo();
}

void ImageView::showEvent(QShowEvent* event)
{
    View::showEvent(event);
    takeImageBack();
}

void ImageView::hideEvent(QHideEvent* event)
{
    View::hideEvent(event);
    // A minimised window's views stay visible and keep their pictures.
    if (m_onlyWhileShown && !isVisible())
        letImageGo();
}

void ImageView::letImageGo()
{
    // Only a picture the loader can make again by its name is let go.
    if (m_image.isNull() || m_image.name().isEmpty())
        return;
    // Size and caps are read before the next line drops the pixmap they come from.
    m_letGo = LetGo{m_image.size(), m_image.leftCapWidth(), m_image.topCapHeight()};
    m_image = Image(QPixmap(), m_image.name());
    ImageLoader::forgetUnusedSoon();
}

void ImageView::takeImageBack()
{
    if (!m_letGo)
        return;
    const LetGo letGo = *m_letGo;
    m_letGo.reset();
    Image image = Image::named(m_image.name());
    // The loader returns pictures without caps, so a button picture with a left cap of 10 would
    // stretch as a whole if this were skipped.
    if (letGo.leftCap > 0 || letGo.topCap > 0)
        image = image.stretchable(letGo.leftCap, letGo.topCap);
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
    // The recorded size keeps the layout the same while the picture is let go.
    return m_letGo ? m_letGo->size : m_image.size();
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
        // A 200 by 100 picture in a 100 by 100 view becomes 100 by 50, with 25 free above and
        // below.
        QSizeF fitted = m_image.size().scaled(rect.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(rect.center());
        m_image.draw(painter, target);
        break;
    }
    // Drawn at its own size, so a larger picture reaches past the rectangle evenly on both sides.
    case ContentMode::Center: {
        QRectF target(QPointF(0, 0), m_image.size());
        target.moveCenter(rect.center());
        m_image.draw(painter, target);
        break;
    }
    }
}
