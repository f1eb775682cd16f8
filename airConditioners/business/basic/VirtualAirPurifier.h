#pragma once

#include "AirPurifier.h"

// The demo purifier: it answers a power command at once on the calling thread and every
// other command 0.3 s later on the main queue, without changing its status.
class VirtualAirPurifier : public AirPurifier {
public:
    static constexpr const char* kMac = "FFFFFFFFFFFE";
    static constexpr const char* kAddress = "192.168.0.100";
    static constexpr const char* kCatalog = "00000033";

    // Built from the demo air conditioner's record; the purifier's identity is its own.
    static std::shared_ptr<VirtualAirPurifier> initWithDevInfo(std::shared_ptr<_dev_st> dev);

    // Installs the demo's initial purifier status.
    void initStatus();
    void setPower(int power, const std::optional<Instructor>& cmd) override;
    using AirPurifier::issueCommand;
    void issueCommand(const std::optional<Instructor>& cmd) override;

    VirtualAirPurifier(Token token, std::shared_ptr<_dev_st> dev);
};
