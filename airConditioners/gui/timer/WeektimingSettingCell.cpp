/*
 * Lays out a settings row whose right side shows a power switch, a command or a text value. The
 * constructor creates the views for all three, and setSettingStyle hides those the row does not
 * use. setPowerOn and setMode fill in the first two, while callers write the text straight into
 * description(). layoutSubviews places everything again, because the caption's width and the
 * command's icons depend on the current text and mode. Set the style before calling setMode, which
 * reads it to decide whether the temperature shows.
 */
#include "WeektimingSettingCell.h"

#include "WeektimingInfo.h"
#include "WeektimingUi.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {
const QColor kValueColor(80, 207, 239);
const QColor kLitLabel(Qt::white);
const QColor kDimLabel(110, 122, 138);
constexpr double kIconSize = 30;
constexpr double kWindX = 258;
constexpr double kUnitWidth = 22;
constexpr double kTemperatureWidth = 30;
constexpr double kFanGap = 4;
constexpr double kValueRight = 285;
constexpr double kValueX = 88;
constexpr double kCaptionGap = 8;
constexpr double kValueFontSize = 15.8;
constexpr double kWrappedValueFontSize = 13;

// Indexed by the mode number, 0 for auto to 4 for air, so the order must match the mode values.
const char* const kModePictures[] = {"setting_cell_mode_auto", "setting_cell_mode_cold", "setting_cell_mode_heat",
                                     "setting_cell_mode_dehu", "setting_cell_mode_air"};
// Indexed by the wind number: 0 low, 1 mid, 2 high and 3 auto.
const char* const kWindPictures[] = {"setting_cell_wind_low", "setting_cell_wind_mid", "setting_cell_wind_high",
                                     "setting_cell_wind_auto"};
}  // namespace

WeektimingSettingCell* WeektimingSettingCell::weektimingSettingCell()
{
    auto* cell = new WeektimingSettingCell();
    cell->setBackgroundView(new ImageView(Image::named("btn_lower_nor").stretchable(20, 22)));
    cell->setSelectedBackgroundView(new ImageView(Image::named("btn_lower_sel").stretchable(20, 22)));
    return cell;
}

WeektimingSettingCell::WeektimingSettingCell()
    : TableViewCell(Style::Default, kReuseIdentifier), m_powerView(new View(contentView())),
      m_power(new Button(m_powerView)), m_powerOnLabel(new Label(m_powerView)), m_powerOffLabel(new Label(m_powerView)),
      m_mode(new ImageView(contentView())), m_temperature(new Label(contentView())), m_tempUnit(new Label(contentView())),
      m_wind(new ImageView(contentView())), m_description(new Label(contentView()))
{
    setObjectName("WeektimingSettingCell");
    setFrame(QRectF(0, 0, 300, kRowHeight));
    textLabel()->setFont(Fonts::systemFont(15.8));
    m_powerView->setObjectName("powerView");
    m_power->setObjectName("power");
    m_power->setImage(Image::named("setting_power_off"));
    m_power->setImage(Image::named("setting_power_on"), Control::Selected);
    for (Label* label : {m_powerOffLabel, m_powerOnLabel}) {
        label->setFont(Fonts::boldSystemFont(13));
        label->setTextAlignment(Qt::AlignHCenter);
        label->setTextColor(kDimLabel);
    }
    m_powerOnLabel->setObjectName("powerOnLabel");
    m_powerOnLabel->setText(WeektimingUi::text("switchOnOff_on"));
    m_powerOffLabel->setObjectName("powerOffLabel");
    m_powerOffLabel->setText(WeektimingUi::text("switchOnOff_off"));
    m_mode->setObjectName("mode");
    m_mode->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    m_wind->setObjectName("wind");
    m_wind->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    m_temperature->setObjectName("temperature");
    m_temperature->setFont(Fonts::boldSystemFont(18));
    m_temperature->setTextAlignment(Qt::AlignRight);
    m_temperature->setTextColor(kValueColor);
    m_tempUnit->setObjectName("tempUnit");
    m_tempUnit->setFont(Fonts::systemFont(13));
    m_tempUnit->setTextColor(kValueColor);
    m_tempUnit->setText(QString::fromUtf8("°C"));
    m_description->setObjectName("description");
    m_description->setFont(Fonts::systemFont(kValueFontSize));
    m_description->setTextAlignment(Qt::AlignRight);
    m_description->setTextColor(kValueColor);
    m_description->setAdjustsFontSizeToFitWidth(true);
    m_description->setFrame(defaultDescriptionFrame());
    // Comes last because it shows and hides the views created and set up above.
    setSettingStyle(TextStyle);
}

