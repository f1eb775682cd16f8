#pragma once

#include "account/LoginRoadHandOver.h"

#include <atomic>

class AppDelegate;

// The app's side of the login road: the unit manager's start-up through the menu's view of
// the manager, and the main menu and the help page through the application delegate.
class AppLoginRoadHandOver final : public LoginRoadHandOver {
public:
    explicit AppLoginRoadHandOver(AppDelegate* app) : m_app(app) {}

    void startLocalSearch() override;
    void setCancelSearchAir(bool cancel) override;
    bool cancelSearchAir() const override { return m_cancelSearchAir; }
    void initData() override;
    void initForVirtualAircon() override;
    bool hasUnits() const override;
    void SwitchAirconGroupTo(int index) override;
    std::vector<Device> rmtDev() const override;
    void showMainMenu(bool fromTop) override;
    void prepareMainMenu() override;
    ViewController* makeHelpPage(const std::string& url, const std::string& title) override;

private:
    AppDelegate* m_app;
    std::atomic<bool> m_cancelSearchAir{false};
};
