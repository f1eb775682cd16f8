/*
 * Builds a list row once, in the constructor, from fixed frames and the row's texts. Two
 * independent choices shape it: the show flag picks the wide or narrow frames, and the number of
 * columns decides whether the middle icon and label exist and which icon and text go to the right.
 * Nothing is laid out again later, so another row's data needs another cell.
 */
#include "energyDetailCell.h"

#include "energyDetail.h"

#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

namespace {

constexpr double kFontSize = 19;
const QColor kShadow(20, 20, 20);

Label* makeLabel(QWidget* parent, const QRectF& frame, const QString& name, const QString& text, const QColor& color,
                 Qt::Alignment alignment, double shadowY)
{
    auto* label = new Label(frame, parent);
    label->setObjectName(name);
    label->setFont(Fonts::systemFont(kFontSize));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setShadowColor(kShadow);
    label->setShadowOffset(QPointF(0, shadowY));
    label->setBackgroundColor(Qt::transparent);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(text);
    return label;
}

}  // namespace

energyDetailCell::energyDetailCell(Style style, const QString& reuseIdentifier, const QStringList& row,
                                   const QString& showFlag, QWidget* parent)
    : TableViewCell(style, reuseIdentifier, parent), m_row(row)
{
    setObjectName("energyDetailCell");
    // Leaves the icon and label pointers null, so code that uses the accessors must allow for
    // that.
    if (row.isEmpty())
        return;
    View* content = contentView();
    const bool history = showFlag == energyDetail::kHistoryDetails;
    const bool threeColumns = row.size() >= 3;
    m_first = makeLabel(content, history ? QRectF(27, 0, 170, 44) : QRectF(17, 0, 70, 44), "FristLabel", row[0],
                        QColor(220, 220, 220), Qt::AlignLeft, -1);
    if (threeColumns) {
        m_secondImage = new ImageView(Image::named("icon_01.png"), content);
        m_secondImage->setObjectName("SecondImageV");
        m_secondImage->setFrame(QRectF(90, 14, 15, 15));
        m_second = makeLabel(content, QRectF(107, 0, 70, 44), "SecondLabel", row[1], Qt::white, Qt::AlignRight, 1);
    }
    // The right-hand pair shows the last column of a two- or three-column row. With two columns it
    // takes over "icon_01.png" and row[1], which otherwise belong to the middle pair; with one
    // column its text is empty.
    m_thirdImage = new ImageView(Image::named(threeColumns ? "icon_02.png" : "icon_01.png"), content);
    m_thirdImage->setObjectName("ThridImageV");
    m_thirdImage->setFrame(history ? QRectF(188, 14, 15, 15) : QRectF(200, 14, 15, 15));
    m_third = makeLabel(content, history ? QRectF(203, 0, 81, 44) : QRectF(215, 0, 95, 44), "ThridLabel",
                        threeColumns ? row[2] : (row.size() > 1 ? row[1] : QString()), Qt::white, Qt::AlignRight, 1);
}
