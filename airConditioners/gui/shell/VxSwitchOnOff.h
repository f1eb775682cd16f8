#pragma once

#include "VXSwitchSet.h"

// The settings-row switch whose label marks read the app's own on and off texts.
class VxSwitchOnOff : public VXSwitchSet {
    Q_OBJECT
public:
    explicit VxSwitchOnOff(const QRectF& frame, QWidget* parent = nullptr);
    // The form loaded from an interface file: starts on, silent until defaultStatusWithOn().
    static VxSwitchOnOff* fromInterfaceFile(const QRectF& frame, QWidget* parent = nullptr);

private:
    VxSwitchOnOff(FromInterfaceFile tag, const QRectF& frame, QWidget* parent);
    void setTexts();
};
