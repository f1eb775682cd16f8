/*
 * Shows one week timer as a table row and reports its switch to the delegate. The constructor
 * builds the views once and places those whose frames stay fixed; initWithWeektimingInfo then
 * fills the same views for a task and sets again what depends on the task, the row or the edit
 * mode, which is what lets a cell be reused. The row height and the names label both rest on
 * namesHeight, so the row grows with the text it has to hold. The index path stored at layout is
 * the one a switch change reports, so layout has to come first.
 */
#include "WeektimingCell.h"

#include "WeektimingUi.h"

#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "shell/VxSwitchOnOff.h"

#include <QFontMetricsF>
#include <QHash>

namespace {
const QColor kTimeColor(Qt::white);
const QColor kValueColor(80, 207, 239);
const QColor kSmallTextColor(175, 186, 199);
// Dimmer than the values, yet clear on the row's dark blue (contrast above 4.5).
const QColor kCaptionColor(150, 162, 178);
constexpr double kCellWidth = 300;
constexpr double kIconSize = 24;
constexpr double kTemperatureWidth = 28;
constexpr double kUnitWidth = 15;
constexpr double kSwitchWidth = 72;
constexpr double kSwitchHeight = 30;
constexpr double kPeriodY = 48;
constexpr double kPeriodHeight = 16;
constexpr double kNamesY = 66;
constexpr double kPeriodX = 50;
constexpr double kTimeX = 50;
constexpr double kNamesX = 60;
constexpr double kPeriodWidth = 240;
// The captions start near the row's left edge and end a gap short of their values: room
// enough for each language's caption at its full size. The least size a caption shrinks to,
// should one be longer still.
constexpr double kCaptionX = 3;
constexpr double kCaptionGap = 5;
constexpr double kCaptionFontSize = 11;
constexpr double kCaptionMinimumFontSize = 10;
constexpr double kArrowWidth = 12;
constexpr double kArrowGap = 6;
constexpr double kArrowHeight = 21;
// In edit mode the texts keep their width and end a gap short of the arrow; so they start
// past the round delete control, which takes the row's left edge, and the names wrap as they
// do outside edit mode.
constexpr double kArrowX = kCellWidth - 12 - kArrowWidth;
// Works out as 300 - 12 - 12 = 276 for the arrow, then 276 - 6 - 230 = 40 for the texts. The
// assertion below stops the build if wider names or a wider delete control would make the two
// overlap.
constexpr double kEditingTextX = kArrowX - kArrowGap - WeektimingCell::kNamesWidth;
static_assert(kEditingTextX >= TableViewCell::kEditingControlWidth);
constexpr const char* kPurifierOn = "ON";
constexpr const char* kPurifierOff = "OFF";

// Indexed by WeektimingInfo's mode codes, 0 auto to 4 fan, so the order must follow those
// constants. The wind pictures below likewise follow the wind codes, 0 low to 3 auto.
const char* const kModePictures[] = {"cell_mode_auto", "cell_mode_cold", "cell_mode_heat", "cell_mode_dehu", "cell_mode_air"};
const char* const kWindPictures[] = {"cell_wind_low", "cell_wind_mid", "cell_wind_high", "cell_wind_auto"};

Label* makeLabel(QWidget* parent, const char* name, double fontSize, const QColor& color, bool bold = false)
{
    auto* label = new Label(parent);
    label->setObjectName(name);
    label->setFont(bold ? Fonts::boldSystemFont(fontSize) : Fonts::systemFont(fontSize));
    label->setTextColor(color);
    return label;
}

// The row pictures by the row's place in its section, stretched around their caps.
void setRowPictures(TableViewCell* cell, int row, int count)
{
    struct Pictures {
        const char* normal;
        const char* selected;
        int leftCap;
        int topCap;
    };
    // The middle row's pictures are the default, and their zero caps mean they are used
    // unstretched. The single row is tested first because it is both first and last. With four
    // rows, row 0 gets the upper picture, rows 1 and 2 the middle one and row 3 the lower one.
    Pictures pictures{"cell_mid_nor", "cell_mid_sel", 0, 0};
    if (count == 1)
        pictures = {"btn_lower_nor", "btn_lower_sel", 20, 45};
    else if (row == 0)
        pictures = {"cell_up_nor", "cell_up_sel", 20, 86};
    else if (row == count - 1)
        pictures = {"cell_down_nor", "cell_down_sel", 20, 3};
    const auto picture = [&](const char* name) {
        Image image = Image::named(name);
        // Each cap is held to half the picture's size, so the caps on opposite sides cannot
        // overlap in a picture smaller than expected.
        if (pictures.leftCap > 0)
            image = image.stretchable(std::min(pictures.leftCap, int(image.width()) / 2),
                                      std::min(pictures.topCap, int(image.height()) / 2));
        return image;
    };
    // A reused cell keeps its picture views and only changes what they show.
    if (auto* normal = qobject_cast<ImageView*>(cell->backgroundView()))
        normal->setImage(picture(pictures.normal));
    else
        cell->setBackgroundView(new ImageView(picture(pictures.normal)));
    if (auto* selected = qobject_cast<ImageView*>(cell->selectedBackgroundView()))
        selected->setImage(picture(pictures.selected));
    else
        cell->setSelectedBackgroundView(new ImageView(picture(pictures.selected)));
}
}  // namespace