void WeektimingSettingCell::setDescriptionLines(int lines)
{
    m_descriptionLines = lines;
    fitDescriptionLines();
}

void WeektimingSettingCell::fitDescriptionLines()
{
    // A value that fits one line keeps the size of the other rows' values ("Every day"); only
    // a longer one wraps, in a smaller font.
    const QFont oneLine = Fonts::systemFont(kValueFontSize);
    // The text is measured in the full-size font, not the label's current one, so a label that
    // wrapped before returns to full size when its text gets shorter. In the default frame, 197
    // wide, a text of 210 wraps when two lines are allowed and one of 180 does not.
    const bool wraps = m_descriptionLines > 1 &&
                       QFontMetricsF(oneLine).horizontalAdvance(m_description->text()) > m_description->frame().width();
    m_description->setNumberOfLines(wraps ? m_descriptionLines : 1);
    m_description->setFont(wraps ? Fonts::systemFont(kWrappedValueFontSize) : oneLine);
}

QRectF WeektimingSettingCell::defaultDescriptionFrame() const
{
    // Runs from x 88 to x 285, so the value is 197 wide.
    return QRectF(kValueX, 0, kValueRight - kValueX, kRowHeight);
}

void WeektimingSettingCell::setSettingStyle(int style)
{
    m_settingStyle = style;
    // Blue is the default for each call, so that a cell that was a power row becomes selectable
    // again; PowerStyle then turns it off.
    setSelectionStyle(SelectionStyle::Blue);
    const auto showCommand = [this](bool shown) {
        for (QWidget* view : std::initializer_list<QWidget*>{m_mode, m_temperature, m_tempUnit, m_wind})
            View::setViewHidden(view, !shown);
    };
    switch (style) {
    case PowerStyle:
        setSelectionStyle(SelectionStyle::None);
        m_powerView->setHidden(false);
        showCommand(false);
        m_description->setHidden(true);
        break;
    case CommandStyle:
        m_powerView->setHidden(true);
        // This also shows the temperature and its unit, whatever the mode. In fan mode they stay
        // visible until setMode hides them, so setMode has to follow a change to this style.
        showCommand(true);
        m_description->setHidden(true);
        break;
    case TimeStyle:
    case TextStyle:
        m_powerView->setHidden(true);
        showCommand(false);
        m_description->setHidden(false);
        break;
    // An unknown style is stored, but the views keep the visibility they had.
    default:
        break;
    }
}

void WeektimingSettingCell::setPowerOn(bool on)
{
    // The selected state switches the button to the setting_power_on picture. The two texts swap
    // colours with it, so the lit one names the current state.
    m_power->setSelected(on);
    m_powerOnLabel->setTextColor(on ? kLitLabel : kDimLabel);
    m_powerOffLabel->setTextColor(on ? kDimLabel : kLitLabel);
}

