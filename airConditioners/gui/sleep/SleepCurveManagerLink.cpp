/*
 * Copies the manager's unit addressing into the form the curve requests take, and hands the
 * manager two callbacks that run those requests. Both callbacks ask the manager for its units when
 * they are called, so a change of group or focus after installation is picked up.
 */
#include "SleepCurveManagerLink.h"

#include "SleepCurve.h"
#include "basic/AirconMng.h"

SleepCurve::AddressedUnits SleepCurveManagerLink::addressedUnits(const AirconMng& manager)
{
    const AirconMng::CurveUnits units = manager.curveUnits();
    SleepCurve::AddressedUnits addressed;
    addressed.hasGroups = units.hasGroups;
    addressed.hasCurrentGroup = units.hasCurrentGroup;
    addressed.focusedMac = units.focusedMac;
    addressed.groupMacs = units.groupMacs;
    return addressed;
}

void SleepCurveManagerLink::install(AirconMng& manager)
{
    manager.setCurveAssignmentsProvider([](AirconMng& m) -> std::optional<std::vector<std::vector<std::string>>> {
        const auto curves = SleepCurve::getCurrentCurveWithDevice(
            addressedUnits(m), [&m](bool selected) { m.setBHaveSelectedCurve(selected); });
        if (!curves)
            return std::nullopt;
        std::vector<std::vector<std::string>> assignments;
        assignments.reserve(curves->size());
        // A curve without a unit list still adds an empty entry, so entry i belongs to curve i.
        for (const auto& curve : *curves)
            assignments.push_back(curve && curve->devmac() ? *curve->devmac() : std::vector<std::string>{});
        return assignments;
    });
    // Before a conflicting command the manager stops the curves running on its units.
    manager.setCurveCancelProvider(
        [](AirconMng& m) { return SleepCurve::cancelExecSleepCurve(std::nullopt, addressedUnits(m)); });
}
