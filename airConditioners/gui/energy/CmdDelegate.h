#pragma once

// Told by the energy curve when fingers come down on it (0) and at every lift (1).
class CmdDelegate {
public:
    virtual ~CmdDelegate() = default;
    virtual void callHandler(int command) {}
};
