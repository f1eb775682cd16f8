/*
 * Compares two status snapshots field by field and writes one snapshot to the log. Both methods
 * only read the object, and both list its fields by hand, so a new field in the class must be
 * added to each of them or its changes go unnoticed.
 */
#include "Status.h"

#include "util/Log.h"

#include <sstream>

UserInfo Status::statusCompare(const Status& other) const
{
    // Each row pairs a key with the same field of both objects; the bool widens to 0 or 1. Some
    // keys differ from their member's name, such as "delJiaqian" for m_delOnOff or "pm2.5" for
    // m_pmIndex, and readers of the result must use the key.
    const struct {
        const char* key;
        int mine;
        int theirs;
    } fields[] = {
        {"temp", m_temp, other.m_temp},
        {"airQuality", m_airQuality, other.m_airQuality},
        {"power", m_power, other.m_power},
        {"outTemp", m_outTemp, other.m_outTemp},
        {kRunModeKey, m_runMode, other.m_runMode},
        {kWindSpeedKey, m_windSpeed, other.m_windSpeed},
        {"solidBlow", m_solidBlow, other.m_solidBlow},
        {kPowerModeKey, m_powerMode, other.m_powerMode},
        {"hotOnoff", m_hotOnoff, other.m_hotOnoff},
        {"health", m_health, other.m_health},
        {"roundOnoff", m_roundOnoff, other.m_roundOnoff},
        {"setRound", m_setRound, other.m_setRound},
        {"setAdd", m_setAdd, other.m_setAdd},
        {"o2Onoffl", m_o2Onoffl, other.m_o2Onoffl},
        {"ffOrnot", m_ffOrnot, other.m_ffOrnot},
        {"wetstat", m_wetstat, other.m_wetstat},
        {kSetTempKey, m_stemp, other.m_stemp},
        {"delJiaqian", m_delOnOff, other.m_delOnOff},
        {"lock", m_lockOnOff, other.m_lockOnOff},
        {"clean", m_cleanOnOff, other.m_cleanOnOff},
        {"real", m_realActOnOff, other.m_realActOnOff},
        {"isCloudValid", m_isCloudValid, other.m_isCloudValid},
        {"pm2.5", m_pmIndex, other.m_pmIndex},
    };
    UserInfo changes;
    // With m_stemp 16 here and 24 in other, and the rest equal, the result is just "stemp" mapped
    // to "1"; equal objects give an empty map.
    for (const auto& f : fields)
        if (f.mine != f.theirs)
            changes[f.key] = std::string("1");
    Log::info("!!  Status changed %d items", static_cast<int>(changes.size()));
    return changes;
}

void Status::OutputStatus(const std::string& label) const
{
    std::ostringstream text;
    text << label << "\n"
         << "  temp " << m_temp << ", airQuality " << m_airQuality << ", power " << m_power << ", outTemp "
         << m_outTemp << "\n"
         << "  runMode " << m_runMode << ", windSpeed " << m_windSpeed << ", solidBlow " << m_solidBlow
         << ", powerMode " << m_powerMode << "\n"
         << "  hotOnoff " << m_hotOnoff << ", health " << m_health << ", roundOnoff " << m_roundOnoff
         << ", setRound " << m_setRound << ", setAdd " << m_setAdd << ", o2Onoffl " << m_o2Onoffl << "\n"
         << "  ffOrnot " << m_ffOrnot << ", delOnOff " << m_delOnOff << ", cleanOnOff " << m_cleanOnOff
         << ", lockOnOff " << m_lockOnOff << ", realActOnOff " << m_realActOnOff << "\n"
         << "  stemp " << m_stemp << ", wetstat " << m_wetstat << ", pmIndex " << m_pmIndex << ", isCloudValid "
         << (m_isCloudValid ? "YES" : "NO");
    // Passed as an argument, not as the format, so a percent sign in label is printed as it is.
    Log::info("%s", text.str().c_str());
}
