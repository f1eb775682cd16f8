#pragma once

#include "kit/TableViewCell.h"

class ImageView;
class Label;
class VxSwitchOnOff;

// A row of the extra-functions screen: an icon, a label and an on/off switch.
class AdditionalFunctionCell : public TableViewCell {
    Q_OBJECT
public:
    AdditionalFunctionCell(Style style, const QString& reuseIdentifier, QWidget* parent = nullptr);

    ImageView* functionIcon() const { return m_functionIcon; }
    Label* functionLabel() const { return m_functionLabel; }
    VxSwitchOnOff* functionSwitch() const { return m_functionSwitch; }
    // Row pictures by the row's place in its section.
    void setBackgroundWithIndex(int index, int count);
    // The picture names the last call chose (normal, selected).
    QString backgroundName() const { return m_backgroundName; }
    QString selectedBackgroundName() const { return m_selectedBackgroundName; }

private:
    ImageView* m_functionIcon;
    Label* m_functionLabel;
    VxSwitchOnOff* m_functionSwitch;
    QString m_backgroundName;
    QString m_selectedBackgroundName;
};
