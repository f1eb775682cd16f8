#pragma once

#include "kit/PageControl.h"

#include <QStringList>

class ImageView;

// The page control of the main control screen: the platform's, with a picture for each dot
// when the screen gives them (the last dot of the group pager is an add sign).
class commonPagecontrol : public PageControl {
    Q_OBJECT
public:
    static constexpr double kDotSize = 10;
    static constexpr double kDotSpacing = 18;

    using PageControl::PageControl;

    // One picture name a dot, in page order; the dots are drawn from them instead of plain.
    void setDotPictures(const QStringList& pictures);
    const QStringList& dotPictures() const { return m_dotPictures; }
    // The dot views, in page order (each holds one picture view).
    QList<View*> dots() const { return m_dots; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void layoutSubviews() override;

private:
    QStringList m_dotPictures;
    QList<View*> m_dots;
};
