#pragma once

#include "SleepCurve.h"

class AirconMng;

// Connects the unit manager to the sleep-curve feature, which sits above it: the manager
// asks through this link which curves are assigned to the units it addresses, and stops the
// curves running on them before a conflicting command.
class SleepCurveManagerLink {
public:
    // Installs the curve-assignment and curve-cancel providers on the manager (once at launch).
    static void install(AirconMng& manager);
    // The units the manager addresses now, as the curve operations take them.
    static SleepCurve::AddressedUnits addressedUnits(const AirconMng& manager);
};
