#pragma once

#include "VXSwitchSleep.h"

// The sleep-row switch of the running-curves list, with the app's own small mark texts.
class FromVXSwitch : public VXSwitchSleep {
    Q_OBJECT
public:
    explicit FromVXSwitch(const QRectF& frame, QWidget* parent = nullptr);
};
