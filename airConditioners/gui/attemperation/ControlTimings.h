#pragma once

#include "util/ScaledIntervals.h"

// Every interval of the control screens, named once. Tests shrink them all together through
// setScaleForTests(); production never calls it, so the values below are the ones that run.
class ControlTimings : public ScaledIntervals<ControlTimings> {
public:
    ControlTimings() = delete;

    // The wait for a unit's answer to a command, a group switch or a change of focus.
    static Duration commandWait() { return scaled(20'000); }
    // How long the powered-on page shows the word of a newly shown mode.
    static Duration modeWord() { return scaled(5'000); }
    // How long the temperature slider stays up after it was shown or released.
    static Duration sliderHide() { return scaled(3'000); }
    // The page turn between two groups.
    static Duration pageTurn() { return scaled(300); }
    // The unit list sliding up and down.
    static Duration listSlide() { return scaled(500); }
    // One step of the purifier's flashing filter alert.
    static Duration filterFlash() { return scaled(300); }
    // The pause of a demo unit before its mode clip starts.
    static Duration demoClipDelay() { return scaled(1'000); }
    // How often an open running-curves list loads its curves again (30 hours).
    static Duration runningCurvesRefresh() { return scaled(108'000'000); }
    // How long the running-curves list keeps its wait holder after the overlay in it left.
    static Duration waitHolderLinger() { return scaled(600); }
    // How long the start-up weather notice stays unless touched.
    static Duration weatherNotice() { return scaled(5'000); }
};
