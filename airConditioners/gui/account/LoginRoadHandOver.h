#pragma once

#include <memory>
#include <string>
#include <vector>

class Device;
class ViewController;

// Where the account screens hand over to the unit manager and the app shell. The login road
// and the registration start the unit manager through it, and the login screen pushes the
// main menu through it when "InitFinished" (AirconMng::kInitFinished) arrives; the family screens read the bound units
// and the login screen opens the help page through it. The app installs the implementation
// that joins the real unit manager and shell; until one is installed every operation only
// logs, so a road that needs one ends at its wait overlay.
class LoginRoadHandOver {
public:
    virtual ~LoginRoadHandOver() = default;

    // Starts the home-network search thread unless one runs; returns at once.
    virtual void startLocalSearch() = 0;
    // The unit manager's cancel flag of the start-up (read by initData on its thread).
    virtual void setCancelSearchAir(bool cancel) = 0;
    virtual bool cancelSearchAir() const = 0;
    // The unit manager's start-up: blocking, called on a worker thread; posts "InitFinished" on
    // the main queue unless the cancel flag is set.
    virtual void initData() = 0;
    // Builds the three demo units and posts "InitFinished" on the main queue; main thread.
    virtual void initForVirtualAircon() = 0;
    // Whether the unit manager holds any group of units.
    virtual bool hasUnits() const = 0;
    virtual void SwitchAirconGroupTo(int index) = 0;
    // The user's bound units as the last login listed them.
    virtual std::vector<Device> rmtDev() const = 0;
    // Pushes the main menu on the root navigation controller; a demo login slides it in
    // from the top.
    virtual void showMainMenu(bool fromTop) = 0;
    // A login has begun: what the main menu needs first can be got ready meanwhile. Main thread.
    virtual void prepareMainMenu() {}
    // The web page screen showing the help document, or nullptr when there is none.
    virtual ViewController* makeHelpPage(const std::string& url, const std::string& title) = 0;

    // The installed implementation, or one that only logs. nullptr restores that one.
    static void install(std::shared_ptr<LoginRoadHandOver> handOver);
    static std::shared_ptr<LoginRoadHandOver> shared();
};
