#pragma once

#include <memory>
#include <string>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// "around/around_temp/" of the stand-in: the community temperature of a unit, asked with the
// session and the unit's MAC in "aroundTempInfo" and answered in "aroundTempInfo_result"
// ("error", then "temp"). Tests set a temperature per MAC (letters in any case); a MAC
// without one is answered with "ERROR_NO_TEMP" and no "temp".
class AroundTempOperation {
public:
    static constexpr const char* kPath = "around/around_temp/";

    AroundTempOperation(CloudStandin& standin, AccountOperations& accounts);
    ~AroundTempOperation();
    AroundTempOperation(const AroundTempOperation&) = delete;
    AroundTempOperation& operator=(const AroundTempOperation&) = delete;

    // The text sent as "temp" (a whole number as the service writes it).
    void setTemperature(const std::string& mac, const std::string& temp);
    void clearTemperature(const std::string& mac);

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;
};

}  // namespace cloudstandin
