/*
 * Builds a table row with an icon, a label and a switch, and gives it background pictures that fit
 * its place in the section. The constructor creates the parts once and the owner fills them
 * through the accessors. The picture names stay empty until setBackgroundWithIndex is called, and
 * a cell reused at another position needs that call again.
 */
#include "AdditionalFunctionCell.h"

#include "VxSwitchOnOff.h"

#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

namespace {
constexpr double kRowFontSize = 15.8;
const QColor kRowTextColor(200, 200, 200);
const QColor kRowShadowColor(30, 30, 30);
}

AdditionalFunctionCell::AdditionalFunctionCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(style, reuseIdentifier, parent)
{
    m_functionSwitch = new VxSwitchOnOff(QRectF(0, 0, 80, 30));
    m_functionSwitch->setObjectName("functionSwitch");
    m_functionSwitch->defaultStatusWithOn(false);
    setAccessoryView(m_functionSwitch);
    m_functionIcon = new ImageView(contentView());
    m_functionIcon->setObjectName("functionIcon");
    // The icon ends at 8 + 28 = 36, which leaves a gap of 8 before the label at 44; 6 above and
    // below centres it in the label's height of 40.
    m_functionIcon->setFrame(QRectF(8, 6, 28, 28));
    m_functionLabel = new Label(QRectF(44, 0, 200, 40), contentView());
    m_functionLabel->setObjectName("functionLabel");
    m_functionLabel->setTextColor(kRowTextColor);
    m_functionLabel->setFont(Fonts::systemFont(kRowFontSize));
    m_functionLabel->setShadowColor(kRowShadowColor);
    m_functionLabel->setShadowOffset({0, 2});
}

void AdditionalFunctionCell::setBackgroundWithIndex(int index, int count)
{
    setBackgroundColor(Qt::transparent);
    textLabel()->setTextColor(Qt::white);
    // The first row wins, so a section of one row gets the first-row pictures.
    QString place = "mid";
    // In a section of three, index 0 gives "up", 1 stays "mid" and 2 gives "down", since 2 + 1
    // equals the count.
    if (index == 0)
        place = "up";
    else if (index + 1 == count)
        place = "down";
    m_backgroundName = QString("cell_%1_nor.png").arg(place);
    m_selectedBackgroundName = QString("cell_%1_sel.png").arg(place);
    setBackgroundView(new ImageView(Image::named(m_backgroundName)));
    setSelectedBackgroundView(new ImageView(Image::named(m_selectedBackgroundName)));
}
