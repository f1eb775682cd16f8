#pragma once

#include "Aircon.h"

// An air purifier: a unit whose status is an AirPurifierStatus and whose command texts use
// the purifier's codes. Links, reports and everything else are the unit's.
class AirPurifier : public Aircon {
public:
    static constexpr const char* kTypeId = "01c12002400081084040000000000000";

    static std::shared_ptr<AirPurifier> initWithDevInfo(std::shared_ptr<_dev_st> dev);
    static std::shared_ptr<AirPurifier> initWithDeviceInfo(const Device& device);

    bool isAirPurifier() const override { return true; }
    std::optional<Instructor> produceCommand(const char* code, const char* value, int32_t sn) override;
    using Aircon::produceCommand;

    AirPurifier(Token token, std::shared_ptr<_dev_st> dev, Origin origin);
};
