/*
 * Searches the content's subviews from last to first before the base hit test, without asking
 * whether the point lies inside the row. A row that clips, is hidden or is fully transparent goes
 * straight to the base test.
 */
#include "CustomiseTableviewCell.h"

QWidget* CustomiseTableviewCell::hitTest(const QPointF& point)
{
    if (!clipsToBounds() && !isHidden() && alpha() > 0) {
        const QList<QWidget*> subviews = contentView()->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            QWidget* subview = *it;
            // Row coordinates become the subview's own: with the content at (0, 0) and a subview
            // at (20, 40), (25, 50) becomes (5, 10).
            const QPointF local = point - contentView()->frame().topLeft() - View::frameOf(subview).topLeft();
            if (auto* view = qobject_cast<View*>(subview)) {
                if (QWidget* found = view->hitTest(local))
                    return found;
            } else if (!View::isHiddenView(subview) && QRectF(QPointF(0, 0), View::frameOf(subview).size()).contains(local)) {
                return subview;
            }
        }
    }
    return TableViewCell::hitTest(point);
}
