/*
 * Chooses a unit's picture name, looking at the device type first and at the kind code only when
 * the type is neither 1 nor 2.
 */
#include "UnitPicture.h"

#include "basic/Aircon.h"

#include <utility>

namespace UnitPicture {

QString of(const Aircon& unit)
{
    const int type = unit.getDeviceType();
    if (type == 2)
        return "icon_desktopac";
    if (type == 1)
        return "icon_purifier";
    static const std::pair<const char*, const char*> kByKind[] = {
        {"9", "icon_aircon_cassette"}, {"A", "icon_aircon_duct"},           {"B", "icon_aircon_convertible"},
        {"C", "icon_aircon_console"},  {"1", "icon_condition_verty.png"},
    };
    // A missing kind becomes an empty string, which matches no code and so ends at the default
    // picture, as an unknown code does.
    const std::string kind = unit.Kind().value_or(std::string());
    for (const auto& [code, picture] : kByKind)
        if (kind == code)
            return picture;
    return "icon_condition_hang.png";
}

}  // namespace UnitPicture
