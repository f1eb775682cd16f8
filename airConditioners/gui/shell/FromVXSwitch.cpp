/*
 * Replaces the texts and font of the base switch's two marks once, at construction; a mark the
 * base does not have is skipped.
 */
#include "FromVXSwitch.h"

#include "kit/Fonts.h"
#include "kit/Label.h"

#include "util/LocalizedStrings.h"

namespace {
constexpr double kMarkFontSize = 10;
}

FromVXSwitch::FromVXSwitch(const QRectF& frame, QWidget* parent) : VXSwitchSleep(frame, parent)
{
    if (onText()) {
        onText()->setText(QString::fromStdString(LocalizedStrings::text("switchOnOff_on")));
        onText()->setFont(Fonts::systemFont(kMarkFontSize));
    }
    if (offText()) {
        // This key is used for the off mark whatever the interface language.
        offText()->setText(QString::fromStdString(LocalizedStrings::text("switchOnOff_off_for_Japanese")));
        offText()->setFont(Fonts::systemFont(kMarkFontSize));
    }
}
