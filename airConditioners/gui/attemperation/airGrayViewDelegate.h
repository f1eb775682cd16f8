#pragma once

// What the unit list asks of the main control screen.
class airGrayViewDelegate {
public:
    virtual ~airGrayViewDelegate() = default;
    // Lets the list down.
    virtual void hideAttempBindView() = 0;
    // Marks the wait that follows a change of the focused unit.
    virtual void setCurrentAirChangedSign() = 0;
};
