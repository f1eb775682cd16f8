#pragma once

#include "kit/TableViewCell.h"

// The base row of lists drawn as inset rows: on the newer look it sits 10 points in from
// both sides of the table.
class CustomTableViewCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr double kInset = 10;

    using TableViewCell::TableViewCell;
    void setFrame(const QRectF& frame) override;
};
