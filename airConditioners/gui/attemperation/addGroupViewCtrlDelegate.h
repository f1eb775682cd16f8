#pragma once

// What the add-group page asks of the main control screen.
class addGroupViewCtrlDelegate {
public:
    virtual ~addGroupViewCtrlDelegate() = default;
    // Opens the group editor for a new group.
    virtual void addNewGroupView() {}
};
