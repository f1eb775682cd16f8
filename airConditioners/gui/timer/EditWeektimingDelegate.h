#pragma once

// Hears how the week-timer editor ended: YES after a successful save, NO after Cancel; optional.
class EditWeektimingDelegate {
public:
    virtual ~EditWeektimingDelegate() = default;
    virtual void editWeektimingSaved(bool saved) {}
};