void WeektimingSettingCell::setMode(int mode, int temperature, int wind)
{
    // Kept for placeCommand, which also runs from layoutSubviews, where the mode is not passed in.
    m_commandMode = mode;
    m_mode->setImage(imageOfMode(mode));
    m_temperature->setText(QString::number(temperature));
    m_wind->setImage(imageOfWind(wind));
    const bool fan = mode == WeektimingInfo::kModeFan;
    // Fan mode has no set temperature to show. The style test keeps a call on a row of another
    // style from bringing the two labels back over its value.
    m_temperature->setHidden(fan || m_settingStyle != CommandStyle);
    m_tempUnit->setHidden(fan || m_settingStyle != CommandStyle);
    placeCommand();
}

Image WeektimingSettingCell::imageOfMode(int mode)
{
    // A mode outside 0 to 4 gives an empty image instead of reading past the array.
    return mode >= 0 && mode < int(std::size(kModePictures)) ? Image::named(kModePictures[mode]) : Image();
}

Image WeektimingSettingCell::imageOfWind(int wind)
{
    return wind >= 0 && wind < int(std::size(kWindPictures)) ? Image::named(kWindPictures[wind]) : Image();
}

// Places the command from right to left, starting at the wind icon. The wind icon begins at x 258,
// the unit takes 236 to 258, the temperature 206 to 236 and the mode icon 176 to 206. In fan mode
// the mode icon moves to 224 to 254, into the room the hidden labels leave.
void WeektimingSettingCell::placeCommand()
{
    const double height = contentView()->bounds().height();
    const double iconY = (height - kIconSize) / 2;
    m_wind->setFrame(QRectF(kWindX, iconY, kIconSize, kIconSize));
    m_tempUnit->setFrame(QRectF(kWindX - kUnitWidth, 0, kUnitWidth, height));
    m_temperature->setFrame(QRectF(kWindX - kUnitWidth - kTemperatureWidth, 0, kTemperatureWidth, height));
    // The mode icon ends where the temperature begins, or just before the wind icon in fan mode.
    const double modeEnd = m_commandMode == WeektimingInfo::kModeFan ? kWindX - kFanGap : m_temperature->frame().x();
    m_mode->setFrame(QRectF(modeEnd - kIconSize, iconY, kIconSize, kIconSize));
}

void WeektimingSettingCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double height = contentView()->bounds().height();
    const double captionText = QFontMetricsF(textLabel()->font()).horizontalAdvance(textLabel()->text());
    if (IsNeedToChangeTheTextlabelWidth) {
        // A caption longer in some language than its width gets the room it needs.
        QRectF caption = textLabel()->frame();
        // With a custom width of 80, a caption measuring 92.3 gets 93, and one measuring 60 keeps
        // 80. Rounding up keeps the last letter from being cut off.
        caption.setWidth(std::max(customTextLabelWidth, std::ceil(captionText)));
        textLabel()->setFrame(caption);
    }
    // The group covers x 130 to 290. Inside it the off text takes 0 to 46, the button 48 to 112
    // and the on text 114 to 160.
    m_powerView->setFrame(QRectF(130, 0, 160, height));
    m_powerOffLabel->setFrame(QRectF(0, 0, 46, height));
    m_power->setFrame(QRectF(48, (height - 30) / 2, 64, 30));
    m_powerOnLabel->setFrame(QRectF(114, 0, 46, height));
    // Starts from the current frame and not the default one, so a row that moved its value keeps
    // that place.
    QRectF value = m_description->frame();
    value.setHeight(height);
    // The value starts clear of its caption's text, whatever the language makes of either.
    const QRectF caption = textLabel()->frame();
    // A caption cut short by its label counts just for the width it shows. With x 15, text 90 wide
    // and the gap of 8, the value may not start before 113.
    const double valueLeft = caption.x() + std::min(captionText, caption.width()) + kCaptionGap;
    if (!textLabel()->text().isEmpty() && value.left() < valueLeft)
        value.setLeft(valueLeft);
    // setLeft kept the right edge, so a value from 88 to 285 pushed to 113 is now 172 wide. The
    // lines are fitted after this, because a text that fitted 197 may not fit 172.
    m_description->setFrame(value);
    fitDescriptionLines();
    placeCommand();
}
