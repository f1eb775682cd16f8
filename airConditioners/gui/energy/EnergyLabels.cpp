/*
 * Creates a label under the given parent and applies the shared look in one place, so callers pass
 * only what differs: frame, name, size, colour and alignment.
 */
#include "EnergyLabels.h"

#include "kit/Fonts.h"
#include "kit/Label.h"

Label* makeEnergyLabel(QWidget* parent, const QRectF& frame, const QString& name, double pointSize, const QColor& color,
                       Qt::Alignment alignment)
{
    auto* label = new Label(frame, parent);
    label->setObjectName(name);
    label->setFont(Fonts::systemFont(pointSize));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(Qt::transparent);
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}
