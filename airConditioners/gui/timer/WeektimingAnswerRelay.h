#pragma once

#include "WeektimingManagerDelegate.h"

#include "kit/WeakDelegate.h"

// The manager holds its delegate as a shared object; a screen is not one. The screen keeps
// this relay and makes it the manager's delegate: answers reach the screen while it lives and
// are dropped once it is gone.
class WeektimingAnswerRelay : public WeektimingManagerDelegate {
public:
    explicit WeektimingAnswerRelay(WeektimingManagerDelegate* screen) : m_screen(screen) {}

    void weektimingManagerGetWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                               const std::optional<std::vector<WeektimingInfo::Ptr>>& list,
                                               const std::string& resultError) override;
    void weektimingManagerSetWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                               const std::string& resultError) override;
    void weektimingManagerChangeWeektimingStatusSucceed(WeektimingManager& manager, bool succeed,
                                                        const std::optional<std::string>& resultError) override;
    void weektimingManagerDeleteWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                                  const std::optional<std::string>& resultError) override;

private:
    WeakDelegate<WeektimingManagerDelegate> m_screen;
};
