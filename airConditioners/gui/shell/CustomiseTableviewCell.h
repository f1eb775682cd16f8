#pragma once

#include "kit/TableViewCell.h"

// A row whose content may reach outside the row; touches there still reach that content.
class CustomiseTableviewCell : public TableViewCell {
    Q_OBJECT
public:
    using TableViewCell::TableViewCell;
    QWidget* hitTest(const QPointF& point) override;
};
