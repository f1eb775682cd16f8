#pragma once

#include <QString>

class TimePicker;

// Hears the time picker's Done with the time as "HH:mm"; optional.
class TimePickerDelegate {
public:
    virtual ~TimePickerDelegate() = default;
    virtual void timePicker(TimePicker*, const QString& time) {}
};
