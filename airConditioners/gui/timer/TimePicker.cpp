/*
 * Slides a time wheel with Cancel and Done buttons over the main window. showTimePicker builds the
 * sheet, gives it the wheel and presents it; the caller may then preset the time. Done reports the
 * chosen time to the delegate and closes, while Cancel just closes.
 */
#include "TimePicker.h"

#include "kit/TimeOfDayPicker.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

#include "util/LocalizedStrings.h"

#include <QLocale>

namespace {
QString localized(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}
}  // namespace

TimePicker* TimePicker::showTimePicker(TimeOfDayPicker* picker, TimePickerDelegate* delegate)
{
    Window* window = Window::mainWindow();
    auto* sheet = new TimePicker(QRectF(QPointF(0, 0), window->frame().size()));
    sheet->setDelegate(delegate);
    sheet->setPicker(picker);
    if (picker)
        picker->setBackgroundColor(Qt::white);
    window->addSubview(sheet);
    sheet->show();
    return sheet;
}

TimePicker::TimePicker(const QRectF& frame, QWidget* parent)
    : BottomSheet(frame, parent), m_bar(new Toolbar(QRectF(0, 0, frame.width(), Toolbar::kHeight), panel()))
{
    setObjectName("TimePicker");
    m_bar->setLeftItem(localized("cancel"), [this] { onCancel(); });
    m_bar->setRightItem(localized("Done"), [this] { onDone(); });
    setPanelHeight(Toolbar::kHeight);
}

TimeOfDayPicker* TimePicker::picker() const
{
    return m_picker;
}

void TimePicker::setPicker(TimeOfDayPicker* picker)
{
    // A wheel being replaced is deleted, but passing the current one again must not delete it.
    if (m_picker && m_picker != picker)
        m_picker->deleteLater();
    m_picker = picker;
    double height = 0;
    if (picker) {
        height = picker->frame().height();
        View::addSubview(panel(), picker);
        picker->setFrame(QRectF(0, Toolbar::kHeight, picker->frame().width(), height));
    }
    // The panel is as high as the toolbar plus the wheel, or the toolbar alone when there is no
    // wheel.
    setPanelHeight(Toolbar::kHeight + height);
}

void TimePicker::selectTime(const QString& time, bool animated)
{
    // Reading and reporting use the same fixed locale and format, so a reported time can be passed
    // back in. Text that does not parse leaves the wheel as it is.
    const QTime parsed = QLocale(kTimeLocale).toTime(time, kTimeFormat);
    if (m_picker && parsed.isValid())
        m_picker->setTime(parsed, animated);
}

void TimePicker::show()
{
    present();
}

void TimePicker::hide()
{
    dismiss();
}

void TimePicker::onCancel()
{
    hide();
}

void TimePicker::onDone()
{
    // The time is read and reported before the sheet closes. With no delegate or no wheel, Done
    // only closes.
    if (TimePickerDelegate* delegate = m_delegate.get(); delegate && m_picker)
        delegate->timePicker(this, QLocale(kTimeLocale).toString(m_picker->time(), kTimeFormat));
    hide();
}