// Members are initialized in the order the class declares them, not the order written here.
// m_acStatusView must stay declared before the mode, temperature, unit and wind views, which take
// it as their parent.
WeektimingCell::WeektimingCell()
    : TableViewCell(Style::Default, kReuseIdentifier),
      m_timeLabel(makeLabel(contentView(), "timeLabel", 22, kTimeColor, true)), m_acStatusView(new View(contentView())),
      m_modeImageView(new ImageView(m_acStatusView)),
      m_temperatureLabel(makeLabel(m_acStatusView, "temperatureLabel", 17, kValueColor, true)),
      m_tempUnit(makeLabel(m_acStatusView, "tempUnit", 10, kValueColor)), m_windSpeedImageView(new ImageView(m_acStatusView)),
      m_offLabel(makeLabel(contentView(), "offLabel", 17, kValueColor, true)),
      m_taskSwitch(VxSwitchOnOff::fromInterfaceFile(QRectF(0, 0, kSwitchWidth, kSwitchHeight), contentView())),
      m_periodLabel(makeLabel(contentView(), "periodLabel", 12, kSmallTextColor)),
      m_acNameLabel(makeLabel(contentView(), "acNameLabel", kNamesFontSize, kSmallTextColor)),
      m_repeatLabel(makeLabel(contentView(), "repeatLabel", kCaptionFontSize, kCaptionColor)),
      m_actOnLabel(makeLabel(contentView(), "actOnLabel", kCaptionFontSize, kCaptionColor)),
      m_arrow(new ImageView(Image::named("arrow_enter"), contentView()))
{
    setObjectName("WeektimingCell");
    setFrame(QRectF(0, 0, kCellWidth, kShortRowHeight));
    textLabel()->setHidden(true);
    m_acStatusView->setObjectName("acStatusView");
    m_modeImageView->setObjectName("modeImageView");
    m_modeImageView->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    m_windSpeedImageView->setObjectName("windSpeedImageView");
    m_windSpeedImageView->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    m_temperatureLabel->setTextAlignment(Qt::AlignRight);
    m_tempUnit->setText(QString::fromUtf8("°C"));
    m_offLabel->setText(WeektimingUi::text("switchOnOff_off"));
    m_taskSwitch->setObjectName("taskSwitch");
    m_taskSwitch->addTarget(Control::ValueChanged, [this](Control*) { taskSwitchChange(m_taskSwitch); });
    // Zero lines means no limit, so the unit names can wrap over as many lines as namesHeight
    // measures.
    m_acNameLabel->setNumberOfLines(0);
    // Long day lists and captions shrink to their line rather than run past it.
    for (Label* label : {m_periodLabel, m_repeatLabel, m_actOnLabel})
        label->setAdjustsFontSizeToFitWidth(true);
    m_repeatLabel->setMinimumFontSize(kCaptionMinimumFontSize);
    m_actOnLabel->setMinimumFontSize(kCaptionMinimumFontSize);
    m_repeatLabel->setText(WeektimingUi::text("weekTimerRepeatCaption"));
    m_actOnLabel->setText(WeektimingUi::text("weekTimerUnitsCaption"));
    m_arrow->setObjectName("arrow");

    m_timeLabel->setFrame(QRectF(kTimeX, 6, 70, 36));
    // The status view and the off label below cover nearly the same place, left of the switch at
    // 300 - 8 - 72 = 220. Layout shows only one of them at a time. Inside the status view the
    // icon, temperature and unit end at 24 + 1 + 28 + 15 = 68, which leaves room for the 24 wide
    // wind icon within 96.
    m_acStatusView->setFrame(QRectF(122, 12, 96, kIconSize));
    m_modeImageView->setFrame(QRectF(0, 0, kIconSize, kIconSize));
    m_temperatureLabel->setFrame(QRectF(kIconSize + 1, 0, kTemperatureWidth, kIconSize));
    m_tempUnit->setFrame(QRectF(kIconSize + 1 + kTemperatureWidth, 0, kUnitWidth, kIconSize));
    m_offLabel->setFrame(QRectF(126, 9, 88, kSwitchHeight));
    m_taskSwitch->setFrame(QRectF(kCellWidth - 8 - kSwitchWidth, 9, kSwitchWidth, kSwitchHeight));
    // Each caption ends a gap short of its value, so the two never read as one word.
    m_repeatLabel->setFrame(QRectF(kCaptionX, kPeriodY, kPeriodX - kCaptionGap - kCaptionX, kPeriodHeight));
    m_actOnLabel->setFrame(QRectF(kCaptionX, kNamesY, kNamesX - kCaptionGap - kCaptionX, kPeriodHeight));
}

