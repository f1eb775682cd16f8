/*
 * Builds groups from an id and a name, including two ready-made ones with fixed ids, first unit
 * selected.
 */
#include "GroupInfo.h"

#include <utility>

GroupInfo::GroupInfo(std::string groupID, std::string groupName)
    : m_groupID(std::move(groupID)), m_groupName(std::move(groupName))
{
}

GroupInfo GroupInfo::virtualAirPurifierGroup()
{
    return GroupInfo("20120701180VirtualAP", "虚拟净化器");
}

GroupInfo GroupInfo::virtualDACGroup()
{
    return GroupInfo("20120701180VirtualDAC", "虚拟桌面净化器");
}
