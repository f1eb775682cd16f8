/*
 * Sets up the small sleep switch with one set of sizes and pictures for every screen.
 */
#include "VXSwitchSleep.h"

VXSwitchSleep::VXSwitchSleep(const QRectF& frame, QWidget* parent) : VXSwitchSkin(frame, parent)
{
    VXSwitchSleep::initCommon();
}

void VXSwitchSleep::initCommon()
{
    setDrawHeight(19);
    setKnobWidth(26);
    setEndcapWidth(1);
    imgSliderOff = "sleepbtn_slider_off.png";
    imgSliderOn = "sleepbtn_slider_on.png";
    imgSliderThumb = "sleepbtn_slider_thumb.png";
    imgSliderThumbPressed = "sleepbtn_slider_thumb_pressed.png";
    imgSliderTrack = "sleepbtn_slider_track.png";
    imgSliderTrackPressed = "sleepbtn_slider_track_pressed.png";
    // Needs the sizes and names above. The mark offsets that follow lower both pictures by 3
    // points.
    VXSwitch::initCommon();
    setUpMarks({"sleepbtn_slider_international_on", "sleepbtn_slider_international_off", {5, 3}, {-1, 3}});
}
