/*
 * Insets the frame before the base cell takes it: x 0, width 320 becomes x 10, width 300.
 */
#include "CustomTableViewCell.h"

#include "kit/Screen.h"

void CustomTableViewCell::setFrame(const QRectF& frame)
{
    QRectF inset = frame;
    if (Screen::isIos7OrLater()) {
        inset.moveLeft(frame.x() + kInset);
        inset.setWidth(frame.width() - 2 * kInset);
    }
    TableViewCell::setFrame(inset);
}
