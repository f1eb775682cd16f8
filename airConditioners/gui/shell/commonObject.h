#pragma once

#include <QPointF>

class QColor;
class QWidget;
class TableViewCell;

// Styling helpers of setting and function rows.
class commonObject {
public:
    // Sets text colour, font (the system font of the size), shadow colour and shadow offset
    // on the target, each where the target can take it.
    static void configCellTextStyle(const QColor& textColor, double textFont, const QColor& textShadow,
                                    const QPointF& textShadowOffset, QWidget* senderText);
    // The row's background picture by its place among the rows.
    static void configCellbackground(int row, int maxNum, TableViewCell* cell);
    static const char* cellBackgroundName(int row, int maxNum);

    commonObject() = delete;
};
