/*
 * Stateless styling helpers: text styling goes by the target's runtime type, and row pictures by
 * the row's position in its group.
 */
#include "commonObject.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/TableViewCell.h"
#include "kit/TextField.h"

void commonObject::fillPageBackground(View* root)
{
    auto* background = new ImageView(Image::named("main_2_bg.png"), root);
    background->setObjectName("pageBackground");
    background->setFrame(root->bounds());
    background->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    // Goes beneath the children the page already has; those added later stack above it anyway.
    background->lower();
}

void commonObject::configCellTextStyle(const QColor& textColor, double textFont, const QColor& textShadow,
                                       const QPointF& textShadowOffset, QWidget* senderText)
{
    Label* label = qobject_cast<Label*>(senderText);
    // A button takes its colours through its own setters, while font and shadow offset go to its
    // title label.
    if (auto* button = qobject_cast<Button*>(senderText)) {
        button->setTitleColor(textColor);
        button->setTitleShadowColor(textShadow);
        label = button->titleLabel();
        label->setFont(Fonts::systemFont(textFont));
        label->setShadowOffset(textShadowOffset);
        return;
    }
    if (label) {
        label->setTextColor(textColor);
        label->setFont(Fonts::systemFont(textFont));
        label->setShadowColor(textShadow);
        label->setShadowOffset(textShadowOffset);
        return;
    }
    // A text field gets colour and font but no shadow. A null target or any other widget fails all
    // three casts and stays unchanged.
    if (auto* field = qobject_cast<TextField*>(senderText)) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, textColor);
        field->setPalette(palette);
        field->setFont(Fonts::systemFont(textFont));
    }
}

const char* commonObject::cellBackgroundName(int row, int maxNum)
{
    // Must come first, because a lone row is both first and last. With maxNum 3, rows 0, 1 and 2
    // get the up, center and down pictures.
    if (maxNum == 1)
        return "btn-right-nor.png";
    if (row == 0)
        return "btn-right-up.png";
    if (row == maxNum - 1)
        return "btn-right-down.png";
    return "btn-right-center.png";
}

void commonObject::configCellbackground(int row, int maxNum, TableViewCell* cell)
{
    if (cell)
        cell->setBackgroundView(new ImageView(Image::named(cellBackgroundName(row, maxNum))));
}
