#pragma once

#include <QPointF>

class QColor;
class QWidget;
class TableViewCell;
class View;

// Styling helpers of pages, and of setting and function rows.
class commonObject {
public:
    // Lays the app's dark page picture under everything on the page, from edge to edge and
    // following the page's size: no light gutters beside lists narrower than the screen.
    static void fillPageBackground(View* root);
    // Sets text colour, font (the system font of the size), shadow colour and shadow offset
    // on the target, each where the target can take it.
    static void configCellTextStyle(const QColor& textColor, double textFont, const QColor& textShadow,
                                    const QPointF& textShadowOffset, QWidget* senderText);
    // The row's background picture by its place among the rows.
    static void configCellbackground(int row, int maxNum, TableViewCell* cell);
    static const char* cellBackgroundName(int row, int maxNum);

    commonObject() = delete;
};
