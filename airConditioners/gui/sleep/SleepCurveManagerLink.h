#pragma once

class AirconMng;

// Connects the unit manager to the sleep-curve feature, which sits above it: the manager
// asks through this link which curves are assigned to the units it addresses.
class SleepCurveManagerLink {
public:
    // Installs the curve-assignment provider on the manager (once at launch).
    static void install(AirconMng& manager);
};
