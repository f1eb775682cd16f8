#pragma once

// Whether every text a user sees on a screen fits its label: the label's width holds the text
// in the font it is drawn with (a label that shrinks its font may shrink it down to 8 pixels),
// and its height holds one line. Serves the energy screens' tests until the kit offers one.
#include "kit/Label.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QWidget>

namespace energytest {

inline QStringList labelsThatDoNotFit(QWidget* root)
{
    constexpr int kSmallestReadable = 8;
    QStringList problems;
    for (Label* label : root->findChildren<Label*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->numberOfLines() != 1)
            continue;
        const QRectF frame = View::frameOf(label);
        QFont font = label->font();
        double size = font.pixelSize();
        auto width = [&] { return QFontMetricsF(font).horizontalAdvance(label->text()); };
        if (label->adjustsFontSizeToFitWidth())
            while (size > kSmallestReadable && width() > frame.width() + 0.5) {
                size -= 1;
                font.setPixelSize(int(size));
            }
        const bool fitsWidth = width() <= frame.width() + 0.5;
        const bool fitsHeight = QFontMetricsF(font).ascent() <= frame.height() + 0.5;
        if (!fitsWidth || !fitsHeight)
            problems << QString("%1 \"%2\" (%3 wide, needs %4)")
                            .arg(label->objectName(), label->text())
                            .arg(frame.width())
                            .arg(width(), 0, 'f', 1);
    }
    return problems;
}

// How many texts a user sees on the screen (a check over none proves nothing).
inline int visibleTexts(QWidget* root)
{
    int count = 0;
    for (Label* label : root->findChildren<Label*>())
        count += label->isVisibleTo(root) && !label->text().isEmpty();
    return count;
}

}  // namespace energytest
