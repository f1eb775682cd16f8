#pragma once

#include "kit/TableViewCell.h"

// The settings row: a plain cell whose text label can be held to a given width, so that a
// label placed at the right of the row stays readable.
class CustomSettingCell : public TableViewCell {
    Q_OBJECT
public:
    using TableViewCell::TableViewCell;

    double customTextLabelWidth() const { return m_customTextLabelWidth; }
    void setCustomTextLabelWidth(double width) { m_customTextLabelWidth = width; }
    bool IsNeedToChangeTheTextlabelWidth() const { return m_changeWidth; }
    void setIsNeedToChangeTheTextlabelWidth(bool change) { m_changeWidth = change; }

    void layoutSubviews() override;

private:
    double m_customTextLabelWidth = 0;
    bool m_changeWidth = false;
};