// Gives the wrapped height of the names at the fixed width and font. Those two are not part of the
// cache key, so they must stay constant for the cached heights to hold. The cache is shared by all
// cells and has no lock, so calls belong on one thread.
double WeektimingCell::namesHeight(const QString& names)
{
    if (names.isEmpty())
        return 0;
    // A long list repeats few unit lists; each is measured once (the row height and the
    // label's frame both ask).
    static QHash<QString, double> measured;
    if (const auto known = measured.constFind(names); known != measured.constEnd())
        return *known;
    // Bounds the cache by emptying it whole once it holds more than 256 texts; a dropped text is
    // simply measured again when next asked for.
    if (measured.size() > 256)
        measured.clear();
    // The very tall rectangle leaves only the width to limit the text, so the result is the full
    // height of the wrapped lines.
    const QFontMetricsF metrics(Fonts::systemFont(kNamesFontSize));
    const double height = metrics.boundingRect(QRectF(0, 0, kNamesWidth, 1e6), Qt::TextWordWrap, names).height();
    measured.insert(names, height);
    return height;
}

double WeektimingCell::heightForInfo(const WeektimingInfo& info, bool)
{
    // The edit mode does not change the height: the names keep their width in both modes.
    const double h = namesHeight(QString::fromStdString(info.namesForMacArray(WeektimingUi::knownUnits())));
    // Names start at 66, so the extra 78 leaves 12 below them: names 30 high give a row of 108. At
    // exactly 14 the sum is 92, the short height, so the two cases meet without a jump. No known
    // units measure 0 and take the short row.
    return h < kMinimumNamesHeight ? kShortRowHeight : h + kRowExtra;
}

// A code outside the table gives an empty image instead of reading past the array, since a task's
// mode can be set to any integer.
Image WeektimingCell::imageOfMode(int mode)
{
    return mode >= 0 && mode < int(std::size(kModePictures)) ? Image::named(kModePictures[mode]) : Image();
}

