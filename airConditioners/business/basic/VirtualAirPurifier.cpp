/*
 * Plays an air purifier without a device by keeping a purifier status in memory. A power command
 * replaces that status with a changed copy and announces it during the call; the general command
 * only schedules an announcement. Both announcements identify the unit by the MAC in the payload
 * and pass no sender object.
 */
#include "VirtualAirPurifier.h"

#include "AirPurifierStatus.h"
#include "LinkTimings.h"
#include "VIrtualAirconCtrl.h"
#include "util/MainQueue.h"

VirtualAirPurifier::VirtualAirPurifier(Token token, std::shared_ptr<_dev_st> dev)
    : AirPurifier(token, std::move(dev), Origin::LanSearch)
{
    setCanBeConnect(true);
    setIsSynced(true);
    setBExecCurve(false);
    setWiFiMac(kMac);
    setWiFiIP(std::string(kAddress));
    setType(kTypeId);
    setCatalog(kCatalog);
    setKind(std::string("0"));
}

std::shared_ptr<VirtualAirPurifier> VirtualAirPurifier::initWithDevInfo(std::shared_ptr<_dev_st> dev)
{
    if (!dev)
        return nullptr;
    auto unit = std::make_shared<VirtualAirPurifier>(Token{}, std::move(dev));
    unit->start();
    return unit;
}

void VirtualAirPurifier::initStatus()
{
    auto status = std::make_shared<AirPurifierStatus>();
    VIrtualAirconCtrl::initStatus(*status);
    status->setPurifyMode(1);
    status->setPurifyWind(0);
    status->setPurifyQuality(3);
    status->setPurifyLock(false);
    status->setPurifyAddWet(false);
    status->setPurifyWindSwing(false);
    status->setPurifyFilterAlert(false);
    setPurifierStatus(status);
    setIsSynced(true);
}

void VirtualAirPurifier::setPower(int power, const std::optional<Instructor>&)
{
    const auto current = purifierStatus();
    // Changes a copy, so the installed status is not altered in place. Nothing is compared:
    // repeating the same power value still posts kStatusChanged.
    auto changed = current ? std::make_shared<AirPurifierStatus>(*current) : std::make_shared<AirPurifierStatus>();
    changed->setPowerMode(power);
    setPurifierStatus(changed);
    NotificationCenter::defaultCenter().post(kStatusChanged, nullptr, {{kDevMacKey, WiFiMac()}});
}

void VirtualAirPurifier::issueCommand(const std::optional<Instructor>&)
{
    // The MAC is captured by value, so the delayed task does not need the unit to be alive.
    MainQueue::after(LinkTimings::demoPurifierAnswerDelay(), [mac = WiFiMac()] {
        NotificationCenter::defaultCenter().post(kStatusChanged, nullptr, {{kDevMacKey, mac}});
    });
}
