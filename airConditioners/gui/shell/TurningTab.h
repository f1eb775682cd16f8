#pragma once

class View;

// A tab of the main menu whose screen turns with the window (the energy tab). The menu lets the
// window turn only while such a tab is selected and carries the turn out through these calls:
// it makes one of the two root views the screen's content, hides or shows its bars, then tells
// the screen.
class TurningTab {
public:
    virtual ~TurningTab() = default;
    virtual View* portraitView() = 0;
    virtual View* landscapeContainerView() = 0;
    // Shows one of the two root views as the screen's whole content.
    virtual void setContentView(View* content) = 0;
    virtual void rotationHdView() = 0;
    virtual void interfaceOrientationChange2Landscape() = 0;
    virtual void interfaceOrientationChange2Portrait() = 0;
};
