#pragma once

#include "shell/CustomTableViewCell.h"

class ImageView;

// A row of the selection screen: the entry's text and a tick at the right.
class WeektimingSelectionCell : public CustomTableViewCell {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 45;

    // A new cell with the tick hidden.
    static WeektimingSelectionCell* weektimingSelectionCell();

    ImageView* checkImage() const { return m_checkImage; }
    // The row pictures by the row's place in its list: the only row, first, last or between.
    void setupBackgroundViewForIndex(int index, int count);
    void layoutSubviews() override;

private:
    WeektimingSelectionCell();
    ImageView* m_checkImage;
};
