/*
 * Builds a list row with a tick picture at its right edge, which starts hidden. The list's owner
 * shows or hides the tick through checkImage() and picks the row's pictures with
 * setupBackgroundViewForIndex, while layoutSubviews keeps the tick in place.
 */
#include "WeektimingSelectionCell.h"

#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

namespace {
constexpr double kTickSize = 14;
constexpr double kTickRightMargin = 16;
}

WeektimingSelectionCell* WeektimingSelectionCell::weektimingSelectionCell()
{
    return new WeektimingSelectionCell();
}

WeektimingSelectionCell::WeektimingSelectionCell()
    : CustomTableViewCell(Style::Default, "Cell"), m_checkImage(new ImageView(Image::named("duiGou.png"), contentView()))
{
    setObjectName("WeektimingSelectionCell");
    m_checkImage->setObjectName("checkImage");
    m_checkImage->setHidden(true);
}

void WeektimingSelectionCell::setupBackgroundViewForIndex(int index, int count)
{
    QString normal;
    QString selected;
    // With three rows, index 0 takes the upper picture, 1 the middle and 2 the lower one; a single
    // row takes btn_lower. A count below 1 leaves both names empty, and the views then get an
    // empty Image.
    if (count == 1) {
        normal = "btn_lower_nor";
        selected = "btn_lower_sel";
    } else if (count >= 2 && index == 0) {
        normal = "cell_up_nor";
        selected = "cell_up_sel";
    } else if (count >= 2 && index == count - 1) {
        normal = "cell_down_nor";
        selected = "cell_down_sel";
    } else if (count >= 2) {
        normal = "cell_mid_nor";
        selected = "cell_mid_sel";
    }
    auto* background = new ImageView(normal.isEmpty() ? Image() : Image::named(normal));
    background->setObjectName("rowBackground");
    setBackgroundView(background);
    setSelectedBackgroundView(new ImageView(selected.isEmpty() ? Image() : Image::named(selected)));
}

void WeektimingSelectionCell::layoutSubviews()
{
    CustomTableViewCell::layoutSubviews();
    const QRectF area = contentView()->bounds();
    // In a content view 300 wide and 45 high the tick starts at x 270 (300 - 16 - 14) and y 15.5.
    m_checkImage->setFrame(QRectF(area.width() - kTickRightMargin - kTickSize, (area.height() - kTickSize) / 2, kTickSize,
                                  kTickSize));
}
