#pragma once

#include "VXSwitchSkin.h"

// The switch of the sleep-curve rows.
class VXSwitchSleep : public VXSwitchSkin {
    Q_OBJECT
public:
    explicit VXSwitchSleep(const QRectF& frame, QWidget* parent = nullptr);

protected:
    void initCommon() override;
};
