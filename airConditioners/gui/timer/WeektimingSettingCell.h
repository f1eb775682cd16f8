#pragma once

#include "kit/Image.h"
#include "kit/TableViewCell.h"

class Button;
class ImageView;
class Label;

// A row of the week-timer editor in one of four styles: 0 the power switch with its on and
// off texts, 1 the command (mode and wind icons and the set temperature), 2 the time and
// 3 any other text value, each shown at the right of the row's caption.
class WeektimingSettingCell : public TableViewCell {
    Q_OBJECT
public:
    enum SettingStyle { PowerStyle = 0, CommandStyle = 1, TimeStyle = 2, TextStyle = 3 };
    static constexpr const char* kReuseIdentifier = "WeektimingSettingCell";
    static constexpr double kRowHeight = 50;

    // A new cell with its row pictures.
    static WeektimingSettingCell* weektimingSettingCell();

    int settingStyle() const { return m_settingStyle; }
    void setSettingStyle(int style);
    void setPowerOn(bool on);
    void setMode(int mode, int temperature, int wind);
    static Image imageOfMode(int mode);
    static Image imageOfWind(int wind);

    View* powerView() const { return m_powerView; }
    Button* power() const { return m_power; }
    Label* powerOnLabel() const { return m_powerOnLabel; }
    Label* powerOffLabel() const { return m_powerOffLabel; }
    ImageView* mode() const { return m_mode; }
    Label* temperature() const { return m_temperature; }
    Label* tempUnit() const { return m_tempUnit; }
    ImageView* wind() const { return m_wind; }
    Label* description() const { return m_description; }
    // Where the value text stands unless a row moves it.
    QRectF defaultDescriptionFrame() const;
    // One line shrinks its text to fit; with more allowed, a text longer than the line wraps
    // in a smaller font (laid out again by layoutSubviews once the text is set).
    void setDescriptionLines(int lines);

    // When set, every layout gives the caption this width, keeping its place and height.
    double customTextLabelWidth = 0;
    bool IsNeedToChangeTheTextlabelWidth = false;

    void layoutSubviews() override;

private:
    WeektimingSettingCell();
    void placeCommand();
    void fitDescriptionLines();

    int m_settingStyle = TextStyle;
    int m_commandMode = 0;
    int m_descriptionLines = 1;
    View* m_powerView;
    Button* m_power;
    Label* m_powerOnLabel;
    Label* m_powerOffLabel;
    ImageView* m_mode;
    Label* m_temperature;
    Label* m_tempUnit;
    ImageView* m_wind;
    Label* m_description;
};
