/*
 * Puts the app's localized words in place of the platform texts on the label marks. The base
 * constructor has set the marks up by the time setTexts() runs.
 */
#include "VxSwitchOnOff.h"

#include "kit/Label.h"

#include "util/LocalizedStrings.h"
#include "util/Log.h"

VxSwitchOnOff::VxSwitchOnOff(const QRectF& frame, QWidget* parent) : VXSwitchSet(frame, parent)
{
    setTexts();
    Log::info(" %s  %s ", LocalizedStrings::text("switchOnOff_on").c_str(),
              LocalizedStrings::text("switchOnOff_off").c_str());
}

VxSwitchOnOff::VxSwitchOnOff(FromInterfaceFile tag, const QRectF& frame, QWidget* parent) : VXSwitchSet(tag, frame, parent)
{
    setTexts();
}

VxSwitchOnOff* VxSwitchOnOff::fromInterfaceFile(const QRectF& frame, QWidget* parent)
{
    // The tagged constructor is protected, so outside callers get this form here; a parent, if
    // given, owns the result.
    return new VxSwitchOnOff(FromInterfaceFile{}, frame, parent);
}

void VxSwitchOnOff::setTexts()
{
    // Null when the marks are pictures, which then stay unchanged.
    if (onText())
        onText()->setText(QString::fromStdString(LocalizedStrings::text("switchOnOff_on")));
    if (offText())
        offText()->setText(QString::fromStdString(LocalizedStrings::text("switchOnOff_off")));
}
