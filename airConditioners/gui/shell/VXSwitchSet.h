#pragma once

#include "VXSwitchSkin.h"

// The switch of the settings and function rows.
class VXSwitchSet : public VXSwitchSkin {
    Q_OBJECT
public:
    explicit VXSwitchSet(const QRectF& frame, QWidget* parent = nullptr);

protected:
    VXSwitchSet(FromInterfaceFile tag, const QRectF& frame, QWidget* parent);
    void initCommon() override;
};
