#pragma once

#include "TimePickerDelegate.h"

#include "kit/BottomSheet.h"
#include "kit/WeakDelegate.h"

#include <QPointer>

class TimeOfDayPicker;
class Toolbar;

// The time picker of a week timer: a sheet over the whole window with Cancel and Done above
// a time-of-day picker handed in by the caller. The picker shows the time in the user's own
// clock format; the starting time and the reported time are "HH:mm" (24-hour, en_US).
class TimePicker : public BottomSheet {
    Q_OBJECT
public:
    static constexpr const char* kTimeFormat = "HH:mm";
    static constexpr const char* kTimeLocale = "en_US";

    // Made over the key window with the picker, added to the application window and shown.
    static TimePicker* showTimePicker(TimeOfDayPicker* picker, TimePickerDelegate* delegate);

    explicit TimePicker(const QRectF& frame, QWidget* parent = nullptr);

    void setDelegate(TimePickerDelegate* delegate) { m_delegate.set(delegate); }
    // The previous picker leaves the sheet; the new one sits at its bottom, the bar above it.
    void setPicker(TimeOfDayPicker* picker);
    // "HH:mm"; any other text leaves the picker at its current time.
    void selectTime(const QString& time, bool animated);
    void show();
    void hide();
    void onCancel();
    void onDone();

    Toolbar* bar() const { return m_bar; }
    TimeOfDayPicker* picker() const;

private:
    WeakDelegate<TimePickerDelegate> m_delegate;
    Toolbar* m_bar;
    QPointer<TimeOfDayPicker> m_picker;
};
