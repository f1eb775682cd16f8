#pragma once

#include "WeektimingCellDelegate.h"
#include "WeektimingInfo.h"

#include "kit/Image.h"
#include "kit/IndexPath.h"
#include "kit/TableViewCell.h"
#include "kit/WeakDelegate.h"

class ImageView;
class Label;
class VxSwitchOnOff;

// A row of the week-timer list: the time, what the timer sends (the mode, temperature and wind
// of an air conditioner switched on, or on / off), its repeat and its units, and a switch that
// starts or stops the timer. In edit mode the switch gives way to a disclosure arrow.
class WeektimingCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "WeektimingCell";
    static constexpr double kNamesWidth = 230;
    static constexpr double kNamesFontSize = 12;
    static constexpr double kMinimumNamesHeight = 14;
    static constexpr double kShortRowHeight = 92;
    static constexpr double kRowExtra = 78;

    WeektimingCell();

    // Lays the cell out for the task in its row: pictures by the row's place in its section,
    // texts, icons and the switch (hidden in edit mode).
    void initWithWeektimingInfo(WeektimingInfo& info, const IndexPath& indexPath, int dataCount, bool isEditing);
    static double heightForInfo(const WeektimingInfo& info, bool isEditing);
    static Image imageOfMode(int mode);
    static Image imageOfWind(int wind);
    void taskSwitchChange(VxSwitchOnOff* taskSwitch);

    const IndexPath& indexPath() const { return m_indexPath; }
    void setDelegate(WeektimingCellDelegate* delegate) { m_delegate.set(delegate); }

    View* cellContentView() const { return contentView(); }
    Label* timeLabel() const { return m_timeLabel; }
    View* acStatusView() const { return m_acStatusView; }
    ImageView* modeImageView() const { return m_modeImageView; }
    Label* temperatureLabel() const { return m_temperatureLabel; }
    Label* tempUnit() const { return m_tempUnit; }
    ImageView* windSpeedImageView() const { return m_windSpeedImageView; }
    Label* offLabel() const { return m_offLabel; }
    VxSwitchOnOff* taskSwitch() const { return m_taskSwitch; }
    Label* periodLabel() const { return m_periodLabel; }
    Label* acNameLabel() const { return m_acNameLabel; }
    Label* repeatLabel() const { return m_repeatLabel; }
    Label* actOnLabel() const { return m_actOnLabel; }
    ImageView* arrow() const { return m_arrow; }

private:
    static double namesHeight(const QString& names);

    IndexPath m_indexPath;
    WeakDelegate<WeektimingCellDelegate> m_delegate;
    Label* m_timeLabel;
    View* m_acStatusView;
    ImageView* m_modeImageView;
    Label* m_temperatureLabel;
    Label* m_tempUnit;
    ImageView* m_windSpeedImageView;
    Label* m_offLabel;
    VxSwitchOnOff* m_taskSwitch;
    Label* m_periodLabel;
    Label* m_acNameLabel;
    Label* m_repeatLabel;
    Label* m_actOnLabel;
    ImageView* m_arrow;
};
