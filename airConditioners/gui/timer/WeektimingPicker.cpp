/*
 * Shows a bottom sheet with three linked wheels and reports the chosen mode, temperature and wind
 * to a delegate on Done. The mode wheel governs the others: its selected row decides how many wind
 * rows exist, how the temperature is drawn and whether the temperature veil shows. No separate
 * copy of the choice is kept; the wheels' selected rows are the state. After a change of mode the
 * wheels must be reloaded before the wind row is set, and reloaded again so that the rows are
 * drawn for the final selection.
 */
#include "WeektimingPicker.h"

#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/Screen.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

#include "util/LocalizedStrings.h"

namespace {

// Indexed by mode row, so the order is part of the contract with the delegate: "air" is at index
// 4, which is kFanModeRow. The selected pictures must follow the same order.
const char* const kModePictures[] = {"cell_mode_auto", "cell_mode_cold", "cell_mode_heat", "cell_mode_dehu", "cell_mode_air"};
const char* const kModeSelectedPictures[] = {"picker_mode_auto_black", "picker_mode_cold_black", "picker_mode_heat_black",
                                             "picker_mode_dehu_black", "picker_mode_air_black"};
// Auto comes last, at kWindAutoRow (3), so fan mode can drop it by shortening the wheel while low,
// mid and high keep rows 0 to 2.
const char* const kWindPictures[] = {"cell_wind_low", "cell_wind_mid", "cell_wind_high", "cell_wind_auto"};
const char* const kWindSelectedPictures[] = {"picker_wind_low_black", "picker_wind_mid_black", "picker_wind_high_black",
                                             "picker_wind_auto_black"};
const QSizeF kPictureRow(60, 30);
const QSizeF kSelectedPictureRow(60, 36);
const QSizeF kFarPictureRow(60, 24);
constexpr double kFarAlpha = 0.6;
const QSizeF kTemperatureRow(100, 44);
// The captions stand in a strip of their own between the bar and the wheels: inside the wheels
// the selection band's lines would strike through them.
constexpr double kCaptionStripHeight = 20;
constexpr double kCaptionY = 3;
constexpr double kCaptionWidth = 96;
constexpr double kCaptionHeight = 14;
constexpr double kCaptionXs[] = {10, 110, 210};

QString localized(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

}  // namespace

// The delegate is set before the sheet is shown, so a Done tap finds it. Call selectMode on the
// returned sheet to give it starting values.
WeektimingPicker* WeektimingPicker::showPickerWithDelegate(WeektimingPickerDelegate* delegate)
{
    Window* window = Window::mainWindow();
    auto* sheet = new WeektimingPicker(QRectF(QPointF(0, 0), window->frame().size()));
    sheet->setDelegate(delegate);
    sheet->picker()->setBackgroundColor(Qt::white);
    window->addSubview(sheet);
    sheet->show();
    return sheet;
}

WeektimingPicker::WeektimingPicker(const QRectF& frame, QWidget* parent)
    : BottomSheet(frame, parent), m_bar(new Toolbar(QRectF(0, 0, frame.width(), Toolbar::kHeight), panel())),
      m_picker(new PickerView(QRectF(0, Toolbar::kHeight + kCaptionStripHeight, frame.width(), PickerView::kDefaultHeight),
                              panel())),
      m_labelView(new View(panel())), m_shieldView(new View(panel())), m_shieldTempView(new View(panel()))
{
    setObjectName("WeektimingPicker");
    m_bar->setLeftItem(localized("cancel"), [this] { onCancel(); });
    m_bar->setRightItem(localized("Done"), [this] { onDone(); });
    // Both must be set before the reload at the end of the constructor, which needs the data
    // source for its row counts and views.
    m_picker->setDataSource(this);
    m_picker->setDelegate(this);

    // Captions above the columns.
    m_labelView->setObjectName("pickerCaptions");
    m_labelView->setFrame(QRectF(0, Toolbar::kHeight, frame.width(), kCaptionStripHeight));
    m_labelView->setBackgroundColor(Qt::white);
    m_labelView->setUserInteractionEnabled(false);
    const char* const captions[] = {"modelForPicker", "temperatureForPicker", "speedForPicker"};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new Label(QRectF(kCaptionXs[i], kCaptionY, kCaptionWidth, kCaptionHeight), m_labelView);
        caption->setObjectName(QString("pickerCaption%1").arg(i));
        caption->setTextColor(Qt::gray);
        caption->setTextAlignment(Qt::AlignHCenter);
        caption->setFont(Fonts::systemFont(12));
        caption->setText(localized(captions[i]));
    }
    const double third = frame.width() / 3;
    m_shieldView->setObjectName("shieldView");
    m_shieldView->setFrame(QRectF(third, m_picker->frame().y(), frame.width(), m_picker->frame().height()));
    m_shieldTempView->setObjectName("shieldTempView");
    // Covers the middle third, where the temperature wheel is: on a 300-wide frame it spans x 100
    // to 200. The veils are created after the wheels, so they lie above them.
    m_shieldTempView->setFrame(QRectF(third, m_picker->frame().y(), third, m_picker->frame().height()));
    for (View* veil : {m_shieldView, m_shieldTempView}) {
        veil->setBackgroundColor(QColor(Qt::lightGray));
        veil->setAlpha(kVeilAlpha);
        veil->setHidden(true);
    }
    setPanelHeight(Toolbar::kHeight + kCaptionStripHeight + PickerView::kDefaultHeight);
    m_picker->reloadAllComponents();
}

