#pragma once

#include <functional>
#include <string>

class ViewController;

// Makers of the screens that the main menu and the settings screen show but that other
// features build. A maker left empty gives the placeholder screen, so the menu works while
// those features are still missing; the app fills in each maker as its screen arrives.
struct MenuScreens {
    using Maker = std::function<ViewController*()>;

    Maker control;              // tab 0
    Maker weekTimers;           // tab 1
    Maker energy;               // tab 2, Chinese interface
    Maker information;          // message centre: tab 2 elsewhere (non-Chinese form), settings row
    Maker feedback;             // pushed by the Chinese tab 3
    Maker airReport;            // settings row, pushed-message alert 2014
    Maker userManage;           // settings: account page
    Maker airConditionerManage; // settings: unit management
    // The sleep-curve screens the control screens open: one curve (its id, the use the screen
    // is opened for, whether the curve runs on the units now) and the editor of a new curve.
    std::function<ViewController*(const std::string& curveId, const std::string& use, bool running)> oneSleepCurve;
    Maker newSleepCurve;
    // The control screens' extra functions of the focused unit, and the list of the sleep
    // curves running on the addressed units (laid over the window, not pushed).
    Maker extraFunctions;
    Maker runningCurves;
    // The screens the control screen opens that unit setup builds: the network list that starts
    // the provisioning of a new unit of a kind (0 air conditioner, 1 purifier, 2 desktop unit),
    // the group editor making a new group, and the city picker of the cloud mode.
    std::function<ViewController*(int deviceKind)> networkList;
    Maker newGroupEditor;
    Maker cloudCityPicker;
    // The web page screen: (address, navigation title, show the newest help document).
    std::function<ViewController*(const std::string& url, const std::string& title, bool isUsingHelp)> aboutPage;
};
