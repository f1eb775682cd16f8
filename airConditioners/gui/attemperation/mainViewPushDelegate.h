#pragma once

class ViewController;

// How a page of the main control screen opens a screen over it.
class mainViewPushDelegate {
public:
    virtual ~mainViewPushDelegate() = default;
    virtual void pushToNextViewController(ViewController* screen) = 0;
};