Image WeektimingCell::imageOfWind(int wind)
{
    return wind >= 0 && wind < int(std::size(kWindPictures)) ? Image::named(kWindPictures[wind]) : Image();
}

// The info is not const because reading its power, mode, temperature or wind may first decode its
// command list.
void WeektimingCell::initWithWeektimingInfo(WeektimingInfo& info, const IndexPath& indexPath, int dataCount, bool isEditing)
{
    m_indexPath = indexPath;
    setRowPictures(this, indexPath.row, dataCount);
    const double rowHeight = heightForInfo(info, isEditing);
    m_timeLabel->setText(QString::fromStdString(info.time().value_or("")));
    // Any status other than the start value, an absent one included, shows the switch as off.
    m_taskSwitch->defaultStatusWithOn(info.status().value_or("") == WeektimingInfo::kStatusStart);
    m_taskSwitch->setHidden(isEditing);
    m_periodLabel->setText(QString::fromStdString(info.repeatDescription()));
    const QString names = QString::fromStdString(info.namesForMacArray(WeektimingUi::knownUnits()));
    m_acNameLabel->setText(names);
    // Outside edit mode the days run from 50 to 290. In edit mode they run from 40 to 270, which
    // keeps them 6 short of the arrow at 276.
    m_periodLabel->setFrame(QRectF(isEditing ? kEditingTextX : kPeriodX, kPeriodY, isEditing ? kNamesWidth : kPeriodWidth,
                                   kPeriodHeight));
    m_acNameLabel->setFrame(QRectF(isEditing ? kEditingTextX : kNamesX, kNamesY, kNamesWidth,
                                   std::max(kMinimumNamesHeight, namesHeight(names))));
    m_timeLabel->setFrame(QRectF(isEditing ? kEditingTextX : kTimeX, 6, 70, 36));

    // A purifier has no mode, temperature or wind to show, so the label carries its state both
    // when on and when off. For other units the label appears only when the power is off, in place
    // of the status view.
    if (info.deviceType() == WeektimingInfo::kAirPurifier) {
        m_offLabel->setHidden(false);
        m_offLabel->setText(info.powerOn() ? kPurifierOn : kPurifierOff);
        m_acStatusView->setHidden(true);
    } else {
        // The text is set again here because a reused cell may still hold a purifier's text.
        m_offLabel->setText(WeektimingUi::text("switchOnOff_off"));
        m_offLabel->setHidden(info.powerOn());
        m_acStatusView->setHidden(!info.powerOn());
    }
    m_modeImageView->setImage(imageOfMode(info.mode()));
    m_temperatureLabel->setText(QString::number(info.temperature()));
    m_windSpeedImageView->setImage(imageOfWind(info.wind()));
    // Fan mode has no set temperature to show, so the number and its unit are hidden and the wind
    // icon moves left into their place, from x 68 to x 25.
    const bool fan = info.mode() == WeektimingInfo::kModeFan;
    m_temperatureLabel->setHidden(fan);
    m_tempUnit->setHidden(fan);
    const double windX = fan ? m_temperatureLabel->frame().x() : m_tempUnit->frame().right();
    m_windSpeedImageView->setFrame(QRectF(windX, 0, kIconSize, kIconSize));

    m_repeatLabel->setHidden(isEditing);
    m_actOnLabel->setHidden(isEditing);
    m_arrow->setHidden(!isEditing);
    // Centred on the computed row height, so the arrow follows rows made taller by long names: in
    // a 92 high row it sits at (92 - 21) / 2 = 35.5.
    m_arrow->setFrame(QRectF(kArrowX, (rowHeight - kArrowHeight) / 2, kArrowWidth, kArrowHeight));
}

// Reports the row given at the last layout together with the switch's present state. The task
// itself is not changed here; that is left to the delegate. A cell whose row has moved must be
// laid out again before this index is right.
void WeektimingCell::taskSwitchChange(VxSwitchOnOff* taskSwitch)
{
    if (WeektimingCellDelegate* delegate = m_delegate.get())
        delegate->weektimingCell(this, m_indexPath, taskSwitch->isOn());
}