int WeektimingPicker::numberOfRowsInComponent(PickerView*, int component)
{
    switch (component) {
    case ModeColumn:
        return kModeRows;
    case TemperatureColumn:
        return kTemperatureRows;
    case WindColumn:
        // Three wind rows in fan mode, otherwise four. The count follows the mode wheel's current
        // row, so it changes without notice to the wind wheel, which has to be reloaded.
        return isSelectedAirMode() ? kWindAutoRow : kWindAutoRow + 1;
    default:
        return 0;
    }
}

bool WeektimingPicker::isSelectedAirMode() const
{
    return m_picker->selectedRowInComponent(ModeColumn) == kFanModeRow;
}

// Draws a row by its distance from the selected one, so a selection change needs a reload to
// restyle the neighbours. A recycled view still carries the look of its former row, which is why
// name, font, colour, frame and alpha are set again.
QWidget* WeektimingPicker::viewForRow(PickerView* picker, int row, int component, QWidget* reusingView)
{
    const int selected = picker->selectedRowInComponent(component);
    if (component == TemperatureColumn) {
        // The cast gives null both for no view and for a view of another type, so either way a new
        // label is made.
        auto* label = qobject_cast<Label*>(reusingView);
        if (!label) {
            label = new Label(QRectF(QPointF(0, 0), kTemperatureRow));
            label->setTextAlignment(Qt::AlignHCenter);
        }
        label->setObjectName(QString("temperatureRow%1").arg(row));
        label->setText(QString::number(row + kLowestTemperature));
        label->setTextColor(Qt::gray);
        label->setFont(Fonts::systemFont(20));
        if (row == selected) {
            label->setFont(Fonts::systemFont(24));
            // In fan mode the temperature is fixed: it stays grey.
            label->setTextColor(isSelectedAirMode() ? QColor(Qt::gray) : QColor(Qt::black));
        } else if (std::abs(row - selected) >= 2) {
            // With row 9 (25 degrees) selected, rows 8 and 10 keep the size 20 grey set above,
            // while rows 7 and 11 and those beyond shrink to size 16 in light grey.
            label->setFont(Fonts::systemFont(16));
            label->setTextColor(Qt::lightGray);
        }
        return label;
    }
    auto* picture = qobject_cast<ImageView*>(reusingView);
    if (!picture)
        picture = new ImageView();
    picture->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    picture->setAlpha(1);
    const bool isMode = component == ModeColumn;
    picture->setObjectName(QString(isMode ? "modeRow%1" : "windRow%1").arg(row));
    const int count = isMode ? kModeRows : kWindAutoRow + 1;
    // Keeps the index inside the picture tables even if the wheel asks for a row outside them.
    const int index = std::clamp(row, 0, count - 1);
    if (row == selected) {
        picture->setFrame(QRectF(QPointF(0, 0), kSelectedPictureRow));
        picture->setImage(Image::named(isMode ? kModeSelectedPictures[index] : kWindSelectedPictures[index]));
    } else {
        picture->setFrame(QRectF(QPointF(0, 0), std::abs(row - selected) > 1 ? kFarPictureRow : kPictureRow));
        if (std::abs(row - selected) > 1)
            picture->setAlpha(kFarAlpha);
        picture->setImage(Image::named(isMode ? kModePictures[index] : kWindPictures[index]));
    }
    return picture;
}

