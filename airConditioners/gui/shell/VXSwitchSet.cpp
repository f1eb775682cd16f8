/*
 * Gives the switch its sizes and pictures for tablet or phone. Each constructor runs initCommon()
 * itself, as the base constructors do not, so a subclass finds pictures and marks ready in its own
 * constructor body.
 */
#include "VXSwitchSet.h"

#include "kit/Screen.h"

VXSwitchSet::VXSwitchSet(const QRectF& frame, QWidget* parent) : VXSwitchSkin(frame, parent)
{
    VXSwitchSet::initCommon();
}

VXSwitchSet::VXSwitchSet(FromInterfaceFile tag, const QRectF& frame, QWidget* parent) : VXSwitchSkin(tag, frame, parent)
{
    VXSwitchSet::initCommon();
}

void VXSwitchSet::initCommon()
{
    if (Screen::isPad()) {
        setDrawHeight(34);
        setKnobWidth(33);
        setEndcapWidth(2);
        // One picture serves as off, on and track here, so only the knob's place and the marks
        // tell the state.
        imgSliderOff = imgSliderOn = imgSliderTrack = imgSliderTrackPressed = "switchSet_bg.png";
        imgSliderThumb = imgSliderThumbPressed = "switchSet_bar.png";
    } else {
        setDrawHeight(31);
        setKnobWidth(31);
        setEndcapWidth(1);
        imgSliderOff = "setbtn_slider_off.png";
        imgSliderOn = "setbtn_slider_on.png";
        imgSliderThumb = "setbtn_slider_thumb.png";
        imgSliderThumbPressed = "setbtn_slider_thumb_pressed.png";
        imgSliderTrack = "setbtn_slider_track.png";
        imgSliderTrackPressed = "setbtn_slider_track_pressed.png";
    }
    // Renders with the sizes and names set above, so it has to follow them.
    VXSwitch::initCommon();
    if (Screen::isPad())
        setUpMarks({"switchSet_on", "switchSet_off", {1, 0}, {-20, 0}});
    else
        setUpMarks({"setbtn_slider_international_on", "setbtn_slider_international_off", {1, 0}, {-20, 0}});
}
