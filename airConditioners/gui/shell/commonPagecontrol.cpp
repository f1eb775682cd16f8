/*
 * Keeps one child view per picture name, reusing existing dots when the list changes, and centres
 * them in a row; without pictures the base class draws its plain dots.
 */
#include "commonPagecontrol.h"

#include "kit/ImageView.h"

void commonPagecontrol::setDotPictures(const QStringList& pictures)
{
    m_dotPictures = pictures;
    while (m_dots.size() > pictures.size())
        delete m_dots.takeLast();
    while (m_dots.size() < pictures.size()) {
        auto* dot = new View(this);
        // The size is read before the append, so names count from pageDot0.
        dot->setObjectName(QString("pageDot%1").arg(m_dots.size()));
        dot->setBackgroundColor(Qt::transparent);
        dot->setUserInteractionEnabled(false);
        auto* picture = new ImageView(dot);
        picture->setFrame(QRectF(0, 0, kDotSize, kDotSize));
        dot->show();
        m_dots.append(dot);
    }
    for (int i = 0; i < m_dots.size(); ++i)
        if (auto* picture = m_dots[i]->findChild<ImageView*>())
            picture->setImage(Image::named(pictures[i]));
    layoutSubviews();
    update();
}

void commonPagecontrol::layoutSubviews()
{
    // Spacing runs from left edge to left edge: three dots take 2 * 18 + 10 = 46, so in a width of
    // 100 the first starts at 27.
    const double width = m_dots.isEmpty() ? 0 : (m_dots.size() - 1) * kDotSpacing + kDotSize;
    double x = (bounds().width() - width) / 2;
    for (View* dot : m_dots) {
        dot->setFrame(QRectF(x, (bounds().height() - kDotSize) / 2, kDotSize, kDotSize));
        x += kDotSpacing;
    }
}

void commonPagecontrol::drawRect(QPainter& painter, const QRectF& rect)
{
    if (m_dotPictures.isEmpty())
        PageControl::drawRect(painter, rect);
}
