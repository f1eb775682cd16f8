#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class Label;
class QWidget;

// The labels of the energy and air-report screens: clear, in the system font, shrinking their
// font when a text is wider than they are.
Label* makeEnergyLabel(QWidget* parent, const QRectF& frame, const QString& name, double pointSize, const QColor& color,
                       Qt::Alignment alignment = Qt::AlignLeft);

inline QColor grey(int level)
{
    return QColor(level, level, level);
}
