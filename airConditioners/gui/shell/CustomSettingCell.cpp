/*
 * Runs the base layout first, then replaces the text label's width alone when the flag is set.
 */
#include "CustomSettingCell.h"

#include "kit/Label.h"

void CustomSettingCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    if (!m_changeWidth)
        return;
    const QRectF frame = textLabel()->frame();
    textLabel()->setFrame(QRectF(frame.topLeft(), QSizeF(m_customTextLabelWidth, frame.height())));
}
