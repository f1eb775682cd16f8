#pragma once

// What the powered-on page asks of the screen that holds it.
class powerONViewControllerDelegate {
public:
    virtual ~powerONViewControllerDelegate() = default;
    // Enables or disables the controls over the page (the assistant, the running-curves button)
    // while a command of the page is under way.
    virtual void setTopCtrlEnable(bool enable) = 0;
    // The talking assistant forgets its pending spoken answer: the command it asked for was
    // refused or not issued.
    virtual void discardAudioCommand() {}
};
