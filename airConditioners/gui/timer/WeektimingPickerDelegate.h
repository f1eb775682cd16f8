#pragma once

class WeektimingPicker;

// Hears the command picker's Done; optional.
class WeektimingPickerDelegate {
public:
    virtual ~WeektimingPickerDelegate() = default;
    virtual void weektimingPicker(WeektimingPicker*, int mode, int temperature, int wind) {}
};
