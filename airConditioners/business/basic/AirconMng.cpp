#include "AirconMng.h"

#include "Aircon.h"
#include "CommandText.h"
#include "TransmitDevice.h"
#include "protocol/ProtocolTypes.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/Util.h"

#include <atomic>

AirconMng::AirconMng()
    : m_localMac(Util::getLocalMACAddress())
{
}

AirconMng::~AirconMng()
{
    clearData();
}

namespace {

std::atomic<bool> g_finishedInit{false};
// MACs of the units in cloud mode as the server listed them; none before its first answer.
std::mutex g_cloudMacMutex;
std::optional<std::string> g_cloudMacList;

}  // namespace

void AirconMng::clearData()
{
    Log::info("%s start.", __func__);
    std::vector<std::vector<std::shared_ptr<Aircon>>> units;
    {
        std::lock_guard lock(m_groupMutex);
        units = m_airconArr;
    }
    // Units are stopped outside the group lock: stopping closes sockets.
    for (const auto& group : units)
        for (const auto& unit : group) {
            unit->setStopReport(true);
            unit->stopReceiveMsg();
        }
    {
        std::lock_guard lock(m_groupMutex);
        m_airconArr.clear();
        m_groups.clear();
        m_currentGroupID.reset();
        m_currentGroupIndex = -1;
    }
    units.clear();
    auto& state = AppState::shared();
    if (state.mRunsts() != AppState::Idle)
        state.setMRunsts(AppState::Idle);
    TransmitDevice::CloseTransmitConnection();
    {
        std::lock_guard lock(g_cloudMacMutex);
        g_cloudMacList.reset();
    }
    g_finishedInit.store(false);
}

std::optional<std::string> AirconMng::getCurrentGroupID() const
{
    std::lock_guard lock(m_groupMutex);
    return m_currentGroupID;
}

std::shared_ptr<Aircon> AirconMng::getSelectedDevice() const
{
    std::lock_guard lock(m_groupMutex);
    if (m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_airconArr.size())) {
        Log::info("maybe currentGroupID or airconArr incorrect");
        return nullptr;
    }
    const auto& group = m_airconArr[static_cast<size_t>(m_currentGroupIndex)];
    const int focus = m_groups[static_cast<size_t>(m_currentGroupIndex)].nSelected();
    if (focus < 0 || focus >= static_cast<int>(group.size())) {
        Log::info("!! Err !! focusID[%d] arr count[%d]", focus, static_cast<int>(group.size()));
        return nullptr;
    }
    return group[static_cast<size_t>(focus)];
}

int AirconMng::getGroupIndexByGroupName(const std::string& name) const
{
    std::lock_guard lock(m_groupMutex);
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].groupName() == name)
            return static_cast<int>(i);
    return -1;
}

int AirconMng::getIndexOfGroupID(const std::string& id) const
{
    std::lock_guard lock(m_groupMutex);
    int found = -1;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].groupID() == id)
            found = static_cast<int>(i);
    return found;
}

std::vector<GroupInfo> AirconMng::AirconGroups() const
{
    std::lock_guard lock(m_groupMutex);
    return m_groups;
}

void AirconMng::addAircon2GroupArr(const std::shared_ptr<Aircon>& unit, const std::optional<std::string>& groupId,
                                   const std::string& groupName)
{
    if (!unit)
        return;
    std::lock_guard lock(m_groupMutex);
    const bool named = groupId && !groupId->empty();
    int target = named ? getIndexOfGroupID(*groupId) : getIndexOfGroupID(Aircon::kDefaultGroupId);
    if (target < 0) {
        m_airconArr.emplace_back();
        m_groups.emplace_back(named ? *groupId : Aircon::kDefaultGroupId,
                              named ? groupName : Aircon::kDefaultGroupName);
        target = static_cast<int>(m_groups.size()) - 1;
    }
    if (const auto previous = unit->GroupID(); previous && !previous->empty()) {
        if (const int from = getIndexOfGroupID(*previous); from >= 0) {
            auto& members = m_airconArr[static_cast<size_t>(from)];
            const std::string mac = unit->WiFiMac();
            for (auto it = members.begin(); it != members.end(); ++it)
                if (commandtext::equalsIgnoringCase((*it)->WiFiMac(), mac)) {
                    members.erase(it);
                    break;
                }
        }
    }
    unit->setGroupName(named ? groupName : std::string(Aircon::kDefaultGroupName));
    unit->setGroupID(named ? *groupId : std::string(Aircon::kDefaultGroupId));
    m_airconArr[static_cast<size_t>(target)].push_back(unit);
}

bool AirconMng::SwitchAirconGroupTo(int index)
{
    std::lock_guard lock(m_groupMutex);
    if (index < 0 || index >= static_cast<int>(m_airconArr.size())) {
        Log::info("can't switch group.%d overflow group count of %d ", index, static_cast<int>(m_airconArr.size()));
        return false;
    }
    m_currentGroupID = m_groups[static_cast<size_t>(index)].groupID();
    m_currentGroupIndex = index;
    return true;
}

bool AirconMng::isFinishedInit()
{
    return g_finishedInit.load();
}

void AirconMng::reflectAircon(Aircon* unit)
{
    std::optional<std::string> list;
    {
        std::lock_guard lock(g_cloudMacMutex);
        list = g_cloudMacList;
    }
    if (!list || !unit) {
        Log::info("didn't get cloud info from server,can't set [%s]", unit ? unit->WiFiMac().c_str() : "");
        return;
    }
    Log::info("reflectAircon: %s--->%s", list->c_str(), unit->WiFiMac().c_str());
    if (list->find(unit->WiFiMac()) != std::string::npos)
        unit->setAircon2CloudMode();
}

void AirconMng::AppendDeviceInfo(std::shared_ptr<_dev_st> record)
{
    Log::info("append [%p]", static_cast<void*>(record.get()));
    if (!record)
        return;
    std::lock_guard lock(m_recordMutex);
    m_appendedRecords.push_back(std::move(record));
}

std::size_t AirconMng::appendedRecordCount() const
{
    std::lock_guard lock(m_recordMutex);
    return m_appendedRecords.size();
}