void WeektimingPicker::didSelectRow(PickerView*, int, int)
{
    checkAutoMode();
}

// The mode is selected first because the reload takes the wind row count from it; the wind is
// selected after that reload, when its wheel has the right rows.
void WeektimingPicker::selectMode(int mode, int temperature, int wind, bool animated)
{
    m_picker->selectRow(mode, ModeColumn, animated);
    // A temperature outside 16 to 30 leaves that wheel where it stands; 25 selects row 25 - 16 =
    // 9.
    if (temperature >= kLowestTemperature && temperature < kLowestTemperature + kTemperatureRows)
        m_picker->selectRow(temperature - kLowestTemperature, TemperatureColumn, animated);
    m_shieldView->setHidden(true);
    m_shieldTempView->setHidden(true);
    if (mode == kFanModeRow) {
        m_shieldTempView->setHidden(false);
        if (wind == kWindAutoRow)
            wind = 0;
    }
    m_picker->reloadAllComponents();
    m_picker->selectRow(wind, WindColumn, animated);
    m_picker->reloadAllComponents();
}

// Brings the veil, the row counts and the selections in line with the mode wheel. It runs after a
// turn of any wheel and before the sheet is presented, so it must be harmless to repeat.
void WeektimingPicker::checkAutoMode()
{
    m_shieldView->setHidden(true);
    m_shieldTempView->setHidden(true);
    const bool fan = isSelectedAirMode();
    if (fan)
        m_shieldTempView->setHidden(false);
    // Wind auto has no row in fan mode: the selection falls to low, as on opening.
    const bool autoWindLost = fan && m_picker->selectedRowInComponent(WindColumn) == kWindAutoRow;
    // The lost wind auto is noted before this reload, since the reload cuts the wind wheel to
    // three rows and row 3 no longer exists afterwards.
    m_picker->reloadAllComponents();
    if (autoWindLost)
        m_picker->selectRow(0, WindColumn, true);
    if (fan)
        m_picker->selectRow(kFanTemperatureRow, TemperatureColumn, true);
    // The rows were drawn for the selections before the two calls above, so they are drawn again
    // to highlight the new ones.
    if (autoWindLost || fan)
        m_picker->reloadAllComponents();
}

void WeektimingPicker::show()
{
    checkAutoMode();
    present();
}

void WeektimingPicker::hide()
{
    dismiss();
}

// Closes without telling the delegate, so a cancelled choice leaves no trace with the caller.
void WeektimingPicker::onCancel()
{
    hide();
}

void WeektimingPicker::onDone()
{
    // Mode and wind are passed as row indexes but the temperature in degrees: row 9 is sent as 9 +
    // 16 = 25. These match the arguments of selectMode, so a reported choice can be fed back
    // unchanged. Without a delegate the sheet just closes.
    if (WeektimingPickerDelegate* delegate = m_delegate.get())
        delegate->weektimingPicker(this, m_picker->selectedRowInComponent(ModeColumn),
                                   m_picker->selectedRowInComponent(TemperatureColumn) + kLowestTemperature,
                                   m_picker->selectedRowInComponent(WindColumn));
    hide();
}
